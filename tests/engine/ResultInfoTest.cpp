/*
 * Tests for TResultInfo, a record that holds an input path and derives the result, backup and
 * folder names from it unless an override is stored. Each setter keeps a value only when it
 * differs from the derived form, so an unstored name keeps following later changes to the input.
 * The published property accessors go through the same setters. Converting between relative and
 * absolute paths rewrites the input and any stored names, but leaves derived names derived.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/ResultInfo.h"

namespace pellucid::engine {
namespace {

// Sets only the input and the folder flag, so every other name read back comes from derivation.
TResultInfo Result(const std::string& input, bool isFolder = false) {
  TResultInfo r;
  r.InputFileName = input;
  r.IsFolder = isFolder;
  return r;
}

TEST(ResultInfo, DerivedNames) {
  struct Case {
    const char* input;
    bool isFolder;
    const char* result;
    const char* backup;
    const char* folder;
    const char* bare;
  };
  // Traced from "/site/a.b.txt": only the last extension is swapped to give "/site/a.b.html", and
  // the backup is the bare name, then ".BACKUP", then the old extension. With no extension,
  // "README" gets ".html" appended and "README.BACKUP" as its backup. A folder reads back its own
  // path for the result, backup and folder, with an empty bare name. An input with no slash has an
  // empty folder, while "/page.htm" has "/".
  const Case cases[] = {
      {"/site/page.htm", false, "/site/page.html", "page.htm.BACKUP.htm", "/site", "page.htm"},
      {"/site/page.html", false, "/site/page.html", "page.html.BACKUP.html", "/site", "page.html"},
      {"/site/a.b.txt", false, "/site/a.b.html", "a.b.txt.BACKUP.txt", "/site", "a.b.txt"},
      // A dot in a folder name is no extension.
      {"/site.d/README", false, "/site.d/README.html", "README.BACKUP", "/site.d", "README"},
      {"/page.htm", false, "/page.html", "page.htm.BACKUP.htm", "/", "page.htm"},
      {"page.htm", false, "page.html", "page.htm.BACKUP.htm", "", "page.htm"},
      {"/site/docs", true, "/site/docs", "/site/docs", "/site/docs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    const TResultInfo r = Result(c.input, c.isFolder);
    EXPECT_EQ(r.ResultFileName(), c.result);
    EXPECT_EQ(r.BackupFileName(), c.backup);
    EXPECT_EQ(r.ResultFolder(), c.folder);
    EXPECT_EQ(r.InputBareFileName(), c.bare);
  }
}

TEST(ResultInfo, SettersStoreOnlyWhatDiffersFromTheDerivedForm) {
  enum Which { kResult, kBackup };
  struct Case {
    const char* input;
    Which which;
    const char* value;
    bool stored;
  };
  const Case cases[] = {
      {"/site/page.htm", kResult, "/site/page.html", false},
      {"/site/page.htm", kResult, "/out/page.html", true},
      {"/site/page.htm", kResult, "/site/page.HTML", true},  // case counts
      {"", kResult, ".html", true},
      // The backup setter compares with the input's full path and ".BACKUP"
      // before the extension, not with the derived bare name.
      {"/site/page.htm", kBackup, "/site/page.BACKUP.htm", false},
      {"/site/page.htm", kBackup, "page.htm.BACKUP.htm", true},
      {"/site/page.htm", kBackup, "/bak/page.htm", true},
      {"/site/README", kBackup, "/site/README.BACKUP", false},
      {"", kBackup, ".BACKUP", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.input << (c.which == kResult ? " result " : " backup ") << c.value);
    TResultInfo r = Result(c.input);
    // Read before the setter runs, so an unstored case can be checked against the name the record
    // derived on its own.
    const std::string derived = c.which == kResult ? r.ResultFileName() : r.BackupFileName();
    if (c.which == kResult)
      r.SetResultFileName(c.value);
    else
      r.SetBackupFileName(c.value);
    // The stored override is empty whenever the setter judged the value equal to the derived form.
    const std::string& stored =
        c.which == kResult ? r.StoredResultFileName() : r.StoredBackupFileName();
    const std::string read = c.which == kResult ? r.ResultFileName() : r.BackupFileName();
    if (c.stored) {
      EXPECT_EQ(stored, c.value);
      EXPECT_EQ(read, c.value);
    } else {
      EXPECT_EQ(stored, "");
      EXPECT_EQ(read, derived);
    }
  }
}

// Stores two overrides, then sets each name back to its derived form. Both stored strings must end
// up empty again, not keep the earlier values.
TEST(ResultInfo, SettingTheDerivedFormDropsAnEarlierName) {
  TResultInfo r = Result("/site/page.htm");
  r.SetResultFileName("/out/page.html");
  r.SetBackupFileName("/bak/page.htm");
  r.SetResultFileName("/site/page.html");
  r.SetBackupFileName("/site/page.BACKUP.htm");
  EXPECT_EQ(r.StoredResultFileName(), "");
  EXPECT_EQ(r.StoredBackupFileName(), "");

  // Derived names follow a later change of the input.
  r.InputFileName = "/other/doc.xhtml";
  EXPECT_EQ(r.ResultFileName(), "/other/doc.html");
  EXPECT_EQ(r.BackupFileName(), "doc.xhtml.BACKUP.xhtml");
}

// The published list has six properties in a fixed order. The ResultFileName getter returns the
// derived name. Its setter applies the store-only-if-different rule, so the derived value leaves
// nothing stored while "/bak/x.htm" is kept.
TEST(ResultInfo, PublishedPropertiesInOrderThroughTheRules) {
  const core::ClassInfo& cls = TResultInfo::StaticClassInfo();
  std::vector<std::string> names;
  for (const core::PropInfo* p : cls.Properties()) names.push_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"BackupFileName", "ResultFileName", "InputFileName",
                                             "IsFolder", "OutputEncoding", "InputFileSize"}));

  TResultInfo r = Result("/site/page.htm");
  EXPECT_EQ(std::get<std::string>(cls.FindProperty("ResultFileName")->Get(r)), "/site/page.html");
  cls.FindProperty("ResultFileName")->Set(r, std::string("/site/page.html"));
  EXPECT_EQ(r.StoredResultFileName(), "");
  cls.FindProperty("BackupFileName")->Set(r, std::string("/bak/x.htm"));
  EXPECT_EQ(r.StoredBackupFileName(), "/bak/x.htm");
  // OutputEncoding is published with an unsigned 32-bit ceiling.
  EXPECT_EQ(cls.FindProperty("OutputEncoding")->maxValue, 0xFFFFFFFFll);
}

// ToRelativePaths("/site") turns "/site/sub/page.htm" into "sub/page.htm" and rewrites the stored
// result the same way. The backup stays unstored and still reads as the bare derived name.
TEST(ResultInfo, PathConversionLeavesDerivedNamesDerived) {
  TResultInfo r = Result("/site/sub/page.htm");
  r.SetResultFileName("/site/out/page.html");
  r.ToRelativePaths("/site");
  EXPECT_EQ(r.InputFileName, "sub/page.htm");
  EXPECT_EQ(r.ResultFileName(), "out/page.html");
  EXPECT_EQ(r.StoredBackupFileName(), "");
  EXPECT_EQ(r.BackupFileName(), "page.htm.BACKUP.htm");

  const std::string cwd = std::filesystem::current_path().string();
  // This backup is relative, so the ToAbsolutePaths call with no argument resolves it, and the
  // other names, against the current directory.
  r.SetBackupFileName("bak/page.htm");
  r.ToAbsolutePaths();
  EXPECT_EQ(r.InputFileName, cwd + "/sub/page.htm");
  EXPECT_EQ(r.ResultFileName(), cwd + "/out/page.html");
  EXPECT_EQ(r.BackupFileName(), cwd + "/bak/page.htm");

  // With no argument the conversion is relative to the current directory, which returns the names
  // produced before the absolute step.
  r.ToRelativePaths();
  EXPECT_EQ(r.InputFileName, "sub/page.htm");
  EXPECT_EQ(r.ResultFileName(), "out/page.html");
  EXPECT_EQ(r.BackupFileName(), "bak/page.htm");
}

}  // namespace
}  // namespace pellucid::engine
