/*
 * Tests the watchdog of TAbstractFileConverter, which is driven by SendStartConversion,
 * SendTimerTick and SendEndConversion between Open and Close and moves through idle, converting
 * and aborting states. On each tick it measures FakeClock time against the stalling,
 * conversion-time and unresponsiveness limits. A breach sets bsLimit in TBatchSignals and logs an
 * abort line. A stop request not followed by the end within TimeoutAfterAbortRequest terminates
 * the conversion, closes the converter and ends the progress run. The fixture wires a shared log,
 * message boxes, progress indicator and signals into each converter.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "batch/Watchdog.h"
#include "support/FakeClock.h"

namespace pellucid::batch {
namespace {

using namespace std::chrono_literals;
using Line = std::pair<std::string, int>;

// Clock advances and tick arguments are in milliseconds.
constexpr uint32_t kSecond = 1000;
constexpr uint32_t kMinute = 60 * kSecond;

// Polls every millisecond until done holds or the timeout passes; false means it never held. Used
// where another thread changes the state.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

// Records each logged line with its icon. Locked because conversion and watchdog threads may log
// while the test reads.
class RecordingLog : public options::IConversionLog {
 public:
  std::string LogFileName() const override { return {}; }
  void SetLogFileName(const std::string&) override {}
  void AddLine(const std::string& text, int icon) override {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(text, icon);
  }
  std::vector<Line> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Line> lines_;
};

class RecordingBoxes : public options::IMessageBoxes {
 public:
  void ShowError(const std::string& text) override {
    std::lock_guard lock(mutex);
    errors.push_back(text);
  }
  std::mutex mutex;
  std::vector<std::string> errors;
};

// A converter whose conversion does nothing. failStart makes the watchdog fail to initialise, and
// terminations counts forced terminations.
class TestConverter : public TAbstractFileConverter {
 public:
  explicit TestConverter(platform::IClock& clock) : TAbstractFileConverter(clock) {}
  // Stops the watchdog here, while this class's overrides still exist, before the base part is
  // destroyed.
  ~TestConverter() override { StopWatchdog(); }

  int ConvertFile(engine::TResultInfo&, engine::TProgramOptions&, engine::TStatistics&) override {
    return 0;
  }
  void TerminateConversion() override {
    ++terminations;
    TAbstractFileConverter::TerminateConversion();
  }

  std::atomic<bool> failStart{false};
  std::atomic<int> terminations{0};

 protected:
  bool InitializeWatchdog() override { return !failStart; }
};

std::string AbortLine(const std::string& reason) { return "Aborting the process. Reason: " + reason; }

class WatchdogTest : public ::testing::Test {
 protected:
  void SetUp() override { Attach(*converter); }
  void TearDown() override { converter->Close(); }

  void Attach(TestConverter& c) {
    c.SetBatchSignals(signals);
    c.SetProgressIndicator(&progress);
    c.SetConversionLog(&log);
    c.SetMessageBoxes(&boxes);
    c.SetTickInterval(1h);  // the tests tick
  }
  // A converter opened and converting, with settings changed by `configure`.
  std::shared_ptr<TestConverter> StartConverting(
      const std::function<void(TestConverter&)>& configure = {}) {
    // Each call builds a fresh converter sharing the fixture's clock, signals, log and progress,
    // so cases do not inherit watchdog timers.
    auto c = std::make_shared<TestConverter>(clock);
    Attach(*c);
    if (configure) configure(*c);
    EXPECT_TRUE(c->Open()) << c->FailureMessage();
    c->SendStartConversion();
    EXPECT_EQ(c->State(), TWatchdogState::wsConverting);
    return c;
  }
  // Moves the clock before ticking, so the tick sees that many more milliseconds since the
  // previous one.
  void Tick(TestConverter& c, uint32_t advance) {
    clock.Advance(advance);
    c.SendTimerTick();
  }

  test::FakeClock clock;
  TIntfProgressIndicator progress{clock};
  RecordingLog log;
  RecordingBoxes boxes;
  std::shared_ptr<TBatchSignals> signals = std::make_shared<TBatchSignals>();
  std::shared_ptr<TestConverter> converter = std::make_shared<TestConverter>(clock);
};

// MaxConversionTime is in minutes, as the pause test shows, and the other times are in seconds.
// Each Check flag switches the limit it names.
TEST_F(WatchdogTest, SettingsArePublishedInOrderWithDefaultsAndRanges) {
  struct Expected {
    const char* name;
    int64_t value, min, max;
  };
  const Expected expected[] = {
      {"TimeoutAfterAbortRequest", 30, 10, 600000},
      {"CheckUnaccessibility", 1, 0, 1},
      {"UnaccessibilityTimeout", 60, 10, 600000},
      {"CheckMaxConversionTime", 0, 0, 1},
      {"MaxConversionTime", 30, INT32_MIN, INT32_MAX},
      {"CheckStalling", 1, 0, 1},
      {"MaxStallingTime", 60, INT32_MIN, INT32_MAX},
  };
  auto props = converter->GetClassInfo().Properties();
  ASSERT_EQ(props.size(), std::size(expected));
  for (size_t i = 0; i < props.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(props[i]->name, expected[i].name);
    EXPECT_EQ(std::get<int64_t>(props[i]->Get(*converter)), expected[i].value);
    EXPECT_EQ(props[i]->minValue, expected[i].min);
    EXPECT_EQ(props[i]->maxValue, expected[i].max);
  }
}

// The limit is strict: a tick exactly 60000 ms after the last progress leaves the document
// running, and one millisecond more stops it. A status-text change counts as progress and restarts
// the measure, so 50000 + 60000 = 110000 is again exactly the limit.
TEST_F(WatchdogTest, StallingStopsTheDocumentAfterMoreThanMaxStallingTime) {
  struct Case {
    const char* name;
    bool checkStalling;
    int64_t progressAt;  // ms after the start, -1 for none
    uint32_t tickAt;
    bool stops;
  };
  const Case cases[] = {
      {"60 s exactly", true, -1, 60000, false},
      {"just over 60 s", true, -1, 60001, true},
      {"progress restarts the clock", true, 50000, 110000, false},
      {"60 s after the progress", true, 50000, 110001, true},
      {"check off", false, -1, 10 * kMinute, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the limit signal raised by the previous case.
    signals->ClearForDocument();
    size_t linesBefore = log.Lines().size();
    auto conv = StartConverting([&](TestConverter& t) { t.CheckStalling = c.checkStalling; });
    uint32_t elapsed = 0;
    if (c.progressAt >= 0) {
      Tick(*conv, static_cast<uint32_t>(c.progressAt));
      progress.SetStatusText("Current file size: 100 Bytes");
      elapsed = static_cast<uint32_t>(c.progressAt);
    }
    Tick(*conv, c.tickAt - elapsed);
    EXPECT_EQ(signals->IsSet(TBatchSignal::bsLimit), c.stops);
    auto lines = log.Lines();
    if (c.stops) {
      ASSERT_EQ(lines.size(), linesBefore + 1);
      EXPECT_EQ(lines.back(), Line(AbortLine("Max progress stalling time exceeded"), 3));
      EXPECT_EQ(conv->LastAbortReason(), "Max progress stalling time exceeded");
      // The limit is a stop request like any other: the next tick waits for
      // the conversion to end.
      Tick(*conv, kSecond);
      EXPECT_EQ(conv->State(), TWatchdogState::wsAborting);
    } else {
      EXPECT_EQ(lines.size(), linesBefore);
    }
    conv->Close();
  }
}

TEST_F(WatchdogTest, PausesCountNeitherAsConversionTimeNorAsStalling) {
  auto conv = StartConverting([](TestConverter& t) {
    t.CheckMaxConversionTime = true;
    t.MaxConversionTime = 5;
  });
  Tick(*conv, 50 * kSecond);
  progress.SetStatusText("working");

  // Paused during a tick: the watchdog stands still with the batch.
  platform::NamedEvent& run = *signals->Run();
  // With the run event reset, a tick blocks on it; WaiterCount reaching 1 shows the tick is
  // waiting. The ten minutes passed meanwhile count neither as conversion time nor as stalling.
  run.Reset();
  std::thread ticker([&] { conv->SendTimerTick(); });
  ASSERT_TRUE(WaitUntil([&] { return run.WaiterCount() == 1; }));
  clock.Advance(10 * kMinute);
  run.Set();
  ticker.join();
  EXPECT_TRUE(log.Lines().empty());

  // Five more 50 s steps with progress bring the unpaused conversion time to 50 + 250 = 300 s,
  // exactly 5 minutes, and keep stalling below 60 s.
  for (int i = 0; i < 5; ++i) {
    Tick(*conv, 50 * kSecond);
    progress.SetStatusText("working");
  }
  // 300 s of conversion: not more than 5 minutes yet.
  EXPECT_TRUE(log.Lines().empty());
  Tick(*conv, 1);
  ASSERT_EQ(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0], Line(AbortLine("Max conversion time exceeded"), 3));
  EXPECT_TRUE(signals->IsSet(TBatchSignal::bsLimit));
  conv->Close();
}

// After Skip, the next tick moves to aborting, and the conversion then has 30 s to end. At exactly
// 30 s nothing happens. If the end arrives, later ticks leave the converter open; otherwise one
// more millisecond terminates it.
TEST_F(WatchdogTest, StopRequestNotFollowedByTheEndTerminatesTheConversion) {
  for (bool endsInTime : {true, false}) {
    SCOPED_TRACE(endsInTime ? "ends in time" : "does not end");
    signals->ClearForDocument();
    progress.StartProgress(false);
    auto conv = StartConverting();
    signals->Skip()->Set();
    Tick(*conv, kSecond);
    EXPECT_EQ(conv->State(), TWatchdogState::wsAborting);
    Tick(*conv, 30 * kSecond);
    EXPECT_EQ(conv->terminations, 0);
    if (endsInTime) {
      conv->SendEndConversion();
      Tick(*conv, 10 * kMinute);
      EXPECT_EQ(conv->terminations, 0);
      EXPECT_TRUE(conv->IsOpen());
      EXPECT_EQ(progress.StartCount(), 1);
      conv->Close();
      progress.FinishProgress();
      continue;
    }
    // Termination logs and shows kConversionThreadAborted, closes the converter, drops it to idle
    // and finishes the progress run.
    Tick(*conv, 1);
    EXPECT_EQ(conv->terminations, 1);
    EXPECT_EQ(conv->State(), TWatchdogState::wsIdle);
    EXPECT_FALSE(conv->IsOpen());
    const std::string message(kConversionThreadAborted);
    EXPECT_EQ(conv->FailureMessage(), message);
    EXPECT_EQ(log.Lines().back(), Line(message, 47));
    EXPECT_EQ(boxes.errors, std::vector<std::string>{message});
    // The run is over.
    EXPECT_EQ(progress.StartCount(), 0);
    EXPECT_EQ(progress.GetHeaderText(), "Closing Batch Converter...");
    // Closed: a late notice or tick does nothing and does not block.
    conv->SendEndConversion();
    conv->SendTimerTick();
  }
}

// The status tells which stop is set: none gives false and 0, a limit from RequestAbort gives 5,
// Skip gives 6, and Cancel gives 3 even while Skip stays set.
TEST_F(WatchdogTest, CheckBatchSignalsGivesTheStatusOfTheStop) {
  int status = -1;
  EXPECT_FALSE(converter->CheckBatchSignals(status));
  EXPECT_EQ(status, 0);
  converter->RequestAbort("test limit");
  EXPECT_TRUE(converter->CheckBatchSignals(status));
  EXPECT_EQ(status, 5);
  signals->ClearForDocument();
  signals->Skip()->Set();
  EXPECT_TRUE(converter->CheckBatchSignals(status));
  EXPECT_EQ(status, 6);
  signals->Cancel()->Set();
  EXPECT_TRUE(converter->CheckBatchSignals(status));
  EXPECT_EQ(status, 3);

  converter->SetBatchSignals(nullptr);
  EXPECT_FALSE(converter->CheckBatchSignals(status));
  EXPECT_EQ(status, 0);
}

// With no signals the limit cannot be raised. Each tick still past the stalling limit logs the
// failed attempt again, and the state stays converting.
TEST_F(WatchdogTest, WithoutALimitSignalTheAbortFailsAndTheChecksGoOn) {
  auto conv = StartConverting([](TestConverter& t) { t.SetBatchSignals(nullptr); });
  Tick(*conv, 60001);
  Tick(*conv, kSecond);
  const Line failed{
      "Attempt to abort the process due to Max progress stalling time exceeded failed.\r\n"
      " Error code: 9; Cardinal(hTimeout)=0",
      3};
  EXPECT_EQ(log.Lines(), (std::vector<Line>{failed, failed}));
  EXPECT_EQ(conv->State(), TWatchdogState::wsConverting);
  conv->Close();
}

TEST_F(WatchdogTest, UnresponsivenessIsCheckedOnlyWithAPingTarget) {
  // No target: nothing to ask, nothing stops.
  auto quiet = StartConverting([](TestConverter& t) { t.CheckStalling = false; });
  // The conversion-time check is off by default and stalling is off here, so ten minutes pass
  // without a stop.
  Tick(*quiet, 10 * kMinute);
  EXPECT_TRUE(log.Lines().empty());
  quiet->Close();

  std::mutex mutex;
  std::vector<std::function<void()>> pending;
  int pings = 0;
  auto conv = StartConverting([&](TestConverter& t) {
    // Each tick sends one ping, and the callback is only stored, so the test decides when the
    // answer arrives.
    t.SetPingTarget([&](std::function<void()> answered) {
      std::lock_guard lock(mutex);
      ++pings;
      pending.push_back(std::move(answered));
    });
  });
  auto answerAll = [&] {
    std::lock_guard lock(mutex);
    for (auto& answered : pending) answered();
    pending.clear();
  };
  // Four rounds of 59 s, each with progress and every ping answered, keep all limits under 60 s.
  for (int i = 0; i < 4; ++i) {
    Tick(*conv, 59 * kSecond);
    progress.SetStatusText("working");
    answerAll();
  }
  EXPECT_EQ(pings, 4);
  EXPECT_TRUE(log.Lines().empty());

  // The last answer arrives; then the window stops answering. The stalling
  // check would fire at the same tick, but one stop request is enough.
  Tick(*conv, 0);
  // The zero-length tick sent a ping that is never answered. 60000 ms later is exactly the
  // unresponsiveness timeout, so only the next millisecond stops the document.
  Tick(*conv, 60000);
  EXPECT_TRUE(log.Lines().empty());
  Tick(*conv, 1);
  EXPECT_EQ(log.Lines(), (std::vector<Line>{{AbortLine("Max unresponsiveness time exceeded"), 3}}));
  conv->Close();
}

// While AskQuestion waits for the user, the watchdog is idle, so the ten minutes the user takes
// count toward no limit. The measured 30 + 30 s stays within both the 60 s stalling limit and the
// 5 minute conversion limit.
TEST_F(WatchdogTest, QuestionsToTheUserAreNotMeasured) {
  class SlowUser : public IBatchQuestion {
   public:
    SlowUser(test::FakeClock& clock, TAbstractFileConverter& converter)
        : clock_(clock), converter_(converter) {}
    TBatchAnswer AskBatchQuestion(const std::string&, TBatchButtons, TBatchButton) override {
      stateWhileAsking = converter_.State();
      clock_.Advance(10 * kMinute);
      return TBatchAnswer::baYes;
    }
    bool Confirm(const std::string&, const std::string&) override { return true; }
    TWatchdogState stateWhileAsking = TWatchdogState::wsConverting;

   private:
    test::FakeClock& clock_;
    TAbstractFileConverter& converter_;
  };

  auto conv = StartConverting([](TestConverter& t) {
    t.CheckMaxConversionTime = true;
    t.MaxConversionTime = 5;
  });
  SlowUser user(clock, *conv);
  progress.SetQuestion(&user);
  progress.SetWatchdog(conv.get());
  Tick(*conv, 30 * kSecond);
  EXPECT_EQ(progress.AskQuestion("Overwrite?"), engine::IProgressIndicator::kAnswerYes);
  EXPECT_EQ(user.stateWhileAsking, TWatchdogState::wsIdle);
  EXPECT_EQ(conv->State(), TWatchdogState::wsConverting);
  Tick(*conv, 30 * kSecond);
  EXPECT_TRUE(log.Lines().empty());
  progress.SetWatchdog(nullptr);
  conv->Close();
}

// A failed watchdog start leaves the converter closed with a message, and a later successful Open
// clears that message.
TEST_F(WatchdogTest, OpenReportsAWatchdogThatCannotStart) {
  converter->failStart = true;
  EXPECT_FALSE(converter->Open());
  EXPECT_EQ(converter->FailureMessage(), "Unable to initialize watchdog thread.");
  EXPECT_FALSE(converter->IsOpen());
  converter->SendStartConversion();  // no watchdog: returns at once
  EXPECT_EQ(converter->State(), TWatchdogState::wsIdle);

  converter->failStart = false;
  ASSERT_TRUE(converter->Open());
  EXPECT_EQ(converter->FailureMessage(), "");
  EXPECT_TRUE(converter->IsOpen());
}

// What a conversion thread saw after it came back from being stuck.
struct LateReport {
  // Starts true, so a false after the run shows that CommitCurrent refused the abandoned thread.
  bool committed = true;
  bool stop = false;
  int status = 0;
};

TEST_F(WatchdogTest, AnAbandonedConversionThreadLeavesWithoutEffect) {
  // The converter's own timer thread ticks here, so the test only moves the clock and waits for
  // states.
  converter->SetTickInterval(1ms);  // the timer ticks on its own here
  progress.StartProgress(false);
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto report = std::make_shared<LateReport>();
  auto thread = TConversionThread::Start([conv = converter, released, report] {
    if (!conv->Open()) return;
    conv->SendStartConversion();
    released.wait();  // deaf to every stop request
    report->committed = TConversionThread::CommitCurrent([] {});
    report->stop = conv->CheckBatchSignals(report->status);
    conv->ProgressInterface().SetStatusText("late");
    conv->SendEndConversion();
    conv->Close();
  });
  // Whatever fails below, the thread must not outlive the fixture it uses.
  struct Release {
    // Now sets the promise at most once and then drops it, because a promise's value can be set
    // only once. The destructor releases the thread and waits for it, so it never uses the fixture
    // after the test body ends.
    std::shared_ptr<std::promise<void>> promise;
    std::shared_ptr<TConversionThread> thread;
    void Now() {
      if (promise) promise->set_value();
      promise.reset();
    }
    ~Release() {
      Now();
      WaitUntil([this] { return thread->Finished(); });
    }
  } guard{release, thread};

  ASSERT_TRUE(WaitUntil([&] { return converter->State() == TWatchdogState::wsConverting; }));
  signals->Skip()->Set();
  ASSERT_TRUE(WaitUntil([&] { return converter->State() == TWatchdogState::wsAborting; }));
  // One millisecond past the 30 s abort timeout makes the watchdog give up on the thread.
  clock.Advance(30 * kSecond + 1);

  ASSERT_TRUE(WaitUntil([&] { return thread->Abandoned(); }));
  EXPECT_FALSE(thread->Wait());  // given up, not finished
  ASSERT_TRUE(WaitUntil([&] { return progress.StartCount() == 0; }));
  EXPECT_EQ(log.Lines().back(), Line(std::string(kConversionThreadAborted), 47));

  // The program goes on with a new run while the old thread is still stuck.
  signals->ClearForDocument();
  // Back to manual ticks for a new run opened on the same converter.
  converter->SetTickInterval(1h);
  ASSERT_TRUE(converter->Open());
  converter->SendStartConversion();

  guard.Now();
  ASSERT_TRUE(WaitUntil([&] { return thread->Finished(); }));
  // Once released, the old thread cannot commit and sees a stop with status 5. Its status text,
  // end notice and Close leave the new run converting and open.
  EXPECT_FALSE(report->committed);
  EXPECT_TRUE(report->stop);
  EXPECT_EQ(report->status, 5);
  EXPECT_EQ(progress.CurrentDisplay().hint, "");
  EXPECT_EQ(converter->State(), TWatchdogState::wsConverting);
  EXPECT_TRUE(converter->IsOpen());
}

TEST(WatchdogExitTest, TheProgramExitsNormallyWhileAnAbandonedThreadIsStuck) {
  // The threadsafe style re-runs the test binary for the child, so the child does not start with
  // the parent's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child must reach exit code 0 through std::exit although one of its threads stays blocked
  // forever.
  EXPECT_EXIT(
      {
        alarm(30);  // a hang at exit fails the test instead of stalling it
        test::FakeClock clock;
        TIntfProgressIndicator progress(clock);
        auto signals = std::make_shared<TBatchSignals>();
        auto converter = std::make_shared<TestConverter>(clock);
        converter->SetBatchSignals(signals);
        converter->SetProgressIndicator(&progress);
        converter->SetTickInterval(1ms);
        progress.StartProgress(false);
        auto never = std::make_shared<std::promise<void>>();
        auto thread = TConversionThread::Start([conv = converter, never] {
          conv->Open();
          conv->SendStartConversion();
          never->get_future().wait();
        });
        while (converter->State() != TWatchdogState::wsConverting) std::this_thread::sleep_for(1ms);
        signals->Cancel()->Set();
        while (converter->State() != TWatchdogState::wsAborting) std::this_thread::sleep_for(1ms);
        clock.Advance(30 * kSecond + 1);
        while (progress.StartCount() != 0) std::this_thread::sleep_for(1ms);
        converter.reset();  // only the stuck thread holds it now
        std::exit(thread->Abandoned() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pellucid::batch
