// Damage: whatever is included stays covered, the list stays short and its
// rectangles apart, and past its length the nearest rectangles merge.

#include "Damage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

TEST(DamageTest, CoversWhatWasIncludedInFewDisjointRectangles)
{
  std::mt19937 random(7);
  std::uniform_int_distribution<int> coordinate(0, 300);
  for (int round = 0; round < 200; ++round) {
    Damage damage;
    std::vector<BRect> included;
    for (int i = 0; i < 40; ++i) {
      const int x = coordinate(random), y = coordinate(random);
      included.push_back(BRect(x, y, x + coordinate(random) % 12, y + coordinate(random) % 12));
      damage.Include(included.back());
    }
    const auto rects = damage.Rects();
    ASSERT_LE(rects.size(), std::size_t{Damage::MaxRects});
    for (std::size_t i = 0; i < rects.size(); ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j)
        ASSERT_FALSE(rects[i].Intersects(rects[j])) << i << " and " << j;
    for (const BRect& r : included) {
      bool covered = false;
      for (const BRect& d : rects)
        covered = covered || d.Contains(r);
      ASSERT_TRUE(covered) << r.left << "," << r.top;
    }
  }
}

TEST(DamageTest, PastTheListTheNearestRectanglesMerge)
{
  // A row of charts, each with a few rows changed: one more rectangle than
  // the list holds joins its nearest neighbour, or two neighbours merge
  // where that adds fewer pixels.
  std::vector<BRect> charts;
  for (int i = 0; i < Damage::MaxRects; ++i)
    charts.push_back(BRect(i * 100.0f, 10, i * 100.0f + 90, 20));
  struct Case {
    const char* name;
    BRect added;
    std::vector<BRect> others; // the rectangles that are not charts
  } const cases[] = {
    {"beside the last chart", BRect(1595, 10, 1600, 20), {BRect(1500, 10, 1600, 20)}},
    {"between the first two", BRect(92, 12, 97, 18), {BRect(0, 10, 97, 20)}},
    // Cheaper than stretching a chart down to it: two charts merge.
    {"far below the third", BRect(200, 500, 290, 510),
     {BRect(0, 10, 190, 20), BRect(200, 500, 290, 510)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Damage damage;
    for (const BRect& r : charts)
      damage.Include(r);
    damage.Include(c.added);
    ASSERT_EQ(damage.Rects().size(), std::size_t{Damage::MaxRects});
    std::vector<BRect> others;
    for (const BRect& r : damage.Rects())
      if (std::find(charts.begin(), charts.end(), r) == charts.end())
        others.push_back(r);
    EXPECT_EQ(others, c.others);
  }
}
