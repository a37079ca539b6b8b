/*
 * Exercises TIniSerializer, which writes persistent objects as INI sections named from a root
 * (Root, Root.Child, Root.EntriesItem0, Root.List.0) and reads them back. Writing is checked byte
 * for byte against UTF-16 text built by Utf16File. Reading is checked through files, in-memory
 * streams and plain line vectors, covering filters, recursion, spilling, appending, folder
 * creation, encodings and malformed input. The fixture registers test and engine classes once per
 * suite so that "__Type" entries can create objects, restores the decimal separator after each
 * test, and gives each test its own temporary directory. Written(), the whole serialized tree,
 * serves as the equality check between two objects of one class.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/Options.h"
#include "engine/OutputFileInfo.h"
#include "engine/Statistics.h"
#include "options/IniSerializer.h"
#include "options/IniTestSupport.h"
#include "platform/FileSystem.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace pellucid::options {
namespace {

using test::TChild;
using test::TKinds;
using test::TMoreKinds;
using test::Utf16File;

class IniSerializer : public ::testing::Test {
 protected:
  // Runs once before the suite's tests. Object-list slots are recreated by registered class name,
  // and ObjectListSlotsNeedARegisteredClass shows that an unknown name leaves the slot null.
  static void SetUpTestSuite() {
    test::RegisterTestClasses();
    engine::RegisterOptionClasses();
    engine::RegisterEngineRecordClasses();
  }
  // Some tests change the process-wide decimal separator, so it is reset here; otherwise later
  // tests would see float text unlike their expected fixtures.
  void TearDown() override { SetDecimalSeparator('.'); }

  // The whole tree as written under "Root": the reference for comparing
  // two objects of one class.
  static std::string Written(core::TPersistent& obj, const PropertyFilter& filter = nullptr,
                             bool recursive = true) {
    // Holds bytes, not characters: the result is compared with Utf16File output, so it carries the
    // byte-order mark and UTF-16 units.
    std::string stream;
    // With the fourth argument false a section header is written. StreamsGetOneByteOrderMark shows
    // that true on a non-empty stream appends keys without a header.
    TIniSerializer().WriteObject(obj, stream, recursive, false, filter, "Root");
    return stream;
  }

  static void Load(core::TPersistent& obj, const std::vector<std::string>& lines,
                   const PropertyFilter& filter = nullptr) {
    // Takes already decoded text lines, so tests can feed malformed INI content without building
    // an encoded file.
    TIniSerializer().LoadObjectFromLines(obj, lines, filter, "Root");
  }

  // A fresh directory per test, so file names such as kinds.ini can be reused across tests.
  test::TempDir dir_;
};

// A TMoreKinds with a value of its own in every property.
void Fill(TMoreKinds& k, TChild& first) {
  // Every value differs from a fresh object's default, so a property that is skipped when writing
  // or reading shows up as a difference.
  k.Number = -42;
  // 4000000000 lies above the signed 32-bit range, so its text proves the value is formatted as
  // unsigned.
  k.Unsigned = 4000000000u;
  k.Small = 200;
  k.Shade = test::shGray;
  k.Flag = true;
  k.Ratio = 0.25;
  k.When = 45000.5;
  k.Flags = test::TFlags{test::flA, test::flC};
  k.Ansi = "50% off";
  k.Wide = "a b%\u00E9";
  k.AnsiList.Add("a b");
  k.AnsiList.Add("c");
  // "x,y" contains the item separator, so kFilledText expects it quoted. The second argument is
  // the item's object slot, written under WideList.Objects.
  k.WideList.Add("x,y", 5);
  k.WideList.Add("\u00E9", -1);
  k.Child.Value = 9;
  // Collection items are written as sections named Root.EntriesItem0, Root.EntriesItem1 rather
  // than as keys of Root.
  k.Entries.AddItem<test::TEntry>()->Caption = "one";
  k.Entries.At<test::TEntry>(0)->Size = 1;
  k.Entries.AddItem<test::TEntry>()->Caption = "two";
  k.Entries.At<test::TEntry>(1)->Size = 2;
  first.Value = 1;
  first.Text = "t";
  k.Font.Style = core::TFontStyles{core::fsBold};
  k.Hidden = 4;
  k.Letter = 'a';
  k.WideLetter = u'\u00E9';
  k.Any = std::string("x y");
  k.Big = 77;
}

// Expected text for Fill. '%' and blanks in 8-bit strings are escaped as %XX ("50% off" gives
// 50%25%20off), and in wide strings as %XXXX. Hidden and Big are absent, while Version appears
// with its default. The empty [Root.List.1] stands for the null slot, and Font is written whole.
// Letter and WideLetter are the character codes ('a' is 97, U+00E9 is 233).
constexpr const char* kFilledText =
    "[Root]\n"
    "Number=-42\n"
    "Unsigned=4000000000\n"
    "Small=200\n"
    "Shade=shGray\n"
    "Flag=True\n"
    "Ratio=0.25\n"
    "When=45000.5\n"
    "Flags=flA,flC\n"
    "Ansi=50%25%20off\n"
    "Wide=a%0020b%0025%00E9\n"
    "AnsiList=\"a%20b\",c\n"
    "AnsiList.Objects=0,0\n"
    "WideList=\"x,y\",%00E9\n"
    "WideList.Objects=5,-1\n"
    "Version=3\n"
    "Letter=97\n"
    "WideLetter=233\n"
    "Any=x%20y\n"
    "[Root.Child]\n"
    "Value=9\n"
    "Text=\n"
    "[Root.EntriesItem0]\n"
    "Caption=one\n"
    "Size=1\n"
    "[Root.EntriesItem1]\n"
    "Caption=two\n"
    "Size=2\n"
    "[Root.List]\n"
    "Count=2\n"
    "OwnsObjects=1\n"
    "[Root.List.0]\n"
    "__Type=TChild\n"
    "Value=1\n"
    "Text=t\n"
    "[Root.List.1]\n"
    "[Root.Font]\n"
    "Charset=1\n"
    "Color=-16777208\n"
    "Height=-11\n"
    "Name=Sans%0020Serif\n"
    "Pitch=fpDefault\n"
    "Style=fsBold\n";

// Saves with append false into a new file and compares the exact bytes, header and line endings
// included.
TEST_F(IniSerializer, WritesEveryKindByteForByte) {
  TMoreKinds k;
  // The list reports OwnsObjects=1 in kFilledText, so it takes this object and the test never
  // deletes it.
  auto* first = new TChild;
  k.List.Add(first);
  k.List.Add(nullptr);
  Fill(k, *first);
  const std::string file = dir_.Path("kinds.ini");
  ASSERT_TRUE(TIniSerializer().SaveObjectToFile(k, file, false, true, nullptr, "Root"));
  const std::string bytes = test::ReadFile(file);
  // Readable turns the UTF-16 bytes into legible text for the failure message only.
  EXPECT_EQ(bytes, Utf16File(kFilledText)) << test::Readable(bytes);
}

TEST_F(IniSerializer, ReadsBackEveryKind) {
  TMoreKinds k;
  auto* first = new TChild;
  k.List.Add(first);
  k.List.Add(nullptr);
  Fill(k, *first);
  const std::string file = dir_.Path("kinds.ini");
  TIniSerializer().SaveObjectToFile(k, file, false, true, nullptr, "Root");

  TMoreKinds back;
  // Reading never resizes a collection (see CollectionsAreNeverResizedByReading), so two items
  // must exist to receive EntriesItem0 and EntriesItem1.
  back.Entries.Add();
  back.Entries.Add();
  TIniSerializer().LoadObjectFromFile(back, file, nullptr, "Root");
  EXPECT_EQ(back.Number, -42);
  EXPECT_EQ(back.Unsigned, 4000000000u);
  EXPECT_EQ(back.Shade, test::shGray);
  EXPECT_EQ(back.When, 45000.5);
  EXPECT_EQ(back.Flags, (test::TFlags{test::flA, test::flC}));
  EXPECT_EQ(back.Ansi, "50% off");
  EXPECT_EQ(back.Wide, "a b%\u00E9");
  ASSERT_EQ(back.AnsiList.Count(), 2);
  EXPECT_EQ(back.AnsiList[0], "a b");
  ASSERT_EQ(back.WideList.Count(), 2);
  EXPECT_EQ(back.WideList[0], "x,y");
  // -1 shows that negative object slots survive the round trip.
  EXPECT_EQ(back.WideList.Object(1), -1);
  ASSERT_EQ(back.List.Count(), 2);
  ASSERT_NE(back.List.At<TChild>(0), nullptr);
  EXPECT_EQ(back.List.At<TChild>(0)->Text, "t");
  EXPECT_EQ(back.List[1], nullptr);
  EXPECT_EQ(back.WideLetter, u'\u00E9');
  EXPECT_EQ(std::get<std::string>(back.Any), "x y");
  EXPECT_EQ(back.Big, 5);  // 64-bit integers are not stored
  // Comparing the whole written trees covers every property not checked one by one above.
  EXPECT_EQ(Written(back), Written(k));

  // Neither written nor read: properties that are not stored, 64-bit integers.
  Load(back, {"[Root]", "Hidden=5", "Big=6"});
  // Hidden keeps the 0 it was read back with, and Big its default 5, although both keys are
  // present and valid.
  EXPECT_EQ(back.Hidden, 0);
  EXPECT_EQ(back.Big, 5);
}

TEST_F(IniSerializer, FiltersAndRecursion) {
  using Accepted = std::vector<std::pair<std::string, std::string>>;
  // Builds a filter that accepts only the listed (section, name) pairs, exactly and
  // case-sensitively.
  auto only = [](Accepted accepted) -> PropertyFilter {
    return [accepted](const std::string& section, const std::string& name) {
      for (const auto& [s, n] : accepted)
        if (s == section && n == name) return true;
      return false;
    };
  };
  const struct {
    const char* name;
    PropertyFilter filter;
    bool recursive;
    std::string text;
  } cases[] = {
      // No key of its own, and nested objects refused: not even a header.
      {"refuses everything", only({}), true, ""},
      // A font is written whole, whatever the filter says of its keys.
      {"font", only({{"Root", "Font"}}), true,
       "[Root.Font]\nCharset=1\nColor=-16777208\nHeight=-11\nName=Sans%0020Serif\n"
       "Pitch=fpDefault\nStyle=\n"},
      // Other nested objects go through the same filter.
      {"nested", only({{"Root", "Number"}, {"Root", "Child"}, {"Root.Child", "Text"}}), true,
       "[Root]\nNumber=7\n[Root.Child]\nText=\n"},
      // String lists are eligible as objects, then asked about again.
      {"string list asked again", only({{"Root", "Small"}, {"Root", "WideList"}}), true,
       "[Root]\nSmall=0\nWideList=\nWideList.Objects=\n"},
      {"string list refused", only({{"Root", "Small"}}), true, "[Root]\nSmall=0\n"},
      {"not recursive", only({{"Root", "Small"}, {"Root", "WideList"}, {"Root", "Font"}}), false,
       "[Root]\nSmall=0\n"},
      {"not recursive, no filter", nullptr, false,
       "[Root]\nNumber=7\nUnsigned=0\nSmall=0\nShade=shNone\nFlag=False\nRatio=0\nWhen=0\n"
       "Flags=\nAnsi=\nWide=\nVersion=3\n"},
  };
  // A fresh TKinds per case, so the expected text shows its defaults (Number is 7, everything else
  // empty or zero).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TKinds k;
    // Each case has a lone root, so an expected "" also means no section header is emitted when
    // nothing passes.
    const std::string written = Written(k, c.filter, c.recursive);
    EXPECT_EQ(written, Utf16File(c.text)) << test::Readable(written);
  }
}

TEST_F(IniSerializer, FilterIsAskedWithTheSectionOfEachObject) {
  TKinds k;
  k.Entries.Add();
  std::vector<std::string> asked;
  // Accepts everything and records each query as "section/name", so the counts show which keys the
  // serializer asks about and under which section.
  Written(k, [&](const std::string& section, const std::string& name) {
    asked.push_back(section + "/" + name);
    return true;
  });
  auto count = [&](const std::string& s) { return std::count(asked.begin(), asked.end(), s); };
  EXPECT_EQ(count("Root/Number"), 1);
  EXPECT_EQ(count("Root/AnsiList"), 1);
  EXPECT_EQ(count("Root/Hidden"), 0);  // not stored: the filter is not consulted
  EXPECT_EQ(count("Root.Child/Value"), 1);
  EXPECT_EQ(count("Root.EntriesItem0/Caption"), 1);
  // Font keys are never offered to the filter, matching the "font" case in FiltersAndRecursion
  // where the font is written whole.
  EXPECT_EQ(count("Root.Font/Name"), 0);
}

// Nested objects are read whole once the filter let their property pass.
TEST_F(IniSerializer, ReadingFiltersOnlyTheTopObject) {
  const PropertyFilter filter = [](const std::string& section, const std::string& name) {
    return section == "Root" && (name == "Child" || name == "Small");
  };
  TKinds k;
  Load(k,
       {"[Root]", "Number=1", "Small=2", "[Root.Child]", "Value=3", "Text=t", "[Root.Font]",
        "Height=4"},
       filter);
  // Number is refused at the top, so it keeps the default 7 although the line is valid.
  EXPECT_EQ(k.Number, 7);
  EXPECT_EQ(k.Small, 2);
  // Root.Child/Value is not accepted by the filter, yet it is read because only Root's keys are
  // filtered.
  EXPECT_EQ(k.Child.Value, 3);
  EXPECT_EQ(k.Child.Text, "t");
  // Font was not accepted as a property of Root, so [Root.Font] is ignored and Height keeps its
  // default -11.
  EXPECT_EQ(k.Font.Height, -11);
}

TEST_F(IniSerializer, StreamsGetOneByteOrderMark) {
  TChild a;
  a.Value = 1;
  std::string stream;
  TIniSerializer s;
  EXPECT_TRUE(s.WriteObject(a, stream, true, false, nullptr, "A"));
  // The stream is not empty and the flag is true, so neither a second byte-order mark nor the
  // "[ignored]" header is written; only the keys follow.
  EXPECT_TRUE(s.WriteObject(a, stream, true, true, nullptr, "ignored"));
  EXPECT_EQ(stream, Utf16File("[A]\nValue=1\nText=\nValue=1\nText=\n")) << test::Readable(stream);
}

// Written in pieces, the text is the same as written whole: one byte-order
// mark, nothing lost or repeated at the cuts.
TEST_F(IniSerializer, SpilledTextIsTheWholeText) {
  TKinds k;
  for (int i = 0; i < 40; ++i) {
    auto* child = new TChild;
    child->Value = i;
    k.List.Add(child);
  }
  k.Entries.Add();
  k.Entries.Add();
  std::string whole;
  // The reference: two roots written into one string by separate serializers, with one byte-order
  // mark at the start.
  TIniSerializer().WriteObject(k, whole, true, false, nullptr, "Root");
  TIniSerializer().WriteObject(k, whole, true, false, nullptr, "Again");

  TIniSerializer s;
  std::string spilled;
  int pieces = 0;
  // Spill receives the pieces that leave the stream. Counting them proves the text was actually
  // cut, more than once per list child.
  s.Spill = [&](std::string_view piece) {
    spilled += piece;
    ++pieces;
  };
  // 100 bytes is far below the size of one root, so spilling happens many times during a single
  // WriteObject.
  s.SpillSize = 100;
  std::string stream;
  s.WriteObject(k, stream, true, false, nullptr, "Root");
  // Everything written so far exceeds SpillSize, so this flushes it all and leaves the stream
  // empty for the second root.
  s.SpillIfFull(stream);
  EXPECT_TRUE(stream.empty());
  s.WriteObject(k, stream, true, false, nullptr, "Again");
  // Whatever stayed below SpillSize after the last write is still in the stream, so it is appended
  // by hand before comparing.
  spilled += stream;
  EXPECT_GT(pieces, 40);
  EXPECT_EQ(spilled, whole) << test::Readable(spilled);
}

TEST_F(IniSerializer, AppendsRootSectionsWithoutASecondByteOrderMark) {
  const std::string file = dir_.Path("browsers.ini");
  // The first save does not append, so this content must disappear entirely, not be kept in front
  // of the new sections.
  test::WriteFile(file, "stale content that the first save replaces");
  TIniSerializer s;
  TChild a, b;
  a.Value = 1;
  a.Text = "first";
  b.Value = 2;
  ASSERT_TRUE(s.SaveObjectToFile(a, file, false, true, nullptr, "browsers.0"));
  // Appending adds a second root section without repeating the byte-order mark.
  ASSERT_TRUE(s.SaveObjectToFile(b, file, true, true, nullptr, "browsers.1"));
  const std::string bytes = test::ReadFile(file);
  EXPECT_EQ(bytes, Utf16File("[browsers.0]\nValue=1\nText=first\n[browsers.1]\nValue=2\nText=\n"))
      << test::Readable(bytes);

  TChild back;
  s.LoadObjectFromFile(back, file, nullptr, "browsers.0");
  EXPECT_EQ(back.Text, "first");
  // Text= is present and empty in browsers.1, so it overwrites "first" left over from the previous
  // load.
  s.LoadObjectFromFile(back, file, nullptr, "browsers.1");
  EXPECT_EQ(back.Value, 2);
  EXPECT_EQ(back.Text, "");

  // Appending to a file that does not exist yet starts it properly.
  const std::string fresh = dir_.Path("fresh.ini");
  // With append requested on a missing file, the file is started as a normal new file, byte-order
  // mark included.
  ASSERT_TRUE(s.SaveObjectToFile(b, fresh, true, true, nullptr, "X"));
  EXPECT_EQ(test::ReadFile(fresh), Utf16File("[X]\nValue=2\nText=\n"));
}

TEST_F(IniSerializer, CreateFolders) {
  TChild a;
  TIniSerializer s;
  const std::string nested = dir_.Path("a/b/c/settings.ini");
  // Without CreateFolders, missing parent folders make the save throw rather than return false.
  EXPECT_THROW(s.SaveObjectToFile(a, nested, false, true, nullptr, "Root"), platform::SystemError);
  s.CreateFolders = true;
  EXPECT_TRUE(s.SaveObjectToFile(a, nested, false, true, nullptr, "Root"));
  EXPECT_TRUE(platform::FileExists(nested));

  // A file stands where a folder should be: nothing is written.
  test::WriteFile(dir_.Path("blocked"), "x");
  const std::string blocked = dir_.Path("blocked/sub/settings.ini");
  // With CreateFolders, a path blocked by a plain file makes the save return false instead of
  // throwing, and the file is left as it was.
  EXPECT_FALSE(s.SaveObjectToFile(a, blocked, false, true, nullptr, "Root"));
  EXPECT_EQ(test::ReadFile(dir_.Path("blocked")), "x");
}

TEST_F(IniSerializer, FilesThatCannotBeOpenedRaise) {
  TChild a;
  TIniSerializer s;
  EXPECT_THROW(s.LoadObjectFromFile(a, dir_.Path("missing.ini"), nullptr, "Root"),
               platform::SystemError);
  // Path("") names the temporary directory itself, which cannot be opened as a file for reading or
  // writing.
  EXPECT_THROW(s.LoadObjectFromFile(a, dir_.Path(""), nullptr, "Root"), platform::SystemError);
  EXPECT_THROW(s.SaveObjectToFile(a, dir_.Path(""), false, true, nullptr, "Root"),
               platform::SystemError);
}

// Each line is read into a fresh TKinds followed by a key that must still be
// read; the property named by the line must keep its value.
TEST_F(IniSerializer, ValuesThatDoNotConvertLeaveThePropertyUnchanged) {
  // Each line holds a value that must be rejected: text where a number is expected, out-of-range
  // values such as Small=256 or Unsigned=4294967296, unknown or numeric enum names, and malformed
  // floats.
  const char* lines[] = {
      "Number=abc",     "Number=5000", "Number=12x",
      "Number=",        "Number=0x10", "Small=256",
      "Small=-1",       "Unsigned=-1", "Unsigned=4294967296",
      "Shade=shPurple", "Shade=",      "Shade=1",
      "Flag=Yes",       "Flag=1",      "Flags=flA,flX",
      "Flags=flA;flB",  "Ratio=abc",   "Ratio=1.2.3",
      "Ratio=",         "When=noon",
  };
  TKinds fresh;
  const std::string reference = Written(fresh);
  for (const char* line : lines) {
    SCOPED_TRACE(line);
    TKinds k;
    // "Wide=read" follows the bad line, so reading it proves that a rejected value does not stop
    // loading.
    Load(k, {"[Root]", line, "Wide=read"});
    EXPECT_EQ(k.Wide, "read");
    // Wide is cleared so that the tree can equal a fresh object's; any other difference would mean
    // the bad line changed its property.
    k.Wide.clear();
    EXPECT_EQ(Written(k), reference) << test::Readable(Written(k));
  }
}

TEST_F(IniSerializer, ValuesThatConvert) {
  TKinds k;
  // Section names, key names and enum names match regardless of case ("[root]", "UNSIGNED",
  // "SHFULL", "flb"), and blanks around values and set items are trimmed.
  Load(k, {"[root]", "number= -1000", "UNSIGNED=4294967295", "Shade=SHFULL", "Flag=true",
           "Flags=flD, flb", "Ratio=2.5E-3", "When=-4E45", "Ansi=%41%2", "Wide=%00e9",
           "AnsiList=\"\"", "WideList=a b,\"c d\"", "WideList.Objects=1,2,3"});
  EXPECT_EQ(k.Number, -1000);
  EXPECT_EQ(k.Unsigned, 4294967295u);
  EXPECT_EQ(k.Shade, test::shFull);
  EXPECT_TRUE(k.Flag);
  EXPECT_EQ(k.Flags, (test::TFlags{test::flB, test::flD}));
  EXPECT_EQ(k.Ratio, 0.0025);
  EXPECT_EQ(k.When, -4e45);
  // "%41" decodes to 'A', and the incomplete "%2" is still decoded as the byte 2.
  EXPECT_EQ(k.Ansi, "A\x02");
  EXPECT_EQ(k.Wide, "\u00E9");
  ASSERT_EQ(k.AnsiList.Count(), 1);
  EXPECT_EQ(k.AnsiList[0], "");
  ASSERT_EQ(k.WideList.Count(), 3);  // blanks outside quotes separate items
  EXPECT_EQ(k.WideList[2], "c d");
  EXPECT_EQ(k.WideList.Object(2), 3);

  // Empty values clear a set, a string and a string list rather than being rejected.
  Load(k, {"[Root]", "Flags=", "Wide=", "AnsiList="});
  EXPECT_TRUE(k.Flags.Empty());
  EXPECT_EQ(k.Wide, "");
  EXPECT_EQ(k.AnsiList.Count(), 0);
}

TEST_F(IniSerializer, ObjectSlotsOfStringLists) {
  // Each case reads three items; the slot values expected depend only on the Objects key.
  const struct {
    const char* objects;  // nullptr: no key
    std::vector<intptr_t> slots;
  } cases[] = {
      {"7,x,9,10", {7, 0, 9}},  // not an integer: the slot keeps what it holds
      {"4", {4, 0, 0}},        {"", {0, 0, 0}},
      {nullptr, {0, 0, 0}},    {"-2147483648, 5 ,\"6\"", {-2147483648, 5, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.objects ? c.objects : "(absent)");
    TKinds k;
    std::vector<std::string> lines{"[Root]", "AnsiList=a,b,c"};
    if (c.objects) lines.push_back(std::string("AnsiList.Objects=") + c.objects);
    Load(k, lines);
    ASSERT_EQ(k.AnsiList.Count(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(k.AnsiList.Object(i), c.slots[static_cast<size_t>(i)]);
  }
}

TEST_F(IniSerializer, FloatsReadBackUnderEitherSeparator) {
  // All four pairings of writer and reader separators, to show that reading accepts either
  // separator whatever the setting.
  for (char writer : {'.', ','}) {
    for (char reader : {'.', ','}) {
      SCOPED_TRACE(std::string("written with ") + writer + ", read with " + reader);
      TKinds k;
      k.Ratio = 1234.5;
      k.When = 45000.0625;
      SetDecimalSeparator(writer);
      const std::string file = dir_.Path("floats.ini");
      TIniSerializer().SaveObjectToFile(k, file, false, false, nullptr, "Root");
      // The file text itself must use the writer's separator, so it is the reading side that
      // tolerates both.
      EXPECT_NE(test::Readable(test::ReadFile(file)).find(std::string("Ratio=1234") + writer + "5"),
                std::string::npos);
      SetDecimalSeparator(reader);
      TKinds back;
      TIniSerializer().LoadObjectFromFile(back, file, nullptr, "Root");
      EXPECT_EQ(back.Ratio, 1234.5);
      EXPECT_EQ(back.When, 45000.0625);
    }
  }
}

TEST_F(IniSerializer, CharacterValuesThatDoNotConvertReachTheCaller) {
  // Unlike the kinds in ValuesThatDoNotConvertLeaveThePropertyUnchanged, a bad character value
  // throws EConvertError: text, 256 for an 8-bit character, an empty value, and 65536 for a 16-bit
  // one.
  for (const char* bad : {"Letter=x", "Letter=256", "Letter=", "WideLetter=65536"}) {
    SCOPED_TRACE(bad);
    TMoreKinds k;
    EXPECT_THROW(Load(k, {"[Root]", "Number=5", bad, "WideLetter=66", "Any=late"}),
                 engine::EConvertError);
    EXPECT_EQ(k.Number, 5);                                      // read before the failure
    EXPECT_TRUE(std::holds_alternative<std::monostate>(k.Any));  // loading stopped
  }
  TMoreKinds k;
  // 8364 is 0x20AC, the code of the expected U+20AC.
  Load(k, {"[Root]", "Letter=65", "WideLetter=8364"});
  EXPECT_EQ(k.Letter, 'A');
  EXPECT_EQ(k.WideLetter, u'\u20AC');
}

// Setters that refuse values: only the guarded kinds swallow the refusal.
class TPicky : public core::TPersistent {
  // Declares StaticClassInfo, defined after the class with the three properties the serializer
  // sees.
  PELLUCID_PERSISTENT

 public:
  int32_t Count() const { return count_; }
  // Refuses negatives by throwing, leaving count_ unchanged, so a swallowed refusal shows as the
  // old value.
  void SetCount(int32_t v) {
    if (v < 0) throw std::invalid_argument("negative");
    count_ = v;
  }
  std::string Title() const { return title_; }
  void SetTitle(const std::string& v) {
    if (v == "bad") throw std::invalid_argument("bad title");
    title_ = v;
  }
  std::string Tail;

 private:
  // Starts at 1, so a skipped assignment is told apart from a reset to 0.
  int32_t count_ = 1;
  std::string title_;
};

const core::ClassInfo& TPicky::StaticClassInfo() {
  // Count is registered with Prop and Title with WideStr and a setter. The test below shows
  // Count's refusal is skipped while Title's reaches the caller.
  static const core::ClassInfo info = core::ClassBuilder<TPicky>("TPicky")
                                          .Prop("Count", &TPicky::Count, &TPicky::SetCount)
                                          .WideStr("Title", &TPicky::Title, &TPicky::SetTitle)
                                          .WideStr("Tail", &TPicky::Tail)
                                          .Build();
  return info;
}

TEST_F(IniSerializer, RefusedAssignmentsOfGuardedKindsAreSkipped) {
  TPicky p;
  // Count=-3 is refused and skipped silently, and the keys after it are still read.
  Load(p, {"[Root]", "Count=-3", "Title=fine", "Tail=read"});
  EXPECT_EQ(p.Count(), 1);
  EXPECT_EQ(p.Title(), "fine");
  EXPECT_EQ(p.Tail, "read");
  // Title=bad throws out of loading, after Count=4 has been assigned but before Tail is reached.
  EXPECT_THROW(Load(p, {"[Root]", "Count=4", "Title=bad", "Tail=late"}), std::invalid_argument);
  EXPECT_EQ(p.Count(), 4);
  // Still "read" from the first load, proving that loading stopped at Title.
  EXPECT_EQ(p.Tail, "read");
}

TEST_F(IniSerializer, AbsentKeysAndSectionsLeavePropertiesAlone) {
  TMoreKinds k;
  auto* first = new TChild;
  k.List.Add(first);
  Fill(k, *first);
  const std::string before = Written(k);
  // A foreign section, an empty [Root.Child], an unknown key and a ';' comment line must change
  // nothing, including keys that would otherwise match.
  Load(k, {"[Other]", "Number=1", "[Root.Child]", "[Root]", "Unknown=1", "; Number=2"});
  EXPECT_EQ(Written(k), before);
}

TEST_F(IniSerializer, LastOccurrenceOfASectionWins) {
  TKinds k;
  // "[ROOT]" matches Root regardless of case and replaces the earlier section whole, so Number=1
  // is lost while Root.Child is a separate section and stays.
  Load(k, {"[Root]", "Number=1", "Small=1", "[Root.Child]", "Value=1", "[ROOT]", "Small=2"});
  EXPECT_EQ(k.Number, 7);
  EXPECT_EQ(k.Small, 2);
  EXPECT_EQ(k.Child.Value, 1);
}

TEST_F(IniSerializer, ObjectListsAreFilledOnlyWhenTheyOwnTheirObjects) {
  TChild outside;
  TKinds k;
  // A list that does not own its objects is never filled from the file, so the outside object is
  // neither replaced nor deleted.
  k.List.SetOwnsObjects(false);
  k.List.Add(&outside);
  Load(k, {"[Root.List]", "Count=3", "[Root.List.0]", "__Type=TChild", "Value=1"});
  EXPECT_FALSE(k.List.OwnsObjects());
  ASSERT_EQ(k.List.Count(), 1);
  EXPECT_EQ(k.List[0], &outside);

  // An explicit 0 takes ownership away before anything is read.
  TKinds owned;
  owned.List.Add(new TChild);
  // OwnsObjects=0 is applied before Count, so the list is non-owning when Count is seen and keeps
  // its single item.
  Load(owned, {"[Root.List]", "Count=3", "OwnsObjects=0"});
  EXPECT_FALSE(owned.List.OwnsObjects());
  EXPECT_EQ(owned.List.Count(), 1);
  // Ownership is restored so that the remaining TChild is freed with the list and the next load
  // can fill it.
  owned.List.SetOwnsObjects(true);

  // Without the list's section nothing happens at all.
  Load(owned, {"[Root.List.0]", "__Type=TChild"});
  EXPECT_EQ(owned.List.Count(), 1);
}

TEST_F(IniSerializer, ObjectListSlotsNeedARegisteredClass) {
  TKinds k;
  k.List.Add(new TChild);
  k.List.Add(new TChild);
  // Only 0 clears ownership, so OwnsObjects=7 keeps it. Count=5 rebuilds the list: existing
  // children are dropped, and each slot is filled only when its __Type names a registered class,
  // matched regardless of case.
  Load(k, {"[Root.List]", "Count=5", "OwnsObjects=7", "[Root.List.0]", "__Type=TNoSuchClass",
           "Value=1", "[Root.List.1]", "__Type=", "[Root.List.3]", "__Type=tchild", "Value=3",
           "[Root.List.4]", "Value=4"});
  EXPECT_TRUE(k.List.OwnsObjects());
  ASSERT_EQ(k.List.Count(), 5);
  EXPECT_EQ(k.List[0], nullptr);
  EXPECT_EQ(k.List[1], nullptr);
  EXPECT_EQ(k.List[2], nullptr);
  ASSERT_NE(k.List.At<TChild>(3), nullptr);
  EXPECT_EQ(k.List.At<TChild>(3)->Value, 3);
  EXPECT_EQ(k.List[4], nullptr);

  // A count that is not a non-negative integer empties the list, and the slot section after it is
  // not used.
  for (const char* count : {"Count=x", "Count=-5", "Count="}) {
    SCOPED_TRACE(count);
    k.List.Add(new TChild);
    Load(k, {"[Root.List]", count, "[Root.List.0]", "__Type=TChild"});
    EXPECT_EQ(k.List.Count(), 0);
  }
}

TEST_F(IniSerializer, ObjectListsNestInSlots) {
  TKinds k;
  // A list can sit in a slot of another list. It is written with its own __Type, Count and
  // OwnsObjects, and its items get sections one level deeper (Root.List.0.0).
  auto* inner = new core::TObjectList(true);
  auto* child = new TChild;
  child->Value = 42;
  inner->Add(child);
  k.List.Add(inner);
  // The filter accepts only Root/List, yet the slots' keys are written, so keys inside list slots
  // are not filtered.
  const std::string written = Written(
      k, [](const std::string& s, const std::string& n) { return s == "Root" && n == "List"; });
  EXPECT_EQ(written, Utf16File("[Root.List]\nCount=1\nOwnsObjects=1\n[Root.List.0]\n"
                               "__Type=TObjectList\nCount=1\nOwnsObjects=1\n[Root.List.0.0]\n"
                               "__Type=TChild\nValue=42\nText=\n"))
      << test::Readable(written);
  TKinds back;
  // Reads from the in-memory text by decoding it to lines, without going through a file.
  TIniSerializer().ReadObject(back, TIniFile::FromLines(DecodeTextLines(written)), nullptr, "Root");
  ASSERT_EQ(back.List.Count(), 1);
  auto* backInner = back.List.At<core::TObjectList>(0);
  ASSERT_NE(backInner, nullptr);
  ASSERT_EQ(backInner->Count(), 1);
  EXPECT_EQ(backInner->At<TChild>(0)->Value, 42);
}

TEST_F(IniSerializer, CollectionsAreNeverResizedByReading) {
  TKinds k;
  k.Entries.Add();
  Load(k, {"[Root.EntriesItem0]", "Caption=zero", "[Root.EntriesItem1]", "Caption=one"});
  ASSERT_EQ(k.Entries.Count(), 1);
  EXPECT_EQ(k.Entries.At<test::TEntry>(0)->Caption, "zero");
}

TEST_F(IniSerializer, OptionsRoundTrip) {
  engine::TOpt opt;
  opt.ProcessSubFolders = true;
  opt.TemplateName = "Mine \u00FC";
  opt.ConfirmationLevel = engine::clSkipExisting;
  opt.MaxIterCount = 100;
  opt.DefaultAction = engine::TTagActions{engine::taDeleteTag, engine::taLeaveIntact};
  opt.GlobalUserOptions = engine::TUserOptions{};
  opt.SafeChars = "%; \t";
  // The expected text below shows that the list reads back trimmed and sorted as "CENTER;FONT".
  opt.DeleteTags.SetText("FONT; CENTER");
  opt.SingleTags.Clear();
  opt.BackupFolder = "";
  opt.BaseBackupFolder = "hidden by TOpt";
  auto* meta = new engine::TMetaTag;
  meta->OuterValue = "<meta name=\"generator\">";
  meta->Replace = true;
  opt.MetaTags.Add(meta);
  opt.MetaTags.Add(new engine::TMetaTag);

  const std::string file = dir_.Path("options.ini");
  // Round-trips the engine's options class to check the serializer against real registered
  // classes, not only the test kinds.
  TIniSerializer().SaveObjectToFile(opt, file, false, true, nullptr, "OPTIONS");
  engine::TOpt back;
  TIniSerializer().LoadObjectFromFile(back, file, nullptr, "OPTIONS");
  EXPECT_EQ(Written(back), Written(opt));
  EXPECT_EQ(back.SafeChars, "%; \t");
  EXPECT_EQ(back.DeleteTags.Text(), "CENTER;FONT");
  EXPECT_EQ(back.SingleTags.Count(), 0);
  ASSERT_EQ(back.MetaTags.Count(), 2);
  EXPECT_TRUE(back.MetaTags.At<engine::TMetaTag>(0)->Replace);

  const std::string text = test::Readable(test::ReadFile(file));
  // Readable shows a carriage return as the characters "\r" before the newline, so these searches
  // also check CRLF line ends. '%', blank and tab are escaped in SafeChars while ';' is kept.
  EXPECT_NE(text.find("SafeChars=%25;%20%09\\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("DefaultAction=taDeleteTag,taLeaveIntact\\r\n"), std::string::npos);
  EXPECT_NE(text.find("[OPTIONS.MetaTags.1]\\r\n__Type=TMetaTag\\r\n"), std::string::npos);
}

TEST_F(IniSerializer, StatisticsRoundTrip) {
  engine::TStatistics folder;
  folder.SetKind(true, engine::stHtmlOptimize);
  folder.InputFileName = "/data/site";
  for (int i = 0; i < 2; ++i) {
    auto* doc = new engine::TStatistics;
    doc->InputFileName = "/data/site/page" + std::to_string(i) + ".html";
    doc->InputFileSize = 1000 + i;
    doc->SetStartTime(45000.123456789 + i);
    doc->SetEndTime(45000.2 + i);
    doc->AddOutputFile("/data/site/page.out.html", 777, true);
    engine::TReportItem* report = doc->AddReport("Unexpected end tag </b>", engine::kReportNotice);
    auto* exception = new engine::TExceptionInfo;
    exception->ExceptionCode = 0xC0000005u;
    exception->ExceptionInformation.Add("first line");
    report->Win32Exceptions.Add(exception);
    folder.SubItems.Add(doc);
  }
  const std::string file = dir_.Path("stats.ini");
  TIniSerializer().SaveObjectToFile(folder, file, false, true, nullptr, "Stats");
  engine::TStatistics back;
  TIniSerializer().LoadObjectFromFile(back, file, nullptr, "Stats");
  EXPECT_EQ(Written(back), Written(folder));
  ASSERT_EQ(back.SubItems.Count(), 2);
  auto* doc = back.SubItems.At<engine::TStatistics>(1);
  EXPECT_EQ(doc->StartTime(), 45001.123456789);
  // EncodeFileSlot packs the size and flag given to AddOutputFile into the string list's object
  // slot, so the slot must survive writing as an integer.
  EXPECT_EQ(doc->OutputFileNames.Object(0), engine::EncodeFileSlot(777, true));
  ASSERT_EQ(doc->ErrorMessages.Count(), 1);
  auto* report = doc->ErrorMessages.At<engine::TReportItem>(0);
  ASSERT_EQ(report->Win32Exceptions.Count(), 1);
  EXPECT_EQ(report->Win32Exceptions.At<engine::TExceptionInfo>(0)->ExceptionCode, 0xC0000005u);

  // The read-only processing time is written all the same.
  const std::string text = test::Readable(test::ReadFile(file));
  EXPECT_NE(text.find("[Stats.SubItems.0]\\r\n__Type=TStatistics\\r\n"), std::string::npos);
  // ProcessingTime appears in the file although it is read-only, as the comment above states.
  EXPECT_NE(text.find("ProcessingTime="), std::string::npos);
}

TEST_F(IniSerializer, EightBitTextGoesThroughTheSystemCodePage) {
  // The code page used for 8-bit strings comes from this environment variable for the length of
  // the test, so the expected characters do not depend on the machine.
  test::ScopedEnv cp("PELLUCID_ANSI_CODEPAGE", "1252");
  TKinds k;
  k.Ansi = "caf\xE9 \x80";
  k.Wide = "caf\u00E9 \u20AC";
  const std::string written = Written(
      k, [](const std::string&, const std::string& n) { return n == "Ansi" || n == "Wide"; });
  // 8-bit text is converted through the code page and written as the resulting characters,
  // escaping only the blank. Wide text escapes non-ASCII as %XXXX.
  EXPECT_EQ(written, Utf16File("[Root]\nAnsi=caf\u00E9%20\u20AC\nWide=caf%00E9%0020%20AC\n"))
      << test::Readable(written);
  TKinds back;
  TIniSerializer().ReadObject(back, TIniFile::FromLines(DecodeTextLines(written)), nullptr, "Root");
  // Reading converts back through the same code page, restoring the original bytes \xE9 and \x80.
  EXPECT_EQ(back.Ansi, k.Ansi);
  EXPECT_EQ(back.Wide, k.Wide);
}

TEST_F(IniSerializer, ReadsEveryFileEncoding) {
  test::ScopedEnv cp("PELLUCID_ANSI_CODEPAGE", "1252");
  const std::string text = "[Root]\r\nNumber=12\r\nWide=caf\u00E9%0021\r\nAnsi=\u00E9\r\n";
  // The UTF-16 units are used to build both byte orders by hand, each behind its own byte-order
  // mark.
  std::u16string units = core::Utf8ToUtf16(text);
  std::string le("\xFF\xFE"), be("\xFE\xFF");
  for (char16_t u : units) {
    // Little-endian puts the low byte first; big-endian reverses the pair.
    le += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
    be += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
  }
  // The same content in four encodings. The file without a byte-order mark must be read as 8-bit
  // text through the code page, so \xE9 becomes U+00E9.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"utf-16le", le},
      {"utf-16be", be},
      {"utf-8", "\xEF\xBB\xBF" + text},
      {"8-bit", "[Root]\nNumber=12\nWide=caf\xE9%0021\nAnsi=\xE9"},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string file = dir_.Path(std::string(f.name) + ".ini");
    test::WriteFile(file, f.bytes);
    TKinds k;
    TIniSerializer().LoadObjectFromFile(k, file, nullptr, "Root");
    EXPECT_EQ(k.Number, 12);
    EXPECT_EQ(k.Wide, "caf\u00E9!");
    EXPECT_EQ(k.Ansi, "\xE9");
  }
}

TEST_F(IniSerializer, DamagedFilesLoseOnlyWhatIsDamaged) {
  engine::TOpt opt;
  opt.ProcessSubFolders = true;
  opt.NoStatAnalysis = true;  // the last "True" written
  opt.KeepServerCode = false;
  const std::string file = dir_.Path("options.ini");
  TIniSerializer().SaveObjectToFile(opt, file, false, true, nullptr, "OPTIONS");
  const std::string whole = test::ReadFile(file);

  // Cut inside "NoStatAnalysis=True": "Tru" with half a character more.
  const size_t cut = whole.rfind(std::string("T\0r\0u\0e\0", 8)) + 7;
  test::WriteFile(file, whole.substr(0, cut));
  engine::TOpt back;
  EXPECT_NO_THROW(TIniSerializer().LoadObjectFromFile(back, file, nullptr, "OPTIONS"));
  EXPECT_TRUE(back.ProcessSubFolders);
  // The broken value is rejected, so NoStatAnalysis keeps its default while earlier keys such as
  // ProcessSubFolders are read.
  EXPECT_FALSE(back.NoStatAnalysis);

  // Cuts the file at every 97-byte step, so truncations land in headers, keys, values and
  // mid-character.
  for (size_t size = 0; size < whole.size(); size += 97) {
    test::WriteFile(file, whole.substr(0, size));
    engine::TOpt part;
    EXPECT_NO_THROW(TIniSerializer().LoadObjectFromFile(part, file, nullptr, "OPTIONS"));
  }
}

TEST_F(IniSerializer, RandomBytesNeverBreakLoading) {
  // A fixed seed makes every run use the same bytes, so a failure can be repeated.
  std::mt19937 random(20240601);
  const std::string headers[] = {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
  const std::string file = dir_.Path("random.ini");
  for (int round = 0; round < 200; ++round) {
    std::string bytes = headers[round % 4];
    // Start with a plausible section so that the noise reaches the readers.
    bytes += round % 2 ? "[OPTIONS]\n"
                       : "[OPTIONS.SubItems]\nCount=3\n[OPTIONS.SubItems.1]\n"
                         "__Type=TStatistics\n";
    const size_t n = random() % 4000;
    for (size_t i = 0; i < n; ++i) {
      const unsigned r = random();
      // One byte in five comes from INI punctuation so that the noise forms sections, keys and
      // escapes. The rest are arbitrary byte values.
      bytes.push_back(r % 5 == 0 ? "=[]\n%;,."[r % 9] : static_cast<char>(r >> 8));
    }
    test::WriteFile(file, bytes);
    engine::TOpt opt;
    engine::TStatistics stats;
    // Both classes read the same file under OPTIONS, covering the options readers and the
    // statistics list readers.
    EXPECT_NO_THROW(TIniSerializer().LoadObjectFromFile(opt, file, nullptr, "OPTIONS"));
    EXPECT_NO_THROW(TIniSerializer().LoadObjectFromFile(stats, file, nullptr, "OPTIONS"));
  }
}

TEST_F(IniSerializer, HugeLinesAndCounts) {
  const std::string huge(10 * 1024 * 1024, 'x');
  TKinds k;
  // Ten-mebibyte values, a key-less line and a huge header that matches no section, all mixed with
  // small valid keys.
  Load(k, {"[Root]", "Wide=" + huge, huge, "[" + huge + "]", "[Root]", "Ansi=" + huge, "Small=5",
           "[Root.List]", "Count=2000000000", "[Root.List.1]", "__Type=TChild", "Value=8"});
  EXPECT_EQ(k.Wide.size(), 0u);  // the later [Root] replaced the first
  EXPECT_EQ(k.Ansi.size(), huge.size());
  EXPECT_EQ(k.Small, 5);
  // A count that no file of this size could describe is cut down.
  EXPECT_GE(k.List.Count(), 2);
  EXPECT_LT(k.List.Count(), 1000000);
  EXPECT_EQ(k.List.At<TChild>(1)->Value, 8);
}

TEST_F(IniSerializer, DeepNestingStops) {
  // Each level a slot of the level above: far deeper than any settings file.
  std::vector<std::string> lines;
  std::string section = "Root.SubItems";
  // Each level adds ".0.SubItems", so the section names grow with depth and describe 300 nested
  // statistics objects.
  for (int level = 0; level < 300; ++level) {
    lines.push_back("[" + section + "]");
    lines.push_back("Count=1");
    lines.push_back("[" + section + ".0]");
    lines.push_back("__Type=TStatistics");
    section += ".0.SubItems";
  }
  engine::TStatistics stats;
  // Loading must neither throw nor recurse without limit.
  EXPECT_NO_THROW(Load(stats, lines));
  int depth = 0;
  // Follows the single child at each level until a level holds none; the depth reached must be
  // real but stop well short of 300.
  for (engine::TStatistics* s = &stats; s->SubItems.Count() == 1; ++depth)
    s = s->SubItems.At<engine::TStatistics>(0);
  EXPECT_GT(depth, 10);
  EXPECT_LT(depth, 300);
}

}  // namespace
}  // namespace pellucid::options
