/*
 * Checks how BCursor reads 68 bytes of cursor data and what it makes of data it cannot use. Data
 * builds such bytes from the two row tables below, the tests hand them to a BCursor, and Row joins
 * the byte pairs again for comparison. The last test uses B_HAND_CURSOR instead, to see that a
 * cursor counts as standard by its content, not by its address.
 */
#include <Cursor.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace {

// A hand with a raised index finger, its tip at row 1, column 2, given as
// rows of image and mask.
constexpr uint16 kLinkImage[16] = {0x0000, 0x3800, 0x2400, 0x2400, 0x13e0, 0x125c,
                                   0x092a, 0x0801, 0x3c21, 0x4c71, 0x4271, 0x30f9,
                                   0x0cf9, 0x0200, 0x0100, 0x0000};
constexpr uint16 kLinkMask[16] = {0x0000, 0x3800, 0x3c00, 0x3c00, 0x1fe0, 0x1ffc,
                                  0x0ffe, 0x0fff, 0x3fff, 0x7fff, 0x7fff, 0x3fff,
                                  0x0fff, 0x03fe, 0x01f8, 0x0000};

// Four header bytes come first, then 32 bytes of image from index 4 and 32 of mask from index 36,
// each row with its high byte first. Image row 1, 0x3800, thus becomes data[6] = 0x38 and data[7]
// = 0x00.
std::array<uint8, 68> Data(uint8 side, uint8 depth, uint8 row, uint8 column)
{
  std::array<uint8, 68> data{side, depth, row, column};
  for (int i = 0; i < 16; ++i) {
    data[4 + 2 * i] = static_cast<uint8>(kLinkImage[i] >> 8);
    data[5 + 2 * i] = static_cast<uint8>(kLinkImage[i]);
    data[36 + 2 * i] = static_cast<uint8>(kLinkMask[i] >> 8);
    data[37 + 2 * i] = static_cast<uint8>(kLinkMask[i]);
  }
  return data;
}

// Row y of 16 pixels, two bytes with the leftmost pixel highest.
uint16 Row(const uint8* rows, int y)
{
  return static_cast<uint16>(rows[2 * y] << 8 | rows[2 * y + 1]);
}

TEST(Cursor, ReadsTheHeaderAndTheRowsOfImageAndMask)
{
  const auto data = Data(16, 1, 1, 2);
  const BCursor cursor(data.data());
  ASSERT_EQ(cursor.InitCheck(), B_OK);
  EXPECT_FALSE(cursor.IsStandard());
  // The header gives the row first, then the column.
  EXPECT_EQ(cursor.HotSpotY(), 1);
  EXPECT_EQ(cursor.HotSpotX(), 2);
  for (int y = 0; y < 16; ++y) {
    SCOPED_TRACE(y);
    EXPECT_EQ(Row(cursor.Image(), y), kLinkImage[y]);
    EXPECT_EQ(Row(cursor.Mask(), y), kLinkMask[y]);
  }
}

TEST(Cursor, RefusesDataOfAnotherShapeAndKeepsTheHotSpotInside)
{
  const struct {
    const char* name;
    std::array<uint8, 68> data;
    status_t status;
    // The hot spot expected after clamping to 0..15; refused data leaves it at 0, 0. Header row 3,
    // column 16 gives hotX 15, hotY 3.
    int32 hotX, hotY;
  } cases[] = {
    {"32 pixels a side", Data(32, 1, 1, 2), B_BAD_VALUE, 0, 0},
    {"two bits a pixel", Data(16, 2, 1, 2), B_BAD_VALUE, 0, 0},
    {"no size", Data(0, 0, 0, 0), B_BAD_VALUE, 0, 0},
    {"bottom right corner", Data(16, 1, 15, 15), B_OK, 15, 15},
    {"past the right edge", Data(16, 1, 3, 16), B_OK, 15, 3},
    {"far below", Data(16, 1, 255, 0), B_OK, 0, 15},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const BCursor cursor(c.data.data());
    EXPECT_EQ(cursor.InitCheck(), c.status);
    EXPECT_EQ(cursor.HotSpotX(), c.hotX);
    EXPECT_EQ(cursor.HotSpotY(), c.hotY);
  }
  EXPECT_EQ(BCursor(nullptr).InitCheck(), B_BAD_VALUE);
}

TEST(Cursor, TheStandardPointerIsKnownByItsBytes)
{
  const BCursor standard(B_HAND_CURSOR);
  ASSERT_EQ(standard.InitCheck(), B_OK);
  EXPECT_TRUE(standard.IsStandard());
  // Its image lies inside its mask, so that no pixel of it is undefined.
  for (int i = 0; i < 32; ++i)
    EXPECT_EQ(standard.Image()[i] & ~standard.Mask()[i], 0) << "byte " << i;

  std::vector<uint8> copy(B_HAND_CURSOR, B_HAND_CURSOR + 68);
  EXPECT_TRUE(BCursor(copy.data()).IsStandard());
  // Byte 40 is the high byte of mask row 2 (36 + 2 * 2), so one mask pixel differs while the
  // header stays valid: still a good cursor, no longer the standard one.
  copy[40] ^= 0x01;
  const BCursor changed(copy.data());
  EXPECT_EQ(changed.InitCheck(), B_OK);
  EXPECT_FALSE(changed.IsStandard());
}

} // namespace
