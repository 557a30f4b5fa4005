#pragma once

// A pointer image of 16 by 16 pixels, one bit each, with a mask and a hot
// spot, made from 68 bytes of cursor data:
//
//   byte 0      16, the side in pixels
//   byte 1      1, bits per pixel
//   bytes 2, 3  the hot spot's row and column, from the top left
//   4 to 35     16 rows of the image
//   36 to 67    16 rows of the mask
//
// Each row is two bytes, the leftmost pixel in the highest bit. A pixel whose
// mask bit is 0 is transparent; otherwise it is black where its image bit is
// 1 and white where it is 0. be_app->SetCursor shows a cursor.

#include "SupportDefs.h"

// The desktop's standard pointer, as cursor data. Showing it (or a cursor
// made from the same bytes) brings back the pointer the desktop draws itself.
extern const uint8 B_HAND_CURSOR[68];

class BCursor {
public:
  // Reads 68 bytes of cursor data. Null data, or data that is not 16 by 16
  // pixels of one bit, makes a cursor that InitCheck refuses with
  // B_BAD_VALUE. A hot spot outside the image is moved to its nearest edge.
  explicit BCursor(const void* cursorData);

  [[nodiscard]] status_t InitCheck() const { return status; }

  // Whether this is the desktop's standard pointer.
  bool IsStandard() const { return standard; }
  // Rows of two bytes, as in the data.
  const uint8* Image() const { return image; }
  const uint8* Mask() const { return mask; }
  int32 HotSpotX() const { return hotX; }
  int32 HotSpotY() const { return hotY; }

private:
  status_t status = B_BAD_VALUE;
  bool standard = false;
  uint8 image[32] = {};
  uint8 mask[32] = {};
  int32 hotX = 0;
  int32 hotY = 0;
};
