// The driver from file to file: every failure leaves the input intact.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Pellucid.h"
#include "engine/Statistics.h"
#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"
#include "support/TestFiles.h"

namespace pellucid::engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Stores every call made through the progress interface in public members, so tests can compare
// the stages, status texts, percentages and questions. AskQuestion always returns the preset
// answer, which defaults to kAnswerNo.
class RecordingProgress : public IProgressIndicator {
 public:
  void SetInputFileName(const std::string& name) override { input = name; }
  void SetOutputFileName(const std::string& name) override { output = name; }
  void SetStages(const std::vector<Stage>& s) override { stages = s; }
  void SetCurrentStage(int id) override { currentStages.push_back(id); }
  void SetStatusText(const std::string& text) override { statusTexts.push_back(text); }
  void SetStageProgress(float percent) override { percents.push_back(percent); }
  int AskQuestion(const std::string& text) override {
    questions.push_back(text);
    return answer;
  }
  std::string input, output;
  std::vector<Stage> stages;
  std::vector<int> currentStages;
  std::vector<std::string> statusTexts, questions;
  std::vector<float> percents;
  int answer = kAnswerNo;
};

// Reports a stop after a number of checks.
class StopAfter : public IBatchSignals {
 public:
  // The first `checks` calls report no stop and set status 0. Every later call reports a stop with
  // the given status. For example, StopAfter(1, 5) lets the first check pass and stops at the
  // second with status 5. calls counts every check.
  StopAfter(int checks, int status) : left_(checks), status_(status) {}
  bool CheckBatchSignals(int& status) override {
    ++calls;
    if (left_ > 0) {
      --left_;
      status = 0;
      return false;
    }
    status = status_;
    return true;
  }

 private:
  int left_;
  int status_;

 public:
  int calls = 0;
};

// The document is 29 bytes: "<p>" 3, "Hello" 5, three blanks 3, "<b></b>" 7, "world" 5, "</p>" 4,
// CR LF 2. The expected file-size status text and InputFileSize both use this number.
const std::string kDocument = "<p>Hello   <b></b>world</p>\r\n";
const std::string kCleaned = "<p>Hello world";

// One engine, progress recorder and statistics object per test. SetUp wires the engine to the
// recorder and the statistics before any Process call. Statistics carry over between Process calls
// within a test, so looping tests clear ErrorMessages themselves.
class ProcessFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An ASSERT inside SetUp stops the test before any path is built on an empty folder name.
    ASSERT_FALSE(temp_.Path().empty());
    dir_ = temp_.Path();
    engine_.SetProgressIndicator(&progress_);
    engine_.SetStatistics(&stats_);
  }

  std::string Path(const std::string& name) const { return temp_.Path(name); }
  static void Write(const std::string& path, const std::string& bytes) {
    test::WriteFile(path, bytes);
  }
  static std::string Read(const std::string& path) { return test::ReadFile(path); }
  // Fresh options and a rebuilt tag table on each call. The stop flag and BackupFile are reset
  // because looping tests call Process several times on the same engine.
  bool Process(const std::string& in, const std::string& out, const std::string& backup,
               const std::function<void(TOpt&)>& setup = {}) {
    TOpt opt;
    if (setup) setup(opt);
    engine_.SetOptions(opt);
    engine_.BuildTagTable();
    engine_.SetStop(false);
    stats_.BackupFile.clear();
    return engine_.ProcessFile(in, out, backup);
  }
  // The short descriptions of all reports, in the order they were added.
  std::vector<std::string> Reports() const {
    std::vector<std::string> r;
    for (int i = 0; i < stats_.ErrorMessages.Count(); ++i)
      r.push_back(stats_.ErrorMessages.At<TReportItem>(i)->ShortDescription);
    return r;
  }
  // What is left of temporary results: in the temporary folder (where
  // none belongs) and, hidden, beside the documents.
  std::vector<std::string> TempLeftovers() const {
    std::vector<std::string> r;
    // Names are taken relative to dir_. A name matches when it contains ".pellucid-" at any depth,
    // or when it sits directly in dir_/tmp.
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      if (e.path().filename().string().find(".pellucid-") != std::string::npos ||
          e.path().parent_path() == fs::path(dir_ + "/tmp"))
        r.push_back(fs::relative(e.path(), dir_).string());
    return r;
  }

  // Members are destroyed in reverse order, so engine_ goes first, before the progress recorder
  // and statistics it points to. temp_ goes last.
  test::TempDir temp_;
  std::string dir_;
  RecordingProgress progress_;
  TStatistics stats_;
  TPellucid engine_;
};

