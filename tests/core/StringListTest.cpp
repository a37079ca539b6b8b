/*
 * Covers three things in TStringList: the comma-text round trip, case-insensitive duplicate
 * handling in a sorted list, and Assign copying items together with their objects.
 */
#include "core/StringList.h"

#include <gtest/gtest.h>

namespace pellucid::core {
namespace {

TEST(StringList, CommaTextQuotesWhatWouldSplit) {
  TStringList l;
  l.Add("a b");
  l.Add("c");
  l.Add("d,e");
  l.Add("q\"q");
  // Items holding a blank, comma or quotation mark are quoted, and inner quotation marks are
  // doubled.
  EXPECT_EQ(l.CommaText(), "\"a b\",c,\"d,e\",\"q\"\"q\"");
  TStringList back;
  back.SetCommaText(l.CommaText());
  ASSERT_EQ(back.Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(back[i], l[i]);
  // Blanks outside quotes separate items too.
  back.SetCommaText("x y,z");
  EXPECT_EQ(back.Count(), 3);
}

TEST(StringList, SortedListIgnoresDuplicatesWithoutRegardToCase) {
  TStringList l;
  l.SetSorted(true);
  l.SetDuplicates(dupIgnore);
  EXPECT_GE(l.Add("beta"), 0);
  EXPECT_GE(l.Add("Alpha"), 0);
  // In a sorted list with dupIgnore, a case-insensitive duplicate returns -1 and is not added, so
  // the first spelling stays.
  EXPECT_EQ(l.Add("BETA"), -1);
  EXPECT_EQ(l.Add("alpha"), -1);
  ASSERT_EQ(l.Count(), 2);
  EXPECT_EQ(l[0], "Alpha");
  EXPECT_EQ(l.IndexOf("ALPHA"), 0);
  l.SetDuplicates(dupError);
  EXPECT_THROW(l.Add("Beta"), std::runtime_error);
}

TEST(StringList, AssignKeepsObjectsAndOwnSettings) {
  TStringList from;
  from.Add("z", 3);
  from.Add("a", 1);
  TStringList to;
  to.SetSorted(true);
  to.Assign(from);
  ASSERT_EQ(to.Count(), 2);
  // The destination keeps its own sorted setting, so "a" moves to index 0 and takes its object 1
  // along with it.
  EXPECT_EQ(to[0], "a");
  EXPECT_EQ(to.Object(0), 1);
  EXPECT_EQ(to.Object(1), 3);
}

}  // namespace
}  // namespace pellucid::core
