// The options file: current options, templates, and what survives a save.

#include "options/Settings.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core/StringUtils.h"
#include "support/TestFiles.h"

namespace pellucid::options {
namespace {

using engine::TOpt;

// The file's UTF-16LE bytes as UTF-8 text, for readable comparisons.
std::string FileText(const std::string& path) {
  const std::string bytes = test::ReadFile(path);
  // Bytes without the UTF-16LE byte-order mark are not decoded; a fixed marker string comes back
  // instead of text.
  if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return "(no byte-order mark)";
  std::u16string wide;
  // Starting after the mark, each pair is read low byte first. A trailing odd byte is ignored,
  // because the loop needs both bytes of a pair.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return core::Utf16ToUtf8(wide);
}

// Opt() is cast to TOpt, so both helpers assume the settings or template holds a TOpt.
TOpt& OptOf(const TCommonSettings& s) { return static_cast<TOpt&>(*s.Opt()); }
TOpt& OptOf(const TOptTemplate& t) { return static_cast<TOpt&>(*t.Opt()); }

class SettingsTest : public ::testing::Test {
 protected:
  // Runs before every test, ahead of any save or load.
  void SetUp() override { RegisterPersistentClasses(); }
  std::string Path(const std::string& name) const { return temp_.Path(name); }
  test::TempDir temp_;
};

// A fresh settings object writes exactly the checked-in file, and loading and
// saving it again gives the same bytes.
TEST_F(SettingsTest, FreshSettingsMatchTheGoldenFile) {
  TSettings settings;
  const std::string file = Path("options.ini");
  ASSERT_TRUE(SaveOptionsFile(settings, file));
  const std::string golden = std::string(PELLUCID_TEST_DATA) + "/options/fresh-options.ini";
  // Comparing the decoded text first gives a readable failure. The byte comparison after it also
  // checks the mark and the line ends.
  EXPECT_EQ(FileText(file), FileText(golden));
  EXPECT_EQ(test::ReadFile(file), test::ReadFile(golden));

  // Loading the saved file and saving it again must reproduce it byte for byte.
  TSettings loaded;
  LoadOptionsFile(loaded, file);
  const std::string again = Path("again.ini");
  ASSERT_TRUE(SaveOptionsFile(loaded, again));
  EXPECT_EQ(test::ReadFile(again), test::ReadFile(file));
}

// A list stored in the file is read back as it was stored, however the
// defaults of a fresh object differ from it.
TEST_F(SettingsTest, StoredListsReplaceTheDefaults) {
  const std::string file = Path("options.ini");
  TSettings settings;
  // The spacing and order here differ from the text expected after the load below.
  OptOf(settings).ThisIsNotHTML.SetText("SCRIPT; STYLE; PLAINTEXT; TEXTAREA; TITLE; XMP");
  ASSERT_TRUE(SaveOptionsFile(settings, file));
  const TSettings fresh;
  ASSERT_NE(OptOf(fresh).ThisIsNotHTML.Text(), OptOf(settings).ThisIsNotHTML.Text());

  TSettings loaded;
  LoadOptionsFile(loaded, file);
  // The stored list comes back sorted, with no space after each semicolon.
  EXPECT_EQ(OptOf(loaded).ThisIsNotHTML.Text(), "PLAINTEXT;SCRIPT;STYLE;TEXTAREA;TITLE;XMP");
}

TEST_F(SettingsTest, TemplatesSurviveASaveAndALoad) {
  TSettings settings;
  OptOf(settings).SafeChars = "-._";
  OptOf(settings).DeleteOuterHTML.SetText("TABLE;FORM");
  // Two user templates are added after the built-in one at index 0, so the loaded list should hold
  // three.
  auto* first = new TOptTemplate();
  first->Description = "Keep tables, drop comments \xC3\xA9";
  OptOf(*first).TemplateName = "tables";
  OptOf(*first).MaxIterCount = 3;
  OptOf(*first).GlobalUserOptions = engine::TUserOptions{engine::uoDeleteHTMLComments};
  settings.Templates().Add(first);
  auto* second = new TOptTemplate();
  OptOf(*second).TemplateName = "FULL CLEANING";  // named like the built-in one
  OptOf(*second).ConfirmationLevel = engine::clSkipExisting;
  settings.Templates().Add(second);
  // The built-in template is never stored, whatever it holds in memory.
  OptOf(*settings.Template(0)).SafeChars = "never stored";

  // The sub folder does not exist yet, so the save has to create it.
  const std::string file = Path("sub/options.ini");
  ASSERT_TRUE(SaveOptionsFile(settings, file));
  EXPECT_EQ(FileText(file).find("never stored"), std::string::npos);

  TSettings loaded;
  LoadOptionsFile(loaded, file);
  // The built-in template is loaded first, with its defaults (SafeChars is empty), and the two
  // stored ones follow in order. The last one shares the built-in's name but is still not built
  // in.
  ASSERT_EQ(loaded.Templates().Count(), 3);
  EXPECT_TRUE(loaded.Template(0)->BuiltIn());
  EXPECT_EQ(OptOf(*loaded.Template(0)).SafeChars, "");
  EXPECT_EQ(loaded.Template(1)->Description, first->Description);
  EXPECT_EQ(OptOf(*loaded.Template(1)).MaxIterCount, 3);
  EXPECT_EQ(OptOf(*loaded.Template(1)).GlobalUserOptions, OptOf(*first).GlobalUserOptions);
  EXPECT_FALSE(loaded.Template(2)->BuiltIn());
  EXPECT_EQ(OptOf(*loaded.Template(2)).ConfirmationLevel, engine::clSkipExisting);
  EXPECT_EQ(OptOf(loaded).SafeChars, "-._");
  EXPECT_EQ(OptOf(loaded).DeleteOuterHTML.Text(), "FORM;TABLE");
  // Names match without regard to case and the first match wins. So "full cleaning" finds the
  // built-in template at 0, not the stored one at 2.
  EXPECT_EQ(FindTemplate(loaded, "full cleaning"), 0);
  EXPECT_EQ(FindTemplate(loaded, "TABLES"), 1);
  EXPECT_EQ(FindTemplate(loaded, "none"), -1);
  // StoredTemplateCount leaves the built-in template out.
  EXPECT_EQ(StoredTemplateCount(loaded), 2);

  // Deleting the stored templates still leaves the header section.
  loaded.ResetTemplates();
  ASSERT_TRUE(SaveOptionsFile(loaded, file));
  // FileText keeps the CR LF line ends, so the header must show the count 0 on its own line.
  EXPECT_NE(FileText(file).find("[MAINSETTINGS.Templates]\r\nStoredTemplatesCount=0\r\n"),
            std::string::npos);
  TSettings empty;
  LoadOptionsFile(empty, file);
  EXPECT_EQ(empty.Templates().Count(), 1);
}

TEST_F(SettingsTest, KeepingStoredOptionsWritesBackWhatTheFileHeld) {
  const std::string file = Path("options.ini");
  TSettings settings;
  OptOf(settings).SafeChars = "stored";
  ASSERT_TRUE(SaveOptionsFile(settings, file));

  OptOf(settings).SafeChars = "in memory";
  auto* t = new TOptTemplate();
  OptOf(*t).TemplateName = "new";
  settings.Templates().Add(t);
  // The true argument makes the save write back the options already in the file ("stored"). The
  // templates still come from memory, as "new" at index 1 after the load shows. The options in
  // memory are left untouched.
  ASSERT_TRUE(SaveOptionsFile(settings, file, kOptionsSection, true));
  EXPECT_EQ(OptOf(settings).SafeChars, "in memory");

  TSettings loaded;
  LoadOptionsFile(loaded, file);
  EXPECT_EQ(OptOf(loaded).SafeChars, "stored");
  EXPECT_EQ(FindTemplate(loaded, "new"), 1);
}

TEST_F(SettingsTest, MissingOrDamagedFilesLeaveDefaults) {
  const TOpt defaults;
  // The fixed seed 7 gives the same noise on every run.
  std::mt19937 random(7);
  std::string noise(4096, '\0');
  for (char& c : noise) c = static_cast<char>(random());
  std::string truncated;
  {
    TSettings settings;
    OptOf(settings).SafeChars = "abc";
    auto* t = new TOptTemplate();
    OptOf(*t).TemplateName = "mine";
    settings.Templates().Add(t);
    ASSERT_TRUE(SaveOptionsFile(settings, Path("whole.ini")));
    const std::string whole = test::ReadFile(Path("whole.ini"));
    // A 300-byte file, for example, keeps 200 + 1 = 201 bytes, which cuts a UTF-16 unit in half.
    truncated = whole.substr(0, whole.size() * 2 / 3 + 1);  // odd length too
  }
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"random bytes", noise},
      {"truncated UTF-16 with an odd byte count", truncated},
      {"huge line", "[OPTIONS]\r\nSafeChars=" + std::string(8 << 20, 'x') + "\r\n"},
      {"absurd template count", "[MAINSETTINGS.Templates]\r\nStoredTemplatesCount=2000000000\r\n"},
      {"not a number", "[MAINSETTINGS.Templates]\r\nStoredTemplatesCount=many\r\n"},
  };
  // Whatever the input, the load must leave an options object and the built-in template first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFile(Path("bad.ini"), c.bytes);
    TSettings settings;
    LoadOptionsFile(settings, Path("bad.ini"));
    ASSERT_NE(settings.Opt(), nullptr);
    EXPECT_GE(settings.Templates().Count(), 1);
    EXPECT_TRUE(settings.Template(0)->BuiltIn());
  }
  TSettings missing;
  LoadOptionsFile(missing, Path("none.ini"));
  EXPECT_EQ(missing.Templates().Count(), 1);
  // A missing file leaves only the built-in template and the default tag lists.
  EXPECT_EQ(OptOf(missing).BlockTags.Text(), defaults.BlockTags.Text());
}