TEST_F(ProcessFileTest, CleansIntoANewResult) {
  // The result lies in two folders that do not exist yet; the run must create them.
  const std::string in = Path("page.htm"), out = Path("out/deeper/page.html");
  Write(in, kDocument);
  EXPECT_TRUE(Process(in, out, ""));
  EXPECT_EQ(engine_.Status(), 0);
  EXPECT_EQ(stats_.ErrorCode, 0);
  EXPECT_EQ(Read(out), kCleaned);
  EXPECT_EQ(Read(in), kDocument);
  // The size of the input is recorded as its 29 bytes, not the size of the result.
  EXPECT_EQ(stats_.InputFileSize, static_cast<int64_t>(kDocument.size()));
  ASSERT_EQ(stats_.OutputFileNames.Count(), 1);
  EXPECT_EQ(stats_.OutputFileNames[0], out);
  EXPECT_TRUE(FileSlotIsHtml(stats_.OutputFileNames.Object(0)));
  EXPECT_EQ(FileSlotSize(stats_.OutputFileNames.Object(0)), static_cast<int64_t>(kCleaned.size()));
  EXPECT_EQ(progress_.input, in);
  EXPECT_EQ(progress_.output, out);
  // Without a pass limit, 100 stages are still announced. This document enters only stages 0 and
  // 1.
  ASSERT_EQ(progress_.stages.size(), 100u);  // no pass limit still announces 100 stages
  EXPECT_EQ(progress_.stages[0].name, "Optimization pass #1");
  EXPECT_EQ(progress_.stages[99].id, 99);
  EXPECT_EQ(progress_.currentStages, (std::vector<int>{0, 1}));
  EXPECT_EQ(progress_.statusTexts.front(), "Current file size: 29 Bytes");
}

TEST_F(ProcessFileTest, PassLimitSetsTheStages) {
  const std::string in = Path("a.htm");
  Write(in, kDocument);
  // A limit of three passes announces exactly three stages.
  EXPECT_TRUE(Process(in, Path("a.html"), "", [](TOpt& o) { o.MaxIterCount = 3; }));
  EXPECT_EQ(progress_.stages.size(), 3u);
}

TEST_F(ProcessFileTest, MissingInput) {
  // Nothing is created when the input is missing; the run ends with status 1 and one report of
  // kind 4.
  EXPECT_FALSE(Process(Path("none.html"), Path("out.html"), ""));
  EXPECT_EQ(engine_.Status(), 1);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Input file \"" + Path("none.html") +
                                                  "\" does not exist"}));
  EXPECT_EQ(stats_.ErrorMessages.At<TReportItem>(0)->ReportKind(), 4);
  EXPECT_FALSE(platform::FileExists(Path("out.html")));
}

