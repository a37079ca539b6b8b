/*
 * Checks the encoding table and the list built from it. The table's first 140 rows are code pages
 * in ascending order with empty descriptions, followed by four UTF-16 variants. EncodingName looks
 * a number up by HTML name or by description, with a caller-given default. InstalledEncodings and
 * EncodingListIndex cover the convertible subset. Page 0 resolves through PELLUCID_ANSI_CODEPAGE,
 * which the tests set with ScopedEnv.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/CodePage.h"
#include "platform/Encodings.h"
#include "support/ScopedEnv.h"

namespace pellucid::platform {
namespace {

using test::ScopedEnv;

TEST(Encodings, TableHasTheCodePagesInOrderThenTheUtf16Variants) {
  auto table = EncodingTable();
  ASSERT_EQ(table.size(), 144u);
  for (size_t i = 0; i < 140; ++i) {
    // Every code-page row stays below 1 << 24, and all four UTF-16 rows after them are above it.
    EXPECT_LT(table[i].number, 1u << 24) << i;
    EXPECT_TRUE(table[i].description.empty()) << i;
    if (i > 0) {
      EXPECT_LT(table[i - 1].number, table[i].number) << i;
    }
  }
  EXPECT_EQ(table[0].number, 37u);
  EXPECT_EQ(table[139].number, 65001u);
  EXPECT_EQ(table[140].number, 1073806825u);
  EXPECT_EQ(table[141].number, 536935913u);
  EXPECT_EQ(table[142].number, 268500457u);
  EXPECT_EQ(table[143].number, 134282729u);
}

TEST(Encodings, EncodingNameLooksUpNameOrDescription) {
  ScopedEnv ansi("PELLUCID_ANSI_CODEPAGE", "1252");
  struct Case {
    uint32_t number;
    bool htmlName;
    const char* text;
    bool found;
  };
  // With htmlName false the description is returned, or the name if the row has none. An unknown
  // number returns the given default with found false.
  const Case cases[] = {
      {0, true, "Windows-1252", true},  // the ANSI code page
      {1252, false, "Windows-1252", true},
      {1201, false, "unicodeFFFE", true},  // no description: the name
      {949, true, "ks_c_5601-1987", true},
      {20833, true, "x-EBCDIC-KoreanExtended", true},
      {57011, true, "x-iscii-pa", true},
      {kEncodingUtf16Msb, false, "UTF-16(MSB)", true},
      {kEncodingUtf16Msb, true, "UTF-16", true},
      {kEncodingUtf16Lsb, false, "UTF-16(LSB)", true},
      {kEncodingUtf16BE, false, "UTF-16BE", true},
      {kEncodingUtf16LE, true, "UTF-16LE", true},
      {12345, true, "default", false},
      {65002, false, "default", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << (c.htmlName ? " html" : " description"));
    EncodingNameResult result = EncodingName(c.number, "default", c.htmlName);
    EXPECT_EQ(result.text, c.text);
    EXPECT_EQ(result.found, c.found);
  }
}

TEST(Encodings, ZeroFollowsTheAnsiCodePage) {
  ScopedEnv ansi("PELLUCID_ANSI_CODEPAGE", nullptr);
  // With the variable unset, page 0 is 65001 and is named utf-8. Setting 1251 makes it
  // windows-1251.
  EXPECT_EQ(EncodingName(0, "", true).text, "utf-8");
  ScopedEnv cyrillic("PELLUCID_ANSI_CODEPAGE", "1251");
  EXPECT_EQ(EncodingName(0, "", true).text, "windows-1251");
}

TEST(Encodings, InstalledListHoldsTheConvertibleCodePagesThenTheUtf16Variants) {
  const auto& list = InstalledEncodings();
  ASSERT_GT(list.size(), 4u);
  // The last four entries are the UTF-16 variants; everything before them is a code page.
  const size_t codePages = list.size() - 4;
  for (size_t i = 0; i < codePages; ++i) {
    EXPECT_TRUE(IsCodePageAvailable(list[i].number)) << list[i].number;
    if (i > 0) {
      EXPECT_LT(list[i - 1].number, list[i].number);
    }
  }
  // Every convertible row of the table is listed, with its name as text.
  for (const EncodingTableRow& row : EncodingTable()) {
    // Skips the UTF-16 rows and pages without a converter here; every other table row must be
    // listed.
    if (IsUtf16Encoding(row.number) || !IsCodePageAvailable(row.number)) continue;
    int index = EncodingListIndex(row.number);
    ASSERT_GE(index, 0) << row.number;
    EXPECT_EQ(list[index].text, row.name);
  }
  for (uint32_t number : {1252u, 1200u, 1201u, 932u, 65001u, 1361u, 10017u, 10079u})
    EXPECT_GE(EncodingListIndex(number), 0) << number;

  const std::pair<uint32_t, const char*> tail[] = {{kEncodingUtf16Msb, "UTF-16(MSB)"},
                                                   {kEncodingUtf16Lsb, "UTF-16(LSB)"},
                                                   {kEncodingUtf16BE, "UTF-16BE"},
                                                   {kEncodingUtf16LE, "UTF-16LE"}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(list[codePages + i].number, tail[i].first);
    EXPECT_EQ(list[codePages + i].text, tail[i].second);
    // Each variant's index is its position in the list.
    EXPECT_EQ(EncodingListIndex(tail[i].first), static_cast<int>(codePages + i));
  }
  // InstalledEncodings returns the same list object on every call.
  EXPECT_EQ(&InstalledEncodings(), &list);
}

TEST(Encodings, NumbersOutsideTheListHaveNoIndex) {
  // 10001 is a table row that no converter here has; 0 is never listed.
  for (uint32_t number : {10001u, 12345u, 0u}) EXPECT_EQ(EncodingListIndex(number), -1) << number;
}

}  // namespace
}  // namespace pellucid::platform
