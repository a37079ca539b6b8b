/*
 * Tests TIntfProgressIndicator, which turns stage, document and run-share reports into progress
 * displays for a view. It also asks overwrite questions through an IBatchQuestion and turns window
 * commands such as pause, skip and abort into TBatchSignals changes. A fake clock drives refresh
 * throttling and time estimates, while recording fakes capture what the view, the question and the
 * watchdog receive. Several tests run a second thread against the indicator: a stop or pause that
 * races a per-document reset must never be lost, and abort must not block while a question is
 * open.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/ProgressIndicator.h"
#include "support/FakeClock.h"

namespace pellucid::batch {
namespace {

using namespace std::chrono_literals;
using engine::IProgressIndicator;

class RecordingView : public IProgressView {
 public:
  void OpenWindow(const TProgressWindowSetup& setup) override {
    opened.push_back(setup);
    // Reports the window as shown from inside OpenWindow, so the indicator receives that call
    // while the window is still opening.
    if (indicator) indicator->WindowShown();
  }
  void CloseWindow() override { ++closed; }
  void ShowProgress(const TProgressDisplay& d) override { displays.push_back(d); }
  void ShowFiles(const TProgressFiles& f) override { files = f; }
  void ShowHeader(const TProgressHeader& h) override { header = h; }
  void EnableButtons(bool on) override { buttonsEnabled = on; }

  TIntfProgressIndicator* indicator = nullptr;
  std::vector<TProgressWindowSetup> opened;
  int closed = 0;
  std::vector<TProgressDisplay> displays;
  TProgressFiles files;
  TProgressHeader header;
  bool buttonsEnabled = true;
};

// Answers from a script; can hold a question open until released.
class ScriptedQuestion : public IBatchQuestion {
 public:
  TBatchAnswer AskBatchQuestion(const std::string& text, TBatchButtons buttons,
                                TBatchButton focused) override {
    std::unique_lock lock(mutex);
    asked.push_back(text);
    lastButtons = buttons;
    lastFocus = focused;
    if (onAsk) onAsk();
    open = true;
    cv.notify_all();
    // Releases the mutex while hold is set, so the test can see open become true and later clear
    // hold to let the answer return.
    cv.wait(lock, [this] { return !hold; });
    open = false;
    return answer;
  }
  bool Confirm(const std::string& text, const std::string& caption) override {
    std::lock_guard lock(mutex);
    confirmed.push_back(caption + ": " + text);
    return confirmAnswer;
  }

  std::mutex mutex;
  std::condition_variable cv;
  TBatchAnswer answer = TBatchAnswer::baYes;
  bool confirmAnswer = true;
  bool hold = false;
  bool open = false;
  std::function<void()> onAsk;
  std::vector<std::string> asked;
  std::vector<std::string> confirmed;
  TBatchButtons lastButtons = 0;
  TBatchButton lastFocus = TBatchButton::bbYes;
};

class RecordingWatchdog : public IWatchdogNotices {
 public:
  void SendStartConversion() override { notices.push_back("start"); }
  void SendEndConversion() override { notices.push_back("end"); }
  std::vector<std::string> notices;
};

// Builds stages named by their one-based position, with the given weights and ids 0, 1 and so on.
std::vector<IProgressIndicator::Stage> Stages(std::initializer_list<float> weights) {
  std::vector<IProgressIndicator::Stage> stages;
  int id = 0;
  for (float w : weights) {
    stages.push_back({"Optimization pass #" + std::to_string(id + 1), w, id});
    ++id;
  }
  return stages;
}

class ProgressIndicatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    indicator.SetView(&view);
    indicator.SetQuestion(&question);
    indicator.SetBatchSignals(signals);
    view.indicator = &indicator;
  }
  const TProgressDisplay& Shown() const { return view.displays.back(); }

  test::FakeClock clock;
  RecordingView view;
  ScriptedQuestion question;
  std::shared_ptr<TBatchSignals> signals = std::make_shared<TBatchSignals>();
  // Declared after clock, so the clock already exists when it is passed in.
  TIntfProgressIndicator indicator{clock};
};

// In a run each document (whose stages start it from 0 again) fills its
// share of the run: the overall figure grows with the documents done, never
// falls back and ends at 100 %.
TEST_F(ProgressIndicatorTest, OverallProgressOfARunGrowsWithTheDocuments) {
  indicator.StartProgress(false);
  // Two items; the first a folder of four documents.
  indicator.SetRunShare(0, 12.5);
  indicator.SetStages(Stages({100, 300}));
  indicator.SetCurrentStage(0);
  indicator.SetStageProgress(100);
  // Stage 0 weighs 100 of 400, or 25 % of the document, and the document is 12.5 % of the run: 25
  // × 12.5 / 100 = 3.125.
  EXPECT_DOUBLE_EQ(Shown().overall, 25 * 12.5 / 100);
  indicator.SetCurrentStage(1);
  indicator.SetStageProgress(100);
  // Both stages complete give the whole share, 12.5.
  EXPECT_DOUBLE_EQ(Shown().overall, 12.5);
  indicator.SetRunShare(12.5, 12.5);  // the first document is done
  indicator.SetStages(Stages({100, 300}));
  indicator.SetCurrentStage(0);
  EXPECT_DOUBLE_EQ(Shown().overall, 12.5) << "the next document starts at the done ones";
  indicator.SetStageProgress(100);
  EXPECT_DOUBLE_EQ(Shown().overall, 12.5 + 25 * 12.5 / 100);
  // A late report of less does not move the bar back.
  indicator.SetRunShare(12.5, 12.5);
  indicator.SetStages(Stages({100, 300}));
  indicator.SetCurrentStage(0);
  // The new report would give 12.5 again, below the 15.625 shown, so the shown figure stays.
  EXPECT_DOUBLE_EQ(Shown().overall, 12.5 + 25 * 12.5 / 100);
  indicator.SetRunShare(50, 50);  // the second item, a file
  indicator.SetCurrentStage(1);
  indicator.SetStageProgress(50);
  // Only stage 1 has progress: half of its 75 % is 37.5 % of the document, so 50 + 37.5 × 50 / 100
  // = 68.75.
  EXPECT_DOUBLE_EQ(Shown().overall, 50 + 37.5 * 50 / 100);
  indicator.SetRunShare(100, 0);
  EXPECT_DOUBLE_EQ(Shown().overall, 100);
  EXPECT_EQ(Shown().overallPercent, 100);
  indicator.FinishProgress();
}

TEST_F(ProgressIndicatorTest, OverallProgressFromStageSharesAndDocuments) {
  indicator.SetStages(Stages({100, 300}));
  indicator.SetDocumentCount(2);
  indicator.SetCurrentDocument(1);

  indicator.SetCurrentStage(0);
  // Nothing done yet: no percentages at all.
  EXPECT_EQ(Shown().currentAction, "Optimization pass #1");
  EXPECT_EQ(Shown().overallText, "Overall progress, approx.");
  EXPECT_EQ(Shown().caption, "HTML Optimization progress...");

  indicator.SetStageProgress(100);
  // Stage 0 is 25 % of a document and each of the two documents is half the run: 25 / 2 = 12.5.
  EXPECT_DOUBLE_EQ(Shown().overall, 12.5);
  EXPECT_EQ(Shown().overallPercent, 12);  // half to even
  EXPECT_EQ(Shown().currentActionPercent, 100);
  EXPECT_EQ(Shown().currentAction, "Optimization pass #1 (100.00%)");
  EXPECT_EQ(Shown().overallText, "Overall progress, approx. (12.50%)");
  EXPECT_EQ(Shown().caption, "{12.50%} - HTML Optimization progress...");

  // The finished stage moves into the base.
  indicator.SetCurrentStage(1);
  EXPECT_DOUBLE_EQ(Shown().overall, 12.5);
  EXPECT_EQ(Shown().currentAction, "Optimization pass #2");
  indicator.SetStageProgress(50);
  // Stage 0's 25 % now sits in the base; half of stage 1's 75 % adds 37.5 % of a document, halved
  // for two documents: 12.5 + 18.75 = 31.25.
  EXPECT_DOUBLE_EQ(Shown().overall, 12.5 + 50 * 75.0 / 100 / 2);

  indicator.SetCurrentDocument(2);
  indicator.SetCurrentStage(0);
  // Document 2 starts after one whole document, at 50.
  EXPECT_DOUBLE_EQ(Shown().overall, 50);
  indicator.SetCurrentStage(0);  // the same stage again adds nothing
  indicator.SetStageProgress(100);
  EXPECT_DOUBLE_EQ(Shown().overall, 62.5);

  // An unknown stage id leaves no stage current.
  indicator.SetCurrentStage(99);
  EXPECT_EQ(Shown().currentAction, "");
  // With no current stage, the overall figure also drops to 0.
  EXPECT_DOUBLE_EQ(Shown().overall, 0);
}

TEST(ProgressIndicatorRefreshTest, SmallChangesWaitUnlessTimeHasPassed) {
  struct Case {
    float to;
    uint32_t after;
    bool shown;
  };
  // Each row gives the new stage progress from 0, the milliseconds since the last shown refresh,
  // and whether a display follows. In these rows a 0.5 step shows at once, 0.3 shows only after
  // more than 200 ms, 0.005 does not show even after 500 ms, and a backward 0.5 step shows.
  const Case cases[] = {
      {0.3f, 100, false}, {0.5f, 0, true},     {0.3f, 201, true},
      {0.3f, 200, false}, {0.005f, 500, false}, {-0.5f, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.to << " after " << c.after << " ms");
    test::FakeClock clock;
    RecordingView view;
    TIntfProgressIndicator indicator(clock);
    indicator.SetView(&view);
    indicator.SetStages(Stages({100}));
    indicator.SetCurrentStage(0);
    // The refresh from SetCurrentStage set this time; rows that show nothing must leave it
    // unchanged.
    const uint32_t refreshed = indicator.LastProgressTime();
    ASSERT_EQ(view.displays.size(), 1u);

    clock.Advance(c.after);
    indicator.SetStageProgress(c.to);
    EXPECT_EQ(view.displays.size(), c.shown ? 2u : 1u);
    // Only a shown change counts as progress for the stalling check.
    EXPECT_EQ(indicator.LastProgressTime(), c.shown ? clock.TickCount() : refreshed);
  }
}

TEST_F(ProgressIndicatorTest, StatusTextForcesARefreshWithTheShownProgress) {
  indicator.SetStages(Stages({100}));
  indicator.SetCurrentStage(0);
  indicator.SetStageProgress(40);
  indicator.SetStageProgress(40.2f);  // too small: not shown
  // A status text forces a display even without new progress, and it carries the last shown value,
  // 40, not 40.2.
  indicator.SetStatusText("Current file size: 123 Bytes");
  EXPECT_EQ(Shown().hint, "Current file size: 123 Bytes");
  EXPECT_FLOAT_EQ(Shown().stageProgress, 40);
  // A new stage clears it.
  indicator.SetCurrentStage(0);
  EXPECT_EQ(Shown().hint, "");
}

TEST_F(ProgressIndicatorTest, ElapsedAndRemainingTime) {
  indicator.SetStages(Stages({100}));
  indicator.SetCurrentStage(0);
  EXPECT_EQ(Shown().elapsedTime, "0:00:00");
  EXPECT_FALSE(Shown().timeLeft.has_value());  // nothing done, no estimate

  clock.Advance(60000);
  indicator.SetStageProgress(25);
  EXPECT_EQ(Shown().elapsedTime, "0:01:00");
  // 25 % done in one minute points to four minutes in total, so three are left.
  EXPECT_EQ(Shown().timeLeft, "0:03:00");
}

TEST(ProgressTimeTest, FormatsTheTimeOfDayOfTheDuration) {
  // Fractions of a millisecond round (179999.7 shows 0:03:00) while whole milliseconds truncate
  // (59999 shows 0:00:59). Only the time of day shows, so 25 hours gives 1:00:00, and a negative
  // duration gives zero.
  const std::pair<double, const char*> cases[] = {
      {0, "0:00:00"},         {59999, "0:00:59"},        {179999.7, "0:03:00"},
      {3723000, "1:02:03"},   {25 * 3600000.0, "1:00:00"}, {-5, "0:00:00"},
  };
  for (auto [ms, text] : cases) EXPECT_EQ(FormatProgressTime(ms), text) << ms;
}

TEST_F(ProgressIndicatorTest, FileLinesAndHeader) {
  // A URL is not a local path, so the view is told not to treat it as one.
  indicator.SetInputFileName("http://example.com/a.html");
  EXPECT_FALSE(view.files.inputIsPath);
  indicator.SetInputFileName("/srv/www/a.html");
  indicator.SetOutputFileName("/srv/out/a.html");
  EXPECT_TRUE(view.files.inputIsPath);
  EXPECT_EQ(view.files.inputCaption, "Input file:");
  EXPECT_EQ(view.files.inputFile, "/srv/www/a.html");
  EXPECT_EQ(view.files.outputCaption, "Output file:");
  EXPECT_EQ(view.files.outputFile, "/srv/out/a.html");

  clock.Advance(5000);
  // Changing the output file counts as progress for the stalling check.
  indicator.SetOutputFileName("/srv/out/b.html");
  EXPECT_EQ(indicator.LastProgressTime(), clock.TickCount());

  indicator.SetHeaderText("Processing 1 of 3 items");
  // Times are fractions of a day, here 90 s and 3600 s.
  indicator.SetItemTimes(90.0 / 86400, 3600.0 / 86400);
  EXPECT_EQ(view.header.text, "Processing 1 of 3 items");
  EXPECT_EQ(view.header.itemElapsedTime, "0:01:30");
  EXPECT_EQ(view.header.itemTimeLeft, "1:00:00");
}

TEST_F(ProgressIndicatorTest, BlanketAnswersDecideLaterQuestions) {
  struct Case {
    TBatchAnswer first;
    int answer;
    bool asksAgain;
  };
  // Yes and No decide only this question; Yes to all and No to all are remembered until
  // ClearBatchAnswer, so the second question gets the same answer without being asked.
  const Case cases[] = {
      {TBatchAnswer::baYes, IProgressIndicator::kAnswerYes, true},
      {TBatchAnswer::baNo, IProgressIndicator::kAnswerNo, true},
      {TBatchAnswer::baYesToAll, IProgressIndicator::kAnswerYes, false},
      {TBatchAnswer::baNoToAll, IProgressIndicator::kAnswerNo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.first));
    indicator.ClearBatchAnswer();
    question.asked.clear();
    question.answer = c.first;
    EXPECT_EQ(indicator.AskQuestion("Overwrite?"), c.answer);
    question.answer = TBatchAnswer::baNo;
    int second = indicator.AskQuestion("Overwrite again?");
    EXPECT_EQ(question.asked.size(), c.asksAgain ? 2u : 1u);
    if (!c.asksAgain) {
      EXPECT_EQ(second, c.answer);
    }
  }
  EXPECT_EQ(question.lastButtons, kDefaultBatchButtons);
  EXPECT_EQ(question.lastFocus, TBatchButton::bbNo);
}

TEST_F(ProgressIndicatorTest, AbortAnswersNoAndStopsTheRun) {
  question.answer = TBatchAnswer::baAbort;
  // Abort answers No, sets cancel and sets run so a paused check wakes and sees the stop; the
  // buttons are disabled and the header changes.
  EXPECT_EQ(indicator.AskQuestion("Overwrite?"), IProgressIndicator::kAnswerNo);
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsCancel));
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));
  EXPECT_FALSE(view.buttonsEnabled);
  EXPECT_EQ(view.header.text, "Aborting the process...");
  EXPECT_TRUE(indicator.IsAbortRequested());

  int status = 0;
  EXPECT_TRUE(signals->CheckBatchSignals(status));
  EXPECT_EQ(status, 3);
  // Even with the cancel signal cleared, the remembered Abort answers.
  signals->ClearCancel();
  // The indicator itself remembers the abort, so it asks nothing more.
  EXPECT_EQ(indicator.AskQuestion("Again?"), IProgressIndicator::kAnswerNo);
  EXPECT_EQ(question.asked.size(), 1u);
}

TEST_F(ProgressIndicatorTest, QuestionTimeIsNotConversionTime) {
  RecordingWatchdog watchdog;
  indicator.SetWatchdog(&watchdog);
  question.onAsk = [&] { watchdog.notices.push_back("asked"); };
  indicator.AskQuestion("Overwrite?");
  // The watchdog hears end before the question and start after it, so time spent waiting for the
  // user is not counted as conversion time.
  EXPECT_EQ(watchdog.notices, (std::vector<std::string>{"end", "asked", "start"}));

  // A pending stop answers no without asking or notifying.
  watchdog.notices.clear();
  signals->Skip()->Set();
  EXPECT_EQ(indicator.AskQuestion("Overwrite?"), IProgressIndicator::kAnswerNo);
  EXPECT_TRUE(watchdog.notices.empty());
  EXPECT_EQ(question.asked.size(), 1u);
}

TEST_F(ProgressIndicatorTest, OutsideBatchModeAYesNoBoxAsks) {
  // Outside batch mode a yes/no confirm box asks, and its answer maps straight to yes or no.
  indicator.SetBatchMode(false);
  question.confirmAnswer = false;
  EXPECT_EQ(indicator.AskQuestion("Overwrite?"), IProgressIndicator::kAnswerNo);
  question.confirmAnswer = true;
  EXPECT_EQ(indicator.AskQuestion("Overwrite?"), IProgressIndicator::kAnswerYes);
  EXPECT_EQ(question.confirmed.back(), "Pellucid: Overwrite?");
  EXPECT_TRUE(question.asked.empty());
}

TEST_F(ProgressIndicatorTest, AbortRequestMessages) {
  // "set" while a limit is pending leaves the cancel signal alone.
  signals->Limit()->Set();
  signals->Run()->Reset();
  // With a limit pending, arSet only disables the buttons and remembers the request; cancel and
  // run are left unchanged.
  indicator.AbortRequest(TAbortRequest::arSet);
  EXPECT_FALSE(signals->IsSet(TBatchSignal::bsCancel));
  EXPECT_FALSE(signals->IsSet(TBatchSignal::bsRun));
  EXPECT_FALSE(view.buttonsEnabled);

  // The per-document reapply sets again once the limit was cleared.
  signals->ClearForDocument();
  // Once the limit is gone, the reset applies the remembered request: cancel and run are set.
  indicator.ResetDocumentState();
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsCancel));
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));
  EXPECT_TRUE(indicator.IsAbortRequested());

  // arClear forgets the request, enables the buttons and resets cancel.
  indicator.AbortRequest(TAbortRequest::arClear);
  EXPECT_TRUE(view.buttonsEnabled);
  EXPECT_FALSE(signals->IsSet(TBatchSignal::bsCancel));
  EXPECT_FALSE(indicator.IsAbortRequested());

  // The query also sees a stop that did not come through the window.
  signals->Skip()->Set();
  // The query also reads the signals, so a skip set from outside counts as a stop.
  EXPECT_TRUE(indicator.IsAbortRequested());
  indicator.ResetDocumentState();  // buttons on: clears
  EXPECT_FALSE(signals->IsSet(TBatchSignal::bsSkip));
}

TEST_F(ProgressIndicatorTest, SkipWhilePausedResumesAndSkips) {
  indicator.PauseRunCommand();
  ASSERT_FALSE(signals->IsSet(TBatchSignal::bsRun));
  auto check = std::async(std::launch::async, [&] {
    int status = 0;
    signals->CheckBatchSignals(status);
    return status;
  });
  auto deadline = std::chrono::steady_clock::now() + 5s;
  // Waits until the checking thread is blocked on the run event.
  while (signals->Run()->WaiterCount() == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(signals->Run()->WaiterCount(), 1);

  EXPECT_TRUE(indicator.SkipCommand());
  // Skip sets the skip signal and the run event, so the blocked check wakes and reports 6.
  EXPECT_EQ(check.get(), 6);
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));

  indicator.PauseRunCommand();
  EXPECT_FALSE(signals->IsSet(TBatchSignal::bsRun));
  // PauseRunCommand toggles, so a second call sets run again.
  indicator.PauseRunCommand();
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));

  TIntfProgressIndicator withoutSignals(clock);
  // With no signals attached, Skip has nothing to act on and returns false.
  EXPECT_FALSE(withoutSignals.SkipCommand());
}

// Pause pressed between two documents holds: the next document's reset
// leaves the run signal alone until Pause/Run, Skip or Abort.
TEST_F(ProgressIndicatorTest, PauseHoldsAcrossDocuments) {
  indicator.PauseRunCommand();
  // A pause taken before the reset survives it.
  indicator.ResetDocumentState();
  EXPECT_FALSE(signals->IsSet(TBatchSignal::bsRun));
  indicator.PauseRunCommand();
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));
  indicator.ResetDocumentState();
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));

  indicator.PauseRunCommand();
  EXPECT_TRUE(indicator.SkipCommand());
  // Skip released the pause, so the reset leaves run set.
  indicator.ResetDocumentState();
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));

  indicator.PauseRunCommand();
  question.confirmAnswer = true;
  // A confirmed abort also releases the pause and sets cancel, and the reset keeps both.
  EXPECT_TRUE(indicator.AbortCommand());
  indicator.ResetDocumentState();
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsCancel));
}

// A stop request from another thread (Ctrl+C, SIGTERM) that meets a
// document's reset is never undone by that reset: whichever comes second,
// the stop holds.
TEST_F(ProgressIndicatorTest, StopRequestMeetingADocumentResetHolds) {
  // Many trials let the reset land on either side of the stop request; spinning on go makes both
  // start at nearly the same moment.
  for (int trial = 0; trial < 20000; ++trial) {
    // Clears the previous trial's stop, so each trial starts with none.
    indicator.AbortRequest(TAbortRequest::arClear);
    std::atomic<bool> go{false};
    std::thread reset([&] {
      while (!go.load()) {
      }
      indicator.ResetDocumentState();
    });
    go = true;
    indicator.AbortRequest(TAbortRequest::arSet);
    reset.join();
    ASSERT_TRUE(signals->IsSet(TBatchSignal::bsCancel)) << "stop lost in trial " << trial;
    // arQuery reports whether a stop is in force.
    ASSERT_TRUE(indicator.AbortRequest(TAbortRequest::arQuery)) << "trial " << trial;
  }
}

// Pause pressed on the window's thread while documents are reset on the
// conversion thread holds as well: no reset sets the run signal again once
// the pause took it.
TEST_F(ProgressIndicatorTest, PauseMeetingDocumentResetsHolds) {
  std::atomic<int> resets{0};
  std::atomic<bool> done{false};
  std::thread conversion([&] {
    while (!done.load()) {
      indicator.ResetDocumentState();
      ++resets;
    }
  });
  int lost = -1;
  // Stops at the first lost pause so that trial can be reported.
  for (int trial = 0; trial < 20000 && lost < 0; ++trial) {
    indicator.PauseRunCommand();
    // Every reset that was under way when Pause was pressed has ended.
    const int seen = resets.load();
    // Two more completed resets are needed: the first may have begun before the pause, but the
    // second began after it.
    while (resets.load() < seen + 2) {
    }
    if (signals->IsSet(TBatchSignal::bsRun)) lost = trial;
    indicator.PauseRunCommand();  // Run again
  }
  done = true;
  conversion.join();
  EXPECT_EQ(lost, -1) << "pause lost in trial " << lost;
}

TEST_F(ProgressIndicatorTest, AbortCommandAsksFirst) {
  question.confirmAnswer = false;
  EXPECT_FALSE(indicator.AbortCommand());
  EXPECT_FALSE(signals->IsSet(TBatchSignal::bsCancel));
  // Declining the confirm box leaves every signal unchanged.
  EXPECT_EQ(question.confirmed.back(), "Aborting the process: Do you want to abort the process?");

  question.confirmAnswer = true;
  signals->Run()->Reset();
  EXPECT_TRUE(indicator.AbortCommand());
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsCancel));
  // Run is set again so a paused check wakes and sees the cancel.
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsRun));
  EXPECT_FALSE(view.buttonsEnabled);
  EXPECT_EQ(view.header.text, "Aborting the process...");
}

TEST_F(ProgressIndicatorTest, AbortCommandIsIgnoredWhileAQuestionIsOpen) {
  question.hold = true;
  auto asking = std::async(std::launch::async, [&] { return indicator.AskQuestion("Overwrite?"); });
  {
    std::unique_lock lock(question.mutex);
    // Waits until the question is really open on the other thread before aborting.
    ASSERT_TRUE(question.cv.wait_for(lock, 5s, [&] { return question.open; }));
  }
  // Must return at once: waiting would block the thread that shows the question.
  std::promise<bool> aborted;
  auto abortResult = aborted.get_future();
  // Aborts from a third thread, so a blocking call shows up as a timeout instead of hanging this
  // test.
  std::thread abort([&] { aborted.set_value(indicator.AbortCommand()); });
  bool returned = abortResult.wait_for(5s) == std::future_status::ready;
  {
    std::lock_guard lock(question.mutex);
    question.hold = false;
  }
  question.cv.notify_all();
  abort.join();
  EXPECT_TRUE(returned);
  // While a question is open, abort returns false without asking for confirmation.
  EXPECT_FALSE(abortResult.get());
  EXPECT_TRUE(question.confirmed.empty());
  // The held question still returns its own answer, Yes.
  EXPECT_EQ(asking.get(), IProgressIndicator::kAnswerYes);
}

TEST_F(ProgressIndicatorTest, StartAndFinishAreCounted) {
  signals->Cancel()->Set();  // left over from an earlier run
  bool started = false;
  indicator.SetStartCallback([&] { return started = true; });
  // Two starts open the window once and clear the leftover cancel, and both are counted.
  indicator.StartProgress(false);
  indicator.StartProgress(false);
  ASSERT_EQ(view.opened.size(), 1u);
  EXPECT_TRUE(started);
  EXPECT_EQ(view.opened[0].caption, "HTML Optimization progress...");
  EXPECT_FALSE(signals->IsSet(TBatchSignal::bsCancel));
  EXPECT_EQ(indicator.StartCount(), 2);

  // Each finish lowers the count and the window closes only at zero; an extra finish neither
  // closes it again nor takes the count below zero.
  indicator.FinishProgress();
  EXPECT_EQ(view.closed, 0);
  indicator.FinishProgress();
  EXPECT_EQ(view.closed, 1);
  indicator.FinishProgress();
  EXPECT_EQ(indicator.StartCount(), 0);
  EXPECT_EQ(view.closed, 1);

  // A run that cannot start closes the window at once.
  indicator.SetStartCallback([] { return false; });
  // A start callback that returns false closes the window at once and leaves the count at zero.
  indicator.StartProgress(false);
  EXPECT_EQ(view.closed, 2);
  EXPECT_EQ(indicator.StartCount(), 0);
}

TEST(ShortenPathTest, DropsLeadingFoldersUntilItFits) {
  struct Case {
    const char* path;
    int width;
    const char* shown;
  };
  // Widths count characters: the full path is 25, the "/.../user/docs/file.html" form is 24,
  // "/.../docs/file.html" is 19 and "/.../file.html" is 14. Below 14 the leading slash goes, and
  // below 13 only the file name remains.
  const Case cases[] = {
      {"/home/user/docs/file.html", 25, "/home/user/docs/file.html"},
      {"/home/user/docs/file.html", 24, "/.../user/docs/file.html"},
      {"/home/user/docs/file.html", 23, "/.../docs/file.html"},
      {"/home/user/docs/file.html", 14, "/.../file.html"},
      {"/home/user/docs/file.html", 13, ".../file.html"},
      {"/home/user/docs/file.html", 12, "file.html"},
      {"/home/user/docs/file.html", 3, "file.html"},   // the name alone may stay wider
      {"/home/.config/x.html", 19, "/.../.config/x.html"},  // a dot folder is a folder
      {"/home/.config/x.html", 18, "/.../x.html"},
      {"/x.html", 3, "x.html"},
      {"a/b/c.html", 10, "a/b/c.html"},
      {"a/b/c.html", 9, "c.html"},
      {"file.html", 1, "file.html"},
      {"/données/é.html", 15, "/données/é.html"},  // characters, not bytes
      {"/données/é.html", 14, "/.../é.html"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortenPath(c.path, c.width), c.shown) << c.path << " " << c.width;

  // Any measure: here 7 pixels a character.
  auto pixels = [](std::string_view s) { return static_cast<int>(s.size()) * 7; };
  EXPECT_EQ(ShortenPath("/home/user/docs/file.html", 14 * 7, pixels), "/.../file.html");
}

}  // namespace
}  // namespace pellucid::batch