TEST_F(ProcessFileTest, ExistingResult) {
  const std::string in = Path("a.htm"), out = Path("a.html");
  struct Case {
    const char* name;
    std::function<void(TOpt&)> setup;
    int answer;
    bool overwritten;
    size_t questions;
  };
  // In the asked rows, answer 6 leads to overwriting and answer 7 does not, as the expected files
  // show. OverwriteWithoutPrompt overrides clSkipExisting, and the default options overwrite
  // without asking.
  const std::vector<Case> cases = {
      {"skip existing", [](TOpt& o) { o.ConfirmationLevel = clSkipExisting; }, 6, false, 0},
      {"overwrite without prompt wins",
       [](TOpt& o) {
         o.ConfirmationLevel = clSkipExisting;
         o.OverwriteWithoutPrompt = true;
       },
       7, true, 0},
      {"asked, yes", [](TOpt& o) { o.ConfirmationLevel = clAskUser; }, 6, true, 1},
      {"asked, no", [](TOpt& o) { o.ConfirmationLevel = clAskUser; }, 7, false, 1},
      {"default overwrites", nullptr, 7, true, 0},
  };
  // Both files are rewritten and the messages and questions cleared for each row, because the
  // fixture keeps them across rows.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(in, kDocument);
    Write(out, "old result");
    stats_.ErrorMessages.Clear();
    progress_.questions.clear();
    progress_.answer = c.answer;
    EXPECT_EQ(Process(in, out, "", c.setup), c.overwritten);
    EXPECT_EQ(Read(out), c.overwritten ? kCleaned : "old result");
    EXPECT_EQ(Read(in), kDocument);
    ASSERT_EQ(progress_.questions.size(), c.questions);
    if (c.questions) {
      EXPECT_EQ(progress_.questions[0], "The resulted file\r\n" + out +
                                            "\r\nor folder for its images\r\nalready exists\r\n"
                                            "Overwrite them ?");
    }
    // A refused overwrite is a failure with status 1 and exactly one message that quotes the
    // result's name in parentheses.
    if (!c.overwritten) {
      EXPECT_EQ(engine_.Status(), 1);
      EXPECT_EQ(Reports(), (std::vector<std::string>{
                               "The resulted file\r\n(" + out +
                               ")\r\nalready exists.\r\nCurrent settings prohibit overwriting it"}));
    }
  }
}

TEST_F(ProcessFileTest, RefusedOverwriteCarriesTheStopStatus) {
  const std::string in = Path("a.htm"), out = Path("a.html");
  Write(in, kDocument);
  Write(out, "old");
  // The first check already reports a stop with status 6. The refused run ends with that status
  // instead of 1.
  StopAfter stop(0, 6);
  engine_.SetBatchSignals(&stop);
  EXPECT_FALSE(Process(in, out, "", [](TOpt& o) { o.ConfirmationLevel = clSkipExisting; }));
  EXPECT_EQ(engine_.Status(), 6);
}

TEST_F(ProcessFileTest, ResultFolderCannotBeCreated) {
  const std::string in = Path("a.htm");
  Write(in, kDocument);
  // A regular file named "file" stands where a folder is needed, so creating "file/sub" fails. The
  // report carries the system's error number and text.
  Write(Path("file"), "x");
  const std::string out = Path("file/sub/a.html");
  EXPECT_FALSE(Process(in, out, ""));
  EXPECT_EQ(engine_.Status(), 1);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Error while creating output dir \"" +
                                                  Path("file/sub") +
                                                  "\"\r\nError code: 20\r\nNot a directory"}));
  EXPECT_EQ(Read(in), kDocument);
}

// A result that cannot be opened in a folder that exists is an error of the
// result, not of its folder.
TEST_F(ProcessFileTest, ResultThatCannotBeOpenedInAnExistingFolder) {
  const std::string in = Path("a.htm");
  Write(in, kDocument);
  const std::string out = Path("site/a.html");
  // This creates a folder at the result's own path, so the result cannot be opened as a file even
  // though its parent folder exists.
  ASSERT_TRUE(platform::ForceDirectories(out));  // a folder where the result belongs
  EXPECT_FALSE(Process(in, out, ""));
  EXPECT_EQ(engine_.Status(), 1);
  ASSERT_EQ(Reports().size(), 1u);
  // rfind with position 0 checks only the start of the report, because the system message that
  // follows it can differ.
  EXPECT_EQ(Reports()[0].rfind("Error while opening output file \"" + out + "\":\r\n", 0), 0u)
      << Reports()[0];
  EXPECT_EQ(Read(in), kDocument);
}

