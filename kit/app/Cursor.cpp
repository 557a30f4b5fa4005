#include "Cursor.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kDataSize = 68;
constexpr size_t kRowsSize = 32;
constexpr size_t kHeaderSize = 4;

} // namespace

// A pointing hand, its fingertip at the hot spot: row 0, column 5.
const uint8 B_HAND_CURSOR[kDataSize] = {
  16, 1, 0, 5,
  // image
  0x06, 0x00, 0x09, 0x00, 0x09, 0x00, 0x09, 0x00,
  0x09, 0xc0, 0x09, 0x38, 0x09, 0x26, 0x68, 0x05,
  0x98, 0x01, 0x88, 0x01, 0x40, 0x01, 0x20, 0x02,
  0x10, 0x02, 0x08, 0x04, 0x04, 0x04, 0x07, 0xfc,
  // mask
  0x06, 0x00, 0x0f, 0x00, 0x0f, 0x00, 0x0f, 0x00,
  0x0f, 0xc0, 0x0f, 0xf8, 0x0f, 0xfe, 0x6f, 0xff,
  0xff, 0xff, 0xff, 0xff, 0x7f, 0xff, 0x3f, 0xfe,
  0x1f, 0xfe, 0x0f, 0xfc, 0x07, 0xfc, 0x07, 0xfc,
};

BCursor::BCursor(const void* cursorData)
{
  if (cursorData == nullptr)
    return;
  const auto* data = static_cast<const uint8*>(cursorData);
  if (data[0] != 16 || data[1] != 1)
    return;
  // Compared by content, so that a copy of the standard data is the
  // standard pointer too.
  standard = std::memcmp(data, B_HAND_CURSOR, kDataSize) == 0;
  hotY = std::min<int32>(data[2], 15);
  hotX = std::min<int32>(data[3], 15);
  std::memcpy(image, data + kHeaderSize, kRowsSize);
  std::memcpy(mask, data + kHeaderSize + kRowsSize, kRowsSize);
  status = B_OK;
}
