#include "batch/BatchRun.h"

#include <gtest/gtest.h>

#include "batch/HTMLFileConverter.h"
#include "engine/ResultInfo.h"
#include "engine/Statistics.h"
#include "platform/FileSystem.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

const std::string kDoc = "<p>a  <b></b>b</p>";

class BatchRunTest : public ::testing::Test {
 protected:
  TAggrConvOpt& Add(const std::string& input, bool folder) {
    project_.AddItem(project_.CreateItem(input, folder));
    return *project_.Item(project_.Count() - 1);
  }
  engine::TOpt& OptOf(TAggrConvOpt& item) { return static_cast<engine::TOpt&>(*item.Opt()); }

  test::TempDir dir_;
  TBatchConvOpt project_;
  THTMLFileConverter converter_;
};

TEST_F(BatchRunTest, FilesAndFoldersInListOrder) {
  test::WriteFile(dir_.Path("one.htm"), kDoc);
  test::WriteFile(dir_.Path("site/a.htm"), kDoc);
  test::WriteFile(dir_.Path("site/sub/b.html"), kDoc);
  test::WriteFile(dir_.Path("site/skip.txt"), "x");
  test::WriteFile(dir_.Path("site/.hidden/c.htm"), kDoc);

  TAggrConvOpt& file = Add(dir_.Path("one.htm"), false);
  TAggrConvOpt& folder = Add(dir_.Path("site"), true);
  folder.RI.SetResultFileName(dir_.Path("out"));
  OptOf(folder).ProcessSubFolders = true;
  OptOf(folder).PreserveDirStructure = true;
  OptOf(folder).CreateBackup = false;
  TAggrConvOpt& gone = Add(dir_.Path("gone.htm"), false);
  TAggrConvOpt& unchecked = Add(dir_.Path("one.htm"), false);
  unchecked.SetChecked(false);

  TBatchRun run(project_, converter_);
  run.Execute(TRunKind::rkAllChecked);
  EXPECT_EQ(run.ItemsToProcess(), 3);
  EXPECT_EQ(file.State, kItemConverted);
  EXPECT_EQ(test::ReadFile(dir_.Path("one.html")), "<p>a b");
  EXPECT_EQ(folder.State, kItemConverted);
  EXPECT_EQ(test::ReadFile(dir_.Path("out/a.html")), "<p>a b");
  EXPECT_EQ(test::ReadFile(dir_.Path("out/sub/b.html")), "<p>a b");
  EXPECT_FALSE(platform::FileExists(dir_.Path("out/c.html")));
  ASSERT_NE(folder.Statistics(), nullptr);
  EXPECT_TRUE(folder.Statistics()->IsFolder);
  EXPECT_EQ(folder.Statistics()->TotalFilesInDirectory, 2);
  EXPECT_EQ(folder.Statistics()->SubItems.Count(), 2);
  EXPECT_EQ(gone.State, kItemError);
  ASSERT_NE(gone.Statistics(), nullptr);
  EXPECT_EQ(gone.Statistics()->ErrorMessages.At<engine::TReportItem>(0)->ShortDescription,
            "Input file\r\n" + dir_.Path("gone.htm") + "\r\ndoes not exist");
  EXPECT_EQ(unchecked.State, kItemUnchecked);
  EXPECT_EQ(run.DocumentsConverted(), 3);

  // A run over the selected items ignores Checked.
  unchecked.Tag = 1;
  TBatchRun selected(project_, converter_);
  selected.Execute(TRunKind::rkSelected);
  EXPECT_EQ(selected.ItemsToProcess(), 1);
  EXPECT_EQ(unchecked.State, kItemConverted);
}

TEST_F(BatchRunTest, FolderFailures) {
  test::WriteFile(dir_.Path("site/a.htm"), kDoc);
  struct Case {
    const char* name;
    std::string folder;
    std::function<void(engine::TOpt&)> setup;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing folder", dir_.Path("none"), nullptr,
       "Input folder\r\n" + dir_.Path("none") + "\r\ndoes not exist"},
      {"invalid mask", dir_.Path("site"), [](engine::TOpt& o) { o.FileMask = "*.htm;[a"; },
       "'[a' is an invalid mask at (3)"},
      {"backup folder equal to the input folder", dir_.Path("site"),
       [this](engine::TOpt& o) { o.BackupFolder = dir_.Path("SITE/"); },
       "You cannot specify the same names for input and backup folders.\r\n"
       "Please enter backup folder other than " + dir_.Path("site")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    project_.Clear();
    TAggrConvOpt& item = Add(c.folder, true);
    if (c.setup) c.setup(OptOf(item));
    TBatchRun run(project_, converter_);
    run.Execute(TRunKind::rkAllChecked);
    EXPECT_EQ(item.State, kItemError);
    ASSERT_NE(item.Statistics(), nullptr);
    ASSERT_EQ(item.Statistics()->ErrorMessages.Count(), 1);
    EXPECT_EQ(item.Statistics()->ErrorMessages.At<engine::TReportItem>(0)->ShortDescription,
              c.message);
  }
}

}  // namespace
}  // namespace pellucid::batch