TEST_F(ProcessFileTest, UnreadableInput) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  const std::string in = Path("a.htm");
  Write(in, kDocument);
  // With no permissions the open fails. The mode is restored before the checks, so Read and the
  // removal of the temporary folder still work.
  chmod(in.c_str(), 0);
  EXPECT_FALSE(Process(in, Path("a.html"), ""));
  chmod(in.c_str(), 0644);
  EXPECT_EQ(engine_.Status(), 1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0].rfind("Error while opening input file \"" + in + "\":\r\n", 0), 0u);
  EXPECT_EQ(Read(in), kDocument);
}

TEST_F(ProcessFileTest, WideTextIsCopiedUnchanged) {
  struct Case {
    const char* name;
    std::string bytes;
    bool refused;
    std::function<void(TOpt&)> setup = nullptr;
  };
  // Fourteen bytes in which each ASCII character is followed by a zero byte. The length is given
  // explicitly because the text contains zeros.
  const std::string utf16le("<\0p\0>\0x\0 \0 \0y\0", 14);
  // Refused rows still make Process return true. They copy the input to the result byte for byte
  // and end with status 1 and one message. The other rows clean normally with status 0.
  const std::vector<Case> cases = {
      {"mark FF FE", "\xFF\xFE<\0p\0"s, true},
      {"mark FE FF", "\xFE\xFF\0<\0p"s, true},
      {"32-bit big-endian mark", std::string("\0\0\xFE\xFF\0\0\0<", 8), true},
      {"16-bit text without a mark", utf16le, true},
      {"16-bit text, no statistical test", utf16le, false,
       [](TOpt& o) { o.NoStatAnalysis = true; }},
      {"zero byte in 8-bit text", std::string("<p>a\0b  c</p>", 13), true},
      {"three bytes are never tested", std::string("a\0b", 3), false},
      {"UTF-8 mark", "\xEF\xBB\xBF<p>a  b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = Path("w.htm"), out = Path("w.html");
    Write(in, c.bytes);
    stats_.ErrorMessages.Clear();
    // Process returns true in every row; the difference between rows lies in the status and the
    // reports.
    EXPECT_TRUE(Process(in, out, "", c.setup));
    EXPECT_EQ(Read(in), c.bytes);
    if (c.refused) {
      EXPECT_EQ(Read(out), c.bytes);
      EXPECT_EQ(engine_.Status(), 1);
      EXPECT_EQ(Reports(), (std::vector<std::string>{
                               "The program currently does not support UTF-16 or UTF-32.\r\n"
                               "Optimization was not performed"}));
    } else {
      EXPECT_EQ(engine_.Status(), 0);
      EXPECT_TRUE(Reports().empty());
    }
  }
}

// TMPDIR is pointed at dir_/tmp, so temporary files the engine places there are found by
// TempLeftovers. TearDown restores the earlier value, or unsets TMPDIR when the earlier value was
// empty or absent.
class InPlaceTest : public ProcessFileTest {
 protected:
  void SetUp() override {
    ProcessFileTest::SetUp();
    ASSERT_TRUE(platform::ForceDirectories(Path("tmp")));
    // getenv is called twice; the second call supplies the value once the first has shown it is
    // set.
    oldTmp_ = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", Path("tmp").c_str(), 1);
    in_ = Path("site/page.html");
    ASSERT_TRUE(platform::ForceDirectories(Path("site")));
    Write(in_, kDocument);
  }
  void TearDown() override {
    if (oldTmp_.empty())
      unsetenv("TMPDIR");
    else
      setenv("TMPDIR", oldTmp_.c_str(), 1);
    ProcessFileTest::TearDown();
  }
  std::string oldTmp_;
  std::string in_;
};

TEST_F(InPlaceTest, BackupThenResult) {
  const std::string backup = Path("site/BACKUP/page.html");
  // The input is also the result. The original bytes end up in the backup, and the input's name
  // holds the cleaned text.
  EXPECT_TRUE(Process(in_, in_, backup));
  EXPECT_EQ(engine_.Status(), 0);
  EXPECT_EQ(Read(in_), kCleaned);
  EXPECT_EQ(Read(backup), kDocument);
  EXPECT_EQ(stats_.BackupFile, backup);
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(InPlaceTest, WithoutBackupTheResultReplacesTheInput) {
  // With backups off, no backup name is recorded and no temporary file remains.
  EXPECT_TRUE(Process(in_, in_, "", [](TOpt& o) { o.CreateBackup = false; }));
  EXPECT_EQ(Read(in_), kCleaned);
  EXPECT_EQ(stats_.BackupFile, "");
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(InPlaceTest, AnotherSpellingOfTheInputIsCleanedInPlace) {
  // The "./" spelling names the same file as in_, so the run is treated as in place and the backup
  // is still made.
  const std::string other = Path("site/./page.html");
  const std::string backup = Path("site/BACKUP/page.html");
  EXPECT_TRUE(Process(in_, other, backup));
  EXPECT_EQ(Read(in_), kCleaned);
  EXPECT_EQ(Read(backup), kDocument);
}

TEST_F(InPlaceTest, BackupFailuresKeepTheInput) {
  Write(Path("file"), "x");
  struct Case {
    const char* name;
    std::string backup;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"no backup name", "", "Backup file not specified"},
      {"backup named like the result", dir_ + "/SITE/PAGE.HTML",
       "Backup file has the same name as output file\r\n(" + in_ + ")\r\nCan't proceed."},
      {"backup folder cannot be created", Path("file/BACKUP/page.html"), "Not a directory"},
      // The input's own folder as the backup folder: the backup would be
      // the input itself, whatever the spelling.
      {"backup is the input", Path("site/./page.html"),
       "The backup file would be the input file itself.\r\nCan't proceed."},
      {"backup is the input by another name of its folder", Path("alias/page.html"),
       "The backup file would be the input file itself.\r\nCan't proceed."},
  };
  // The link "alias" points at "site", so "alias/page.html" reaches the input through another
  // folder name.
  fs::create_directory_symlink(Path("site"), Path("alias"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stats_.ErrorMessages.Clear();
    // In every row the run fails with status 1, the input keeps its original bytes, and exactly
    // one backup error is reported.
    EXPECT_FALSE(Process(in_, in_, c.backup));
    EXPECT_EQ(engine_.Status(), 1);
    EXPECT_EQ(Read(in_), kDocument);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Error while creating a backup file \"" +
                                                    c.backup + "\":\r\n" + c.message}));
    // Nothing of the cleaned text is left behind.
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

TEST_F(InPlaceTest, AbandonedCleaningLeavesTheInputInPlace) {
  // The first check passes and the second stops with status 3. No backup is made and no result
  // name is recorded.
  StopAfter stop(1, 3);
  engine_.SetBatchSignals(&stop);
  const std::string backup = Path("site/BACKUP/page.html");
  EXPECT_FALSE(Process(in_, in_, backup));
  EXPECT_EQ(engine_.Status(), 3);
  EXPECT_EQ(Read(in_), kDocument);
  EXPECT_FALSE(platform::FileExists(backup));
  EXPECT_TRUE(TempLeftovers().empty());
  EXPECT_EQ(stats_.OutputFileNames.Count(), 0);
}

TEST_F(InPlaceTest, ExceptionOfThePassesKeepsTheInput) {
  // Replacing P with 100 letters makes the output outgrow its buffer. The exception passes out of
  // ProcessFile, yet the input is kept and no temporary file remains.
  EXPECT_THROW(Process(in_, in_, Path("site/BACKUP/page.html"),
                       [](TOpt& o) { o.Replacements.SetText("P=" + std::string(100, 'X')); }),
               EAssertionFailed);
  EXPECT_EQ(Read(in_), kDocument);
  EXPECT_TRUE(TempLeftovers().empty());
}

TEST_F(ProcessFileTest, ExceptionLeavesNoResultBehind) {
  const std::string in = Path("a.htm"), out = Path("a.html");
  Write(in, kDocument);
  // The same exception when writing a new result leaves no file at the result's name.
  EXPECT_THROW(Process(in, out, "",
                       [](TOpt& o) { o.Replacements.SetText("P=" + std::string(100, 'X')); }),
               EAssertionFailed);
  EXPECT_EQ(Read(in), kDocument);
  EXPECT_FALSE(platform::FileExists(out));
}

TEST_F(ProcessFileTest, AbandonedCleaningWritesNoResult) {
  const std::string in = Path("a.htm"), out = Path("a.html");
  Write(in, kDocument);
  // The first pass runs; the second is stopped at its start.
  StopAfter stop(1, 5);
  engine_.SetBatchSignals(&stop);
  EXPECT_FALSE(Process(in, out, ""));
  EXPECT_EQ(engine_.Status(), 5);
  EXPECT_FALSE(platform::FileExists(out));
}

// The stop signals and the progress are looked at on a coarse grain: often
// enough that a stop request ends a large pass early and the progress moves
// in steps of at most 64 KB, but nowhere near once per lexeme.
TEST_F(ProcessFileTest, StopsAndProgressAreLookedAtEvery64KB) {
  std::string document;
  while (document.size() < (size_t{2} << 20)) document += "<p>a  <b>b</b> c</p>\n";
  // Estimated at six lexemes per 21-byte line. The upper bounds below allow at most one check or
  // progress report per thousand lexemes.
  const size_t lexemes = document.size() / 21 * 6;
  std::string out;
  TOpt opt;
  opt.MaxIterCount = 1;
  engine_.SetOptions(opt);
  engine_.BuildTagTable();

  // 2^30 checks are never used up in this run, so it counts the checks without ever stopping.
  StopAfter never(1 << 30, 0);
  engine_.SetBatchSignals(&never);
  ASSERT_TRUE(engine_.RunPasses(document, out));
  // One check per 64 KB: for 2 MiB this is at least 32.
  const size_t steps = document.size() / (64 * 1024);
  EXPECT_GE(static_cast<size_t>(never.calls), steps);
  EXPECT_LE(static_cast<size_t>(never.calls), lexemes / 1000);
  ASSERT_GE(progress_.percents.size(), steps);
  EXPECT_LE(progress_.percents.size(), lexemes / 1000);
  // No two progress reports are further apart than one 65536-byte share of 100 percent. The added
  // 0.01 absorbs float rounding.
  for (size_t i = 1; i < progress_.percents.size(); ++i)
    EXPECT_LE(progress_.percents[i] - progress_.percents[i - 1], 100.0f * 65536 / document.size() + 0.01f);

  // A request that arrives early in the pass abandons the document.
  StopAfter soon(3, 3);
  engine_.SetBatchSignals(&soon);
  // The engine's stop flag is cleared before the run, as Process does.
  engine_.SetStop(false);
  EXPECT_FALSE(engine_.RunPasses(document, out));
  EXPECT_EQ(soon.calls, 4);
}

}  // namespace
}  // namespace pellucid::engine

