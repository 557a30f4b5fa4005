/*
 * Checks that BString gives a terminated string even when built from null or a bounded run of
 * bytes, that its edits can be chained, and that BList refuses indexes outside its items.
 */
#include <List.h>
#include <String.h>

#include <gtest/gtest.h>

TEST(String, NeverNullAndBoundedByLength)
{
  BString empty;
  EXPECT_STREQ(empty.String(), "");
  BString fromNull(nullptr);
  EXPECT_STREQ(fromNull.String(), "");
  const char unterminated[3] = {'a', 'b', 'c'};
  // The array has no NUL, so the length alone must stop the copy.
  BString bounded(unterminated, 2);
  EXPECT_STREQ(bounded.String(), "ab");
}

TEST(String, EditingAndSearching)
{
  BString s("http://example.com/a");
  EXPECT_EQ(s.FindFirst("://"), 4);
  EXPECT_EQ(s.FindFirst("nothing"), B_ERROR);
  EXPECT_EQ(s.IFindFirst("EXAMPLE"), 7);
  EXPECT_TRUE(s.StartsWith("http:"));
  BString host;
  s.CopyInto(host, 7, 11);
  EXPECT_STREQ(host.String(), "example.com");
  s.ReplaceAll("a", "aa");
  EXPECT_STREQ(s.String(), "http://exaample.com/aa");
  s.Truncate(4) << ": " << int32(42);
  EXPECT_STREQ(s.String(), "http: 42");
  s.RemoveFirst(": ").Prepend("<").Append(">");
  EXPECT_STREQ(s.String(), "<http42>");
}

TEST(List, IndexesStayInRange)
{
  int a = 1, b = 2, c = 3;
  BList list;
  EXPECT_TRUE(list.AddItem(&a));
  EXPECT_TRUE(list.AddItem(&c));
  EXPECT_TRUE(list.AddItem(&b, 1));
  // With three items, index 5 would leave a gap.
  EXPECT_FALSE(list.AddItem(&b, 5));
  EXPECT_EQ(list.CountItems(), 3);
  EXPECT_EQ(list.ItemAt(1), &b);
  EXPECT_EQ(list.ItemAt(3), nullptr);
  EXPECT_EQ(list.ItemAt(-1), nullptr);
  // The cast selects removal by index, since a bare 0 could also stand for a null item pointer.
  EXPECT_EQ(list.RemoveItem(int32(0)), &a);
  EXPECT_TRUE(list.RemoveItem(&c));
  EXPECT_FALSE(list.RemoveItem(&c));
  EXPECT_EQ(list.IndexOf(&b), 0);
}
