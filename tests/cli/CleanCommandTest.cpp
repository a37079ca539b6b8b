// pellucid-cli clean, run as a separate process the way scripts run it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "batch/BatchConvOpt.h"
#include "engine/Statistics.h"
#include "options/Settings.h"
#include "platform/FileSystem.h"
#include "support/ScopedEnv.h"
#include "support/FileEvents.h"
#include "support/TestFiles.h"

extern char** environ;

namespace pellucid::cli {
namespace {

namespace fs = std::filesystem;

struct CliRun {
  int status = -1;
  std::string out, err;
};

class CleanCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.Path().empty());
    // The program must not read or write the real user's settings.
    setenv("PELLUCID_SETTINGS_DIR", Path("settings").c_str(), 1);
  }

  std::string Path(const std::string& name) const { return temp_.Path(name); }
  static void Write(const std::string& path, const std::string& bytes) {
    test::WriteFile(path, bytes);
  }
  static std::string Read(const std::string& path) { return test::ReadFile(path); }

  // Runs pellucid-cli with the arguments; `input` becomes its standard input.
  CliRun Cli(const std::vector<std::string>& args, const std::string& input = "") {
    const std::string in = Path(".stdin"), out = Path(".stdout"), err = Path(".stderr");
    Write(in, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // "--sh COMMAND" runs a shell command line instead (limits set with
    // ulimit before the program starts).
    const bool shell = !args.empty() && args[0] == "--sh";
    std::vector<std::string> all = {shell ? "/bin/sh" : PELLUCID_CLI};
    if (shell) all.push_back("-c");
    all.insert(all.end(), args.begin() + (shell ? 1 : 0), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    CliRun r;
    EXPECT_EQ(posix_spawn(&pid, all[0].c_str(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = Read(out);
    r.err = Read(err);
    return r;
  }

  // Starts pellucid-cli without waiting; standard error goes to `errFile`.
  static pid_t Start(const std::vector<std::string>& args, const std::string& errFile) {
    std::vector<std::string> all = {PELLUCID_CLI};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, PELLUCID_CLI, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  // Waits until the file holds `text` (a sign from the running program),
  // however long the machine takes; false when the program ended first.
  // The program's end closes the file, which wakes the wait too; the end
  // is looked at without reaping the program, which the test still waits for.
  static bool WaitForText(pid_t pid, const std::string& file, const std::string& text) {
    return test::WaitForFolderEvent(
        fs::path(file).parent_path().string(),
        [&] { return Read(file).find(text) != std::string::npos; },
        [&] {
          siginfo_t info{};
          return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
                 info.si_pid == pid;
        });
  }

  // Names below `folder` (recursively) that contain `part`.
  static std::vector<std::string> FilesNamed(const std::string& folder, const std::string& part) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : fs::recursive_directory_iterator(folder, ec))
      if (e.path().filename().string().find(part) != std::string::npos)
        found.push_back(e.path().string());
    return found;
  }

  test::TempDir temp_;
};

const std::string kDoc = "<p>Hello   <b></b>world</p>\n<table><tr><td>x</td></tr></table>";
const std::string kClean = "<p>Hello world<table><tr><td>x</table>";

TEST_F(CleanCommandTest, StandardInputToStandardOutput) {
  const CliRun r = Cli({"clean", "-"}, kDoc);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kClean);
  EXPECT_NE(r.err.find("-: 62 -> 38 bytes (61%), 2 passes, No errors"), std::string::npos)
      << r.err;
}

TEST_F(CleanCommandTest, ResultBesideTheInput) {
  Write(Path("a.htm"), kDoc);
  const CliRun r = Cli({"clean", Path("a.htm")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("a.html")), kClean);
  EXPECT_EQ(Read(Path("a.htm")), kDoc);
}

TEST_F(CleanCommandTest, InPlaceKeepsABackup) {
  Write(Path("site/a.html"), kDoc);
  const CliRun r = Cli({"clean", Path("site/a.html")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("site/a.html")), kClean);
  EXPECT_EQ(Read(Path("site/BACKUP/a.html")), kDoc);

  Write(Path("b.htm"), kDoc);
  EXPECT_EQ(Cli({"clean", "--in-place", "-s", "CreateBackup=False", Path("b.htm")}).status, 0);
  EXPECT_EQ(Read(Path("b.htm")), kClean);
  EXPECT_FALSE(fs::exists(Path("BACKUP")));
}

TEST_F(CleanCommandTest, OutputFolderAndOptions) {
  Write(Path("in/one.htm"), kDoc);
  Write(Path("in/two.xhtml"), "<div>a<table><tr><td>gone</table>b</div><!-- c -->");
  const CliRun r = Cli({"clean", "-o", Path("out"), "--set", "DeleteOuterHTML=TABLE", "--set",
                     "GlobalUserOptions=uoPreProcessStrings", Path("in/one.htm"),
                     Path("in/two.xhtml")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("out/one.html")), "<p>Hello   world\n");
  EXPECT_EQ(Read(Path("out/two.html")), "<div>ab</div><!-- c -->");

  const CliRun limited = Cli({"clean", "-s", "MaxIterCount=1", "-"}, "<p>a <b></b> b</p>");
  EXPECT_EQ(limited.out, "<p>a  b");
  EXPECT_EQ(Cli({"clean", "-t", "full", "-"}, "<!DOCTYPE html><p>x").out, "<p>x");
}

TEST_F(CleanCommandTest, ServerCodeAndTemplateMarks) {
  const std::string page = "<p>  a  <?php $s = \"<p>  y  </p>\"; ?>  {{  b  }}</p>";
  EXPECT_EQ(Cli({"clean", "-"}, page).out, "<p>a <?php $s = \"<p>  y  </p>\"; ?> {{ b }}");
  EXPECT_EQ(Cli({"clean", "--set", "KeepDelimiters={{ }};{% %}", "-"}, page).out,
            "<p>a <?php $s = \"<p>  y  </p>\"; ?> {{  b  }}");
  EXPECT_EQ(Cli({"clean", "-s", "KeepServerCode=False", "-"}, page).out,
            "<p>a <?php $s = \"<p>y\"; ?> {{ b }}");
  // A pair that is not two marks is refused before anything is cleaned.
  const CliRun bad = Cli({"clean", "--set", "KeepDelimiters={{ }};{%", "-"}, page);
  EXPECT_EQ(bad.status, 2);
  EXPECT_TRUE(bad.out.empty());
  EXPECT_NE(bad.err.find("--set KeepDelimiters: the pair \"{%\" needs an opening and a closing "
                         "mark separated by a blank"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(Cli({"clean", "--set", "KeepDelimiters=123456789 }", "-"}, page).status, 2);
}

TEST_F(CleanCommandTest, TemplatesOfTheOptionsFile) {
  // Stored in the settings folder's options file, then used by name.
  CliRun r = Cli({"clean", "--save-template", "no tables", "-s", "DeleteOuterHTML=TABLE"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::exists(Path("settings/options.ini")));
  r = Cli({"clean", "-t", "no tables", "-"}, "<p>a<table><tr><td>b</table>c");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "<p>ac");
  // Without the template the file's current options apply, which the
  // saving left alone.
  EXPECT_EQ(Cli({"clean", "-"}, "<p>a<table><tr><td>b</table>c").out,
            "<p>a<table><tr><td>b</table>c");

  // Another options file named on the command line.
  const std::string other = Path("other.ini");
  ASSERT_EQ(Cli({"clean", "--options", other, "--save-template", "mine", "-s",
                 "MaxIterCount=1"}).status,
            0);
  r = Cli({"clean", "--options", other, "-t", "nope", "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("known: full, mine"), std::string::npos) << r.err;
  r = Cli({"clean", "--save-template", "FULL CLEANING"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("You can't change built-in templates."), std::string::npos) << r.err;
  r = Cli({"clean", "--options", Path("missing.ini"), "-"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
}

TEST_F(CleanCommandTest, RunsASavedProjectAndKeepsItsStatistics) {
  options::RegisterPersistentClasses();
  batch::RegisterProjectClasses();
  Write(Path("p/a.htm"), kDoc);
  Write(Path("p/b.htm"), kDoc);
  const std::string projectFile = Path("p/site.pelcd");
  {
    batch::TBatchConvOpt project;
    project.AddItem(project.CreateItem(Path("p/a.htm"), false));
    project.AddItem(project.CreateItem(Path("p/b.htm"), false));
    ASSERT_TRUE(project.SaveToFile(projectFile));
  }
  CliRun r = Cli({"run", projectFile, "--selected", "2", "--log", Path("run.log")});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string log = Read(Path("run.log"));
  EXPECT_NE(log.find(Path("p/b.htm")), std::string::npos) << log;
  EXPECT_EQ(log.find(Path("p/a.htm")), std::string::npos) << log;
  EXPECT_FALSE(fs::exists(Path("p/a.html")));
  EXPECT_EQ(Read(Path("p/b.html")), kClean);
  batch::TBatchConvOpt loaded;
  loaded.LoadFromFile(projectFile);
  ASSERT_EQ(loaded.Count(), 2);
  ASSERT_NE(loaded.Item(1)->Statistics(), nullptr);
  EXPECT_EQ(loaded.Item(1)->Statistics()->InputFileSize, static_cast<int32_t>(kDoc.size()));

  r = Cli({"run", Path("p/none.pelcd")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("does not exist"), std::string::npos) << r.err;
  r = Cli({"run", projectFile, "--selected", "9"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("has no item 9"), std::string::npos) << r.err;
}

TEST_F(CleanCommandTest, CleansFolders) {
  Write(Path("site/a.htm"), kDoc);
  Write(Path("site/sub/b.html"), kDoc);
  Write(Path("site/sub/c.txt"), "text");
  CliRun r = Cli({"clean", "-r", "--preserve-dirs", "--output-dir", Path("out"), "--save-project",
                  Path("site.pelcd"), "--details", Path("site")});
  EXPECT_EQ(r.status, 0) << r.err;
  // The statistics rows: the folder, its documents below it, their files.
  EXPECT_NE(r.err.find(Path("site") + " (2 subitems) (ratio: 61%)\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n  " + Path("site/sub/b.html") + " (ratio: 61%)\n"), std::string::npos);
  EXPECT_NE(r.err.find("\n      " + Path("out/sub/b.html") + " (38 bytes)\n"), std::string::npos);
  EXPECT_EQ(Read(Path("out/a.html")), kClean);
  EXPECT_EQ(Read(Path("out/sub/b.html")), kClean);
  EXPECT_FALSE(fs::exists(Path("out/sub/c.html")));
  EXPECT_NE(r.err.find("2 of 2 documents"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Total: 2 documents"), std::string::npos) << r.err;
  EXPECT_TRUE(fs::exists(Path("site.pelcd")));

  r = Cli({"clean", "--mask", "*.txt", "--ext", "<as input>", "--output-dir", Path("txt"),
           Path("site"), "-r"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("txt/c.txt")), "text");
  r = Cli({"clean", "--mask", "[x", Path("site")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("invalid mask"), std::string::npos) << r.err;
}

// Ctrl+C asks the run to stop after the current document, as the Abort
// button does; the documents cleaned so far keep their results.
TEST_F(CleanCommandTest, InterruptStopsAFolderRun) {
  const int count = 40000;
  for (int i = 0; i < count; ++i)
    Write(Path("many/d" + std::to_string(i) + ".htm"), "<p>doc  <b></b> text</p>");
  // Verbose, standard error not a terminal: a line per document, the sign
  // that the run is under way.
  const pid_t pid = Start({"clean", "-v", "--output-dir", Path("out"), Path("many")},
                          Path(".stderr"));
  ASSERT_TRUE(WaitForText(pid, Path(".stderr"), "d1"));
  kill(pid, SIGINT);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 1);
  const std::string err = Read(Path(".stderr"));
  EXPECT_NE(err.find("stopping: the document in work is left as it was"), std::string::npos) << err;
  EXPECT_NE(err.find("the run was stopped by a signal"), std::string::npos) << err;
  EXPECT_NE(err.find("User cancelled"), std::string::npos);
  size_t results = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(Path("out"))) ++results;
  EXPECT_LT(results, static_cast<size_t>(count));
}

TEST_F(CleanCommandTest, BadInputIsReportedAndLosesNothing) {
  Write(Path("file"), "x");
  Write(Path("wide.html"), std::string("\xFF\xFE<\0p\0>\0", 8));
  fs::create_directories(Path("folder"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"missing file", {"clean", Path("none.htm")}, 1, "does not exist"},
      {"output folder cannot be created",
       {"clean", "-o", Path("file/sub/"), Path("wide.html")}, 1,
       "Error while creating output dir"},
      {"UTF-16 document", {"clean", "-o", Path("w2.html"), Path("wide.html")}, 1,
       "does not support UTF-16"},
      {"unknown option name", {"clean", "-s", "NoSuchOption=1", "-"}, 2,
       "Unknown option \"NoSuchOption\""},
      {"value that does not convert", {"clean", "-s", "MaxIterCount=lots", "-"}, 2,
       "Invalid value \"lots\" for option \"MaxIterCount\""},
      {"value out of range", {"clean", "-s", "MaxIterCount=101", "-"}, 2, "out of range"},
      {"unknown template", {"clean", "-t", "nope", "-"}, 2, "unknown template"},
      {"malformed setting", {"clean", "-s", "MaxIterCount", "-"}, 2, "NAME=VALUE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun r = Cli(c.args, "<p>x");
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  EXPECT_EQ(Read(Path("file")), "x");
  EXPECT_EQ(Read(Path("wide.html")), std::string("\xFF\xFE<\0p\0>\0", 8));
  EXPECT_EQ(Read(Path("w2.html")), Read(Path("wide.html")));
}

// Lines of a conversion log without their dates and times.
std::string LogWithoutTimes(const std::string& bytes) {
  std::string text;
  for (char c : bytes)
    if (c != '\0') text += c;
  return std::regex_replace(text, std::regex(R"([0-9]+/[0-9]+/[0-9]+ +[0-9:]+)"), "T");
}

TEST_F(CleanCommandTest, JobsGiveTheSameResultsSummaryAndLogAsOneJob) {
  for (int i = 0; i < 40; ++i) {
    std::string doc = "<html><body><p>Document " + std::to_string(i) + "   text</p>";
    for (int k = 0; k < i; ++k) doc += "<div>  <b></b> row " + std::to_string(k) + "</div>\n";
    Write(Path("site/" + std::string(i % 3 ? "" : "sub/") + "d" + std::to_string(i) + ".htm"), doc);
  }
  Write(Path("site/wide.htm"), std::string("\xFF\xFE<\0p\0>\0", 8));  // fails
  Write(Path("single.htm"), kDoc);
  auto run = [&](const std::string& jobs, const std::string& tag) {
    return Cli({"clean", "-r", "--preserve-dirs", "--output-dir", Path("out" + tag), "--log",
                Path(tag + ".log"), "--jobs", jobs, "--table", "-o", Path("out" + tag),
                Path("site"), Path("single.htm")});
  };
  const CliRun one = run("1", "1");
  const CliRun two = run("2", "2");
  EXPECT_EQ(one.status, 1);  // the UTF-16 document
  EXPECT_EQ(two.status, one.status);
  EXPECT_NE(one.err.find("Total: 42 documents"), std::string::npos) << one.err;
  // The summaries name the inputs only, so they must be equal as they stand
  // once the progress lines (which differ in their times) are left out.
  auto summary = [](const std::string& err) { return err.substr(err.find("Document ")); };
  EXPECT_EQ(summary(two.err), summary(one.err));
  EXPECT_EQ(LogWithoutTimes(Read(Path("2.log"))), LogWithoutTimes(Read(Path("1.log"))));
  size_t files = 0;
  for (const auto& e : fs::recursive_directory_iterator(Path("out1"))) {
    if (!e.is_regular_file()) continue;
    ++files;
    const std::string relative = fs::relative(e.path(), Path("out1")).string();
    EXPECT_EQ(Read(Path("out2/" + relative)), Read(e.path().string())) << relative;
  }
  EXPECT_EQ(files, 42u);  // 40 documents, the failed one as it was, single.html
}

// A named pipe that nobody writes to hangs its conversion: the watchdog
// (limits from settings.ini and the command line) asks it to stop, abandons
// it when it does not, and the program ends normally, keeping what was done.
TEST_F(CleanCommandTest, AHangingDocumentIsAbandonedAndTheProgramEnds) {
  Write(Path("settings/settings.ini"),
        "[Root.Converter]\nCheckStalling=True\nMaxStallingTime=1\n");
  Write(Path("ok.htm"), kDoc);
  ASSERT_EQ(mkfifo(Path("pipe.htm").c_str(), 0600), 0);
  Write(Path("after.htm"), kDoc);
  const auto started = std::chrono::steady_clock::now();
  const CliRun r = Cli({"clean", "--abort-wait", "1", "--log", Path("run.log"), Path("ok.htm"),
                        Path("pipe.htm"), Path("after.htm")});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Conversion thread was aborted after timeout had been exceeded"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("Timeout value was exceeded"), std::string::npos) << r.err;
  EXPECT_EQ(Read(Path("ok.html")), kClean);
  EXPECT_FALSE(fs::exists(Path("after.html")));
  const std::string log = LogWithoutTimes(Read(Path("run.log")));
  EXPECT_NE(log.find("Max progress stalling time exceeded"), std::string::npos) << log;

  // Limits that are no numbers are refused before anything runs.
  const CliRun bad = Cli({"clean", "--max-stall", "soon", Path("ok.htm")});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(Cli({"clean", "--settings", Path("none.ini"), Path("ok.htm")}).status, 2);
}

// Two documents that would write the same result file: the later one is not
// cleaned, both are warned, the totals count them and the exit status says
// the run was not clean. Inputs with the same name and a recursive run into
// one folder alike.
TEST_F(CleanCommandTest, ResultClashesReplaceNothingAndAreWarned) {
  const std::string other = "<p>other  <b></b>text</p>";
  const std::string otherClean = Cli({"clean", "-"}, other).out;
  ASSERT_FALSE(otherClean.empty());

  Write(Path("x/a.htm"), kDoc);
  Write(Path("y/a.htm"), other);
  CliRun r = Cli({"clean", "-o", Path("flat/"), Path("x/a.htm"), Path("y/a.htm")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(Read(Path("flat/a.html")), kClean);
  EXPECT_NE(r.err.find(Path("y/a.htm") + ": Document was skipped\n  warning: The result file " +
                       Path("flat/a.html") + " is also the result of " + Path("x/a.htm")),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(Path("x/a.htm") + ": No errors\n  warning: "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("1 failed, 2 with warnings"), std::string::npos) << r.err;

  Write(Path("site/a.html"), kDoc);
  Write(Path("site/sub/a.html"), other);
  Write(Path("site/sub/b.html"), kDoc);
  r = Cli({"clean", "-r", "--output-dir", Path("out"), Path("site")});
  EXPECT_EQ(r.status, 1);
  // Exactly one of the two made the result; nothing was written twice.
  const std::string result = Read(Path("out/a.html"));
  EXPECT_TRUE(result == kClean || result == otherClean) << result;
  EXPECT_EQ(Read(Path("out/b.html")), kClean);
  EXPECT_NE(r.err.find("1 failed, 2 with warnings"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Document was skipped"), std::string::npos) << r.err;
  // Sub-folders kept apart do not clash.
  r = Cli({"clean", "-r", "--preserve-dirs", "--output-dir", Path("tree"), Path("site")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("tree/sub/a.html")), otherClean);
}

// What a run prints at each verbosity, and its JSON report.
TEST_F(CleanCommandTest, OutputLevelsAndReport) {
  Write(Path("ok.htm"), kDoc);
  Write(Path("notice.htm"), "<div><p>a</span></div></i>");  // raises notices
  Write(Path("wide.htm"), std::string("\xFF\xFE<\0p\0>\0", 8));  // fails
  const std::vector<std::string> inputs = {Path("ok.htm"), Path("notice.htm"), Path("wide.htm")};
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> shown, hidden;
  };
  const std::string failed = Path("wide.htm") + ": Error\n  error: The program currently does";
  const std::vector<Case> cases = {
      {"default", {}, {failed, "Total: 3 documents, ", "1 failed, 0 with warnings"},
       {"notice:", Path("ok.htm") + ":", "Old size", "1/3"}},
      {"verbose", {"-v"}, {failed, Path("notice.htm") + ": No errors\n  notice: Unexpected end tag", "Total: 3"},
       {Path("ok.htm") + ":"}},
      {"quiet", {"-q"}, {failed}, {"Total:", "notice:", Path("notice.htm")}},
      {"table", {"--table"}, {"Document", "Old size", Path("ok.htm") + " ", "Total: 3"}, {"notice:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"clean", "-o", Path(std::string("out-") + c.name + "/")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), inputs.begin(), inputs.end());
    const CliRun r = Cli(args);
    EXPECT_EQ(r.status, 1);
    for (const std::string& text : c.shown) EXPECT_NE(r.err.find(text), std::string::npos) << text << "\n" << r.err;
    for (const std::string& text : c.hidden) EXPECT_EQ(r.err.find(text), std::string::npos) << text << "\n" << r.err;
  }
  EXPECT_EQ(Cli({"clean", "-q", "-o", Path("q/"), Path("ok.htm")}).err, "");
  // One document is counted in the singular, in the table and in the totals.
  const CliRun one = Cli({"clean", "--table", "-o", Path("one/"), Path("ok.htm")});
  EXPECT_NE(one.err.find("Total: 1 document "), std::string::npos) << one.err;
  EXPECT_NE(one.err.find("Total: 1 document, "), std::string::npos) << one.err;
  EXPECT_EQ(one.err.find("1 documents"), std::string::npos) << one.err;

  const CliRun r = Cli({"clean", "-q", "--report", Path("run.json"), "-o", Path("rep/"), Path("ok.htm"),
                        Path("notice.htm"), Path("wide.htm")});
  EXPECT_EQ(r.status, 1);
  const std::string json = Read(Path("run.json"));
  for (const std::string& text :
       {"\"input\": \"" + Path("ok.htm") + "\", \"results\": [{\"file\": \"" + Path("rep/ok.html") +
            "\", \"size\": 38}], \"inputSize\": 62, \"outputSize\": 38, \"ratio\": 61, \"status\": 0",
        std::string("{\"kind\": \"notice\", \"text\": \"Unexpected end tag:"),
        std::string("\"status\": 1, \"statusText\": \"Error\""),
        std::string("\"totals\": {\"documents\": 3, \"inputSize\": 96, "),
        std::string("\"failed\": 1, \"withWarnings\": 0},\n  \"exitStatus\": 1\n}")})
    EXPECT_NE(json.find(text), std::string::npos) << text << "\n" << json;
  // Well-formed, as a JSON reader sees it.
  if (std::system("command -v python3 >/dev/null") == 0) {
    const std::string check =
        "cd / && python3 -c 'import json, sys; json.load(open(sys.argv[1]))' " + Path("run.json");
    EXPECT_EQ(std::system(check.c_str()), 0);
  }
  EXPECT_EQ(Cli({"clean", "--report", Path("no/such/dir/r.json"), Path("ok.htm")}).status, 1);
}

// --output-dir puts the results of files there too; the inputs stay as
// they are, even one whose result name is its own.
TEST_F(CleanCommandTest, OutputDirTakesTheResultsOfFiles) {
  Write(Path("in/a.htm"), kDoc);
  Write(Path("in/b.html"), kDoc);
  const CliRun r = Cli({"clean", "--output-dir", Path("dir"), Path("in/a.htm"), Path("in/b.html")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("dir/a.html")), kClean);
  EXPECT_EQ(Read(Path("dir/b.html")), kClean);
  EXPECT_EQ(Read(Path("in/b.html")), kDoc);
  EXPECT_FALSE(fs::exists(Path("in/a.html")));
  EXPECT_FALSE(fs::exists(Path("in/BACKUP")));
}

// In-place cleaning keeps the input's mode (and, for a privileged process,
// its owner), writes its temporary result beside the input, and works when
// the temporary folder lies on another file system.
TEST_F(CleanCommandTest, InPlaceKeepsModeAndOwnerAndNeedsNoTemporaryFolder) {
  Write(Path("site/public.html"), kDoc);
  Write(Path("site/readonly.html"), kDoc);
  ASSERT_EQ(chmod(Path("site/public.html").c_str(), 0644), 0);
  ASSERT_EQ(chmod(Path("site/readonly.html").c_str(), 0444), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(Path("site/public.html").c_str(), 1, 1), 0);
  }
  // A temporary folder on another file system when there is one.
  struct stat here{}, shm{};
  std::string tmp = Path("tmp");
  if (stat(Path("").c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 &&
      here.st_dev != shm.st_dev && access("/dev/shm", W_OK) == 0) {
    char pattern[] = "/dev/shm/pellucid-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    tmp = pattern;
  }
  fs::create_directories(tmp);
  {
    test::ScopedEnv env("TMPDIR", tmp.c_str());
    const CliRun r = Cli({"clean", Path("site/public.html"), Path("site/readonly.html")});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(Read(Path("site/public.html")), kClean);
  EXPECT_EQ(Read(Path("site/readonly.html")), kClean);
  EXPECT_EQ(Read(Path("site/BACKUP/public.html")), kDoc);
  struct stat st{};
  ASSERT_EQ(stat(Path("site/public.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  if (root) {
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(st.st_gid, 1u);
  }
  ASSERT_EQ(stat(Path("site/readonly.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_TRUE(fs::is_empty(tmp));
  EXPECT_EQ(FilesNamed(Path("site"), "pellucid").size(), 0u);
  if (tmp != Path("tmp")) fs::remove_all(tmp);
}

// SIGTERM and SIGHUP stop a run after the current document, as Ctrl+C does,
// and leave no temporary file behind; a second signal ends at once.
TEST_F(CleanCommandTest, TermAndHangUpStopTheRunAndLeaveNoFileBehind) {
  const int count = 10000;
  std::string page = "<html><body>";
  for (int k = 0; k < 40; ++k) page += "<div>  <b></b> row " + std::to_string(k) + "</div>\n";
  for (int i = 0; i < count; ++i) Write(Path("many/d" + std::to_string(i) + ".html"), page);
  fs::create_directories(Path("tmp"));
  test::ScopedEnv env("TMPDIR", Path("tmp").c_str());
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    // In place, without backups: every document goes through a temporary
    // result beside it.
    const pid_t pid = Start({"clean", "-v", "-s", "CreateBackup=False", "--ext", "<as input>",
                             Path("many")},
                            Path(".stderr"));
    ASSERT_TRUE(WaitForText(pid, Path(".stderr"), Path("many/d")));
    kill(pid, signal);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 1);
    const std::string err = Read(Path(".stderr"));
    EXPECT_NE(err.find("stopping: the document in work is left as it was"), std::string::npos)
        << err;
    EXPECT_NE(err.find("User cancelled"), std::string::npos) << err;
    EXPECT_EQ(FilesNamed(Path("many"), "pellucid"), std::vector<std::string>{});
    EXPECT_TRUE(fs::is_empty(Path("tmp")));
  }

  // A document that never ends (a pipe nobody writes to) keeps the run from
  // stopping: the second signal ends the program at once.
  Write(Path("first.htm"), kDoc);
  ASSERT_EQ(mkfifo(Path("pipe.htm").c_str(), 0600), 0);
  for (const auto& [first, second] : {std::pair{SIGTERM, SIGTERM}, std::pair{SIGHUP, SIGINT}}) {
    SCOPED_TRACE(second);
    fs::remove_all(Path("out"));
    const pid_t pid = Start({"clean", "-v", "--output-dir", Path("out"), Path("first.htm"),
                             Path("pipe.htm")},
                            Path(".stderr"));
    ASSERT_TRUE(WaitForText(pid, Path(".stderr"), Path("pipe.htm")));
    kill(pid, first);
    // The second signal only once the first was taken: two signals sent
    // together may arrive as one.
    ASSERT_TRUE(WaitForText(pid, Path(".stderr"), "stopping:"));
    kill(pid, second);
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    ASSERT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 128 + second);
    EXPECT_EQ(Read(Path("out/first.html")), kClean);
    EXPECT_FALSE(fs::exists(Path("out/pipe.html")));
  }
}

// A file that holds no project, or a damaged one, ends in a clear message;
// nothing is cleaned and the file is not written.
TEST_F(CleanCommandTest, DamagedProjectsAreRefusedAndLeftAsTheyAre) {
  options::RegisterPersistentClasses();
  batch::RegisterProjectClasses();
  Write(Path("p/a.htm"), kDoc);
  Write(Path("p/b.htm"), kDoc);
  const std::string good = Path("p/good.pelcd");
  {
    batch::TBatchConvOpt project;
    project.AddItem(project.CreateItem(Path("p/a.htm"), false));
    project.AddItem(project.CreateItem(Path("p/b.htm"), false));
    ASSERT_TRUE(project.SaveToFile(good));
  }
  // A run leaves statistics in it, so that their section can be damaged too.
  ASSERT_EQ(Cli({"run", good, "-q"}).status, 0);
  fs::remove(Path("p/a.html"));
  fs::remove(Path("p/b.html"));
  const std::string bytes = Read(good);
  auto text = [](const std::string& utf16) {
    std::string ascii;
    for (size_t i = 2; i + 1 < utf16.size(); i += 2) ascii += utf16[i];
    return ascii;
  };
  auto utf16 = [](const std::string& ascii) {
    std::string wide = "\xFF\xFE";
    for (char c : ascii) wide += std::string{c, '\0'};
    return wide;
  };
  const std::string ini = text(bytes);
  ASSERT_NE(ini.find("Count=2"), std::string::npos) << ini;
  // Every occurrence: a project names its items' sections twice.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string copy = ini;
    EXPECT_NE(copy.find(from), std::string::npos) << from;
    for (size_t at = 0; (at = copy.find(from, at)) != std::string::npos; at += to.size())
      copy.replace(at, from.size(), to);
    return utf16(copy);
  };
  std::string noise;
  uint32_t seed = 12345;
  for (int i = 0; i < 600; ++i) noise += static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const std::string item1 = "[Batch.Items.1]";
  struct Case {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"empty file", "", "holds no project"},
      {"text file", "just some text\nand more\n", "holds no project"},
      {"random bytes", noise, "project"},
      {"truncated", utf16(ini.substr(0, ini.find(item1))), "names 2 items but stores 1"},
      {"odd-length UTF-16", bytes.substr(0, bytes.size() / 2 * 2 - 1), "project"},
      {"huge count", replaced("Count=2", "Count=2000000000"), "names 2000000000 items but stores 2"},
      {"negative count", replaced("Count=2", "Count=-5"), "project"},
      {"unknown class",
       utf16("[Batch.Items]\r\nCount=1\r\n[Batch.Items.0]\r\n__Type=TNoSuchItem\r\n"
             "Checked=True\r\n[Batch.Items.0.RI]\r\nInputFileName=" + Path("p/a.htm") + "\r\n"),
       "unknown class TNoSuchItem"},
      {"unknown statistics type", replaced("StatisticsType=stHtmlOptimize", "StatisticsType=stNope"), "stNope"},
      {"options that point nowhere", replaced(item1 + "\r\n", item1 + "\r\nOpt=7\r\n"), "options of item 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("p/damaged.pelcd");
    Write(file, c.bytes);
    const CliRun r = Cli({"run", file});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("pellucid-cli: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(Read(file) == c.bytes);  // unchanged, not printed
    EXPECT_FALSE(fs::exists(Path("p/a.html")));
  }
}

}  // namespace
}  // namespace pellucid::cli

namespace pellucid::cli {
namespace {

// Names of files left by a write that did not finish.
std::vector<std::string> Leftovers(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder))
    if (e.path().filename().string().find(".pellucid-") != std::string::npos)
      found.push_back(e.path().string());
  return found;
}

// A result never replaces another input of the same run, whatever its name:
// the document whose result it would be is not cleaned, both are told, and
// the other input is cleaned on its own terms.
TEST_F(CleanCommandTest, AResultNeverReplacesAnotherInput) {
  const std::string htm = "<p>from  the htm</p>", html = "<p>from  the html</p>";
  struct Case {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Case> cases = {
      {"folder", {"clean", Path("site")}},
      {"folder, two jobs", {"clean", "--jobs", "2", Path("site")}},
      {"files", {"clean", Path("site/x.htm"), Path("site/x.html")}},
      {"files, reversed", {"clean", Path("site/x.html"), Path("site/x.htm")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Path("site"));
    Write(Path("site/x.htm"), htm);
    Write(Path("site/x.html"), html);
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(Read(Path("site/x.htm")), htm);
    // x.html was cleaned in place, from its own text, with its backup.
    EXPECT_EQ(Read(Path("site/x.html")), "<p>from the html");
    EXPECT_EQ(Read(Path("site/BACKUP/x.html")), html);
    EXPECT_NE(r.err.find("is also an input of this run"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("is also the result of " + Path("site/x.htm") + ", which was not cleaned"),
              std::string::npos)
        << r.err;
  }

  // A project whose first item's result is the second item's input.
  options::RegisterPersistentClasses();
  batch::RegisterProjectClasses();
  Write(Path("p/a.htm"), htm);
  Write(Path("p/b.html"), html);
  {
    batch::TBatchConvOpt project;
    auto a = project.CreateItem(Path("p/a.htm"), false);
    a->RI.SetResultFileName(Path("p/b.html"));
    project.AddItem(std::move(a));
    auto b = project.CreateItem(Path("p/b.html"), false);
    b->RI.SetResultFileName(Path("p/b-clean.html"));
    project.AddItem(std::move(b));
    ASSERT_TRUE(project.SaveToFile(Path("p/clash.pelcd")));
  }
  const CliRun r = Cli({"run", Path("p/clash.pelcd")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Read(Path("p/b.html")), html);
  EXPECT_EQ(Read(Path("p/b-clean.html")), "<p>from the html");
}

// Other names of the input, and backups that would be the input itself.
TEST_F(CleanCommandTest, OtherNamesOfTheInputLoseNothing) {
  // A second hard link as the result: that name is cleaned in place, the
  // input's own name is not moved away.
  Write(Path("h/a.html"), kDoc);
  fs::create_hard_link(Path("h/a.html"), Path("h/b.html"));
  CliRun r = Cli({"clean", Path("h/a.html"), "-o", Path("h/b.html")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("h/a.html")), kDoc);
  EXPECT_EQ(Read(Path("h/b.html")), kClean);
  EXPECT_EQ(Read(Path("h/BACKUP/a.html")), kDoc);

  // A link as the result: the file it points to is cleaned, the link stays.
  Write(Path("s/a.html"), kDoc);
  fs::create_symlink("a.html", Path("s/b.html"));
  r = Cli({"clean", Path("s/a.html"), "-o", Path("s/b.html")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(Path("s/b.html")));
  EXPECT_EQ(Read(Path("s/a.html")), kClean);
  EXPECT_EQ(Read(Path("s/BACKUP/a.html")), kDoc);

  // The input's own folder as the backup folder: refused, input untouched.
  Write(Path("d/a.html"), kDoc);
  r = Cli({"clean", "--in-place", "-s", "BackupFolder=.", Path("d/a.html")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(Read(Path("d/a.html")), kDoc);
  EXPECT_NE(r.err.find("Error while creating a backup file"), std::string::npos) << r.err;
  EXPECT_EQ(Leftovers(Path("d")), std::vector<std::string>{});
}

// Every failure is reported as one: a device is no document, a log or a
// settings file that cannot be used is a usage error, a write that fails
// names the file and the system's message.
TEST_F(CleanCommandTest, FailuresAreNeverReportedAsSuccess) {
  CliRun r = Cli({"clean", "/dev/zero", "-o", Path("zero.html")});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("Not a regular file or a named pipe"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(Path("zero.html")));
  r = Cli({"clean", "/dev/null"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_FALSE(fs::exists("/dev/null.html"));

  Write(Path("a.htm"), kDoc);
  std::string noise;
  uint32_t seed = 7;
  for (int i = 0; i < 400; ++i) noise += static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  Write(Path("noise.ini"), noise);
  fs::create_directories(Path("logs"));
  struct Usage {
    const char* name;
    std::vector<std::string> args;
    const char* message;
  };
  const std::vector<Usage> usage = {
      {"log is a folder", {"clean", Path("a.htm"), "--log", Path("logs")}, "cannot write the log"},
      {"log in a missing folder", {"clean", Path("a.htm"), "--log", Path("none/log.txt")},
       "cannot write the log"},
      {"options of random bytes", {"clean", Path("a.htm"), "--options", Path("noise.ini")},
       "is damaged: line"},
      {"settings of random bytes", {"clean", Path("a.htm"), "--settings", Path("noise.ini")},
       "cannot read the settings file"},
  };
  for (const Usage& u : usage) {
    SCOPED_TRACE(u.name);
    r = Cli(u.args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(Path("a.html")));
  }

  // Standard input with -o: the file, not standard output.
  r = Cli({"clean", "-", "-o", Path("piped.html")}, kDoc);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(Read(Path("piped.html")), kClean);

  // A file-size limit makes every write fail, as a full disk does: the
  // document fails, an earlier result and the input stay whole, and no
  // temporary file is left.
  std::string big;
  while (big.size() < 20000) big += "<p>a  paragraph  of   text</p>\n";
  Write(Path("big/a.htm"), big);
  Write(Path("big/a.html"), "earlier result");
  Write(Path("big/in-place.html"), big);
  const std::string cli = PELLUCID_CLI;
  for (const std::string& command :
       {cli + " clean -s OverwriteWithoutPrompt=True " + Path("big/a.htm"),
        cli + " clean " + Path("big/in-place.html")}) {
    SCOPED_TRACE(command);
    r = Cli({"--sh", "ulimit -f 8; exec " + command});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1 failed"), std::string::npos) << r.err;
    EXPECT_EQ(Read(Path("big/a.html")), "earlier result");
    EXPECT_EQ(Read(Path("big/in-place.html")), big);
    EXPECT_EQ(Leftovers(Path("big")), std::vector<std::string>{});
  }
}

// File names cannot drive the terminal, and the JSON report is UTF-8.
TEST_F(CleanCommandTest, NamesAreQuotedForTheTerminalAndTheReport) {
  const std::string name = Path("e\x1b[2J\x1b]0;title\x07\xff.htm");
  Write(name, "<p>a</p></b>");
  const CliRun r = Cli({"clean", "-v", "--report", Path("report.json"), name});
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("e\\x1b[2J\\x1b]0;title\\x07\\xff.htm"), std::string::npos) << r.err;
  const std::string report = Read(Path("report.json"));
  EXPECT_EQ(report.find('\xff'), std::string::npos);
  EXPECT_NE(report.find("\\u001b[2J\\u001b]0;title\\u0007\\u00ff.htm"), std::string::npos) << report;
}

// A project file names where its results go: results outside the folders of
// their inputs need consent before the first run of a file this program did
// not write.
TEST_F(CleanCommandTest, ResultsOutsideTheInputsFoldersNeedConsent) {
  options::RegisterPersistentClasses();
  batch::RegisterProjectClasses();
  Write(Path("site/a.htm"), kDoc);
  Write(Path("elsewhere/target.html"), "precious");
  {
    batch::TBatchConvOpt project;
    auto item = project.CreateItem(Path("site/a.htm"), false);
    item->RI.SetResultFileName(Path("elsewhere/target.html"));
    project.AddItem(std::move(item));
    ASSERT_TRUE(project.SaveToFile(Path("site/foreign.pelcd")));
  }
  CliRun r = Cli({"run", Path("site/foreign.pelcd")});
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("writes results outside the folders of their inputs"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find(Path("elsewhere/target.html")), std::string::npos) << r.err;
  EXPECT_EQ(Read(Path("elsewhere/target.html")), "precious");

  r = Cli({"run", "--allow-outside-results", Path("site/foreign.pelcd")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("elsewhere/target.html")), kClean);
  fs::remove(Path("elsewhere/target.html"));
  // Agreed once, the project runs without asking again.
  r = Cli({"run", Path("site/foreign.pelcd")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read(Path("elsewhere/target.html")), kClean);
}

// A result named with -o is replaced only by a complete new one: killed
// while the input is still being read, the earlier result stays whole.
TEST_F(CleanCommandTest, AKilledRunLeavesTheEarlierResultWhole) {
  Write(Path("out.html"), "earlier result");
  ASSERT_EQ(mkfifo(Path("pipe.htm").c_str(), 0600), 0);
  const pid_t pid = Start({"clean", "-v", Path("pipe.htm"), "-o", Path("out.html")}, Path(".stderr"));
  ASSERT_TRUE(WaitForText(pid, Path(".stderr"), Path("pipe.htm")));
  kill(pid, SIGKILL);
  int wstatus = 0;
  ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
  EXPECT_EQ(Read(Path("out.html")), "earlier result");
  EXPECT_EQ(Leftovers(Path("")), std::vector<std::string>{});
}

}  // namespace
}  // namespace pellucid::cli
