#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>

#include "engine/Progress.h"
#include "platform/NamedEvent.h"

namespace pellucid::batch {

// The numbers of the four batch signals; a signal's name ends with its number.
enum class TBatchSignal : int { bsCancel = 0, bsLimit = 1, bsSkip = 2, bsRun = 3 };

// The four manual-reset events through which the user and the watchdog stop
// or pause the conversion of a batch:
//   cancel  set by Abort                       -> status 3 "User cancelled"
//   limit   set by the watchdog on a limit     -> status 5 "Timeout value was exceeded"
//   skip    set by Skip                        -> status 6 "Document was skipped"
//   run     reset while the batch is paused; the conversion and the watchdog
//           wait for it
// They are registered under one fresh GUID followed by "." and the number, so
// that code elsewhere can open them by name.
class TBatchSignals : public engine::IBatchSignals {
 public:
  // Creates the four under a fresh name: cancel, limit and skip not set, run
  // set.
  TBatchSignals();
  // A parallel job's signals: the cancel and run signals of `shared`, and
  // limit and skip signals of its own (a limit or a skip stops one document).
  static std::shared_ptr<TBatchSignals> ForJob(const TBatchSignals& shared);
  // Opens the existing signals of these names; a name that names no signal
  // (an empty one included) leaves that signal missing.
  TBatchSignals(const std::string& cancelName, const std::string& limitName,
                const std::string& skipName, const std::string& runName);

  // Null when the signal is missing.
  platform::NamedEvent* Signal(TBatchSignal s) const { return events_[Index(s)].get(); }
  platform::NamedEvent* Cancel() const { return Signal(TBatchSignal::bsCancel); }
  platform::NamedEvent* Limit() const { return Signal(TBatchSignal::bsLimit); }
  platform::NamedEvent* Skip() const { return Signal(TBatchSignal::bsSkip); }
  platform::NamedEvent* Run() const { return Signal(TBatchSignal::bsRun); }
  // The registered name, or empty when the signal is missing.
  std::string Name(TBatchSignal s) const;

  // True when the signal exists and is set.
  bool IsSet(TBatchSignal s) const;

  // When the progress window starts a run: no stop request is left over.
  void ClearCancel();
  // Before every document: a limit or skip of the previous one is forgotten.
  void ClearForDocument();

  // Waits while the batch is paused, then reports a stop request: status 3,
  // 5 or 6 (cancel, limit, skip, tested in this order) and true, or status 0
  // and false.
  bool CheckBatchSignals(int& status) override;
  // Threads held in CheckBatchSignals by a pause right now.
  int PausedWaiters() const { return pausedWaiters_.load(); }

 private:
  static constexpr size_t Index(TBatchSignal s) { return static_cast<size_t>(s); }
  std::array<std::shared_ptr<platform::NamedEvent>, 4> events_;
  std::atomic<int> pausedWaiters_{0};
};

// A fresh random GUID in its usual text form with braces and upper-case
// digits: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string NewGuidText();

}  // namespace pellucid::batch
