/*
 * Tests TConversionLogger, which stamps each log line with a clock reading and sends it to a view
 * sink and, once a file name is set, appends it to that file in the ANSI code page. A stepping
 * clock makes every reading one second later, so each expected stamp shows how many readings came
 * before it. A recorder captures the order of view lines, document entries, the pre-box hook,
 * message boxes and batch state updates. The tests cover captions and file name changes, a file
 * that cannot be created, message boxes by icon, document outcomes, lines tied to a document's
 * statistics and how long that tie lasts, and ordering under several threads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/ConversionLogger.h"
#include "engine/Statistics.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

using engine::TStatistics;
using test::ReadFile;
using test::WriteFile;

// 2024-03-05 14:07:09, counted from 1899-12-30.
constexpr core::TDateTime kStart = 45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0;

// Every reading is one second later than the one before, so a line whose
// view text and file text came from two readings shows it.
class SteppingClock {
 public:
  // Returns kStart plus the tick count in whole seconds and then increments it; the atomic keeps
  // readings taken on different threads distinct.
  core::TDateTime operator()() { return kStart + ticks_++ / 86400.0; }

 private:
  std::atomic<int> ticks_{0};
};

// Records what the view and the message box receive, in order.
class Recorder : public IConversionLogSink, public ILogMessageBox {
 public:
  // Stores the line and its event under the mutex, then yields outside it.
  void AddLogLine(const TLogLine& line) override {
    {
      std::lock_guard lock(mutex_);
      lines.push_back(line);
      events.push_back("line " + line.message);
    }
    // Widens the window in which another thread could slip in between the
    // view and the file.
    std::this_thread::yield();
  }
  void DocumentLogged(const TLogDocumentEntry& entry) override {
    std::lock_guard lock(mutex_);
    entries.push_back(entry);
    events.push_back("entry " + entry.inputFileName);
  }
  // Keeps only the pointer, for comparison with the object the test destroyed.
  void StatisticsDestroyed(const TStatistics* statistics) override {
    std::lock_guard lock(mutex_);
    destroyed.push_back(statistics);
  }
  void ShowLogMessage(const std::string& text, TLogMessageKind kind) override {
    std::lock_guard lock(mutex_);
    events.push_back(std::string(kind == TLogMessageKind::lmError ? "error box " : "info box ") +
                     text);
  }
  void Event(const std::string& text) {
    std::lock_guard lock(mutex_);
    events.push_back(text);
  }

  // Filled under mutex_ while threads run; tests read these vectors only after joining those
  // threads.
  std::vector<TLogLine> lines;
  std::vector<TLogDocumentEntry> entries;
  std::vector<const TStatistics*> destroyed;
  std::vector<std::string> events;

 private:
  std::mutex mutex_;
};

class ConversionLoggerTest : public ::testing::Test {
 protected:
  // The clock goes in by reference, so the fixture's SteppingClock keeps counting across every
  // call of the logger.
  ConversionLoggerTest() : logger_(TDateTimeFormat("%d.%m.%Y", "%H:%M:%S"), std::ref(clock_)) {
    logger_.SetSink(&recorder_);
    logger_.SetMessageBox(&recorder_);
    // Both callbacks write into recorder_.events, so a test sees where the hook and the state
    // update fall relative to lines, entries and boxes.
    logger_.SetOnShowMessageBox([this] { recorder_.Event("before box"); });
    logger_.SetOnUpdateBatchState([this](int position, uint8_t state) {
      recorder_.Event("state " + std::to_string(position) + " " + std::to_string(state));
    });
  }

  // Splits on CRLF only, so a message with an embedded CRLF comes back as two entries; text after
  // the last CRLF fails the check below.
  std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string text = ReadFile(path);
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "the file ends inside a line";
    return lines;
  }

  // Fixes the ANSI code page to 1252 for every test, so the byte written for a non-ASCII character
  // is known.
  test::ScopedEnv codePage_{"PELLUCID_ANSI_CODEPAGE", "1252"};
  test::TempDir dir_;
  SteppingClock clock_;
  Recorder recorder_;
  TConversionLogger logger_;
};

TEST_F(ConversionLoggerTest, AppendsCaptionAndStampedLinesInAnsiCodePage) {
  const std::string path = dir_.Path("conversion.log");
  // The existing content is kept; the logger appends after it.
  WriteFile(path, "earlier run\r\n");

  logger_.SetLogFileName(path);
  // The input is UTF-8 with a two-byte character, which the file receives as the single code-page
  // byte 0xE9.
  logger_.AddLine("caf\xC3\xA9 done", 1);  // "café": one byte in code page 1252
  logger_.AddLine("first\r\nsecond", 4);

  EXPECT_EQ(logger_.LogFileName(), path);
  // SetLogFileName takes the first reading for the caption (14:07:09), and each AddLine takes the
  // next one (:10, :11). The caption starts with a blank line and has two spaces between date and
  // time.
  EXPECT_EQ(ReadFile(path),
            "earlier run\r\n"
            "\r\n********Pellucid conversion log 05.03.2024  14:07:09 ***********\r\n"
            "05.03.2024 14:07:10: caf\xE9 done\r\n"
            "05.03.2024 14:07:11: first\r\nsecond\r\n");
  ASSERT_EQ(recorder_.lines.size(), 2u);
  // text is the stamp plus the message and message is the raw argument; an embedded CRLF is kept
  // unchanged in both and in the file.
  EXPECT_EQ(recorder_.lines[1].text, "05.03.2024 14:07:11: first\r\nsecond");
  EXPECT_EQ(recorder_.lines[1].message, "first\r\nsecond");
  EXPECT_EQ(recorder_.lines[1].icon, 4);
  EXPECT_EQ(recorder_.lines[1].statistics, nullptr);
}

TEST_F(ConversionLoggerTest, LineFromAnotherThreadHasTheSameStampInViewAndFile) {
  const std::string path = dir_.Path("conversion.log");
  logger_.SetLogFileName(path);
  // One clock reading must serve view and file alike; with the stepping clock, a second reading
  // would stamp the file line one second later than the view line.
  std::thread([this] { logger_.AddLine("from the conversion thread", 0); }).join();

  ASSERT_EQ(recorder_.lines.size(), 1u);
  const std::vector<std::string> lines = FileLines(path);
  ASSERT_EQ(lines.size(), 3u);  // the caption's blank line, the caption, the line
  EXPECT_EQ(lines[2], recorder_.lines[0].text);
  EXPECT_EQ(lines[2], "05.03.2024 14:07:10: from the conversion thread");
}

TEST_F(ConversionLoggerTest, ChangingTheFileName) {
  const std::string first = dir_.Path("first.log");
  const std::string second = dir_.Path("second.log");
  const std::string caption09 =
      "\r\n********Pellucid conversion log 05.03.2024  14:07:09 ***********\r\n";

  logger_.SetLogFileName(first);
  // Setting the same name again writes no caption and takes no reading, so line a is stamped :10.
  logger_.SetLogFileName(first);  // the same name: no second caption
  logger_.AddLine("a", 0);
  // A new name writes a fresh caption (:11) into the new file, and the old file gets nothing more.
  logger_.SetLogFileName(second);
  logger_.AddLine("b", 0);
  // An empty name stops file output, while line c still reaches the view.
  logger_.SetLogFileName("");
  logger_.AddLine("c", 0);

  EXPECT_EQ(ReadFile(first), caption09 + "05.03.2024 14:07:10: a\r\n");
  EXPECT_EQ(ReadFile(second),
            "\r\n********Pellucid conversion log 05.03.2024  14:07:11 ***********\r\n"
            "05.03.2024 14:07:12: b\r\n");
  EXPECT_EQ(logger_.LogFileName(), "");
  EXPECT_EQ(recorder_.lines.size(), 3u);  // the view keeps getting every line
}

TEST_F(ConversionLoggerTest, LogFileThatCannotBeCreated) {
  // The folder does not exist, so the file cannot be created.
  const std::string path = dir_.Path("missing/conversion.log");
  logger_.SetLogFileName(path);

  EXPECT_EQ(logger_.LogFileName(), "");
  // The system error text follows the path directly, with no separator.
  const std::string text = "Unable to create log file " + path + "No such file or directory";
  ASSERT_EQ(recorder_.lines.size(), 1u);
  EXPECT_EQ(recorder_.lines[0].text, "05.03.2024 14:07:09: " + text);
  EXPECT_EQ(recorder_.lines[0].icon, 4);
  // The error line reaches the view first, then the pre-box hook runs, then an error box shows the
  // same text.
  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"line " + text, "before box", "error box " + text}));

  // Logging goes on, to the view only, and the error is not shown again.
  logger_.AddLine("next", 0);
  // Only one new event: no file is tried again and no box appears.
  EXPECT_EQ(recorder_.events.size(), 4u);
  EXPECT_EQ(recorder_.events.back(), "line next");
}

TEST_F(ConversionLoggerTest, MessageBoxes) {
  struct Case {
    int icon;
    bool box;
    std::vector<std::string> events;
  };
  // With a box requested, icon 0 shows an info box and icons 1 and 47 show an error box; without
  // one, neither the hook nor a box runs.
  const Case cases[] = {
      {0, true, {"line m", "before box", "info box m"}},
      {1, true, {"line m", "before box", "error box m"}},
      {47, true, {"line m", "before box", "error box m"}},
      {4, false, {"line m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.icon);
    recorder_.events.clear();
    logger_.AddLine("m", c.icon, true, false, c.box);
    EXPECT_EQ(recorder_.events, c.events);
  }
}

TEST_F(ConversionLoggerTest, DocumentEntryForEachStatus) {
  struct Case {
    int32_t status;
    uint8_t state;
    int icon;
    std::string message;
  };
  // Each status maps to a batch state, a line icon and a message; 7 and -1, both outside 0 to 6,
  // take the unknown-code row.
  const Case cases[] = {
      {0, 3, 1, "\"/in/a.html\" processed successfully"},
      {1, 4, 4, "Error while processing \"/in/a.html\""},
      {2, 5, 5, "Exception while processing \"/in/a.html\""},
      {3, 9, 6, "User cancelled while processing \"/in/a.html\""},
      {4, 6, 47, "Fatal exception while processing \"/in/a.html\""},
      {5, 8, 47, "Timeout was exceeded while processing \"/in/a.html\""},
      {6, 10, 47, "Document \"/in/a.html\" was skipped by the user"},
      {7, 7, 5, "Unknown error code after processing \"/in/a.html\""},
      {-1, 7, 5, "Unknown error code after processing \"/in/a.html\""},
  };
  const std::string path = dir_.Path("conversion.log");
  logger_.SetLogFileName(path);
  TStatistics statistics;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    recorder_.lines.clear();
    recorder_.events.clear();
    logger_.LogDocument(&statistics, c.status, false, 12, "/in/a.html");

    // For an outcome, the state callback fires before the line and the document entry comes last.
    EXPECT_EQ(recorder_.events,
              (std::vector<std::string>{"state 12 " + std::to_string(c.state), "line " + c.message,
                                        "entry /in/a.html"}));
    ASSERT_EQ(recorder_.lines.size(), 1u);
    EXPECT_EQ(recorder_.lines[0].icon, c.icon);
    EXPECT_EQ(recorder_.lines[0].statistics, &statistics);
    EXPECT_EQ(recorder_.entries.back().state, c.state);
    EXPECT_EQ(recorder_.entries.back().status, c.status);
    EXPECT_EQ(logger_.State(), c.state);
    // Skips the 21-character stamp prefix, date, space, time, colon and space, to compare the
    // message alone.
    EXPECT_EQ(FileLines(path).back().substr(21), c.message);
  }
}

TEST_F(ConversionLoggerTest, OpeningEntrySetsNoState) {
  TStatistics statistics;
  // An outcome first sets the state to 4, so the opening entry can be seen to leave it alone.
  logger_.LogDocument(&statistics, 1, false, 3, "/in/old.html");
  recorder_.events.clear();

  // An opening entry writes an "Opening" line and an entry but fires no state callback.
  logger_.LogDocument(&statistics, 0, true, 4, "/in/new.html");

  EXPECT_EQ(recorder_.events,
            (std::vector<std::string>{"line Opening \"/in/new.html\"", "entry /in/new.html"}));
  EXPECT_EQ(recorder_.lines.back().icon, 0);
  EXPECT_EQ(recorder_.lines.back().statistics, nullptr);
  EXPECT_TRUE(recorder_.entries.back().opening);
  EXPECT_EQ(logger_.State(), 4);  // still that of the last outcome
}

TEST_F(ConversionLoggerTest, LinesFollowTheCurrentDocumentUntilItsStatisticsGo) {
  auto statistics = std::make_unique<TStatistics>();
  logger_.LogDocument(statistics.get(), 0, false, 0, "/in/page.html");

  // In both calls %s becomes the current document's name; the third argument decides the tie:
  // false attaches the document's statistics, true leaves the line without any.
  logger_.AddLine("Notice for %s", 3, false, true, false);
  logger_.AddLine("Detached %s", 3, true, true, false);
  EXPECT_EQ(recorder_.lines[1].message, "Notice for /in/page.html");
  EXPECT_EQ(recorder_.lines[1].statistics, statistics.get());
  EXPECT_EQ(recorder_.lines[2].message, "Detached /in/page.html");
  EXPECT_EQ(recorder_.lines[2].statistics, nullptr);

  const TStatistics* gone = statistics.get();
  // Destroying the statistics is reported to the sink, and afterwards lines no longer carry that
  // pointer.
  statistics.reset();
  EXPECT_EQ(recorder_.destroyed, std::vector<const TStatistics*>{gone});
  logger_.AddLine("After", 3, false, false, false);
  EXPECT_EQ(recorder_.lines.back().statistics, nullptr);
}

// The logger is destroyed first, so destroying the statistics afterwards must not reach it or its
// sink.
TEST(ConversionLoggerLifetimeTest, StatisticsOutlivingTheLoggerDoNotCallIt) {
  Recorder recorder;
  auto statistics = std::make_unique<TStatistics>();
  {
    TConversionLogger logger(TDateTimeFormat("%d.%m.%Y", "%H:%M:%S"), [] { return kStart; });
    logger.SetSink(&recorder);
    logger.LogDocument(statistics.get(), 0, false, 0, "/in/page.html");
  }
  statistics.reset();
  EXPECT_TRUE(recorder.destroyed.empty());
}

// Each message holds an embedded CRLF, so a line written in pieces or mixed with another thread's
// line would show in the file.
TEST_F(ConversionLoggerTest, LinesOfSeveralThreadsNeverMix) {
  const std::string path = dir_.Path("conversion.log");
  logger_.SetLogFileName(path);
  constexpr int kThreads = 4;
  constexpr int kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([this, t] {
      for (int i = 0; i < kLines; ++i)
        logger_.AddLine("thread " + std::to_string(t) + " line " + std::to_string(i) + "\r\nmore",
                        0);
    });
  for (std::thread& thread : threads) thread.join();

  // Two file lines per log line after the caption's two.
  const std::vector<std::string> lines = FileLines(path);
  // Two caption lines plus two file lines for each of 4 × 200 log lines gives 1602.
  ASSERT_EQ(lines.size(), 2u + 2u * kThreads * kLines);
  ASSERT_EQ(recorder_.lines.size(), static_cast<size_t>(kThreads * kLines));
  std::map<int, int> next;
  for (size_t k = 0; k < recorder_.lines.size(); ++k) {
    const std::string& first = lines[2 + 2 * k];
    EXPECT_EQ(first + "\r\n" + lines[3 + 2 * k],
              recorder_.lines[k].text);  // same order as the view
    EXPECT_EQ(lines[3 + 2 * k], "more");
    int thread = -1, line = -1;
    // Skips the 21-character stamp to parse the thread and line numbers.
    ASSERT_EQ(std::sscanf(first.c_str() + 21, "thread %d line %d", &thread, &line), 2) << first;
    // next[thread] starts at 0 on first use, so each thread's lines must appear as 0, 1, 2 and so
    // on.
    EXPECT_EQ(line, next[thread]++) << "lines of one thread out of order";
  }
}

TEST_F(ConversionLoggerTest, DocumentEntriesOfSeveralThreadsStayWhole) {
  constexpr int kThreads = 4;
  constexpr int kDocuments = 100;
  std::vector<std::unique_ptr<TStatistics>> statistics;
  for (int t = 0; t < kThreads; ++t) statistics.push_back(std::make_unique<TStatistics>());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kDocuments; ++i)
        logger_.LogDocument(statistics[static_cast<size_t>(t)].get(), t, false, t,
                            "/in/" + std::to_string(t) + ".html");
    });
  for (std::thread& thread : threads) thread.join();

  ASSERT_EQ(recorder_.events.size(), static_cast<size_t>(3 * kThreads * kDocuments));
  // Stepping by three works only if no other thread's event falls inside a document's state, line
  // and entry triple.
  for (size_t k = 0; k < recorder_.events.size(); k += 3) {
    // Character 6 is the single-digit position, which holds because t stays below 10.
    const int t = recorder_.events[k][6] - '0';  // "state <t> <state>"
    SCOPED_TRACE(recorder_.events[k]);
    const std::string file = "/in/" + std::to_string(t) + ".html";
    EXPECT_EQ(recorder_.events[k],
              "state " + std::to_string(t) + " " + std::to_string(DocumentLogStyle(t).state));
    EXPECT_NE(recorder_.events[k + 1].find("\"" + file + "\""), std::string::npos)
        << recorder_.events[k + 1];
    EXPECT_EQ(recorder_.events[k + 2], "entry " + file);
  }
  for (const TLogLine& line : recorder_.lines) {
    // The digit after "/in/" is the thread index; each line must carry that thread's statistics
    // even though other threads logged documents at the same time.
    const int t = line.message[line.message.find("/in/") + 4] - '0';
    EXPECT_EQ(line.statistics, statistics[static_cast<size_t>(t)].get()) << line.message;
  }
}

}  // namespace
}  // namespace pellucid::batch
