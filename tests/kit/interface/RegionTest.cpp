// Regions: what is left after cutting holes stays inside, disjoint, and
// keeps exactly the pixels not cut away.

#include "Region.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Edges are inclusive, so BRect(0, 0, 9, 9) has a Width() of 9 but covers 10 * 10 = 100 pixels.
double Area(const BRect& r)
{
  return r.IsValid() ? (r.Width() + 1) * (r.Height() + 1) : 0;
}

} // namespace

TEST(RegionTest, ExcludeKeepsTheRestExactly)
{
  // The fixed seed repeats the same rectangles on each run, so a failing round can be replayed.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> coordinate(-5, 25);
  for (int round = 0; round < 500; ++round) {
    auto rect = [&] {
      const int a = coordinate(random), b = coordinate(random);
      const int c = coordinate(random), d = coordinate(random);
      // Sorting the edges keeps the rectangle valid; equal coordinates make it one pixel wide or
      // high.
      return BRect(std::min(a, b), std::min(c, d), std::max(a, b), std::max(c, d));
    };
    const BRect start = rect();
    Region region(start);
    const BRect holes[] = {rect(), rect()};
    for (const BRect& hole : holes)
      region.Exclude(hole);

    double area = 0;
    const auto& rects = region.Rects();
    for (std::size_t i = 0; i < rects.size(); ++i) {
      ASSERT_TRUE(start.Contains(rects[i]));
      for (const BRect& hole : holes)
        ASSERT_FALSE(rects[i].Intersects(hole));
      // Were pieces to overlap, a pixel counted twice could hide a lost one in the sum.
      for (std::size_t j = i + 1; j < rects.size(); ++j)
        ASSERT_FALSE(rects[i].Intersects(rects[j]));
      area += Area(rects[i]);
    }
    // Count the pixels that should remain.
    double want = 0;
    for (float y = start.top; y <= start.bottom; ++y)
      for (float x = start.left; x <= start.right; ++x)
        want += !holes[0].Contains(BPoint(x, y)) && !holes[1].Contains(BPoint(x, y));
    ASSERT_EQ(area, want) << "round " << round;
  }
}

TEST(RegionTest, IntersectAndFrame)
{
  Region region(BRect(0, 0, 9, 9));
  region.Exclude(BRect(3, 3, 5, 5));
  region.IntersectWith(BRect(4, 0, 20, 4));
  // The hole takes columns 4 and 5 from rows 3 and 4 only; rows 0 to 2 still reach column 4, so
  // the frame starts there.
  EXPECT_EQ(region.Frame(), BRect(4, 0, 9, 4));
  region.IntersectWith(BRect(30, 30, 40, 40));
  EXPECT_TRUE(region.IsEmpty());
  EXPECT_FALSE(region.Frame().IsValid());
}
