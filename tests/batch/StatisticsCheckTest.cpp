/*
 * Tests how damaged statistics are detected, carried through a save and load, and shown, and tests
 * the checks run on an input file after a batch run. StatisticsDamage returns an empty string for
 * sound records and otherwise a message that locates the damage. A loaded project keeps that
 * message in each item's StatisticsDamage, and TStatisticsRows turns it into one error row.
 * InputChangedSinceRun and RestoreFromBackup work on one record's input, output and backup paths.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "batch/BatchConvOpt.h"
#include "batch/StatisticsCheck.h"
#include "batch/StatisticsRows.h"
#include "core/DateTime.h"
#include "engine/OutputFileInfo.h"
#include "engine/Statistics.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

using engine::TStatistics;

// Builds a bare record with only its input name. The callers release() it because the record lists
// take raw pointers and own what is added.
std::unique_ptr<TStatistics> Document(const std::string& input) {
  auto s = std::make_unique<TStatistics>();
  s->InputFileName = input;
  return s;
}

TEST(StatisticsCheckTest, SoundStatisticsPassAndEachKindOfDamageIsNamed) {
  auto folder = Document("/site");
  folder->SetKind(true, engine::stHtmlOptimize);
  folder->SubItems.Add(Document("/site/a.html").release());
  EXPECT_EQ(StatisticsDamage(*folder), "");

  folder->SubItems.Add(new engine::TReportItem("not statistics", 4));
  // A plain report item among the sub-items is damage, and the message gives its index.
  EXPECT_EQ(StatisticsDamage(*folder), "sub-item 1 is no statistics record");

  auto reports = Document("/a.html");
  reports->ErrorMessages.Add(Document("/b.html").release());
  // A statistics record in ErrorMessages, or a report item among the output files, counts as the
  // wrong kind.
  EXPECT_EQ(StatisticsDamage(*reports), "report item 0 is of the wrong kind");

  auto outputs = Document("/a.html");
  outputs->OutputFileNames2.Add(new engine::TReportItem("x", 3));
  EXPECT_EQ(StatisticsDamage(*outputs), "output file record 0 is of the wrong kind");

  auto typed = Document("/a.html");
  typed->StatisticsType = static_cast<engine::TStatisticsType>(9);
  EXPECT_EQ(StatisticsDamage(*typed), "unknown statistics type 9");

  // Damage deep inside a sub-item is found and located.
  auto outer = Document("/site");
  auto inner = Document("/site/b.html");
  // For nested damage, the message from inside is prefixed with "sub-item 0: ".
  inner->StatisticsType = static_cast<engine::TStatisticsType>(200);
  outer->SubItems.Add(inner.release());
  EXPECT_EQ(StatisticsDamage(*outer), "sub-item 0: unknown statistics type 200");
}

TEST(StatisticsCheckTest, DamagedStatisticsOfALoadedProjectShowOneRowSayingSo) {
  test::TempDir dir;
  TBatchConvOpt project;
  // The first item holds a folder record whose second sub-item is a plain report item. The second
  // item holds a sound record.
  auto item = project.CreateItem("/site", true);
  auto folder = Document("/site");
  folder->SetKind(true, engine::stHtmlOptimize);
  folder->SubItems.Add(Document("/site/a.html").release());
  folder->SubItems.Add(new engine::TReportItem("wrong class", 4));
  item->SetStatistics(std::move(folder));
  project.AddItem(std::move(item));
  auto sound = project.CreateItem("/site/b.html", false);
  sound->SetStatistics(Document("/site/b.html"));
  project.AddItem(std::move(sound));
  const std::string file = dir.Path("damaged.pelcd");
  ASSERT_TRUE(project.SaveToFile(file));

  TBatchConvOpt loaded;
  loaded.LoadFromFile(file);
  ASSERT_EQ(loaded.Count(), 2);
  const TAggrConvOpt& damaged = *loaded.Item(0);
  // Loading keeps the damaged statistics and marks them, instead of dropping them or failing the
  // whole project.
  ASSERT_NE(damaged.Statistics(), nullptr);
  EXPECT_EQ(damaged.StatisticsDamage, "sub-item 1 is no statistics record");
  EXPECT_EQ(loaded.Item(1)->StatisticsDamage, "");

  const TStatisticsRows rows(TDateTimeFormat("%d.%m.%Y", "%H:%M:%S"));
  const auto shown = rows.ItemRows(damaged.RI.InputFileName, damaged.Statistics(), damaged.StatisticsDamage);
  // A damaged item shows only its input name, with no statistics attached, and one error child
  // that quotes the damage message.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "/site");
  EXPECT_EQ(shown[0].statistics, nullptr);
  ASSERT_EQ(shown[0].children.size(), 1u);
  EXPECT_EQ(shown[0].children[0].text,
            "The statistics of this item are damaged and are not shown "
            "(sub-item 1 is no statistics record)");
  EXPECT_EQ(shown[0].children[0].icon, kRowIconError);

  // New statistics from a run replace the damaged ones and the mark.
  TAggrConvOpt& again = *loaded.Item(0);
  // Setting statistics clears the damage mark.
  again.SetStatistics(Document("/site"));
  EXPECT_EQ(again.StatisticsDamage, "");
}

TEST(StatisticsCheckTest, AnInputIsChangedWhenItsSizeOrTimeDiffersFromTheRunsResult) {
  test::TempDir dir;
  const std::string input = dir.Path("page.html");
  test::WriteFile(input, "<p>cleaned</p>");  // 14 bytes
  struct Case {
    const char* name;
    int32_t recordedSize;
    double endOffsetDays;  // the run's end relative to now
    bool changed;
  };
  // The file holds 14 bytes. The first case records 14 bytes and an end an hour from now, so
  // nothing differs. The second records 20 bytes. The third ends an hour ago, so the file looks
  // written after the run.
  const Case cases[] = {
      {"as the run left it", 14, +1.0 / 24, false},
      {"other size", 20, +1.0 / 24, true},
      {"written after the run", 14, -1.0 / 24, true},
  };
  for (const Case& c : cases) {
    auto s = Document(input);
    s->AddOutputFile(input, c.recordedSize, true);
    const core::TDateTime now = core::Now();
    // The run starts one second before its end.
    s->SetStartTime(now + c.endOffsetDays - 1.0 / 86400);
    s->SetEndTime(now + c.endOffsetDays);
    EXPECT_EQ(InputChangedSinceRun(*s), c.changed) << c.name;
  }
  auto missing = Document(dir.Path("gone.html"));
  missing->SetEndTime(core::Now() - 1);
  // An input that does not exist counts as unchanged.
  EXPECT_FALSE(InputChangedSinceRun(*missing));
}

TEST(StatisticsCheckTest, RestoreCopiesTheBackupOverTheInputOrReportsTheError) {
  test::TempDir dir;
  auto s = Document(dir.Path("page.html"));
  s->BackupFile = dir.Path("backup/page.html");
  int error = 0;
  // With no backup file, the restore fails and sets a nonzero error.
  EXPECT_FALSE(RestoreFromBackup(*s, error));
  EXPECT_NE(error, 0);

  std::filesystem::create_directories(dir.Path("backup"));
  test::WriteFile(s->BackupFile, "<html>original</html>");
  test::WriteFile(s->InputFileName, "<p>cleaned</p>");
  ASSERT_TRUE(RestoreFromBackup(*s, error));
  EXPECT_EQ(test::ReadFile(s->InputFileName), "<html>original</html>");
  // The restore copies the backup over the input and leaves the backup in place.
  EXPECT_EQ(test::ReadFile(s->BackupFile), "<html>original</html>");
}

}  // namespace
}  // namespace pellucid::batch
