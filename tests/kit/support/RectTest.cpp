/*
 * Checks BRect arithmetic, in which the right and bottom edges belong to the rectangle, so a width
 * of 199 covers 200 pixels.
 */
#include <Rect.h>

#include <gtest/gtest.h>

TEST(Rect, EdgesAreIncluded)
{
  BRect r(0, 0, 199, 99);
  EXPECT_EQ(r.IntegerWidth() + 1, 200);
  EXPECT_EQ(r.IntegerHeight() + 1, 100);
  EXPECT_TRUE(r.Contains(BPoint(199, 99)));
  EXPECT_FALSE(r.Contains(BPoint(200, 99)));
  EXPECT_TRUE(BRect(5, 5, 5, 5).IsValid()) << "a one-pixel rectangle";
  EXPECT_FALSE(BRect().IsValid());
}

TEST(Rect, IntersectionAndUnion)
{
  struct Case {
    const char* name;
    BRect a, b, intersection, both;
    bool intersects;
  };
  const Case cases[] = {
    {"overlap", {0, 0, 10, 10}, {5, 5, 20, 20}, {5, 5, 10, 10}, {0, 0, 20, 20}, true},
    {"touching edge shares a column", {0, 0, 10, 10}, {10, 0, 20, 10}, {10, 0, 10, 10}, {0, 0, 20, 10}, true},
    {"apart", {0, 0, 10, 10}, {11, 0, 20, 10}, {11, 0, 10, 10}, {0, 0, 20, 10}, false},
    {"inside", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}, true},
    {"invalid operand", {0, 0, 10, 10}, BRect(), {0, 0, -1, -1}, {0, 0, 10, 10}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.a.Intersects(c.b), c.intersects);
    // The intersection is compared for pairs that meet; for "apart" the row holds {11, 0, 10, 10},
    // whose left lies beyond its right.
    if (c.intersects) {
      EXPECT_EQ(c.a & c.b, c.intersection);
    }
    EXPECT_EQ(c.a | c.b, c.both);
  }
}

TEST(Rect, OffsetAndInsetKeepTheSize)
{
  BRect r(10, 20, 30, 40);
  EXPECT_EQ(r.OffsetToCopy(0, 0), BRect(0, 0, 20, 20));
  EXPECT_EQ(r.OffsetByCopy(-5, 5), BRect(5, 25, 25, 45));
  // An inset moves both opposite sides: 10 + 2 = 12 and 30 - 2 = 28, so the width falls from 20 to
  // 16.
  EXPECT_EQ(r.InsetByCopy(2, 3), BRect(12, 23, 28, 37));
}
