/*
 * Tests TOptionsDialog, which loads a description resource naming the sections and properties to
 * keep, works out where the settings file lives, and writes or reads a root object's described
 * properties as INI sections. TTestRoot plays the root component. Its nested TTestStOpt goes to
 * its own [Root.StOpt] section, and it holds properties on both sides of the description.
 * SaveSettings and LoadSettings need a RootComponent and a usable SaveFileName, and they report
 * failure by returning false, not by throwing.
 */
#include "options/OptionsDialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "options/IniSerializer.h"
#include "platform/FileSystem.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace pellucid::options {
namespace {

using test::ScopedEnv;

// A main window in miniature: described and undescribed properties, and a
// nested object in its own section.
class TTestStOpt : public core::TPersistent {
  PELLUCID_PERSISTENT
 public:
  std::string ProjectFile;
  bool AutoStart = false;
};

// Secret and StOpt.AutoStart are left out of the description, so they are the values that must
// never reach the file.
class TTestRoot : public core::TPersistent {
  PELLUCID_PERSISTENT
 public:
  bool FollowSelection = false;
  int32_t RestoredTop = 0;
  int32_t Secret = 0;
  TTestStOpt StOpt;
};

const core::ClassInfo& TTestStOpt::StaticClassInfo() {
  static const core::ClassInfo info = core::ClassBuilder<TTestStOpt>("TTestStOpt")
                                          .WideStr("ProjectFile", &TTestStOpt::ProjectFile)
                                          .Prop("AutoStart", &TTestStOpt::AutoStart)
                                          .Build();
  return info;
}

// Secret is a real described class property, so only the loaded options description can keep it
// out of the file.
const core::ClassInfo& TTestRoot::StaticClassInfo() {
  static const core::ClassInfo info = core::ClassBuilder<TTestRoot>("TTestRoot")
                                          .Prop("FollowSelection", &TTestRoot::FollowSelection)
                                          .Prop("RestoredTop", &TTestRoot::RestoredTop)
                                          .Prop("Secret", &TTestRoot::Secret)
                                          .Object("StOpt", &TTestRoot::StOpt)
                                          .Build();
  return info;
}

// Whole-line match, so "RestoredTop=12" does not match a line such as "RestoredTop=120".
bool HasLine(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

TEST(OptionsDialog, DescriptionDecidesWhatIsStored) {
  TOptionsDialog store;
  // Before any description is loaded, nothing counts as described.
  EXPECT_FALSE(store.IsDescribed("Root", "FollowSelection"));
  EXPECT_FALSE(store.LoadDescription("NoSuchResource"));
  ASSERT_TRUE(store.LoadDescription("OptionsDesc"));
  // A failed load after a good one leaves the loaded description in place, as the next check
  // shows.
  EXPECT_FALSE(store.LoadDescription("NoSuchResource"));
  EXPECT_TRUE(store.IsDescribed("Root", "FollowSelection"));

  struct Case {
    const char* section;
    const char* property;
    bool described;
  };
  // Section and property names match regardless of case. A nested object counts when its property
  // is listed in the parent section, and a deeper section such as Root.StOpt.LogFile is described
  // for __Type. Root.Converter is described, but its Restart key is not.
  const Case cases[] = {
      {"Root", "FollowSelection", true},
      {"root", "FOLLOWSELECTION", true},
      {"Root", "ListFont", true},
      // Nested objects are stored when their section is described.
      {"Root", "StOpt", true},
      {"ROOT", "resultformpos", true},
      {"Root", "Converter", true},
      {"Root", "WebUpdater", true},
      {"Root", "StatisticsSaver", true},
      {"Root.StOpt", "LogFile", true},
      {"Root.StOpt", "ProjectFile", true},
      {"Root", "Secret", false},
      {"Root", "Logger", false},
      {"Root.StOpt", "AutoStart", false},
      {"Root.StOpt", "AutoClose", false},
      {"Root.StOpt", "AutoMinimizeToTray", false},
      {"Root.StOpt.LogFile", "__Type", true},
      {"Root.Converter", "Restart", false},
      {"Other", "FollowSelection", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(store.IsDescribed(c.section, c.property), c.described)
        << c.section << " " << c.property;

  // What the other parts of the program rely on being stored.
  const std::pair<const char*, std::vector<const char*>> stored[] = {
      {"Root",
       {"IncludeImagesIntoBrowsingSequence", "FollowSelection", "LastProjects", "LastFiles",
        "WindowState", "RestoredTop", "RestoredLeft", "RestoredHeight", "RestoredWidth",
        "LastSettingsPageIndex", "LastEditorPageIndex", "ListFont"}},
      {"Root.ResultFormPos",
       {"WindowState", "RestoredTop", "RestoredLeft", "RestoredHeight", "RestoredWidth"}},
      {"Root.SearchReplaceSettings", {"UseCommonSettingsForGUIandWord"}},
      {"Root.StOpt",
       {"AllowOnlyOneInstance", "ProjectFile", "AutoSaveProjectOnExit", "SaveLastUsedPage",
        "LogFile", "ShowToolbarHints", "LastUsedPage"}},
      {"Root.Converter",
       {"TimeoutAfterAbortRequest", "CheckUnaccessibility", "UnaccessibilityTimeout",
        "CheckMaxConversionTime", "MaxConversionTime", "CheckStalling", "MaxStallingTime"}},
      {"Root.StatisticsSaver", {"EditCommand"}},
      {"Root.WebUpdater",
       {"AutoUpdate", "CheckForBeta", "AutoUpdateInterval", "LastUpdateDate", "UpdateFileURL",
        "LastDownloadedVersion", "LastDownloadedUpdate"}},
  };
  for (const auto& [section, keys] : stored)
    for (const char* key : keys) EXPECT_TRUE(store.IsDescribed(section, key)) << section << " " << key;
}

TEST(OptionsDialog, ResolveSaveFileName) {
  test::TempDir temp;
  // PELLUCID_SETTINGS_DIR is cleared here so that only XDG_CONFIG_HOME decides the folder in the
  // first case.
  ScopedEnv noOverride("PELLUCID_SETTINGS_DIR", nullptr);
  ScopedEnv xdg("XDG_CONFIG_HOME", temp.Path("xdg").c_str());

  TOptionsDialog store;
  // The folder is created while resolving, not at save time, as the DirectoryExists check shows.
  store.ResolveSaveFileName();
  EXPECT_EQ(store.SaveFileName, temp.Path("xdg/Pellucid/settings.ini"));
  EXPECT_TRUE(platform::DirectoryExists(temp.Path("xdg/Pellucid")));

  // A name already set stays.
  store.SaveFileName = "/etc/x.ini";
  store.ResolveSaveFileName();
  EXPECT_EQ(store.SaveFileName, "/etc/x.ini");

  TOptionsDialog beside;
  // With odoUseExeDir the file sits beside the executable with the extension .ini, so
  // /usr/bin/pellucid would give /usr/bin/pellucid.ini.
  beside.Options.Include(odoUseExeDir);
  beside.ResolveSaveFileName();
  EXPECT_EQ(beside.SaveFileName,
            std::filesystem::read_symlink("/proc/self/exe").replace_extension(".ini").string());

  TOptionsDialog nowhere;
  // With no application-data folder there is nowhere to put the file, so the name stays empty.
  nowhere.AppDataDir.clear();
  nowhere.ResolveSaveFileName();
  EXPECT_EQ(nowhere.SaveFileName, "");

  ScopedEnv var("PELLUCID_TEST_FOLDER", "/data");
  ScopedEnv unset("PELLUCID_NOT_SET", nullptr);
  TOptionsDialog expanded;
  // Only %NAME% of a set variable is replaced. The first pair becomes /data, "100%" keeps its lone
  // percent, the unset name stays as written, and %% is not collapsed.
  expanded.SaveFileName = "%PELLUCID_TEST_FOLDER%/100%/%PELLUCID_NOT_SET%/%%x.ini";
  expanded.ResolveSaveFileName();
  EXPECT_EQ(expanded.SaveFileName, "/data/100%/%PELLUCID_NOT_SET%/%%x.ini");
}

TEST(OptionsDialog, SaveAndLoadOnlyWhatIsDescribed) {
  test::TempDir temp;
  TTestRoot root;
  root.FollowSelection = true;
  root.RestoredTop = 12;
  root.Secret = 5;
  root.StOpt.ProjectFile = "/p/a.pelcd";
  root.StOpt.AutoStart = true;

  TOptionsDialog store;
  ASSERT_TRUE(store.LoadDescription("OptionsDesc"));
  store.RootComponent = &root;
  // Two folder levels are missing, and SaveSettings must create both.
  store.SaveFileName = temp.Path("new/folder/settings.ini");
  ASSERT_TRUE(store.SaveSettings());

  const auto lines = ReadTextFileLines(store.SaveFileName);
  EXPECT_TRUE(HasLine(lines, "[Root]"));
  EXPECT_TRUE(HasLine(lines, "FollowSelection=True"));
  EXPECT_TRUE(HasLine(lines, "RestoredTop=12"));
  EXPECT_TRUE(HasLine(lines, "[Root.StOpt]"));
  EXPECT_TRUE(HasLine(lines, "ProjectFile=/p/a.pelcd"));
  // Neither undescribed property may appear anywhere, whether as a key or as part of one.
  for (const auto& line : lines) {
    EXPECT_EQ(line.find("Secret"), std::string::npos);
    EXPECT_EQ(line.find("AutoStart"), std::string::npos);
  }

  // Keys of the root section that are not described are not read either.
  test::WriteFile(store.SaveFileName,
                  "[Root]\r\nFollowSelection=True\r\nRestoredTop=40\r\nSecret=9\r\n"
                  "[Root.StOpt]\r\nProjectFile=/q.pelcd\r\n");
  TTestRoot loaded;
  store.RootComponent = &loaded;
  ASSERT_TRUE(store.LoadSettings());
  EXPECT_TRUE(loaded.FollowSelection);
  EXPECT_EQ(loaded.RestoredTop, 40);
  // Secret keeps its default 0 because its key is skipped, not because the key is absent.
  EXPECT_EQ(loaded.Secret, 0);
  EXPECT_EQ(loaded.StOpt.ProjectFile, "/q.pelcd");
}

TEST(OptionsDialog, FailuresGiveFalse) {
  test::TempDir temp;
  test::WriteFile(temp.Path("file"), "x");
  TTestRoot root;
  TOptionsDialog store;
  store.LoadDescription("OptionsDesc");
  store.RootComponent = &root;

  // A regular file in the path means the folders below it cannot be created.
  store.SaveFileName = temp.Path("file/below/settings.ini");
  EXPECT_FALSE(store.SaveSettings());
  store.SaveFileName = temp.Path("missing.ini");
  EXPECT_FALSE(store.LoadSettings());
  // A folder in place of the file makes both saving and loading fail.
  store.SaveFileName = temp.Path("folder");
  std::filesystem::create_directory(store.SaveFileName);
  EXPECT_FALSE(store.SaveSettings());
  EXPECT_FALSE(store.LoadSettings());

  // Without a RootComponent there is nothing to save or fill, so both calls give false even though
  // the path is usable.
  TOptionsDialog noRoot;
  noRoot.SaveFileName = temp.Path("x.ini");
  EXPECT_FALSE(noRoot.SaveSettings());
  EXPECT_FALSE(noRoot.LoadSettings());
}

}  // namespace
}  // namespace pellucid::options
