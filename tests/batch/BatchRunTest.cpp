#include "batch/BatchRun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>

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

// Presses Skip or Abort while the named document converts, as a user would.
class ButtonConverter : public THTMLFileConverter {
 public:
  ButtonConverter(std::string skipAt, std::string cancelAt)
      : skipAt_(std::move(skipAt)), cancelAt_(std::move(cancelAt)) {}
  int ConvertFile(engine::TResultInfo& ri, engine::TProgramOptions& options,
                  engine::TStatistics& statistics) override {
    const std::string name = platform::ExtractFileName(ri.InputFileName);
    if (name == skipAt_) BatchSignals()->Skip()->Set();
    if (name == cancelAt_) BatchSignals()->Cancel()->Set();
    return THTMLFileConverter::ConvertFile(ri, options, statistics);
  }

 private:
  std::string skipAt_, cancelAt_;
};

// The same run with one job and with two: what differs must not be seen.
class BatchJobsTest : public BatchRunTest, public ::testing::WithParamInterface<int> {
 protected:
  // Runs the project on a conversion thread with `converter` and, for more
  // than one job, converters made like it.
  TBatchOutcome Run(std::shared_ptr<THTMLFileConverter> converter,
                    std::function<std::shared_ptr<THTMLFileConverter>()> make,
                    TConversionLogger* log = nullptr,
                    std::shared_ptr<TBatchSignals> signals = nullptr) {
    if (!signals) signals = std::make_shared<TBatchSignals>();
    converter->SetBatchSignals(signals);
    converter->SetConversionLog(log);
    auto run = std::make_shared<TBatchRun>(project_, *converter, log);
    run->KeepAlive(converter);
    if (GetParam() > 1) run->SetJobs(GetParam(), [make] { return make(); });
    return TBatchRun::RunOnConversionThread(run, TRunKind::rkAllChecked);
  }
};

TEST_P(BatchJobsTest, SkipAndCancelGiveTheirStatesAndKeepOnlyWhatWasFinished) {
  for (const char* name : {"a.htm", "b.htm", "c.htm", "d.htm"})
    test::WriteFile(dir_.Path(std::string("site/") + name), kDoc);
  test::WriteFile(dir_.Path("next.htm"), kDoc);
  TAggrConvOpt& folder = Add(dir_.Path("site"), true);
  folder.RI.SetResultFileName(dir_.Path("out"));
  OptOf(folder).CreateBackup = false;
  TAggrConvOpt& next = Add(dir_.Path("next.htm"), false);

  // Skip stops one document; the others go on.
  auto make = [] { return std::make_shared<ButtonConverter>("b.htm", ""); };
  EXPECT_EQ(Run(make(), make), TBatchOutcome::boFinished);
  EXPECT_EQ(folder.State, kItemSkipped);
  ASSERT_NE(folder.Statistics(), nullptr);
  ASSERT_EQ(folder.Statistics()->SubItems.Count(), 4);
  // The documents in the order the folder gave them, with their statuses.
  std::vector<std::string> order;
  for (int i = 0; i < 4; ++i) {
    const auto* doc = folder.Statistics()->SubItems.At<engine::TStatistics>(i);
    order.push_back(platform::ExtractFileName(doc->InputFileName));
    EXPECT_EQ(doc->ErrorCode, order.back() == "b.htm" ? 6 : 0) << order.back();
  }
  EXPECT_EQ(folder.Statistics()->ErrorCode, 6);
  EXPECT_EQ(next.State, kItemConverted);
  EXPECT_TRUE(platform::FileExists(dir_.Path("out/c.html")));

  // Abort in the middle of the folder ends the run: the folder keeps the
  // statistics of the documents up to the cancelled one and its old state,
  // the next item is not touched.
  std::remove((dir_.Path("next.html")).c_str());
  std::filesystem::remove_all(dir_.Path("out"));
  folder.State = kItemIdle;
  next.State = kItemIdle;
  next.SetStatistics(nullptr);
  const std::string cancelAt = order[2];
  auto makeCancel = [cancelAt] { return std::make_shared<ButtonConverter>("", cancelAt); };
  EXPECT_EQ(Run(makeCancel(), makeCancel), TBatchOutcome::boFinished);
  EXPECT_EQ(folder.State, kItemIdle);
  ASSERT_NE(folder.Statistics(), nullptr);
  // With two jobs the other job's document (either one before) may still
  // be in work when Abort comes, and is cancelled with it: the statistics
  // end at the first cancelled document, and all before it succeeded.
  const int kept = folder.Statistics()->SubItems.Count();
  EXPECT_TRUE(kept == 3 || (GetParam() > 1 && kept >= 1 && kept <= 3)) << kept;
  ASSERT_GE(kept, 1);
  EXPECT_EQ(folder.Statistics()->SubItems.At<engine::TStatistics>(kept - 1)->ErrorCode, 3);
  for (int i = 0; i + 1 < kept; ++i)
    EXPECT_EQ(folder.Statistics()->SubItems.At<engine::TStatistics>(i)->ErrorCode, 0) << i;
  if (GetParam() == 1) {
    EXPECT_TRUE(platform::FileExists(dir_.Path("out/" + platform::ChangeFileExt(order[1], ".html"))));
    EXPECT_FALSE(platform::FileExists(dir_.Path("out/" + platform::ChangeFileExt(order[3], ".html"))));
  }
  EXPECT_EQ(next.State, kItemIdle);
  EXPECT_EQ(next.Statistics(), nullptr);
  EXPECT_FALSE(platform::FileExists(dir_.Path("next.html")));
}

