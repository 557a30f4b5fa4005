// Bitmap geometry, validity and pixel conversion.

#include "Bitmap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

// Checks what a bitmap reports about itself and what reaches its pixels. One table takes bounds
// and a colour space to either a valid buffer of known size or a rejected bitmap without a buffer.
// The other tests cover nested locking, copying and converting between 32-bit and index pixels,
// and the lookup of colours in the system map. They share no state, so their order does not
// matter.
TEST(BitmapTest, SizesByColourSpace)
{
  struct Case {
    const char* name;
    BRect bounds;
    color_space space;
    status_t status;
    int32 bytesPerRow;
    int32 bitsLength;
  };
  // Bounds include both edges: 0 to 199 is 200 columns of four bytes, 800 a row, and 0 to 184 is
  // 185 rows. Index rows are rounded up to four bytes, so five pixels take 8 and two such rows 16.
  const Case cases[] = {
    {"chart surface", BRect(0, 0, 199, 184), B_RGB32, B_OK, 800, 800 * 185},
    {"one pixel", BRect(0, 0, 0, 0), B_RGB32, B_OK, 4, 4},
    {"alpha", BRect(0, 0, 9, 4), B_RGBA32, B_OK, 40, 200},
    {"mini icon", BRect(0, 0, 15, 15), B_CMAP8, B_OK, 16, 256},
    {"index rows padded to four", BRect(0, 0, 4, 1), B_CMAP8, B_OK, 8, 16},
    {"offset bounds", BRect(10, 20, 19, 29), B_RGB32, B_OK, 40, 400},
    {"zero size", BRect(0, 0, -1, -1), B_RGB32, B_BAD_VALUE, 0, 0},
    {"negative width", BRect(0, 0, -5, 10), B_RGBA32, B_BAD_VALUE, 0, 0},
    {"not finite", BRect(0, 0, NAN, 10), B_RGB32, B_BAD_VALUE, 0, 0},
    {"too large", BRect(0, 0, 1e9f, 1e9f), B_RGB32, B_BAD_VALUE, 0, 0},
    {"unknown space", BRect(0, 0, 9, 9), B_NO_COLOR_SPACE, B_BAD_VALUE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BBitmap bitmap(c.bounds, c.space);
    EXPECT_EQ(bitmap.InitCheck(), c.status);
    EXPECT_EQ(bitmap.IsValid(), c.status == B_OK);
    EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
    EXPECT_EQ(bitmap.BitsLength(), c.bitsLength);
    EXPECT_EQ(bitmap.Bits() != nullptr, c.status == B_OK);
    // NaN is unequal even to itself, so only finite bounds can be compared.
    if (std::isfinite(c.bounds.right)) {
      EXPECT_EQ(bitmap.Bounds(), c.bounds);
    }
    EXPECT_EQ(bitmap.ColorSpace(), c.space);
  }
}

// A bitmap made for a scaled screen keeps its logical bounds and holds its
// pixels at the scale, rounded; a scale the desktop never has is refused.
TEST(BitmapTest, ABitmapForAScaledScreenHoldsScaleTimesThePixels)
{
  struct Case {
    float scale;
    color_space space;
    status_t status;
    int32 bytesPerRow;
    int32 rows;
  };
  const Case cases[] = {
    {1, B_RGBA32, B_OK, 40, 6},
    {2, B_RGBA32, B_OK, 80, 12},
    {1.5f, B_RGB32, B_OK, 60, 9},
    {1.25f, B_RGBA32, B_OK, 48, 7}, // 12.5 by 7.5: the pixels whose centres are inside
    {2, B_CMAP8, B_OK, 20, 12},
    {1.5f, B_CMAP8, B_OK, 16, 9},   // index rows padded to four
    {4, B_RGB32, B_OK, 160, 24},
    {0, B_RGBA32, B_BAD_VALUE, 0, 0},
    {0.5f, B_RGBA32, B_BAD_VALUE, 0, 0},
    {4.5f, B_RGBA32, B_BAD_VALUE, 0, 0},
    {NAN, B_RGBA32, B_BAD_VALUE, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.space));
    BBitmap bitmap(BRect(0, 0, 9, 5), B_BITMAP_ACCEPTS_VIEWS, c.space, c.scale);
    EXPECT_EQ(bitmap.InitCheck(), c.status);
    EXPECT_EQ(bitmap.Bounds(), BRect(0, 0, 9, 5));
    EXPECT_EQ(bitmap.Scale(), c.status == B_OK ? c.scale : 1);
    EXPECT_EQ(bitmap.BytesPerRow(), c.bytesPerRow);
    EXPECT_EQ(bitmap.BitsLength(), c.bytesPerRow * c.rows);
  }
}

