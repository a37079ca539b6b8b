/*
 * Tests ASCII-only case folding in text comparison, UTF-8 to UTF-16 conversion and back, and
 * strict 64-bit integer parsing.
 */
#include "core/StringUtils.h"

#include <gtest/gtest.h>

namespace pellucid::core {
namespace {

TEST(StringUtils, CompareTextFoldsOnlyAscii) {
  EXPECT_EQ(CompareText("ABC", "abc"), 0);
  EXPECT_LT(CompareText("ab", "abc"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_NE(CompareText("\xC3\x89", "\xC3\xA9"), 0);  // E acute vs e acute: bytes differ
  EXPECT_TRUE(SameText("Table", "TABLE"));
}

TEST(StringUtils, Utf16RoundTripKeepsLoneSurrogates) {
  const std::u16string wide = {u'a', 0xE9, 0xD83D, 0xDE00, 0xD800, u'z'};
  const std::string utf8 = Utf16ToUtf8(wide);
  EXPECT_EQ(utf8.substr(0, 3), "a\xC3\xA9");
  // The unpaired 0xD800 survives the round trip, while an invalid UTF-8 byte becomes U+FFFD.
  EXPECT_EQ(Utf8ToUtf16(utf8), wide);
  EXPECT_EQ(Utf8ToUtf16("\xFF"), std::u16string(1, 0xFFFD));
}

TEST(StringUtils, TryStrToInt64) {
  int64_t v = 0;
  EXPECT_TRUE(TryStrToInt64("-42", v));
  EXPECT_EQ(v, -42);
  EXPECT_FALSE(TryStrToInt64("4x", v));
  EXPECT_FALSE(TryStrToInt64("", v));
  // Twenty digits overflow int64, so parsing reports failure instead of wrapping.
  EXPECT_FALSE(TryStrToInt64("99999999999999999999", v));
}

}  // namespace
}  // namespace pellucid::core
