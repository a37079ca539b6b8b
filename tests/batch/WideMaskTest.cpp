#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/WideMask.h"
#include "support/ScopedEnv.h"

namespace pellucid::batch {
namespace {

using test::ScopedEnv;

std::string Repeat(const std::string& s, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += s;
  return out;
}

// Set members depend on the ANSI code page; these cases assume Windows-1252.
class WideMaskTest : public ::testing::Test {
 protected:
  ScopedEnv codePage_{"PELLUCID_ANSI_CODEPAGE", "1252"};
};

TEST_F(WideMaskTest, MatchesNamesByTheRules) {
  struct Case {
    std::string mask;
    std::string name;
    bool expected;
  };
  const Case cases[] = {
      // Literals compare by Unicode upper case, also beyond the code page.
      {"*.HTM", "page.htm", true},
      {"*.htm", "page.html", false},
      {"*.htm*", "page.html", true},
      {"*.htm*", "page.htm", true},
      {"é*", "Éclair", true},
      {"ДОМ.htm", "дом.HTM", true},
      {"a.b", "a.bc", false},
      {"", "", true},
      {"", "a", false},
      // "*", "?" and "*?".
      {"*", "", true},
      {"?", "", false},
      {"?", "x", true},
      {"*?", "", true},
      {"a*?b", "ab", true},
      {"?*", "", false},
      {"a?c", "ABC", true},
      {"a?c", "ac", false},
      // Backtracking over earlier wildcards.
      {"*ab", "aab", true},
      {"a*b*c", "abxbyc", true},
      {"a*b*c", "abxbyd", false},
      {"*x*y", "xyx", false},
      {Repeat("*a", 12) + "*b", std::string(120, 'a'), false},
      {Repeat("*a", 12) + "*b", std::string(120, 'a') + "b", true},
      // Sets fold a-z only and take members of the code page only.
      {"[a-c]*", "Beta.txt", true},
      {"[a-c]*", "delta", false},
      {"[!a]*", "beta", true},
      {"[!a]*", "Alpha", false},
      {"[é]*", "éclair", true},
      {"[é]*", "Éclair", false},
      {"[!a]*", "Ωmega", false},  // outside the code page: no member of any set
      {"*[!a]", "aΩ", false},
      {"*[x]", "aΩx", true},       // skipped over while looking for the set
      {"[c-a]*", "apple", false},  // a descending range adds nothing
      {"[c-a]*", "cat", true},
      {"[a-c-e]", "D", true},  // the last single member starts both ranges
      {"[¬]", "€", true},      // members are kept by the low byte of the unit
      {"[😀a]", "a", true},     // a supplementary character is no member
      {"[😀a]", "😀", false},
      // UTF-16 units: a supplementary character is two of them.
      {"?", "😀", false},
      {"??", "😀", true},
      {"😀*", "😀x", true},
      {"*😀", "a😀", true},
      {"*😀", "😀a", false},
      {"a*", "a\xFF", true},  // a malformed byte is one unit
      {"a?.b", "a\xFF.b", true},
      {"a[!x].b", "a\xFF.b", false},
      // Wildcards: at most 30, a run of "*" counts once.
      {Repeat("*a", 30), std::string(30, 'a'), true},
      {Repeat("**a", 30), std::string(31, 'a'), true},
      {Repeat("*a", 29) + "*", std::string(29, 'a') + "x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("mask '" + c.mask + "', name '" + c.name + "'");
    EXPECT_EQ(MaskMatches(c.name, c.mask), c.expected);
  }
}

TEST_F(WideMaskTest, LoneSurrogatesStayWithinTheText) {
  const std::u16string lone(1, char16_t{0xD800});
  EXPECT_TRUE(TWideMask(u"x" + lone).Matches(u"x" + lone));
  EXPECT_FALSE(TWideMask(u"x" + lone).Matches(std::u16string(u"x")));
  EXPECT_TRUE(TWideMask(u"*" + lone).Matches(u"ab" + lone));
  EXPECT_THROW(TWideMask(u"[" + lone), EWideMaskException);
}

TEST_F(WideMaskTest, InvalidMasksGiveMaskAndPosition) {
  struct Case {
    std::string mask;
    int position;
  };
  const Case cases[] = {
      {"[]", 2},
      {"[!]", 3},
      {"[abc", 5},
      {"[-a]", 2},
      {"[a-", 4},
      {"[a-]", 5},
      {"*.htm[", 7},
      {"[Ω]", 2},  // outside the code page
      {"[a-Ω]", 4},
      {"[~-ÿ]", 4},  // U+0080 inside the range has no byte in 1252
      {"é😀[", 5},    // positions count UTF-16 units
      {"[😀]", 4},
      {Repeat("*a", 31), 62},
      {Repeat("*a", 30) + "*", 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mask);
    try {
      TWideMask mask(c.mask);
      ADD_FAILURE() << "accepted";
    } catch (const EWideMaskException& e) {
      EXPECT_EQ(std::string(e.what()),
                "'" + c.mask + "' is an invalid mask at (" + std::to_string(c.position) + ")");
    }
  }
}

TEST(WideMaskCodePageTest, SetMembersFollowTheAnsiCodePage) {
  {
    ScopedEnv utf8("PELLUCID_ANSI_CODEPAGE", "65001");
    EXPECT_THROW(TWideMask("[é]"), EWideMaskException);
    EXPECT_FALSE(MaskMatches("é", "[!a]"));
  }
  ScopedEnv cyrillic("PELLUCID_ANSI_CODEPAGE", "1251");
  EXPECT_TRUE(MaskMatches("жук", "[ж]*"));
  EXPECT_FALSE(MaskMatches("Жук", "[ж]*"));  // no folding beyond a-z
  EXPECT_THROW(TWideMask("[é]"), EWideMaskException);
}

TEST_F(WideMaskTest, CheckMaskListStopsAtTheFirstInvalidMask) {
  std::string message = "unchanged";
  EXPECT_TRUE(CheckMaskList(std::vector<std::string>{"*.html", "[a-c]?", "*"}, message));
  EXPECT_EQ(message, "unchanged");
  EXPECT_FALSE(CheckMaskList(std::vector<std::string>{"*.html", "[x", "[]"}, message));
  EXPECT_EQ(message, "'[x' is an invalid mask at (3)");
}

TEST_F(WideMaskTest, NameMatchesMaskListsSelectsByIncludeThenExclude) {
  const std::vector<std::string> include{"*.html", "*.htm"};
  const std::vector<std::string> exclude{"draft*", "*~*"};
  struct Case {
    std::string name;
    bool expected;
  };
  const Case cases[] = {
      {"page.HTML", true},   {"page.htm", true},   {"page.txt", false},
      {"Draft.html", false}, {"pa~ge.htm", false}, {"draft.txt", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NameMatchesMaskLists(c.name, include, exclude), c.expected);
  }
  EXPECT_TRUE(NameMatchesMaskLists("draft.html", include));
  EXPECT_FALSE(NameMatchesMaskLists("page.html", {}));
}

TEST_F(WideMaskTest, InvalidMasksInListsReachTheHandlerWhenMet) {
  std::vector<std::string> messages;
  const TMaskErrorHandler handler = [&](const std::string& m) { messages.push_back(m); };
  const std::vector<std::string> include{"*.html", "[x"};
  const std::vector<std::string> badExclude{"a*", "[]"};

  // Masks after the deciding one are never compiled into a verdict.
  EXPECT_TRUE(NameMatchesMaskLists("p.html", include, {}, handler));
  EXPECT_FALSE(
      NameMatchesMaskLists("p.txt", std::vector<std::string>{"*.html"}, badExclude, handler));
  EXPECT_FALSE(NameMatchesMaskLists("a.html", include, badExclude, handler));
  EXPECT_TRUE(messages.empty());

  EXPECT_FALSE(NameMatchesMaskLists("p.txt", include, {}, handler));
  EXPECT_FALSE(NameMatchesMaskLists("p.html", include, badExclude, handler));
  EXPECT_EQ(messages, (std::vector<std::string>{"'[x' is an invalid mask at (3)",
                                                "'[]' is an invalid mask at (2)"}));

  EXPECT_THROW(NameMatchesMaskLists("p.txt", include), EWideMaskException);
}

}  // namespace
}  // namespace pellucid::batch
