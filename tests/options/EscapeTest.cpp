// Value escapes and number texts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "options/IniSerializer.h"
#include "support/ScopedEnv.h"

namespace pellucid::options {
namespace {

using namespace std::string_literals;

// EscapeAnsi writes control bytes, the blank and "%" as "%" plus two upper-case hex digits and
// leaves every other byte, 0x7F and above included, as it is; unescaping must give back the input.
TEST(Escape, AnsiEscapesBlanksControlsAndPercentOnly) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"50% off", "50%25%20off"},
      {"", ""},
      {"a\tb\r\nc", "a%09b%0D%0Ac"},
      {"\0!"s, "%00!"},
      {"~\x7F\xE9\xFF", "~\x7F\xE9\xFF"},  // 0x7F and above stay
      {"%%", "%25%25"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(EscapeAnsi(c.in), c.out);
    EXPECT_EQ(UnescapeAnsi(c.out), c.in);
  }
}

// The UTF-8 input is escaped as UTF-16 units: each unit below 0x20, the blank, "%" and each unit
// above 0x7F becomes "%" plus four hex digits. A character outside the BMP is written as its two
// surrogates, U+1F600 as D83D then DE00.
TEST(Escape, WideEscapesEverythingOutsideSevenBitsOneUnitAtATime) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"a b%\u00E9", "a%0020b%0025%00E9"},
      {"", ""},
      {"\x7F", "\x7F"},
      {"\u0080\u20AC", "%0080%20AC"},
      {"\U0001F600", "%D83D%DE00"},  // a surrogate pair, unit by unit
      {"x\ny", "x%000Ay"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(EscapeWide(c.in), c.out);
    EXPECT_EQ(UnescapeWide(c.out), c.in);
  }
}

// Each "%" takes the next two characters (ANSI) or four (wide) as hex digits of either case, a
// non-digit counting as 0. Trace of "%%41": the second "%" counts as 0 and "4" as 4, giving 0x04,
// then "1" is copied. At the end of the text, whatever digits remain are used, possibly none.
TEST(Escape, DecodersTakeAnyDigitsAndWhatRemainsAtTheEnd) {
  const struct {
    std::string in, ansi;
  } ansiCases[] = {
      {"%4a%4A", "JJ"},  // either case
      {"%G1", "\x01"},   // a non-digit counts as 0
      {"%zz", "\0"s},
      {"ab%4", "ab\x04"},  // one character left
      {"ab%", "ab\0"s},    // none left
      {"%%41",
       "\x04"
       "1"},  // the second "%" is a digit place
      {"100%", "100\0"s},
  };
  for (const auto& c : ansiCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(UnescapeAnsi(c.in), c.ansi);
  }
  const struct {
    std::string in, utf8;
  } wideCases[] = {
      {"%00e9", "\u00E9"}, {"%00E", "\u000E"},        {"%4", "\x04"}, {"x%", "x\0"s},
      {"%00x9", "\x09"},   {"%D83D", "\xED\xA0\xBD"},  // a lone surrogate survives as such
  };
  for (const auto& c : wideCases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(UnescapeWide(c.in), c.utf8);
  }
}

// Bytes that are not escapes are decoded through the code page named by PELLUCID_ANSI_CODEPAGE;
// under 1252, 0xE9 is é and 0x80 is €. With the variable unset, UTF-8 passes through unchanged.
TEST(Escape, UnescapedWideCharactersComeThroughTheSystemCodePage) {
  {
    test::ScopedEnv cp("PELLUCID_ANSI_CODEPAGE", "1252");
    EXPECT_EQ(UnescapeWide("caf\xE9%0021"), "caf\u00E9!");
    EXPECT_EQ(UnescapeWide("\x80"), "\u20AC");
  }
  test::ScopedEnv cp("PELLUCID_ANSI_CODEPAGE", nullptr);
  EXPECT_EQ(UnescapeWide("caf\u00E9"), "caf\u00E9");
}

class FloatText : public ::testing::Test {
 protected:
  // The decimal separator is process-wide state, so it is put back to '.' after each test.
  void TearDown() override { SetDecimalSeparator('.'); }
};

// Fifteen significant digits, so 0.1 + 0.2 prints as "0.3". Per the table, 123456789012345 stays
// plain while 1e15 and 2e-7 switch to "E" notation with no plus sign or leading zeros in the
// exponent. NAN and -INFINITY print as "NAN" and "-INF".
TEST_F(FloatText, GeneralFormatWithFifteenDigits) {
  const struct {
    double value;
    const char* point;
    const char* comma;
  } cases[] = {
      {0, "0", "0"},
      {0.5, "0.5", "0,5"},
      {-12, "-12", "-12"},
      {45000.25, "45000.25", "45000,25"},
      {1.0 / 3, "0.333333333333333", "0,333333333333333"},
      {123456789012345, "123456789012345", "123456789012345"},
      {1234567890123456, "1.23456789012346E15", "1,23456789012346E15"},
      {1e15, "1E15", "1E15"},
      {1.5e20, "1.5E20", "1,5E20"},
      {0.00001, "0.00001", "0,00001"},
      {0.0000123, "0.0000123", "0,0000123"},
      {2e-7, "2E-7", "2E-7"},
      {-2.5e-300, "-2.5E-300", "-2,5E-300"},
      {0.1 + 0.2, "0.3", "0,3"},
      {NAN, "NAN", "NAN"},
      {-INFINITY, "-INF", "-INF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    SetDecimalSeparator('.');
    EXPECT_EQ(FloatToStr(c.value), c.point);
    SetDecimalSeparator(',');
    EXPECT_EQ(FloatToStr(c.value), c.comma);
  }
}

// Only the current separator is accepted. Surrounding blanks, a sign, and a missing integer or
// fraction part are allowed; an empty exponent, trailing characters, overflow, "INF", "nan" and
// hex are not. On failure v keeps its -99.
TEST_F(FloatText, ReadsOnlyTheCurrentSeparator) {
  const struct {
    const char* text;
    char separator;
    bool ok;
    double value;
  } cases[] = {
      {"0.5", '.', true, 0.5},  {"0,5", ',', true, 0.5},         {"0,5", '.', false, 0},
      {"0.5", ',', false, 0},   {" -1.25E3 ", '.', true, -1250}, {"+.5", '.', true, 0.5},
      {"7.", '.', true, 7},     {"1E-7", '.', true, 1e-7},       {".", '.', false, 0},
      {"", '.', false, 0},      {"1e", '.', false, 0},           {"1.2.3", '.', false, 0},
      {"12abc", '.', false, 0}, {"1E999", '.', false, 0},        {"INF", '.', false, 0},
      {"nan", '.', false, 0},   {"0x10", '.', false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " with " + c.separator);
    SetDecimalSeparator(c.separator);
    double v = -99;
    EXPECT_EQ(TryStrToFloat(c.text, v), c.ok);
    EXPECT_EQ(v, c.ok ? c.value : -99);
  }
}

TEST_F(FloatText, WrittenTextReadsBackUnderTheSameSeparator) {
  for (char separator : {'.', ','}) {
    SetDecimalSeparator(separator);
    for (double v : {45123.5678901234, -0.000123456789, 9.87654321e-12, 3.14159265358979e100}) {
      double back = 0;
      ASSERT_TRUE(TryStrToFloat(FloatToStr(v), back)) << FloatToStr(v);
      // The text has 15 digits, so reading it back gives the value within a relative error of
      // 1e-14.
      EXPECT_NEAR(back, v, std::fabs(v) * 1e-14);
    }
  }
}

}  // namespace
}  // namespace pellucid::options
