/*
 * Turns the two one-bit planes of a cursor bitmap into ARGB pixels at a given scale, sampling one
 * source pixel for each device pixel, with no smoothing.
 */
#include "CursorImage.h"

#include <algorithm>
#include <cmath>

#include "ServerPort.h"

namespace {

// A row is two bytes, leftmost pixel in the high bit: x = 9 tests 0x40 of the row's second byte. x
// and y must be 0 to 15.
bool Bit(const uint8* rows, int32 x, int32 y)
{
  return (rows[y * 2 + x / 8] & (0x80 >> (x % 8))) != 0;
}

} // namespace

CursorImage CursorImage::OfBitmap(const CursorBitmap& bitmap, float scale)
{
  constexpr int32 Side = 16;
  CursorImage made;
  const auto side = static_cast<int32>(std::lround(Side * scale));
  made.width = made.height = side;
  made.pixels.resize(static_cast<std::size_t>(side) * side);
  const double enlarge = static_cast<double>(side) / Side;
  for (int32 y = 0; y < side; ++y) {
    for (int32 x = 0; x < side; ++x) {
      const int32 fromX = SourcePixel(x, enlarge, Side), fromY = SourcePixel(y, enlarge, Side);
      uint32 pixel = 0;
      if (Bit(bitmap.mask, fromX, fromY))
        pixel = Bit(bitmap.image, fromX, fromY) ? 0xff000000 : 0xffffffff;
      made.pixels[static_cast<std::size_t>(y) * side + x] = pixel;
    }
  }
  // At scale 1.5 side is 24, and hot pixel 5 lands on floor(5.5 * 24 / 16) = 8.
  auto hot = [side](int32 at) {
    const int32 clamped = std::clamp(at, 0, Side - 1);
    return std::clamp(static_cast<int32>(std::floor((clamped + 0.5) * side / Side)), 0, side - 1);
  };
  made.hotX = hot(bitmap.hotX);
  made.hotY = hot(bitmap.hotY);
  return made;
}