// An options file that does not parse completely is refused with its line;
// nothing of it is used.
TEST_F(SettingsTest, ADamagedOptionsFileIsRefusedWithItsLine) {
  // The third line has no equals sign. This file is written as plain 8-bit bytes, not UTF-16.
  test::WriteFile(Path("damaged.ini"), "[OPTIONS]\r\nSafeChars=abc\r\nno equals sign here\r\n");
  TSettings settings;
  std::string message;
  // The callback gets a message naming the quoted path and the failing line, and SafeChars=abc
  // from the second line is not applied.
  LoadOptionsFile(settings, Path("damaged.ini"), kOptionsSection,
                  [&](const std::string& text) { message = text; });
  EXPECT_NE(message.find("\"" + Path("damaged.ini") + "\" is damaged: line 3"), std::string::npos)
      << message;
  ASSERT_NE(settings.Opt(), nullptr);
  EXPECT_EQ(OptOf(settings).SafeChars, TOpt().SafeChars);
}

// Server code and template marks are stored like any option; a file written
// before they existed keeps server code.
TEST_F(SettingsTest, KeptRegionOptionsAreStoredAndDefaultToKeeping) {
  TSettings settings;
  OptOf(settings).KeepServerCode = false;
  OptOf(settings).KeepDelimiters = "{{ }};{% %};${ }";
  const std::string file = Path("options.ini");
  ASSERT_TRUE(SaveOptionsFile(settings, file));
  // Spaces and percent signs are escaped as %0020 and %0025, so "{% %}" is stored as
  // {%0025%0020%0025}.
  EXPECT_NE(FileText(file).find("KeepDelimiters={{%0020}};{%0025%0020%0025};${%0020}"),
            std::string::npos)
      << FileText(file);
  TSettings loaded;
  LoadOptionsFile(loaded, file);
  EXPECT_FALSE(OptOf(loaded).KeepServerCode);
  EXPECT_EQ(OptOf(loaded).KeepDelimiters, "{{ }};{% %};${ }");

  // The same file without the two keys, as older versions wrote it.
  std::string older = test::ReadFile(file);
  // Each key is widened to UTF-16LE by following every ASCII character with a zero byte.
  // Everything from the key through the next CR LF pair is then erased.
  for (const char* key : {"KeepServerCode=False\r\n", "KeepDelimiters="}) {
    std::string wide;
    for (const char* c = key; *c; ++c) wide += std::string{*c, '\0'};
    const size_t at = older.find(wide);
    ASSERT_NE(at, std::string::npos) << key;
    const size_t lineEnd = older.find(std::string("\r\0\n\0", 4), at);
    older.erase(at, lineEnd + 4 - at);
  }
  test::WriteFile(file, older);
  TSettings old;
  LoadOptionsFile(old, file);
  // With both keys absent, KeepServerCode reads as true and KeepDelimiters as empty.
  EXPECT_TRUE(OptOf(old).KeepServerCode);
  EXPECT_EQ(OptOf(old).KeepDelimiters, "");
}

