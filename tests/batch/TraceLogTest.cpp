/*
 * Tests the trace switches and Trace. The debugger switch sends each line to standard error behind
 * an "[EXE]:" tag and an optional program name. The file switch writes each line to the open trace
 * file, converted to the ANSI code page, and OpenTraceFile, SetRewriteTrace and the switches
 * decide whether and how that file is opened. This state is process-wide, so the fixture resets it
 * before and after every test. The last test checks per-thread names given to the system.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "batch/TraceLog.h"
#include "platform/FileSystem.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

using test::ReadFile;
using test::ScopedEnv;
using test::WriteFile;

// Sends standard error to a file for the object's lifetime.
class StderrCapture {
 public:
  // Keeps a duplicate of the current standard-error descriptor, points descriptor 2 at the
  // truncated file and closes the spare descriptor, so standard error goes to the file until
  // Restore.
  explicit StderrCapture(const std::string& path) : path_(path) {
    saved_ = ::dup(STDERR_FILENO);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, STDERR_FILENO);
    ::close(fd);
  }
  ~StderrCapture() { Restore(); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  // Restores first, so the file holds exactly what was written during the capture and later output
  // goes back to the real standard error.
  std::string Text() {
    Restore();
    return ReadFile(path_);
  }

 private:
  // saved_ set to -1 marks the original as already restored, so Text and the destructor may both
  // call this.
  void Restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

class TraceLogTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }

  static void Reset() {
    SetDebuggerOutput(false);
    SetTraceFileOutput(false);
    SetRewriteTrace(false);
    OpenTraceFile("");
    SetTraceProgramName("");
  }

  test::TempDir dir_;
  // Set for the fixture's lifetime; the expected bytes in the file test depend on this code page.
  ScopedEnv ansi_{"PELLUCID_ANSI_CODEPAGE", "1252"};
};

// With both switches off Trace writes nothing. Once a program name is set, it comes before the
// tag.
TEST_F(TraceLogTest, DebuggerOutputGoesToStandardErrorWithThePrefix) {
  StderrCapture capture(dir_.Path("stderr.txt"));
  Trace("before");  // both switches off: nothing
  SetDebuggerOutput(true);
  EXPECT_TRUE(GetDebuggerOutput());
  Trace("FormCreate");
  SetTraceProgramName("Pellucid");
  Trace("FormCreate");
  SetDebuggerOutput(false);
  Trace("after");
  EXPECT_EQ(capture.Text(), "[EXE]:FormCreate\nPellucid:[EXE]:FormCreate\n");
}

TEST_F(TraceLogTest, FileGetsOneLinePerCallInTheAnsiCodePage) {
  const std::string name = dir_.Path("debuglog.txt");
  SetTraceFileOutput(true);
  ASSERT_TRUE(OpenTraceFile(name));
  EXPECT_EQ(GetTraceFileName(), name);
  Trace("café €");
  // A character the code page cannot hold is written as "?".
  Trace("Łodz");  // Ł has no form in 1252
  Trace("");
  // Each line is on disk as soon as Trace returns.
  EXPECT_EQ(ReadFile(name), "caf\xE9 \x80\n?odz\n\n");
}

// Each pass starts from a file holding an earlier line. Rewrite mode empties it on open, while
// append mode writes after it.
TEST_F(TraceLogTest, RewriteSwitchEmptiesTheFileOtherwiseTracesAppend) {
  for (bool rewrite : {false, true}) {
    SCOPED_TRACE(rewrite ? "rewrite" : "append");
    const std::string name = dir_.Path(rewrite ? "rewrite.txt" : "append.txt");
    WriteFile(name, "earlier run\n");
    SetRewriteTrace(rewrite);
    EXPECT_EQ(GetRewriteTrace(), rewrite);
    SetTraceFileOutput(true);
    ASSERT_TRUE(OpenTraceFile(name));
    Trace("this run");
    SetTraceFileOutput(false);
    EXPECT_EQ(ReadFile(name), rewrite ? "this run\n" : "earlier run\nthis run\n");
  }
}

// With the switch off, a named open fails and leaves neither a file name nor a file, while an
// empty name still succeeds. With the switch on, a path inside a folder that does not exist fails
// and leaves the name empty.
TEST_F(TraceLogTest, OpenTraceFileNeedsTheSwitchExceptForAnEmptyName) {
  const std::string name = dir_.Path("debuglog.txt");
  EXPECT_FALSE(GetTraceFileOutput());
  EXPECT_FALSE(OpenTraceFile(name));
  EXPECT_EQ(GetTraceFileName(), "");
  Trace("nowhere");
  EXPECT_FALSE(std::filesystem::exists(name));
  EXPECT_TRUE(OpenTraceFile(""));

  SetTraceFileOutput(true);
  EXPECT_FALSE(OpenTraceFile(dir_.Path("missing/folder/debuglog.txt")));
  EXPECT_EQ(GetTraceFileName(), "");
  ASSERT_TRUE(OpenTraceFile(name));
  // An empty name closes the open file and succeeds.
  EXPECT_TRUE(OpenTraceFile(""));
  EXPECT_EQ(GetTraceFileName(), "");
  Trace("closed");
  EXPECT_EQ(ReadFile(name), "");
}

// Turning the switch off closes the file and clears its name. Turning it on again does not reopen
// the file, so lines are lost until OpenTraceFile.
TEST_F(TraceLogTest, SwitchingTheFileOffClosesItUntilOpenedAgain) {
  const std::string name = dir_.Path("debuglog.txt");
  SetTraceFileOutput(true);
  ASSERT_TRUE(OpenTraceFile(name));
  Trace("one");
  SetTraceFileOutput(false);
  EXPECT_EQ(GetTraceFileName(), "");
  Trace("two");
  SetTraceFileOutput(true);
  Trace("three");  // not reopened by the switch
  EXPECT_EQ(ReadFile(name), "one\n");
  ASSERT_TRUE(OpenTraceFile(name));
  Trace("four");
  EXPECT_EQ(ReadFile(name), "one\nfour\n");
}

// Every write to /dev/full fails for lack of space, so Trace must raise rather than drop the line.
TEST_F(TraceLogTest, WriteErrorRaises) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  SetTraceFileOutput(true);
  ASSERT_TRUE(OpenTraceFile("/dev/full"));
  EXPECT_THROW(Trace("disk full"), platform::SystemError);
}

TEST_F(TraceLogTest, LinesOfSeveralThreadsNeverMix) {
  const std::string name = dir_.Path("debuglog.txt");
  SetTraceFileOutput(true);
  ASSERT_TRUE(OpenTraceFile(name));
  constexpr int kThreads = 6;
  constexpr int kLines = 300;
  // Each thread writes lines of its own letter and length (4000 + t bytes). Mixed writes would
  // produce lines that match no thread, and the count check would catch them.
  auto lineOf = [](int t) { return std::string(4000 + t, static_cast<char>('a' + t)); };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kLines; ++i) Trace(lineOf(t));
    });
  for (auto& thread : threads) thread.join();

  std::map<std::string, int> counts;
  std::istringstream lines(ReadFile(name));
  for (std::string line; std::getline(lines, line);) ++counts[line];
  ASSERT_EQ(counts.size(), static_cast<size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[lineOf(t)], kLines) << t;
}

TEST_F(TraceLogTest, FileNamesAndDefaults) {
  SetDefaultTraceFileNames("/data/Pellucid");
  EXPECT_EQ(GetTraceFileName(), "/data/Pellucid/debuglog.txt");
  EXPECT_EQ(GetSecondTraceFileName(), "/data/Pellucid/debuglog2.txt");
  EXPECT_TRUE(SetSecondTraceFileName("/elsewhere/trace.txt"));
  EXPECT_EQ(GetSecondTraceFileName(), "/elsewhere/trace.txt");
}

// Linux thread names hold 15 bytes plus a terminator. The system name is cut at a UTF-8 character
// boundary, while GetThreadTraceName returns the whole name.
TEST(ThreadTraceName, NamesTheThreadForTheSystemAndRecordsTheWholeName) {
  struct Case {
    std::string name;
    std::string systemName;  // at most 15 bytes, cut at a character
  };
  // "Überprüfungen" is 2 + 5 + 2 + 6 = 15 bytes and fits. Eight two-byte Ü make 16 bytes, so only
  // seven (14 bytes) remain.
  const Case cases[] = {
      {"Working", "Working"},
      {"Update checking thread", "Update checking"},
      {"Überprüfungen", "Überprüfungen"},  // 15 bytes fit
      {"ÜÜÜÜÜÜÜÜ", "ÜÜÜÜÜÜÜ"},             // 16 bytes: the cut falls inside the last Ü
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string seen, recorded;
    std::thread worker([&] {
      SetThreadTraceName(c.name);  // the calling thread
      char buffer[16] = {};
      pthread_getname_np(pthread_self(), buffer, sizeof buffer);
      seen = buffer;
      recorded = GetThreadTraceName();
    });
    worker.join();
    EXPECT_EQ(seen, c.systemName);
    EXPECT_EQ(recorded, c.name);
  }

  // Another thread, named from outside.
  std::mutex mutex;
  std::condition_variable done;
  bool finish = false;
  // The worker only waits for finish, which keeps its handle valid while the main thread names it.
  std::thread worker([&] {
    std::unique_lock lock(mutex);
    done.wait(lock, [&] { return finish; });
  });
  SetThreadTraceName("Watchdog of the batch", worker.native_handle());
  char buffer[16] = {};
  pthread_getname_np(worker.native_handle(), buffer, sizeof buffer);
  EXPECT_STREQ(buffer, "Watchdog of the");
  EXPECT_EQ(GetThreadTraceName(worker.native_handle()), "Watchdog of the batch");
  SetThreadTraceName("Watchdog", worker.native_handle());
  EXPECT_EQ(GetThreadTraceName(worker.native_handle()), "Watchdog");
  {
    std::lock_guard lock(mutex);
    finish = true;
  }
  done.notify_all();
  worker.join();
}

}  // namespace
}  // namespace pellucid::batch
