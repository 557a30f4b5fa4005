// The desktop's scale from the environment and the X resources.

#include "DesktopScale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Puts Xft.dpi between other entries, so that its line has to be found in the middle of the text
// and its value has to end at the line break.
std::string Dpi(const char* dpi)
{
  return std::string("Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t") + dpi + "\nXft.hinting:\t1\n";
}

// VANTLER_SCALE is asked first, then GDK_SCALE, then Xft.dpi divided by 96, and 1 is left when
// none of them gives a scale. An environment value that is refused falls through to the next
// source instead of being clamped: a GDK_SCALE of 9 without resources gives 1, not 4. A dpi is
// clamped: 72 gives 1 and 960 gives 4.
TEST(DesktopScale, FromTheEnvironmentAndTheResources)
{
  struct Case {
    const char* name;
    const char* vantler;
    const char* gdk;
    std::string resources;
    float scale;
  };
  // A null pointer stands for a variable that is not set. Rounding goes by quarters: 110 / 96 is
  // 1.146, or 4.58 quarters, so 5 quarters and 1.25.
  const Case cases[] = {
      {"nothing set", nullptr, nullptr, "", 1},
      {"Xft.dpi 96", nullptr, nullptr, Dpi("96"), 1},
      {"Xft.dpi 120", nullptr, nullptr, Dpi("120"), 1.25f},
      {"Xft.dpi 144", nullptr, nullptr, Dpi("144"), 1.5f},
      {"Xft.dpi 192", nullptr, nullptr, Dpi("192"), 2},
      {"Xft.dpi 288", nullptr, nullptr, Dpi("288"), 3},
      {"Xft.dpi to the nearest quarter", nullptr, nullptr, Dpi("110"), 1.25f},
      {"Xft.dpi as a decimal", nullptr, nullptr, Dpi("168.5"), 1.75f},
      {"Xft.dpi last, no newline", nullptr, nullptr, "Xft.dpi: 192", 2},
      {"Xft.dpi below 96", nullptr, nullptr, Dpi("72"), 1},
      {"Xft.dpi above four times", nullptr, nullptr, Dpi("960"), 4},
      {"Xft.dpi junk", nullptr, nullptr, Dpi("lots"), 1},
      {"Xft.dpi zero", nullptr, nullptr, Dpi("0"), 1},
      {"Xft.dpi negative", nullptr, nullptr, Dpi("-192"), 1},
      {"Xft.dpi not a number", nullptr, nullptr, Dpi("nan"), 1},
      {"another resource's dpi", nullptr, nullptr, "Foo.Xft.dpi:\t192\n", 1},
      {"GDK_SCALE", nullptr, "2", Dpi("96"), 2},
      {"GDK_SCALE over Xft.dpi", nullptr, "1", Dpi("192"), 1},
      {"GDK_SCALE not whole", nullptr, "1.5", Dpi("192"), 2},
      {"GDK_SCALE zero", nullptr, "0", Dpi("144"), 1.5f},
      {"GDK_SCALE junk", nullptr, "two", "", 1},
      {"GDK_SCALE empty", nullptr, "", Dpi("120"), 1.25f},
      {"GDK_SCALE too large", nullptr, "9", "", 1},
      {"VANTLER_SCALE over both", "1.5", "2", Dpi("192"), 1.5f},
      {"VANTLER_SCALE to a quarter", "1.3", nullptr, "", 1.25f},
      {"VANTLER_SCALE one", "1", "2", Dpi("192"), 1},
      {"VANTLER_SCALE below one", "0.5", "2", "", 2},
      {"VANTLER_SCALE junk", "2x", nullptr, Dpi("144"), 1.5f},
      {"VANTLER_SCALE infinite", "inf", nullptr, "", 1},
      {"VANTLER_SCALE huge", "1e300", "3", "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Quarters have an exact binary form, so the floats can be compared for equality.
    EXPECT_EQ(DesktopScale({c.vantler, c.gdk, c.resources}), c.scale);
  }
}

} // namespace