TEST(BitmapTest, LockIsRecursive)
{
  BBitmap bitmap(BRect(0, 0, 3, 3), B_RGB32, true);
  ASSERT_TRUE(bitmap.Lock());
  ASSERT_TRUE(bitmap.Lock());
  // Two locks need two unlocks; after the first the bitmap must still be held.
  bitmap.Unlock();
  EXPECT_TRUE(bitmap.IsLocked());
  bitmap.Unlock();
  EXPECT_FALSE(bitmap.IsLocked());
}

TEST(BitmapTest, SetBitsConvertsBetweenSpaces)
{
  BBitmap bitmap(BRect(0, 0, 3, 1), B_RGB32);
  const uint8 red = index_for_color(make_color(255, 0, 0));
  // Four pixels fill a row without padding in both spaces, so index n lands in word n.
  const uint8 indices[8] = {red, 0, red, 0, 0, 0, 0, red};
  bitmap.SetBits(indices, sizeof indices, 0, B_CMAP8);
  const auto* words = static_cast<const uint32*>(bitmap.Bits());
  EXPECT_EQ(words[0] & 0xffffff, 0xff0000u);
  EXPECT_EQ(words[1] & 0xffffff, 0u);
  EXPECT_EQ(words[7] & 0xffffff, 0xff0000u);

  // Same space: a plain copy at the offset, clipped at the end.
  const uint32 more[4] = {0x111111, 0x222222, 0x333333, 0x444444};
  // Byte 24 is word 6 and the buffer ends at byte 32, so only two of the four values fit.
  bitmap.SetBits(more, sizeof more, 24, B_RGB32);
  EXPECT_EQ(words[6], 0x111111u);
  EXPECT_EQ(words[7], 0x222222u);
  // Nothing happens for an unknown space or a negative offset.
  bitmap.SetBits(more, sizeof more, 0, B_NO_COLOR_SPACE);
  bitmap.SetBits(more, sizeof more, -4, B_RGB32);
  EXPECT_EQ(words[0] & 0xffffff, 0xff0000u);

  // Into an index bitmap: the nearest colour of the map.
  BBitmap icon(BRect(0, 0, 1, 0), B_CMAP8);
  // The first value is one step off pure red in each channel, so only a nearest match gives red's
  // index.
  const uint32 rgb[2] = {0x00fe0101, 0x00000000};
  icon.SetBits(rgb, sizeof rgb, 0, B_RGB32);
  EXPECT_EQ(static_cast<const uint8*>(icon.Bits())[0], red);
}

TEST(BitmapTest, ColourMapFindsItsOwnColours)
{
  const color_map* map = system_colors();
  // The colour cube's entries and both ends of the grey ramp find themselves.
  for (int32 i : {0, 5, 30, 107, 215})
    EXPECT_EQ(index_for_color(map->color_list[i]), i) << i;
  EXPECT_EQ(index_for_color(make_color(255, 255, 255)), 215);
  // Zero alpha decides the result here, although the other channels are those of black.
  EXPECT_EQ(index_for_color(make_color(0, 0, 0, 0)), B_TRANSPARENT_MAGIC_CMAP8);
  // No colour maps to the transparent index.
  for (int32 key = 0; key < 32768; ++key)
    ASSERT_NE(map->index_map[key], B_TRANSPARENT_MAGIC_CMAP8) << key;
}
