/*
 * Tests THTMLFileConverter::ConvertFile, which cleans an input file into a .html output, records
 * the input size and times in the statistics and, when the options ask for it, starts a command
 * afterwards. The command runs detached, so the tests poll for the files it writes. They also show
 * that a failed document starts no command, that a command that cannot start becomes a report item
 * rather than a failure, and that a command filter can keep a command from starting.
 */
#include "batch/HTMLFileConverter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/ResultInfo.h"
#include "engine/Statistics.h"
#include "platform/FileSystem.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

bool WaitForFile(const std::string& path) {
  // Polls up to 300 times at 10 ms, about three seconds, before giving up.
  for (int i = 0; i < 300 && !platform::FileExists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return platform::FileExists(path);
}

// The command runs on its own: its file may exist before it is complete.
std::string WaitForText(const std::string& path, const std::string& expected) {
  // Polls until the content matches, because the file may appear before the command has finished
  // writing it.
  for (int i = 0; i < 300 && test::ReadFile(path) != expected; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return test::ReadFile(path);
}

TEST(HTMLFileConverter, CleansAndRunsTheCommandOnlyAfterSuccess) {
  test::TempDir dir;
  test::WriteFile(dir.Path("a.htm"), "<p>a  <b></b>b</p>");
  THTMLFileConverter converter;
  EXPECT_FALSE(converter.CheckUnaccessibility);

  engine::TOpt opt;
  opt.ExecuteCommand = true;
  // !.! becomes the output file and <EC> becomes the result, 0 here, giving copy-0.html.
  opt.CommandToExecute = "cp !.! " + dir.Path("copy-<EC>.html");
  engine::TResultInfo ri;
  ri.InputFileName = dir.Path("a.htm");
  engine::TStatistics stats;
  EXPECT_EQ(converter.ConvertFile(ri, opt, stats), 0);
  // The output takes the .html extension; the empty <b></b>, the doubled space and the closing
  // </p> are gone.
  EXPECT_EQ(test::ReadFile(dir.Path("a.html")), "<p>a b");
  // The input text is 18 bytes long.
  EXPECT_EQ(ri.InputFileSize, 18);
  EXPECT_GT(stats.EndTime(), 0.0);
  EXPECT_GE(stats.EndTime(), stats.StartTime());
  EXPECT_EQ(WaitForText(dir.Path("copy-0.html"), "<p>a b"), "<p>a b");

  // A document that failed runs no command.
  engine::TResultInfo missing;
  missing.InputFileName = dir.Path("none.htm");
  opt.CommandToExecute = "cp !.! " + dir.Path("never.html");
  engine::TStatistics failed;
  EXPECT_EQ(converter.ConvertFile(missing, opt, failed), 1);
  // A command that is never started leaves nothing to wait for, so a fixed pause gives a wrongly
  // started one time to appear.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(platform::FileExists(dir.Path("never.html")));

  // A command that cannot start is a notice of the document, not a failure.
  opt.CommandToExecute = "/nonexistent/tool !.!";
  engine::TStatistics notice;
  // The document still returns 0; the failed start is recorded as one report item of kind 3, with
  // the error code in its text.
  EXPECT_EQ(converter.ConvertFile(ri, opt, notice), 0);
  ASSERT_EQ(notice.ErrorMessages.Count(), 1);
  const auto* item = notice.ErrorMessages.At<engine::TReportItem>(0);
  EXPECT_EQ(item->ReportKind(), 3);
  EXPECT_EQ(item->ShortDescription, "Unable to execute " + dir.Path("a.html") +
                                        " with /nonexistent/tool !.! command.\r\nError code: 2");
}

TEST(HTMLFileConverter, CommandFilterKeepsDeclinedCommandsFromStarting) {
  test::TempDir dir;
  test::WriteFile(dir.Path("a.htm"), "<p>a</p>");
  THTMLFileConverter converter;
  engine::TOpt opt;
  opt.ExecuteCommand = true;
  opt.CommandToExecute = "touch " + dir.Path("declined");
  std::vector<std::string> asked;
  // The filter sees each command before it starts and returns whether to run it: it is asked
  // twice, but only the accepted command creates a file.
  converter.SetCommandFilter([&asked](const std::string& command) {
    asked.push_back(command);
    return command.find("declined") == std::string::npos;
  });
  engine::TResultInfo ri;
  ri.InputFileName = dir.Path("a.htm");
  engine::TStatistics stats;
  EXPECT_EQ(converter.ConvertFile(ri, opt, stats), 0);
  opt.CommandToExecute = "touch " + dir.Path("allowed");
  engine::TStatistics again;
  EXPECT_EQ(converter.ConvertFile(ri, opt, again), 0);
  ASSERT_TRUE(WaitForFile(dir.Path("allowed")));
  EXPECT_FALSE(platform::FileExists(dir.Path("declined")));
  EXPECT_EQ(asked.size(), 2u);
}

}  // namespace
}  // namespace pellucid::batch
