// Fonts measured through the pinned DejaVu files.

#include "Font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

// Pins down the standard fonts and their measurements: family names, heights and string widths at
// given sizes, and the handling of unusable sizes and null text. Exact numbers such as 97 pixels
// hold only for these font files and this hinting. The last test measures from several threads at
// once and expects the result of a single thread.
TEST(FontTest, StandardFontsAreDejaVuByName)
{
  font_family family;
  font_style style;
  be_plain_font->GetFamilyAndStyle(&family, &style);
  EXPECT_STREQ(family, "DejaVu Sans");
  be_bold_font->GetFamilyAndStyle(&family, &style);
  EXPECT_STREQ(family, "DejaVu Sans");
  EXPECT_STREQ(style, "Bold");
  be_fixed_font->GetFamilyAndStyle(&family, &style);
  EXPECT_STREQ(family, "DejaVu Sans Mono");
}

TEST(FontTest, SizeIsInPixels)
{
  BFont font(be_plain_font);
  font.SetSize(12);
  font_height height;
  font.GetHeight(&height);
  // Hinted metrics at 72 dots per inch: whole pixels, close to the size.
  EXPECT_EQ(height.ascent, 12);
  EXPECT_EQ(height.descent, 3);
  EXPECT_GE(height.leading, 0);
  EXPECT_EQ(font.StringWidth("Processor usage"), 97);

  font.SetSize(24);
  font.GetHeight(&height);
  // Twice the size gives about twice the 12 + 3 pixels; hinting rounds each size separately, hence
  // the tolerance.
  EXPECT_NEAR(height.ascent + height.descent, 30, 2);
  EXPECT_NEAR(font.StringWidth("Processor usage"), 2 * 97, 6);
}

TEST(FontTest, BadSizesAreIgnored)
{
  BFont font(be_plain_font);
  // A rejected size leaves the old one, here the size copied from the plain font.
  for (float size : {0.0f, -3.0f, NAN, INFINITY}) {
    font.SetSize(size);
    EXPECT_EQ(font.Size(), be_plain_font->Size()) << size;
  }
}

TEST(FontTest, WidthsFollowTheFont)
{
  EXPECT_GT(be_bold_font->StringWidth("Processor usage"),
            be_plain_font->StringWidth("Processor usage"));
  EXPECT_EQ(be_fixed_font->StringWidth("iii"), be_fixed_font->StringWidth("WWW"));
  EXPECT_EQ(be_plain_font->StringWidth(""), 0);
  EXPECT_EQ(be_plain_font->StringWidth(nullptr), 0);
  // A length counts bytes: the first three only.
  EXPECT_EQ(be_plain_font->StringWidth("abcdef", 3), be_plain_font->StringWidth("abc"));
}

TEST(FontTest, ThreadsMeasureAlike)
{
  const float want = be_plain_font->StringWidth("Processor usage");
  std::vector<std::thread> threads;
  // Sized before the threads start and never resized, so each thread can write its own element
  // without a lock.
  std::vector<float> got(6);
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] {
      BFont font(be_plain_font);
      for (int round = 0; round < 20; ++round) {
        // Cycles through 10, 11 and 12, so the threads keep asking for different sizes at the same
        // time.
        font.SetSize(10 + round % 3);
        font_height height;
        font.GetHeight(&height);
      }
      font.SetSize(be_plain_font->Size());
      got[i] = font.StringWidth("Processor usage");
    });
  for (std::thread& t : threads)
    t.join();
  for (float width : got)
    EXPECT_EQ(width, want);
}
