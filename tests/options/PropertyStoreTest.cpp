/*
 * Drives TransferProperties, which saves the properties of persistent objects into a UTF-16 INI
 * file or loads them back. The fixture's Save, Load and LoadLines helpers all target one
 * settings.ini in a temporary folder. Fill gives every property kind of TMoreKinds a non-default
 * value. The tests compare either the exact bytes written or a second serialization made with
 * TIniSerializer::WriteObject. The decimal separator is process-wide state, so TearDown puts it
 * back to '.' after every test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Options.h"
#include "options/IniSerializer.h"
#include "options/IniTestSupport.h"
#include "platform/FileSystem.h"
#include "support/TestFiles.h"

namespace pellucid::options {
namespace {

using test::TChild;
using test::TMoreKinds;
using test::Utf16File;

// A persistent class whose Name can be set or left empty, so the section-name test can show both
// ways of naming a section.
class TNamed : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  std::string Name;
  int32_t Level = 0;
};

// Name is registered as a wide string and Level as a plain property, and the function-local static
// builds the info only once. Keys are written in registration order, so the expected text has Name
// before Level.
const core::ClassInfo& TNamed::StaticClassInfo() {
  static const core::ClassInfo info = core::ClassBuilder<TNamed>("TNamed")
                                          .WideStr("Name", &TNamed::Name)
                                          .Prop("Level", &TNamed::Level)
                                          .Build();
  return info;
}

class PropertyStore : public ::testing::Test {
 protected:
  void TearDown() override { SetDecimalSeparator('.'); }

  // Every helper reads or writes this one file, so each test sees only its own writes.
  std::string File() const { return dir_.Path("settings.ini"); }
  // Readable is also used on failure messages; in its output each carriage return appears as the
  // text "\r", which the recursion test searches for.
  std::string Text() const { return test::Readable(test::ReadFile(File())); }
  void Save(std::vector<core::TPersistent*> objects, std::vector<std::string> sections,
            bool recursive = false, const PropertyFilter& filter = nullptr) {
    TransferProperties(objects, sections, File(), tdSave, recursive, filter);
  }
  void Load(std::vector<core::TPersistent*> objects, std::vector<std::string> sections,
            bool recursive = false, const PropertyFilter& filter = nullptr) {
    TransferProperties(objects, sections, File(), tdLoad, recursive, filter);
  }
  // Loads `lines` of section "K" into the object.
  void LoadLines(core::TPersistent& obj, const std::string& lines) {
    // Overwrites the whole file on each call, so a second LoadLines sees only its own lines.
    test::WriteFile(File(), Utf16File("[K]\n" + lines));
    Load({&obj}, {"K"});
  }

  test::TempDir dir_;
};

// Also sets kinds the store leaves out (AnsiList, the list item's object 5, Any, Big), so the
// tests can show they are skipped.
void Fill(TMoreKinds& k) {
  k.Number = -42;
  k.Unsigned = 4000000000u;
  k.Small = 200;
  k.Shade = test::shGray;
  k.Flag = true;
  k.Ratio = 0.25;
  k.When = 45000.5;
  k.Flags = test::TFlags{test::flA, test::flC};
  k.Ansi = "50% off";
  k.Wide = "a b%\u00E9";
  k.AnsiList.Add("8-bit lists are not stored");
  k.WideList.Add("x,y", 5);
  k.WideList.Add("\u00E9");
  k.Child.Value = 9;
  k.Font.Style = core::TFontStyles{core::fsBold, core::fsStrikeOut};
  k.Font.Name = "Mono";
  k.Hidden = 4;
  k.Letter = ' ';
  k.WideLetter = u'\u00E9';
  k.Any = std::string("not stored");
  k.Big = 77;
}

// The second object has no entry in the section list, so its section is its class name, TChild.
// 8-bit strings escape with %XX ("50% off" becomes 50%25%20off), while wide strings and characters
// use %XXXX. List items are joined by commas, with an item holding a comma quoted. Font gets its
// own [Kinds.Font] section even without recursion.
TEST_F(PropertyStore, SavesEveryKindByteForByte) {
  TMoreKinds k;
  Fill(k);
  TChild child;
  child.Value = 3;
  Save({&k, &child}, {"Kinds"});
  const std::string bytes = test::ReadFile(File());
  EXPECT_EQ(bytes, Utf16File("[Kinds]\n"
                             "Number=-42\n"
                             "Unsigned=4000000000\n"
                             "Small=200\n"
                             "Shade=shGray\n"
                             "Flag=True\n"
                             "Ratio=0.25\n"
                             "When=45000.5\n"
                             "Flags=5\n"
                             "Ansi=50%25%20off\n"
                             "Wide=a%0020b%0025%00E9\n"
                             "WideList=\"x,y\",%00E9\n"
                             "Version=3\n"
                             "Hidden=4\n"
                             "Letter=%20\n"
                             "WideLetter=%00E9\n"
                             "\n"
                             "[Kinds.Font]\n"
                             "Charset=1\n"
                             "Color=-16777208\n"
                             "Height=-11\n"
                             "Name=Mono\n"
                             "Pitch=fpDefault\n"
                             "Style=9\n"
                             "\n"
                             "[TChild]\n"
                             "Value=3\n"
                             "Text=\n"
                             "\n"))
      << test::Readable(bytes);
}

TEST_F(PropertyStore, RecursiveTransferTakesNestedObjects) {
  TMoreKinds k;
  Fill(k);
  Save({&k}, {"Kinds"}, true);
  const std::string text = Text();
  // Only a recursive save writes a [Kinds.Child] section, and it comes before [Kinds.Font].
  EXPECT_NE(text.find("WideLetter=%00E9\\r\n\\r\n[Kinds.Child]\\r\nValue=9\\r\nText=\\r\n\\r\n"
                      "[Kinds.Font]\\r\n"),
            std::string::npos)
      << text;

  TMoreKinds back;
  Load({&back}, {"Kinds"}, true);
  EXPECT_EQ(back.Number, -42);
  EXPECT_EQ(back.Unsigned, 4000000000u);
  EXPECT_EQ(back.Small, 200);
  EXPECT_EQ(back.Shade, test::shGray);
  EXPECT_TRUE(back.Flag);
  EXPECT_EQ(back.Ratio, 0.25);
  EXPECT_EQ(back.When, 45000.5);
  EXPECT_EQ(back.Flags, k.Flags);
  EXPECT_EQ(back.Ansi, "50% off");
  EXPECT_EQ(back.Wide, "a b%\u00E9");
  // AnsiList, Any and Big were never written, so they do not take Fill's values back.
  EXPECT_EQ(back.AnsiList.Count(), 0);
  ASSERT_EQ(back.WideList.Count(), 2);
  EXPECT_EQ(back.WideList[0], "x,y");
  EXPECT_EQ(back.WideList.Object(0), 0);  // no object slots in this store
  EXPECT_EQ(back.Child.Value, 9);
  EXPECT_EQ(back.Font.Name, "Mono");
  EXPECT_EQ(back.Font.Style, k.Font.Style);
  EXPECT_EQ(back.Hidden, 4);
  EXPECT_EQ(back.Letter, ' ');
  EXPECT_EQ(back.WideLetter, u'\u00E9');
  EXPECT_TRUE(std::holds_alternative<std::monostate>(back.Any));
  EXPECT_EQ(back.Big, 5);

  // Without recursion the child stays as it is, the font does not.
  TMoreKinds flat;
  // A non-recursive load still reads [Kinds.Font] but not [Kinds.Child].
  Load({&flat}, {"Kinds"}, false);
  EXPECT_EQ(flat.Child.Value, 0);
  EXPECT_EQ(flat.Font.Name, "Mono");
}

TEST_F(PropertyStore, KeepsWhatTheTransferDoesNotTouch) {
  // Holds two spellings of the TChild section, a key spelled text, an unknown key, a comment and
  // an empty section.
  test::WriteFile(File(), Utf16File("[TChild]\nExtra=1\ntext=old\n[Other]\n; comment\nA=b\n"
                                    "[Empty]\n[tchild]\nValue=1\ntext=older\n"));
  TChild child;
  child.Value = 9;
  // With an empty section list the section is the class name. Section names match without regard
  // to case, and the key keeps the file's spelling, text. Extra goes with the discarded first
  // copy, the comment in [Other] is dropped, and [Other] and [Empty] are kept.
  Save({&child}, {});
  const std::string bytes = test::ReadFile(File());
  // The last occurrence of a section is the one kept, at the first's place.
  EXPECT_EQ(bytes, Utf16File("[TChild]\nValue=9\ntext=\n\n[Other]\nA=b\n\n[Empty]\n\n"))
      << test::Readable(bytes);
}

TEST_F(PropertyStore, EmptyOrAbsentValuesNeverChangeAScalar) {
  TMoreKinds k;
  Fill(k);
  TMoreKinds reference;
  Fill(reference);
  // The absent list key gives the list its own text back, without objects.
  reference.WideList.SetObject(0, 0);
  // Every scalar key is given, each with an empty value.
  LoadLines(k, "Number=\nShade=\nFlag=\nRatio=\nFlags=\nAnsi=\nWide=\nLetter=\nWideLetter=\n");
  std::string expected, actual;
  // Both objects are serialized the same way under section R, so any property the empty lines
  // changed shows up as a text difference.
  TIniSerializer().WriteObject(reference, expected, true, false, nullptr, "R");
  TIniSerializer().WriteObject(k, actual, true, false, nullptr, "R");
  EXPECT_EQ(actual, expected) << test::Readable(actual);

  // A wide string list is no scalar: an empty value empties it.
  LoadLines(k, "WideList=\n");
  EXPECT_EQ(k.WideList.Count(), 0);
}

TEST_F(PropertyStore, ValuesThatDoNotConvert) {
  // Each line either throws EConvertError or is ignored without an error. In both cases the object
  // must still serialize like a default TMoreKinds, so no bad value is stored even in part.
  const struct {
    const char* line;
    bool raises;
  } cases[] = {
      {"Number=abc", true}, {"Number=12 3", true},  {"Number=5000", false},
      {"Small=256", false}, {"Unsigned=-1", false}, {"Shade=shPurple", true},
      {"Flag=1", true},     {"Flags=flA", false},   {"Ratio=0,5", false},
      {"Ratio=x", false},   {"When=1.5.1", false},
  };
  TMoreKinds reference;
  std::string expected;
  TIniSerializer().WriteObject(reference, expected, true, false, nullptr, "R");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh object per case keeps one case's load from leaking into the next.
    TMoreKinds k;
    if (c.raises)
      EXPECT_THROW(LoadLines(k, std::string(c.line) + "\n"), engine::EConvertError);
    else
      EXPECT_NO_THROW(LoadLines(k, std::string(c.line) + "\n"));
    std::string actual;
    TIniSerializer().WriteObject(k, actual, true, false, nullptr, "R");
    EXPECT_EQ(actual, expected) << test::Readable(actual);
  }
}

TEST_F(PropertyStore, ValuesThatConvert) {
  TMoreKinds k;
  // These reads are lenient. A number may have a leading space, an enum name may be in another
  // case, and a letter may have extra characters (only x is kept). Escapes use %XXXX in wide
  // values and %XX in 8-bit ones.
  LoadLines(k,
            "Number= -1000\nUnsigned=4294967295\nShade=SHFULL\nFlags=255\n"
            "Letter=xyz\nWideLetter=%20AC%0041\nAnsi=%41\n");
  EXPECT_EQ(k.Number, -1000);
  EXPECT_EQ(k.Unsigned, 4294967295u);
  EXPECT_EQ(k.Shade, test::shFull);
  EXPECT_EQ(k.Flags.Mask(), 15u);  // bits of no member are dropped
  EXPECT_EQ(k.Letter, 'x');
  EXPECT_EQ(k.WideLetter, u'\u20AC');
  EXPECT_EQ(k.Ansi, "A");

  // Floats are read with the locale's separator only.
  SetDecimalSeparator(',');
  // With ',' as the separator, 2,5 reads as 2.5, but 3.5 is not read and When keeps the 0 of a
  // fresh object.
  LoadLines(k, "Ratio=2,5\nWhen=3.5\n");
  EXPECT_EQ(k.Ratio, 2.5);
  EXPECT_EQ(k.When, 0);
}

TEST_F(PropertyStore, SectionNamesAndFilters) {
  TNamed named, unnamed;
  named.Name = "edSourceCode";
  named.Level = 1;
  unnamed.Level = 2;
  TChild child;
  child.Value = 3;
  child.Text = "x";
  // The filter knows the child's properties by its class name only.
  const PropertyFilter filter = [](const std::string& section, const std::string& name) {
    return (section == "First" && name == "Level") || (section == "TChild" && name == "Value") ||
           (section == "edSourceCode" && name == "Level") ||
           (section == "TNamed" && name == "Name");
  };
  // Only child takes the listed section First. named's section comes from its Name, edSourceCode,
  // and unnamed, whose Name is empty, falls back to TNamed. In the expected text, named's Level
  // passes the filter only under its section and its Name only under its class name. unnamed keeps
  // Name but not Level.
  Save({&child, &named, &unnamed}, {"First"}, false, filter);
  const std::string bytes = test::ReadFile(File());
  EXPECT_EQ(bytes, Utf16File("[First]\nValue=3\n\n[edSourceCode]\nName=edSourceCode\nLevel=1\n\n"
                             "[TNamed]\nName=\n\n"))
      << test::Readable(bytes);
}

TEST_F(PropertyStore, Files) {
  TChild child;
  child.Value = 5;
  EXPECT_NO_THROW(Load({&child}, {"X"}));  // no file: nothing to load
  EXPECT_EQ(child.Value, 5);
  // Loading an absent file must not create one.
  EXPECT_FALSE(platform::FileExists(File()));
  // Saving throws SystemError when the folder does not exist, and also when the path names the
  // folder itself.
  EXPECT_THROW(TransferProperties({&child}, {"X"}, dir_.Path("missing/settings.ini"), tdSave, false,
                                  nullptr),
               platform::SystemError);
  EXPECT_THROW(TransferProperties({&child}, {"X"}, dir_.Path(""), tdSave, false, nullptr),
               platform::SystemError);
}

// A settings file that does not parse completely is not read in part: it
// is kept for the user as NAME.damaged, and the defaults stand.
TEST_F(PropertyStore, ADamagedFileIsKeptAndNotRead) {
  const std::string damaged = Utf16File("[X]\nValue=9\nthis line is no setting\n");
  test::WriteFile(File(), damaged);
  TChild child;
  child.Value = 5;
  // The damaged file is moved aside rather than read, so the Value=9 on its second line is never
  // applied.
  Load({&child}, {"X"});
  EXPECT_EQ(child.Value, 5);
  EXPECT_EQ(test::ReadFile(File() + ".damaged"), damaged);
  EXPECT_FALSE(platform::FileExists(File()));
  // The next save writes a fresh settings.ini and leaves the .damaged copy as it was; loading it
  // back restores 5.
  Save({&child}, {"X"});
  child.Value = 0;
  Load({&child}, {"X"});
  EXPECT_EQ(child.Value, 5);
  EXPECT_EQ(test::ReadFile(File() + ".damaged"), damaged);
}

}  // namespace
}  // namespace pellucid::options
