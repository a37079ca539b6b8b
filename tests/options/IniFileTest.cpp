// Decoding settings file text and the in-memory INI structure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/StringUtils.h"
#include "options/IniFile.h"
#include "options/IniSerializer.h"
#include "options/IniTestSupport.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace pellucid::options {
namespace {

using namespace std::string_literals;

TEST(TextLines, EveryMarkerAndLineEnd) {
  // A byte order mark picks UTF-16 LE, UTF-16 BE or UTF-8; without one, bytes go through code page
  // 1252. "\r\n", a lone "\r" and "\n" each end a line, so "a\n\n\r\rb" gives five lines. A final
  // line ending adds no empty line, and an odd last byte of UTF-16 is dropped.
  test::ScopedEnv cp("PELLUCID_ANSI_CODEPAGE", "1252");
  using Lines = std::vector<std::string>;
  const struct {
    const char* name;
    std::string bytes;
    Lines lines;
  } cases[] = {
      {"utf16le",
       "\xFF\xFE"
       "a\0\r\0\n\0\xE9\0"s,
       {"a", "\u00E9"}},
      {"utf16be",
       "\xFE\xFF"
       "\0a\0\n\x20\xAC"s,
       {"a", "\u20AC"}},
      {"utf8",
       "\xEF\xBB\xBF"
       "a\rb\xC3\xA9"s,
       {"a", "b\u00E9"}},
      {"8-bit", "caf\xE9\r\n\x80\n", {"caf\u00E9", "\u20AC"}},
      {"odd byte dropped",
       "\xFF\xFE"
       "a\0b"s,
       {"a"}},
      {"empty lines kept", "a\n\n\r\rb", {"a", "", "", "", "b"}},
      {"only a marker", "\xFF\xFE", {}},
      {"nothing", "", {}},
      {"lone surrogate kept", "\xFF\xFE\x3D\xD8"s, {"\xED\xA0\xBD"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeTextLines(c.bytes), c.lines);
  }
}

// Files are read and decoded piece by piece (64 KiB at a time); the text
// must come out as if decoded whole, also where a piece ends inside a
// surrogate pair.
TEST(TextLines, FilesReadInPiecesDecodeAsAWhole) {
  test::ScopedEnv cp("PELLUCID_ANSI_CODEPAGE", "1252");
  test::TempDir dir;
  auto utf16 = [](const std::u16string& units, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : units) {
      const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  // The unit whose bytes start the second piece of the file.
  constexpr size_t kSecondPiece = (65536 - 2) / 2;
  const std::u16string pairAcross =
      std::u16string(kSecondPiece - 1, u'a') + u"\U0001F600\r\nnext\u00E9";
  const std::u16string loneHighAtEnd = std::u16string(kSecondPiece - 1, u'a') + u"\xD83D" u"b\n";
  std::string eightBit;
  for (int i = 0; i < 20000; ++i) eightBit += "caf\xE9\r\n";
  std::string eightBitText;
  for (int i = 0; i < 20000; ++i) eightBitText += "caf\u00E9\r\n";
  const struct {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"pair across pieces, LE", utf16(pairAcross, false), core::Utf16ToUtf8(pairAcross)},
      {"pair across pieces, BE", utf16(pairAcross, true), core::Utf16ToUtf8(pairAcross)},
      {"lone high surrogate at a piece's end", utf16(loneHighAtEnd, false),
       core::Utf16ToUtf8(loneHighAtEnd)},
      {"odd last byte", utf16(u"ab", false) + "c", "ab"},
      {"8-bit text over several pieces", eightBit, eightBitText},
      {"marker only", "\xFE\xFF", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.Path("text.ini");
    test::WriteFile(file, c.bytes);
    const std::string text = ReadTextFile(file);
    // EXPECT_TRUE with only the sizes printed, so a failure does not dump about 64 KiB of text.
    EXPECT_TRUE(text == c.text) << text.size() << " bytes instead of " << c.text.size();
    EXPECT_TRUE(DecodeText(c.bytes) == c.text);
    EXPECT_EQ(ReadTextFileLines(file), DecodeTextLines(c.bytes));
  }
}

TEST(IniFile, ParsingRules) {
  // Per the checks below: lines before any section are dropped; section names and keys are trimmed
  // and matched without case. Values lose trailing blanks only. A line without "=" is a key with
  // an empty value, so "[Half" becomes one. A section named again replaces its earlier lines but
  // keeps its first name and position. Sections with no keys report false from SectionExists but
  // are still listed, and "[]" is a section with an empty name.
  const TIniFile ini = TIniFile::FromLines({
      "ignored=before any section",
      "  [ First ]  ",
      "  Key  =  value with blanks  ",
      "; a comment",
      "   ;indented comment",
      "",
      "NoValue",
      "a=b=c",
      "key=second occurrence",
      "=empty key",
      "[Empty]",
      "[Twice]",
      "old=1",
      "[Commented]",
      ";only=comment",
      "[twice]",
      "new=2",
      "[Half",
      "[]",
      "k=v",
  });
  const TIniFile::Section* first = ini.FindSection("FIRST");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Name(), "First");
  EXPECT_EQ(ini.ReadString("first", "KEY", "-"), "  value with blanks");
  EXPECT_EQ(ini.ReadString("First", "NoValue", "-"), "");
  EXPECT_EQ(ini.ReadString("First", "a", "-"), "b=c");
  EXPECT_EQ(ini.ReadString("First", "", "-"), "empty key");
  EXPECT_EQ(ini.ReadString("First", "ignored", "-"), "-");
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_FALSE(ini.SectionExists("Commented"));
  EXPECT_FALSE(ini.ValueExists("Twice", "old"));
  EXPECT_EQ(ini.ReadString("TWICE", "new", "-"), "2");
  EXPECT_EQ(ini.ReadString("Twice", "[Half", "-"), "");
  EXPECT_EQ(ini.ReadString("", "k", "-"), "v");
  // A key named twice in one section reads from its first line.
  EXPECT_EQ(ini.ReadString("First", "key", "-"), "  value with blanks");

  std::vector<std::string> order;
  for (const auto& s : ini.Sections()) order.emplace_back(s.Name());
  EXPECT_EQ(order, (std::vector<std::string>{"First", "Empty", "Twice", "Commented", ""}));
}

// Big sections find their keys through an index, small ones line by line:
// both without regard to case, the first line of a key winning.
TEST(IniFile, KeysOfSmallAndBigSections) {
  // 3 and 200 keys exercise both ways of finding a key. "KEY1=later" repeats Key1, so reads and
  // WriteString hit the first Key1 line, while the later line stays at index keys.
  for (int keys : {3, 200}) {
    SCOPED_TRACE(keys);
    std::vector<std::string> lines = {"[Section]"};
    for (int i = 0; i < keys; ++i) lines.push_back("Key" + std::to_string(i) + "=" + std::to_string(i));
    lines.push_back("KEY1=later");
    TIniFile ini = TIniFile::FromLines(lines);
    for (int i = 0; i < keys; ++i)
      EXPECT_EQ(ini.ReadString("section", "kEY" + std::to_string(i), "-"), std::to_string(i));
    EXPECT_FALSE(ini.ValueExists("Section", "Key"));
    EXPECT_FALSE(ini.ValueExists("Section", "Key" + std::to_string(keys)));

    ini.WriteString("SECTION", "key1", "written");
    ini.WriteString("Section", "Added", "new");
    EXPECT_EQ(ini.ReadString("Section", "Key1", "-"), "written");
    EXPECT_EQ(ini.ReadString("Section", "ADDED", "-"), "new");
    const auto& written = ini.FindSection("Section")->Lines();
    // The original keys, the "later" line, and "Added" appended at the end of the section.
    ASSERT_EQ(written.size(), static_cast<size_t>(keys) + 2);
    EXPECT_EQ(written[keys].value, "later");
    EXPECT_EQ(written.back().key, "Added");
  }
}

TEST(IniFile, WritesSectionsInOrderOfFirstAppearance) {
  // "[b]" replaces B's lines, so B keeps only z=3 plus the new w. Per the expected text, the empty
  // section is still written, the new C comes last, and a blank line follows each section.
  TIniFile ini = TIniFile::FromLines({"[B]", "x=1", "[A]", "y=2", "[b]", "z=3", "[Empty]"});
  ini.WriteString("a", "Y", "20");
  ini.WriteString("C", "n", "caf\u00E9");
  ini.WriteString("B", "w", "");
  const std::string written = ini.ToUtf16();
  EXPECT_EQ(written,
            test::Utf16File("[B]\nz=3\nw=\n\n[A]\ny=20\n\n[Empty]\n\n[C]\nn=caf\u00E9\n\n"))
      << test::Readable(written);
}

}  // namespace
}  // namespace pellucid::options
