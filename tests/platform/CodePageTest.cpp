/*
 * Checks the layer that converts between UTF-16 text and the byte strings of numbered code pages.
 * Table-driven cases cover exact round trips and characters with no mapping, which become one "?"
 * each and clear the lossless flag. Others cover bytes that decode to U+FFFD and unknown page
 * numbers that throw invalid_argument. Page 0 is resolved from PELLUCID_ANSI_CODEPAGE, with 65001
 * as the fallback, and one test uses the converters from several threads at once.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "support/ScopedEnv.h"

namespace pellucid::platform {
namespace {

using test::ScopedEnv;

struct RoundTripCase {
  unsigned codePage;
  std::u16string text;
  std::string bytes;
};
// gtest prints a failing parameter through this overload, so a failure names only the code page,
// not the raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
  *os << "code page " << c.codePage;
}

class CodePageRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// lossless starts false, so a pass shows the call set it.
TEST_P(CodePageRoundTrip, EncodesToTheCodePagesBytesAndBack) {
  const RoundTripCase& c = GetParam();
  ASSERT_TRUE(IsCodePageAvailable(c.codePage));
  bool lossless = false;
  EXPECT_EQ(WideToMultiByte(c.text, c.codePage, &lossless), c.bytes);
  EXPECT_TRUE(lossless);
  EXPECT_TRUE(IsRepresentable(c.text, c.codePage));
  EXPECT_EQ(MultiByteToWide(c.bytes, c.codePage), c.text);
}

// Each code page appears only once in this table, so its number alone is a unique test name.
INSTANTIATE_TEST_SUITE_P(
    Table, CodePageRoundTrip,
    ::testing::Values(
        RoundTripCase{1252, u"caf\u00e9 \u20ac\u2026", "caf\xE9 \x80\x85"},
        RoundTripCase{1251, u"\u041f\u0440\u0438\u0432\u0435\u0442", "\xCF\xF0\xE8\xE2\xE5\xF2"},
        RoundTripCase{932, u"\uff71\u65e5\u672c", "\xB1\x93\xFA\x96\x7B"},
        RoundTripCase{936, u"\u4e2d\u6587", "\xD6\xD0\xCE\xC4"},
        RoundTripCase{949, u"\ud55c\uad6d", "\xC7\xD1\xB1\xB9"},
        RoundTripCase{950, u"\u4e2d\u6587", "\xA4\xA4\xA4\xE5"},
        RoundTripCase{874, u"\u0e44\u0e17\u0e22", "\xE4\xB7\xC2"},
        RoundTripCase{10000, u"\u00e9\u2122", "\x8E\xAA"},
        RoundTripCase{20127, u"plain <ascii>", "plain <ascii>"},
        RoundTripCase{28591, u"\u00e9\u00ff", "\xE9\xFF"},
        RoundTripCase{65001, u"\u00e9\u20ac\U0001F600", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        RoundTripCase{1200, u"A\u20ac\U0001F600", std::string("A\0\xAC\x20\x3D\xD8\x00\xDE", 8)},
        RoundTripCase{1201, u"A\u20ac\U0001F600", std::string("\0A\x20\xAC\xD8\x3D\xDE\x00", 8)},
        RoundTripCase{1361, u"a\ud55c", "a\xD0\x65"},
        RoundTripCase{10079, u"\u00de\u00fe\u00c6", "\xDE\xDF\xAE"}),
    [](const auto& info) { return std::to_string(info.param.codePage); });

// Every byte of a single-byte page that maps to a character maps back.
TEST(CodePage, SingleByteTablesRoundTripEveryByte) {
  for (unsigned codePage : {1252u, 1251u, 874u, 10000u, 28591u, 10079u, 37u}) {
    SCOPED_TRACE(codePage);
    // Byte 0 is skipped, and every other byte must decode to exactly one UTF-16 unit. Bytes the
    // page leaves unmapped come back as U+FFFD and are not encoded again.
    for (int b = 1; b < 256; ++b) {
      std::string byte(1, static_cast<char>(b));
      std::u16string wide = MultiByteToWide(byte, codePage);
      ASSERT_EQ(wide.size(), 1u) << b;
      if (wide[0] == 0xFFFD) continue;
      bool lossless = false;
      EXPECT_EQ(WideToMultiByte(wide, codePage, &lossless), byte) << b;
      EXPECT_TRUE(lossless) << b;
    }
  }
}

struct LossyCase {
  unsigned codePage;
  std::u16string text;
  std::string bytes;
};
void PrintTo(const LossyCase& c, std::ostream* os) {
  *os << "code page " << c.codePage;
}

class CodePageUnrepresentable : public ::testing::TestWithParam<LossyCase> {};

// No best fit: a character without its own mapping becomes the code page's
// "?" (one per character) and is reported, never a look-alike.
TEST_P(CodePageUnrepresentable, BecomesQuestionMarkAndIsReported) {
  const LossyCase& c = GetParam();
  // lossless starts true, so a pass shows the call cleared it.
  bool lossless = true;
  EXPECT_EQ(WideToMultiByte(c.text, c.codePage, &lossless), c.bytes);
  EXPECT_FALSE(lossless);
  EXPECT_FALSE(IsRepresentable(c.text, c.codePage));
}

INSTANTIATE_TEST_SUITE_P(
    Table, CodePageUnrepresentable,
    ::testing::Values(
        // Windows' best fit would give "L" for Ł, "a" for ā, "A" for full-width A.
        LossyCase{1252, u"A\u0141B", "A?B"}, LossyCase{1252, u"\u0101\uff21", "??"},
        // One "?" for a surrogate pair, one for a lone surrogate at the end.
        LossyCase{1252, u"x\U0001F600y", "x?y"}, LossyCase{1252, u"A\xD800", "A?"},
        LossyCase{28591, u"5 \u20ac", "5 ?"}, LossyCase{20127, u"caf\u00e9", "caf?"},
        LossyCase{932, u"\u20ac1", "?1"},
        // EBCDIC: "A" is C1, "?" is 6F.
        LossyCase{37, u"A\u0141", "\xC1\x6F"}, LossyCase{50220, u"\u65e5\u20ac", "\x1B$BF|\x1B(B?"},
        // Lone surrogates have no UTF-8 form.
        LossyCase{65001, std::u16string{0xDC00, u'A', 0xD800}, "?A?"},
        LossyCase{1361, u"\u0e01\U0001F600a", "??a"}, LossyCase{10079, u"\u0141x", "?x"}),
    [](const auto& info) {
      // Several cases share code page 1252, so the case index is added to keep the names unique.
      return std::to_string(info.param.codePage) + "_" + std::to_string(info.index);
    });

TEST(CodePage, UnmappedBytesBecomeReplacementCharacters) {
  struct Case {
    unsigned codePage;
    std::string bytes;
    std::u16string text;
  };
  // The three-byte 1200 input leaves a lone trailing byte, which decodes to a single U+FFFD.
  const Case cases[] = {
      {65001, "\xC3(", u"\ufffd("},
      {65001, "a\xE2\x82", u"a\ufffd"},                // truncated sequence: one U+FFFD
      {65001, "\xED\xA0\x80", u"\ufffd\ufffd\ufffd"},  // encoded surrogate
      {65001, "\xF8\x88", u"\ufffd\ufffd"},
      {65001, "\xEF\xBB\xBFx", u"\ufeffx"},  // a BOM is kept
      {1200, std::string("A\0B", 3), u"A\ufffd"},
      {932, "a\x82", u"a\ufffd"},
      {20127, "a\x80", u"a\ufffd"},
      {1361, "a\xFF", u"a\ufffd"},
  };
  for (const Case& c : cases) {
    // PrintToString shows the bytes escaped in the trace.
    SCOPED_TRACE(testing::Message() << c.codePage << " " << testing::PrintToString(c.bytes));
    EXPECT_EQ(MultiByteToWide(c.bytes, c.codePage), c.text);
  }
}

TEST(CodePage, UnknownCodePagesAreNotAvailable) {
  // 10001 exists on Windows but no converter here has it; the others are no
  // code pages at all (the last is an encoding number with a flag bit).
  for (unsigned codePage : {10001u, 12345u, 65001u + (1u << 30)}) {
    SCOPED_TRACE(codePage);
    // An unavailable page has an empty display name. Each conversion and check throws
    // invalid_argument instead of falling back.
    EXPECT_FALSE(IsCodePageAvailable(codePage));
    EXPECT_TRUE(CodePageDisplayName(codePage).empty());
    EXPECT_THROW(MultiByteToWide("a", codePage), std::invalid_argument);
    EXPECT_THROW(WideToMultiByte(u"a", codePage), std::invalid_argument);
    EXPECT_THROW(IsRepresentable(u"a", codePage), std::invalid_argument);
  }
}

TEST(CodePage, ZeroIsTheAnsiCodePageFromTheEnvironment) {
  struct Case {
    const char* value;
    unsigned expected;
  };
  // Only a whole, available page number is taken. Unset, empty, non-numeric, trailing characters,
  // an unavailable page and an overflowing value all give 65001.
  const Case cases[] = {{nullptr, 65001}, {"1252", 1252},        {"1251", 1251},
                        {"", 65001},      {"abc", 65001},        {"1252x", 65001},
                        {"10001", 65001}, {"99999999999", 65001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    ScopedEnv env("PELLUCID_ANSI_CODEPAGE", c.value);
    EXPECT_EQ(SystemAnsiCodePage(), c.expected);
    // Page 0 converts exactly like the page it resolves to, in both directions.
    EXPECT_EQ(WideToMultiByte(u"\u00e9", 0), WideToMultiByte(u"\u00e9", c.expected));
    EXPECT_EQ(MultiByteToWide("\xE9", 0), MultiByteToWide("\xE9", c.expected));
  }
}

TEST(CodePage, ConvertersArePerThread) {
  const std::u16string text = u"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0 mixed with ASCII";
  // The main thread's code page 932 result is the reference each worker must reproduce.
  const std::string sjis = WideToMultiByte(text, 932);
  std::vector<std::thread> threads;
  // Each thread counts into its own slot, so no two threads write the same counter, and the counts
  // are read only after every join.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // Four threads each run 500 conversions in both directions on code page 932 at the same time.
    threads.emplace_back([&, t] {
      for (int i = 0; i < 500; ++i) {
        if (WideToMultiByte(text, 932) != sjis) ++failures[t];
        if (MultiByteToWide(sjis, 932) != text) ++failures[t];
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << t;
}

}  // namespace
}  // namespace pellucid::platform
