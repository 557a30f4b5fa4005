#include "AddOnUnderTest.h"

// The guide's example, as the build compiles it.
TEST(Example, CountsContextSwitches)
{
  AddOnUnderTest addOn(VANTLER_EXAMPLE_ADDON);
  ASSERT_TRUE(addOn.Loaded());
  MasterTarvoInfo& info = addOn.Make();
  ASSERT_EQ(AddOnUnderTest::Names(info), std::vector<std::string>{"Context switches"});
  EXPECT_STREQ(info.Category(0), "Example");
  EXPECT_STREQ(info.Units(0), "thousand per second");
  EXPECT_EQ(info.TopValue(0), 100.0f);
  usleep(50'000);
  // Sleeping switched this thread out and back in at least once.
  EXPECT_GT(info.GetValue(0), 0.0f);
}
