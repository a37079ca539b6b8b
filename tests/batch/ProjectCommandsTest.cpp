/*
 * Tests the batch project's command helpers: which commands a run would start, how a command line
 * is shown, remembered answers about running commands, and which results land outside their
 * inputs' folders. Each test builds a TBatchConvOpt in memory, sets options, checks or selection
 * tags on its items, and compares what ProjectCommands, CommandArgumentsText, TCommandApprovals
 * and OutsideResults report. The approvals test goes through a file, writing answers with one
 * object and reading them with a fresh one.
 */
#include "batch/ProjectCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

// Gives the project's default options as the engine option type, so tests can set the command
// fields that items without options of their own then use.
engine::TOpt& OptOf(TBatchConvOpt& project) {
  return static_cast<engine::TOpt&>(*project.DefaultOptions());
}

// Items 0 and 2 use the defaults and item 1 its own options, so checked items yield "first !.!",
// "second", "first !.!". The expected list holds each command once, in the order first met.
TEST(ProjectCommands, DistinctCommandsOfTheItemsTakingPart) {
  TBatchConvOpt project;
  OptOf(project).ExecuteCommand = true;
  OptOf(project).CommandToExecute = "first !.!";
  for (const char* name : {"/a.html", "/b.html", "/c.html"})
    project.AddItem(project.CreateItem(name, false));
  auto own = project.CreateOptions();
  auto& opt = static_cast<engine::TOpt&>(*own);
  opt.ExecuteCommand = true;
  opt.CommandToExecute = "second";
  project.Item(1)->SetOptionsHolder(MakeOptionsHolder(std::move(own)));
  EXPECT_EQ(ProjectCommands(project, TRunKind::rkAllChecked),
            (std::vector<std::string>{"first !.!", "second"}));
  // Unchecking item 1 removes its command from an rkAllChecked run while the defaults still give
  // "first !.!".
  project.Item(1)->SetChecked(false);
  EXPECT_EQ(ProjectCommands(project, TRunKind::rkAllChecked), (std::vector<std::string>{"first !.!"}));
  // A Tag of 1 marks the item for an rkSelected run, which then gives only item 1's command
  // although that item is unchecked.
  project.Item(1)->Tag = 1;
  EXPECT_EQ(ProjectCommands(project, TRunKind::rkSelected), (std::vector<std::string>{"second"}));
  // Switched off or blank: nothing runs.
  OptOf(project).ExecuteCommand = false;
  EXPECT_TRUE(ProjectCommands(project, TRunKind::rkAllChecked).empty());
  OptOf(project).ExecuteCommand = true;
  // A command of spaces only counts as blank. Item 1 is still unchecked, so no other command is
  // left.
  OptOf(project).CommandToExecute = "  ";
  EXPECT_TRUE(ProjectCommands(project, TRunKind::rkAllChecked).empty());
}

// Separators such as ";" stay part of the text, quoted parts keep their doubled quotes, and a run
// of spaces between arguments comes back as one.
TEST(ProjectCommands, ArgumentsAreShownAsTheyAreStarted) {
  EXPECT_EQ(CommandArgumentsText("rm -rf x;reboot"), "rm -rf x;reboot");
  EXPECT_EQ(CommandArgumentsText("\"my tool\" \"say \"\"hi\"\"\" !.!"),
            "\"my tool\" \"say \"\"hi\"\"\" !.!");
  EXPECT_EQ(CommandArgumentsText("a   b"), "a b");
}

TEST(CommandApprovals, AnswersSurviveAFileWithAwkwardNames) {
  test::TempDir dir;
  const std::string file = dir.Path("sub/commands.txt");
  const std::string project = "/p/odd\tname\\x.pelcd";
  const std::string command = "tool \"a\nb\" \\n";
  {
    TCommandApprovals approvals(file);
    EXPECT_EQ(approvals.Answer(project, command), TCommandApprovals::caUnknown);
    EXPECT_TRUE(approvals.Remember(project, command, true));
    EXPECT_TRUE(approvals.Remember("/other.pelcd", command, false));
  }
  TCommandApprovals read(file);
  EXPECT_EQ(read.Answer(project, command), TCommandApprovals::caRun);
  EXPECT_EQ(read.Answer("/other.pelcd", command), TCommandApprovals::caSkip);
  // Answers are kept per project and exact command text, so a shorter command has no answer.
  EXPECT_EQ(read.Answer(project, "tool"), TCommandApprovals::caUnknown);
}

// Results outside the folders of their inputs, by whole folder names.
TEST(ProjectCommands, ResultsOutsideTheFoldersOfTheirInputs) {
  struct Case {
    const char* name;
    bool folder;
    std::string input, result;
    bool outside;
  };
  // "/s2" begins like "/s" yet is another folder, and "/s/../t" climbs out of "/s", so both count
  // as outside. A folder item is compared with the folder itself.
  const std::vector<Case> cases = {
      {"file, same folder", false, "/s/a.htm", "/s/a.html", false},
      {"file, sub-folder", false, "/s/a.htm", "/s/out/a.html", false},
      {"file, other folder", false, "/s/a.htm", "/etc/a.html", true},
      {"file, folder whose name begins alike", false, "/s/a.htm", "/s2/a.html", true},
      {"file, climbing out", false, "/s/a.htm", "/s/../t/a.html", true},
      {"folder, itself", true, "/s", "/s", false},
      {"folder, below it", true, "/s", "/s/out", false},
      {"folder, beside it", true, "/s", "/site", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBatchConvOpt project;
    auto item = project.CreateItem(c.input, c.folder);
    item->RI.SetResultFileName(c.result);
    project.AddItem(std::move(item));
    // One entry is expected for each item whose result lies outside.
    const std::vector<std::string> outside = OutsideResults(project, TRunKind::rkAllChecked);
    EXPECT_EQ(outside.size(), c.outside ? 1u : 0u);
  }
}

}  // namespace
}  // namespace pellucid::batch
