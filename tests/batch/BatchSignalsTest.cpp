/*
 * Checks TBatchSignals, which holds four named events (cancel, limit, skip and run) under one
 * fresh GUID per instance. The tests cover how the names are built and how an event is reached by
 * its name alone. They also cover how CheckBatchSignals ranks the stop signals and blocks while
 * the run event is reset, how an instance opened from names copes with missing events, and which
 * events each clearing call resets. The pause test runs the check on a second thread and waits on
 * the event's waiter count before it releases the event.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <regex>
#include <thread>

#include "batch/BatchSignals.h"

namespace pellucid::batch {
namespace {

using namespace std::chrono_literals;

// Waits (briefly) until `n` threads stand still on the event.
void WaitForWaiters(const platform::NamedEvent& event, int n) {
  // Polls every millisecond for at most five seconds, so a thread that never arrives fails the
  // assertion instead of hanging the test.
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (event.WaiterCount() < n && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  ASSERT_EQ(event.WaiterCount(), n);
}

TEST(BatchSignalsTest, FourSignalsUnderOneFreshGuidAndTheirNumbers) {
  TBatchSignals signals;
  const std::string cancel = signals.Name(TBatchSignal::bsCancel);
  std::smatch m;
  // The name must be an upper-case, braced version-4 GUID followed by ".0"; group 1 captures the
  // braced GUID so the other three names can be checked against it.
  ASSERT_TRUE(std::regex_match(
      cancel, m, std::regex(R"((\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\})\.0)")));
  const std::string guid = m[1];
  EXPECT_EQ(signals.Name(TBatchSignal::bsLimit), guid + ".1");
  EXPECT_EQ(signals.Name(TBatchSignal::bsSkip), guid + ".2");
  EXPECT_EQ(signals.Name(TBatchSignal::bsRun), guid + ".3");

  EXPECT_FALSE(signals.IsSet(TBatchSignal::bsCancel));
  EXPECT_FALSE(signals.IsSet(TBatchSignal::bsLimit));
  EXPECT_FALSE(signals.IsSet(TBatchSignal::bsSkip));
  // Only the run event starts set, so a fresh instance is not paused.
  EXPECT_TRUE(signals.IsSet(TBatchSignal::bsRun));

  // Registered: code that knows only the name reaches the same event.
  platform::NamedEvent::Open(signals.Name(TBatchSignal::bsSkip))->Set();
  EXPECT_TRUE(signals.IsSet(TBatchSignal::bsSkip));

  TBatchSignals other;
  // A second instance gets its own GUID, so two instances never share events.
  EXPECT_NE(other.Name(TBatchSignal::bsCancel), cancel);
}

TEST(BatchSignalsTest, CheckReportsTheFirstStopInTheOrderCancelLimitSkip) {
  struct Case {
    bool cancel, limit, skip;
    bool stop;
    int status;
  };
  // Each row gives the three stop flags, whether a stop is reported and the status written: cancel
  // wins over limit and skip (3), limit wins over skip (5), and skip alone gives 6.
  const Case cases[] = {
      {false, false, false, false, 0}, {false, false, true, true, 6}, {false, true, false, true, 5},
      {true, false, false, true, 3},   {false, true, true, true, 5},  {true, true, true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cancel << c.limit << c.skip);
    TBatchSignals signals;
    if (c.cancel) signals.Cancel()->Set();
    if (c.limit) signals.Limit()->Set();
    if (c.skip) signals.Skip()->Set();
    // Starts at -1 so the no-stop row shows that Check writes 0 itself.
    int status = -1;
    EXPECT_EQ(signals.CheckBatchSignals(status), c.stop);
    EXPECT_EQ(status, c.status);
  }
}

TEST(BatchSignalsTest, CheckWaitsWhilePaused) {
  TBatchSignals signals;
  signals.Run()->Reset();
  auto check = std::async(std::launch::async, [&] {
    int status = -1;
    bool stop = signals.CheckBatchSignals(status);
    return std::make_pair(stop, status);
  });
  // Ensures the async check is blocked on the run event; without it the timeout check could pass
  // only because the thread had not started yet.
  WaitForWaiters(*signals.Run(), 1);
  EXPECT_EQ(check.wait_for(0ms), std::future_status::timeout);
  signals.Run()->Set();
  EXPECT_EQ(check.get(), std::make_pair(false, 0));
}

TEST(BatchSignalsTest, OpenedByNameMissingSignalsAreSkipped) {
  TBatchSignals owner;
  owner.Cancel()->Set();
  owner.Run()->Reset();

  // The three names that travel in the options, without the run signal:
  // a paused batch does not hold this reader back.
  TBatchSignals reader(owner.Name(TBatchSignal::bsCancel), owner.Name(TBatchSignal::bsLimit),
                       owner.Name(TBatchSignal::bsSkip), "");
  EXPECT_EQ(reader.Run(), nullptr);
  EXPECT_EQ(reader.Name(TBatchSignal::bsRun), "");
  int status = 0;
  EXPECT_TRUE(reader.CheckBatchSignals(status));
  EXPECT_EQ(status, 3);

  // An empty name and an unregistered name both leave that signal absent, and Check then reports
  // no stop with status 0.
  TBatchSignals none("", "no such signal", "", "");
  status = -1;
  EXPECT_FALSE(none.CheckBatchSignals(status));
  EXPECT_EQ(status, 0);
}

TEST(BatchSignalsTest, ClearingRules) {
  TBatchSignals signals;
  signals.Cancel()->Set();
  signals.Limit()->Set();
  signals.Skip()->Set();
  signals.Run()->Reset();

  // Before a document: the limit and the skip of the previous one go, a
  // cancel of the run stays.
  signals.ClearForDocument();
  EXPECT_TRUE(signals.IsSet(TBatchSignal::bsCancel));
  EXPECT_FALSE(signals.IsSet(TBatchSignal::bsLimit));
  EXPECT_FALSE(signals.IsSet(TBatchSignal::bsSkip));
  EXPECT_FALSE(signals.IsSet(TBatchSignal::bsRun));

  // ClearCancel resets only cancel; run stays reset as it was left.
  signals.ClearCancel();
  EXPECT_FALSE(signals.IsSet(TBatchSignal::bsCancel));
  EXPECT_FALSE(signals.IsSet(TBatchSignal::bsRun));
}

}  // namespace
}  // namespace pellucid::batch
