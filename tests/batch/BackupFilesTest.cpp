/*
 * Tests ListBackups. The list holds the document itself when it exists, followed by its numbered
 * backups "name.~N~" from the highest number down. A missing file, a missing folder or an empty
 * name gives an empty list.
 */
#include "batch/BackupFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

TEST(BackupFilesTest, PlainNameFirstThenNumberedNewestFirst) {
  test::TempDir dir;
  const std::string plain = dir.Path("doc.html");
  // Numbers compare as numbers (~10~ is newer than ~9~); names that only
  // look alike are not backups of this document.
  for (const char* name : {"doc.html", "doc.html.~1~", "doc.html.~10~", "doc.html.~9~", "doc.html.~x~",
                           "doc.html.~~", "doc.html.~2", "doc.html.~+3~", "other.html.~4~", "doc.htm.~5~"})
    test::WriteFile(dir.Path(name), "x");
  // Four of the ten files qualify; "~x~", "~~", "~2", "~+3~" and the backups of other names are
  // left out.
  const std::vector<std::string> expected{plain, dir.Path("doc.html.~10~"), dir.Path("doc.html.~9~"),
                                          dir.Path("doc.html.~1~")};
  EXPECT_EQ(ListBackups(plain), expected);
}

TEST(BackupFilesTest, OlderBackupsWithoutThePlainOneAndNothingAtAll) {
  test::TempDir dir;
  test::WriteFile(dir.Path("doc.html.~2~"), "x");
  // Backups are listed even when the plain document does not exist.
  EXPECT_EQ(ListBackups(dir.Path("doc.html")), std::vector<std::string>{dir.Path("doc.html.~2~")});
  EXPECT_TRUE(ListBackups(dir.Path("none.html")).empty());
  EXPECT_TRUE(ListBackups(dir.Path("missing/doc.html")).empty());
  EXPECT_TRUE(ListBackups("").empty());
}

}  // namespace
}  // namespace pellucid::batch