TEST_P(BatchJobsTest, APausedRunWaitsAndAVanishedInputIsReported) {
  for (int i = 0; i < 6; ++i) test::WriteFile(dir_.Path("site/d" + std::to_string(i) + ".htm"), kDoc);
  TAggrConvOpt& folder = Add(dir_.Path("site"), true);
  folder.RI.SetResultFileName(dir_.Path("out"));
  OptOf(folder).CreateBackup = false;
  auto signals = std::make_shared<TBatchSignals>();
  signals->Run()->Reset();  // paused before it starts

  auto make = [] { return std::make_shared<THTMLFileConverter>(); };
  auto converter = make();
  std::atomic<bool> removed{false};
  TBatchOutcome outcome{};
  std::thread runner([&] {
    converter->SetBatchSignals(signals);
    auto run = std::make_shared<TBatchRun>(project_, *converter);
    run->KeepAlive(converter);
    if (GetParam() > 1) run->SetJobs(GetParam(), make);
    // The last document disappears once the first has started.
    run->SetProgressCallback([&](const TRunProgress& p) {
      if (!p.document.empty() && !removed.exchange(true))
        std::remove((dir_.Path("site/d5.htm")).c_str());
    });
    outcome = TBatchRun::RunOnConversionThread(run, TRunKind::rkAllChecked);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(platform::FileExists(dir_.Path("out/d0.html")));
  signals->Run()->Set();
  runner.join();
  EXPECT_EQ(outcome, TBatchOutcome::boFinished);
  EXPECT_TRUE(platform::FileExists(dir_.Path("out/d4.html")));
  EXPECT_EQ(folder.State, kItemError);
  ASSERT_NE(folder.Statistics(), nullptr);
  ASSERT_EQ(folder.Statistics()->SubItems.Count(), 6);
  const auto* gone = folder.Statistics()->SubItems.At<engine::TStatistics>(5);
  EXPECT_EQ(gone->ErrorCode, 1);
  EXPECT_EQ(gone->ErrorMessages.At<engine::TReportItem>(0)->ShortDescription,
            "Input file\r\n" + dir_.Path("site/d5.htm") + "\r\ndoes not exist");
}

// Records the order in which the jobs start their documents; the first
// `held` documents wait until `release` is set.
class OrderConverter : public THTMLFileConverter {
 public:
  struct Shared {
    std::mutex lock;
    std::vector<std::string> order;
    std::atomic<bool> release{false};
    size_t held = 0;
  };
  explicit OrderConverter(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  int ConvertFile(engine::TResultInfo& ri, engine::TProgramOptions& options,
                  engine::TStatistics& statistics) override {
    bool hold;
    {
      std::lock_guard guard(shared_->lock);
      shared_->order.push_back(platform::ExtractFileName(ri.InputFileName));
      hold = shared_->order.size() <= shared_->held;
    }
    if (hold) {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (!shared_->release && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      // The document that released them is queued right after it is named.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return THTMLFileConverter::ConvertFile(ri, options, statistics);
  }

 private:
  std::shared_ptr<Shared> shared_;
};

// Two jobs take the largest waiting document first, so that a large one at
// the end of the list does not leave one job idle; the statistics keep the
// folder's order.
TEST_P(BatchJobsTest, JobsTakeTheLargestWaitingDocumentFirst) {
  if (GetParam() == 1) GTEST_SKIP() << "one job takes the documents in order";
  for (int i = 0; i < 6; ++i) test::WriteFile(dir_.Path("site/d" + std::to_string(i) + ".htm"), kDoc);
  std::string large;
  for (int i = 0; i < 2000; ++i) large += kDoc;
  test::WriteFile(dir_.Path("site/z.htm"), large);
  TAggrConvOpt& folder = Add(dir_.Path("site"), true);
  folder.RI.SetResultFileName(dir_.Path("out"));
  OptOf(folder).CreateBackup = false;

  // Each job holds its first document until z.htm was handed to the jobs.
  auto shared = std::make_shared<OrderConverter::Shared>();
  shared->held = 2;
  auto make = [shared] { return std::make_shared<OrderConverter>(shared); };
  auto converter = make();
  converter->SetBatchSignals(std::make_shared<TBatchSignals>());
  auto run = std::make_shared<TBatchRun>(project_, *converter);
  run->KeepAlive(converter);
  run->SetJobs(GetParam(), make);
  run->SetProgressCallback([shared](const TRunProgress& p) {
    if (platform::ExtractFileName(p.document) == "z.htm") shared->release = true;
  });
  EXPECT_EQ(TBatchRun::RunOnConversionThread(run, TRunKind::rkAllChecked), TBatchOutcome::boFinished);
  EXPECT_TRUE(shared->release);
  ASSERT_EQ(shared->order.size(), 7u);
  // The two held documents first, then z.
  const auto z = std::find(shared->order.begin(), shared->order.end(), "z.htm") - shared->order.begin();
  EXPECT_LE(z, 2) << "z.htm started as document " << z + 1;
  ASSERT_NE(folder.Statistics(), nullptr);
  ASSERT_EQ(folder.Statistics()->SubItems.Count(), 7);
  EXPECT_EQ(platform::ExtractFileName(folder.Statistics()->SubItems.At<engine::TStatistics>(6)->InputFileName),
            "z.htm");
  EXPECT_TRUE(platform::FileExists(dir_.Path("out/z.html")));
}

// A document that never ends (a named pipe that nobody writes to) is
// abandoned after the stop request times out; the run ends, the item shows
// the timeout, and the program goes on working.
TEST_P(BatchJobsTest, AHangingDocumentIsAbandonedAndTheProgramGoesOn) {
  test::WriteFile(dir_.Path("first.htm"), kDoc);
  test::WriteFile(dir_.Path("last.htm"), kDoc);
  const std::string pipe = dir_.Path("pipe.htm");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  TAggrConvOpt& first = Add(dir_.Path("first.htm"), false);
  TAggrConvOpt& hang = Add(pipe, false);
  TAggrConvOpt& last = Add(dir_.Path("last.htm"), false);

  auto make = [] {
    auto c = std::make_shared<THTMLFileConverter>();
    c->SetTickInterval(std::chrono::milliseconds(100));
    return c;
  };
  auto converter = make();
  converter->PreciseLimits.maxStallingTimeMs = 300;
  converter->PreciseLimits.abortTimeoutMs = 300;
  // The stalling check reads the indicator's last progress.
  auto indicator = std::make_shared<TIntfProgressIndicator>();
  converter->SetProgressIndicator(indicator.get());
  TConversionLogger log;
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(Run(converter, make, &log), TBatchOutcome::boTerminated);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(first.State, kItemConverted);
  EXPECT_EQ(hang.State, kItemTimeout);
  ASSERT_NE(hang.Statistics(), nullptr);
  EXPECT_EQ(hang.Statistics()->ErrorCode, engine::kStatusTimeout);
  // Its statistics say what became of it.
  bool abandoned = false;
  for (int i = 0; i < hang.Statistics()->ErrorMessages.Count(); ++i)
    abandoned = abandoned || hang.Statistics()->ErrorMessages.At<engine::TReportItem>(i)
                                     ->ShortDescription.find("The document was abandoned") == 0;
  EXPECT_TRUE(abandoned);
  EXPECT_EQ(last.State, kItemIdle);
  EXPECT_EQ(last.Statistics(), nullptr);
  // (A parallel job may have cleaned it meanwhile; the run did not finish it.)
  if (GetParam() == 1) {
    EXPECT_FALSE(platform::FileExists(dir_.Path("last.html")));
  }

  // The same project runs again with the document that hung left out.
  hang.SetChecked(false);
  EXPECT_EQ(Run(make(), make), TBatchOutcome::boFinished);
  EXPECT_EQ(last.State, kItemConverted);

  // When the pipe finally opens, the abandoned conversion ends without
  // effect: no result, the item keeps its state.
  const int fd = open(pipe.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, kDoc.data(), kDoc.size()), static_cast<ssize_t>(kDoc.size()));
  close(fd);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(platform::FileExists(dir_.Path("pipe.html")));
  EXPECT_EQ(hang.State, kItemTimeout);
}

INSTANTIATE_TEST_SUITE_P(Jobs, BatchJobsTest, ::testing::Values(1, 2),
                         [](const auto& info) { return std::to_string(info.param) + "job"; });

}  // namespace
}  // namespace pellucid::batch
