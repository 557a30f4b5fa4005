#pragma once

// A cursor as the display shows it: device pixels, premultiplied ARGB words
// (0xAARRGGBB), rows of width words, and the hot spot in those pixels.

#include <vector>

#include "AppServerPort.h"

struct CursorImage {
  int32 width = 0;
  int32 height = 0;
  int32 hotX = 0;
  int32 hotY = 0;
  std::vector<uint32> pixels;

  // The kit's 16 by 16 bitmap at the scale: each device pixel takes the
  // bitmap's pixel under its centre (black where image and mask are set,
  // white where the mask alone is, clear elsewhere), and the hot spot is the
  // device pixel under the centre of the bitmap's hot pixel.
  static CursorImage OfBitmap(const CursorBitmap& bitmap, float scale);
};
