// program_window_icon() in a program the build gave the icon at 16 and 48
// pixels, and in one it gave none.

#include "WindowIcon.h"

#include <gtest/gtest.h>

namespace {

#ifdef NO_WINDOW_ICON
TEST(WindowIcon, AProgramWithoutOneHasNone) { EXPECT_TRUE(program_window_icon().empty()); }
#else
TEST(WindowIcon, EachSizeInTurnWithItsPixels)
{
  const std::span<const uint32> icon = program_window_icon();
  ASSERT_EQ(icon.size(), 2u + 16 * 16 + 2 + 48 * 48);
  size_t at = 0;
  for (uint32 size : {16u, 48u}) {
    SCOPED_TRACE(size);
    ASSERT_EQ(icon[at], size);
    ASSERT_EQ(icon[at + 1], size);
    std::span<const uint32> pixels = icon.subspan(at + 2, size * size);
    // The artwork's rounded corner is (nearly) transparent; its chart, below the
    // middle, is opaque red.
    EXPECT_LT(pixels[0] >> 24, 0x10u);
    EXPECT_EQ(pixels[(size * 3 / 4) * size + size / 2], 0xffff0000u);
    at += 2 + size * size;
  }
}
#endif

} // namespace
