/*
 * Checks the encoding display texts. EncodingNameText gives a code page's (X)HTML or XML name, or
 * a "windows-<n>" fallback when no name is known. EncodingComboItems builds one item per installed
 * encoding, in list order, carrying either the list text or a described text.
 */
#include <gtest/gtest.h>

#include "batch/EncodingTexts.h"
#include "platform/CodePage.h"
#include "platform/Encodings.h"
#include "support/ScopedEnv.h"

namespace pellucid::batch {
namespace {

using platform::kEncodingUtf16LE;
using platform::kEncodingUtf16Msb;
using test::ScopedEnv;

TEST(EncodingTexts, NameTextShowsTheHtmlNameOrTheFallbackName) {
  // With the ANSI code page set to 1252, number 0 resolves to that code page's name.
  ScopedEnv ansi("PELLUCID_ANSI_CODEPAGE", "1252");
  struct Case {
    uint32_t number;
    const char* text;
  };
  const Case cases[] = {
      {0, "Encoding (X)HTML or XML name: \"Windows-1252\""},
      {932, "Encoding (X)HTML or XML name: \"shift_jis\""},
      {kEncodingUtf16Msb, "Encoding (X)HTML or XML name: \"UTF-16\""},
      {kEncodingUtf16LE, "Encoding (X)HTML or XML name: \"UTF-16LE\""},
      {12345, "Encoding name was not found. \"windows-12345\" will be used"},
  };
  for (const Case& c : cases) EXPECT_EQ(EncodingNameText(c.number), c.text) << c.number;
}

TEST(EncodingTexts, ComboItemsCarryTheListNumbersWithTheirTexts) {
  const auto& list = platform::InstalledEncodings();
  // true takes the list's own texts; false takes the described texts checked below.
  auto plain = EncodingComboItems(true);
  auto described = EncodingComboItems(false);
  ASSERT_EQ(plain.size(), list.size());
  ASSERT_EQ(described.size(), list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(plain[i].text, list[i].text);
    EXPECT_EQ(plain[i].number, list[i].number);
    EXPECT_EQ(described[i].number, list[i].number);
  }
  auto textOf = [&](uint32_t number) {
    int index = platform::EncodingListIndex(number);
    // An encoding missing from the installed list yields a marker text instead of an out-of-range
    // index.
    return index < 0 ? std::string("(not listed)") : described[index].text;
  };
  // The Unicode forms show their table text, the others their number and
  // the converter's name.
  EXPECT_EQ(textOf(65001), "utf-8");
  EXPECT_EQ(textOf(65000), "utf-7");
  EXPECT_EQ(textOf(kEncodingUtf16Msb), "UTF-16(MSB)");
  EXPECT_EQ(textOf(kEncodingUtf16LE), "UTF-16LE");
  EXPECT_EQ(textOf(1361), "1361 (JOHAB)");
  EXPECT_EQ(textOf(1200), "1200 (UTF-16LE)");
  // The expected text is built from this display name, so it must exist for the check to mean
  // anything.
  ASSERT_FALSE(platform::CodePageDisplayName(1252).empty());
  EXPECT_EQ(textOf(1252), "1252 (" + platform::CodePageDisplayName(1252) + ")");
}

}  // namespace
}  // namespace pellucid::batch
