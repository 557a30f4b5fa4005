// The kit's cursor bitmaps at the desktop's scale.

#include "CursorImage.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32 Black = 0xff000000, White = 0xffffffff, Clear = 0;

// A black pixel at (2, 1), the hot spot, with a white one right of it and
// a white bottom-right corner; the rest clear.
CursorBitmap Pointer()
{
  CursorBitmap bitmap;
  bitmap.image[1 * 2] = 0x20;
  bitmap.mask[1 * 2] = 0x30;
  bitmap.mask[15 * 2 + 1] = 0x01;
  bitmap.hotX = 2;
  bitmap.hotY = 1;
  return bitmap;
}

uint32 Logical(int32 x, int32 y)
{
  if (x == 2 && y == 1)
    return Black;
  return (x == 3 && y == 1) || (x == 15 && y == 15) ? White : Clear;
}

TEST(CursorImage, EachDevicePixelTakesTheBitmapPixelUnderItsCentre)
{
  struct Case {
    float scale;
    int32 side;
    int32 hotX;
    int32 hotY;
  };
  const Case cases[] = {{1, 16, 2, 1}, {1.25f, 20, 3, 1}, {1.5f, 24, 3, 2}, {2, 32, 5, 3}, {3, 48, 7, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    const CursorImage image = CursorImage::OfBitmap(Pointer(), c.scale);
    ASSERT_EQ(image.width, c.side);
    ASSERT_EQ(image.height, c.side);
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(c.side * c.side));
    EXPECT_EQ(image.hotX, c.hotX);
    EXPECT_EQ(image.hotY, c.hotY);
    // The hot spot is on the black pixel's block.
    EXPECT_EQ(image.pixels[static_cast<size_t>(image.hotY * c.side + image.hotX)], Black);
    int32 wrong = 0;
    for (int32 y = 0; y < c.side; ++y)
      for (int32 x = 0; x < c.side; ++x) {
        const auto from = [&](int32 device) { return static_cast<int32>((device + 0.5f) / c.scale); };
        wrong += image.pixels[static_cast<size_t>(y * c.side + x)] != Logical(from(x), from(y));
      }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(CursorImage, AHotSpotOutsideTheBitmapStaysInside)
{
  CursorBitmap bitmap = Pointer();
  bitmap.hotX = 40;
  bitmap.hotY = -3;
  const CursorImage image = CursorImage::OfBitmap(bitmap, 2);
  EXPECT_EQ(image.hotX, 31);
  EXPECT_EQ(image.hotY, 1);
}

} // namespace