TEST_F(SettingsTest, TemplateNeedsAnOptionClass) {
  try {
    // A template without an option class throws invalid_argument with this exact message.
    TOptTemplate t(nullptr);
    FAIL();
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "OptClass Should be specified!!!");
  }
  TSettings settings;
  // A TCommonSettings made from a TSettings shares its options object and template list instead of
  // holding its own.
  TCommonSettings view(settings);
  EXPECT_EQ(view.Opt(), settings.Opt());
  EXPECT_EQ(&view.Templates(), &settings.Templates());
}

TEST_F(SettingsTest, SaveReportsAFolderThatCannotBeCreated) {
  // A plain file named file stands where a folder is needed, so creating file/sub fails.
  test::WriteFile(Path("file"), "x");
  std::string reported;
  TSettings settings;
  // The save returns false and hands the message to the callback instead of throwing.
  EXPECT_FALSE(SaveOptionsFile(settings, Path("file/sub/options.ini"), kOptionsSection, false,
                               [&](const std::string& m) { reported = m; }));
  // rfind from position 0 can only match at the start, so this checks that the message begins with
  // the folder and the system error text.
  EXPECT_EQ(reported.rfind("Error while creating directory\r\n\"" + Path("file/sub") +
                               "\"\r\nError message: \"Not a directory\"",
                           0),
            0u)
      << reported;
}

}  // namespace
}  // namespace pellucid::options
