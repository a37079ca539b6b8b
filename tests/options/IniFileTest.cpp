// Decoding settings file text and the in-memory INI structure.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options/IniFile.h"
#include "options/IniSerializer.h"
#include "options/IniTestSupport.h"
#include "support/ScopedEnv.h"

namespace pellucid::options {
namespace {

using namespace std::string_literals;

TEST(TextLines, EveryMarkerAndLineEnd) {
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

TEST(IniFile, ParsingRules) {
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
  for (const auto& s : ini.Sections()) order.push_back(s.Name());
  EXPECT_EQ(order, (std::vector<std::string>{"First", "Empty", "Twice", "Commented", ""}));
}

TEST(IniFile, WritesSectionsInOrderOfFirstAppearance) {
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
