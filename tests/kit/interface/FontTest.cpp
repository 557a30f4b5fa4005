// Fonts measured through the pinned DejaVu files.

#include "Font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

// Measures strings with the global plain, bold and fixed fonts and with local copies, so that
// changing a size never touches the globals. Some checks expect exact pixel values, which hold
// only for these font files; others compare two measurements with each other.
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
  EXPECT_NEAR(height.ascent + height.descent, 30, 2);
  // Hinted widths are rounded at each size, so doubling the size gives only about 2 * 97 = 194.
  EXPECT_NEAR(font.StringWidth("Processor usage"), 2 * 97, 6);
}

TEST(FontTest, BadSizesAreIgnored)
{
  BFont font(be_plain_font);
  for (float size : {0.0f, -3.0f, NAN, INFINITY}) {
    font.SetSize(size);
    // A refused size leaves the one copied from the plain font, and no bad value may carry over
    // into the next round.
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

// Cut at a character's end, with the ellipsis inside the width.
TEST(FontTest, TruncatedStringsEndInAnEllipsisWithinTheWidth)
{
  const BFont font(be_fixed_font);
  // In a fixed-width font every case can be given in cells: five cells hold four letters and the
  // ellipsis.
  const float cell = font.StringWidth("W");
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    std::string text;
    float width;
    std::string cut;
  };
  // Each é takes two bytes, so a cut counted in bytes could split one; three cells must leave two
  // whole characters and the ellipsis.
  const std::string accents = "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"; // four é
  const Case cases[] = {
    {"Processor", 9 * cell, "Processor"},
    {"Processor", 5 * cell, "Proc" + ellipsis},
    {accents, 3 * cell, "\xC3\xA9\xC3\xA9" + ellipsis},
    {std::string(1 << 20, 'x'), 10 * cell, std::string(9, 'x') + ellipsis},
    // Bytes that start no character, as a broken name may hold: all cut.
    {std::string(5000, '\x80'), 10 * cell, ellipsis},
    {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 20));
    BString text(c.text.c_str());
    font.TruncateString(&text, c.width);
    EXPECT_EQ(std::string(text.String()), c.cut);
    EXPECT_LE(font.StringWidth(text.String()), c.width);
  }
}

TEST(FontTest, ThreadsMeasureAlike)
{
  const float want = be_plain_font->StringWidth("Processor usage");
  std::vector<std::thread> threads;
  // Sized before the threads start, so the elements never move and each thread writes only its own
  // without a lock.
  std::vector<float> got(6);
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&got, i] {
      BFont font(be_plain_font);
      for (int round = 0; round < 20; ++round) {
        font.SetSize(10 + round % 3);
        font_height height;
        font.GetHeight(&height);
      }
      // Returns to the size used for the expected width, after the loop has gone through 10, 11
      // and 12.
      font.SetSize(be_plain_font->Size());
      got[i] = font.StringWidth("Processor usage");
    });
  for (std::thread& t : threads)
    t.join();
  for (float width : got)
    EXPECT_EQ(width, want);
}