namespace pellucid::engine {
namespace {

// The original of a document cleaned in place stays reachable at every
// moment, and no backup is ever replaced by different content.
TEST_F(InPlaceTest, EveryRunKeepsTheBackupsOfTheRunsBefore) {
  const std::string backup = Path("site/BACKUP/page.html");
  // First run: the backup holds the original document.
  ASSERT_TRUE(Process(in_, in_, backup));
  // The user edits the cleaned page, then cleans it again.
  const std::string edited = kCleaned + "<p>more   text";
  Write(in_, edited);
  // Second run with different input: the older backup moves to ".~1~" and the newest backup holds
  // the edited page.
  ASSERT_TRUE(Process(in_, in_, backup));
  EXPECT_EQ(Read(backup + ".~1~"), kDocument);
  EXPECT_EQ(Read(backup), edited);
  // A run whose input equals the newest backup adds none.
  Write(in_, edited);
  // The input equals the newest backup, so no ".~2~" appears and both backups stay as they were.
  ASSERT_TRUE(Process(in_, in_, backup));
  EXPECT_FALSE(fs::exists(backup + ".~2~"));
  EXPECT_EQ(Read(backup), edited);
  EXPECT_EQ(Read(backup + ".~1~"), kDocument);
  // The next different input moves the newest one to the next number.
  Write(in_, kDocument + " ");
  // New, different input: the newest backup moves to the next free number, ".~2~".
  ASSERT_TRUE(Process(in_, in_, backup));
  EXPECT_EQ(Read(backup + ".~2~"), edited);
  EXPECT_EQ(Read(backup), kDocument + " ");
  EXPECT_TRUE(TempLeftovers().empty());
}

// Between the steps of an in-place cleaning the input's name always holds
// a whole document, and a failure at any step leaves the input as it was.
TEST_F(InPlaceTest, TheInputsNameHoldsAWholeDocumentAtEveryStep) {
  const std::string backup = Path("site/BACKUP/page.html");
  // The hook is called at each named step of the safe write. At every step it checks that the
  // input still holds the original, and at "before-rename" that the backup is complete. It throws
  // EIO at the step named for this round.
  for (const char* failing : {"write", "temp-written", "backup-made", "before-rename"}) {
    SCOPED_TRACE(failing);
    Write(in_, kDocument);
    // Removing the backup folder starts each round without a backup, so no numbered backups build
    // up between rounds.
    fs::remove_all(Path("site/BACKUP"));
    stats_.ErrorMessages.Clear();
    std::vector<std::string> seen;
    platform::SetSafeWriteHook([&](std::string_view step) {
      seen.emplace_back(step);
      EXPECT_EQ(Read(in_), kDocument) << step;
      if (step == "before-rename") {
        EXPECT_EQ(Read(backup), kDocument);
      }
      if (step == failing) throw platform::SystemError(EIO);
    });
    EXPECT_FALSE(Process(in_, in_, backup));
    platform::SetSafeWriteHook(nullptr);
    EXPECT_EQ(Read(in_), kDocument);
    EXPECT_EQ(engine_.Status(), 1);
    ASSERT_EQ(Reports().size(), 1u);
    // The report carries the system's message for EIO.
    EXPECT_NE(Reports()[0].find("Input/output error"), std::string::npos) << Reports()[0];
    // Confirms that the step meant to fail was actually reached.
    EXPECT_NE(std::find(seen.begin(), seen.end(), failing), seen.end());
    EXPECT_TRUE(TempLeftovers().empty());
  }
}

// A link to the document: its target is cleaned, the link stays, and the
// backup holds the bytes, not a copy of the link.
TEST_F(InPlaceTest, ALinkIsCleanedThroughAndKept) {
  const std::string link = Path("site/link.html");
  // The relative target "page.html" resolves inside "site", so the link reaches in_.
  fs::create_symlink("page.html", link);
  const std::string backup = Path("site/BACKUP/link.html");
  ASSERT_TRUE(Process(link, link, backup));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(Read(in_), kCleaned);
  EXPECT_FALSE(fs::is_symlink(backup));
  EXPECT_EQ(Read(backup), kDocument);
  EXPECT_TRUE(TempLeftovers().empty());
}

// A second name of the input as the result cleans that name in place; the
// input is never moved away.
TEST_F(InPlaceTest, ASecondHardLinkAsTheResultIsCleanedInPlace) {
  const std::string second = Path("site/second.html");
  // in_ and second are two names of the same file.
  fs::create_hard_link(in_, second);
  const std::string backup = Path("site/BACKUP/page.html");
  ASSERT_TRUE(Process(in_, second, backup));
  EXPECT_EQ(Read(second), kCleaned);
  EXPECT_EQ(Read(backup), kDocument);
  // The input's name still exists after the result is written under the second name.
  EXPECT_TRUE(fs::exists(in_));
  EXPECT_TRUE(TempLeftovers().empty());
}

// A write that fails (a full disk) is an error that names the file and the
// system's message; an earlier result stays whole and nothing is left.
TEST_F(ProcessFileTest, AFailedWriteKeepsTheEarlierResult) {
  const std::string in = Path("a.htm"), out = Path("a.html");
  Write(in, kDocument);
  Write(out, "earlier result");
  platform::SetSafeWriteHook([](std::string_view step) {
    // ENOSPC is thrown at the write step, while the earlier result still stands under its own
    // name.
    if (step == "write") throw platform::SystemError(ENOSPC);
  });
  EXPECT_FALSE(Process(in, out, "", [](TOpt& o) { o.OverwriteWithoutPrompt = true; }));
  platform::SetSafeWriteHook(nullptr);
  EXPECT_EQ(engine_.Status(), 1);
  // The failed write sets ErrorCode to 1 as well as the status. No result name is recorded.
  EXPECT_EQ(stats_.ErrorCode, 1);
  EXPECT_EQ(Reports(), (std::vector<std::string>{"Error while creating resulted file \"" + out +
                                                  "\":\r\nNo space left on device"}));
  EXPECT_EQ(Read(out), "earlier result");
  EXPECT_EQ(stats_.OutputFileNames.Count(), 0);
  EXPECT_TRUE(TempLeftovers().empty());
}

// Devices are no documents: /dev/zero never ends, /dev/null reads empty.
TEST_F(ProcessFileTest, DevicesAreRefused) {
  // Each device is rejected when it is opened, before any result file is created.
  for (const char* device : {"/dev/zero", "/dev/null"}) {
    SCOPED_TRACE(device);
    stats_.ErrorMessages.Clear();
    const std::string out = Path("device.html");
    EXPECT_FALSE(Process(device, out, ""));
    EXPECT_EQ(engine_.Status(), 1);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"Error while opening input file \"" +
                                                    std::string(device) +
                                                    "\":\r\nNot a regular file or a named pipe"}));
    EXPECT_FALSE(fs::exists(out));
  }
}

// A document that would need more memory than its size allows is refused
// with a message instead of exhausting the machine.
TEST_F(ProcessFileTest, DeepNestingBeyondTheMemoryBoundIsRefused) {
  // One more "<b>" is opened than the tag stack may hold under kMaxStackBytes, so the run must
  // refuse the document. The reserve covers three bytes per tag plus room to spare.
  const size_t entries = kMaxStackBytes / sizeof(TTagStackEntry);
  std::string document;
  document.reserve(entries * 3 + 16);
  for (size_t i = 0; i <= entries; ++i) document += "<b>";
  const std::string in = Path("deep.htm"), out = Path("deep.html");
  Write(in, document);
  // Swapping with an empty string frees the document's memory before the run.
  std::string().swap(document);
  EXPECT_FALSE(Process(in, out, ""));
  EXPECT_EQ(engine_.Status(), 1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_NE(Reports()[0].find("more memory than a document of its size may take"),
            std::string::npos)
      << Reports()[0];
  EXPECT_FALSE(fs::exists(out));
  EXPECT_TRUE(TempLeftovers().empty());
}

}  // namespace
}  // namespace pellucid::engine
