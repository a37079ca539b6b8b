#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "batch/BatchSignals.h"
#include "batch/ProgressIndicator.h"
#include "core/ClassInfo.h"
#include "engine/Progress.h"
#include "options/IConversionLog.h"
#include "options/IMessageBoxes.h"
#include "platform/TickCount.h"

namespace pellucid::engine {
class TProgramOptions;
class TResultInfo;
class TStatistics;
}  // namespace pellucid::engine

namespace pellucid::batch {

// Icons of the converter's log lines.
inline constexpr int kLogIconNotice = 3;
inline constexpr int kLogIconFatal = 47;

inline constexpr std::string_view kConversionThreadAborted =
    "Conversion thread was aborted after timeout had been exceeded.\r\n"
    "It is strongly recommended to save all your work and then restart the application.";
inline constexpr std::string_view kClosingBatchConverter = "Closing Batch Converter...";

// Reasons of a stop request by the watchdog.
inline constexpr std::string_view kMaxConversionTimeExceeded = "Max conversion time exceeded";
inline constexpr std::string_view kMaxUnresponsivenessExceeded = "Max unresponsiveness time exceeded";
inline constexpr std::string_view kMaxStallingExceeded = "Max progress stalling time exceeded";

// The thread that converts the documents of one run.
//
// A thread cannot be killed without leaving locks held and memory half
// written, so a conversion that ignores every stop request is abandoned
// instead: Abandon returns at once, the run ends without the thread, and the
// thread goes on until its work returns. From then on nothing it does takes
// effect: its reports pass through Commit, which drops them, and the
// converter ignores its notices, Open and Close. Its work must therefore
// hold shared ownership of everything it touches (the converter included),
// since nobody waits for it before freeing things.
class TConversionThread {
 public:
  // Runs `work` on a new detached thread. What `work` captures is released
  // on that thread before Wait returns. Throws std::system_error when no
  // thread can be started.
  static std::shared_ptr<TConversionThread> Start(std::function<void()> work);
  // The conversion thread the caller runs on, or null on any other thread.
  static std::shared_ptr<TConversionThread> Current();
  // True when the caller runs on an abandoned conversion thread.
  static bool CurrentAbandoned();

  // Waits until the work has returned or the thread was abandoned; true in
  // the first case.
  bool Wait();
  bool WaitFor(std::chrono::milliseconds timeout);
  bool Finished() const;
  // An exception that escaped the work, or null.
  std::exception_ptr Exception() const;

  // Waits for an effect that is running, then gives the thread up.
  void Abandon();
  bool Abandoned() const { return abandoned_.load(); }

  // Runs `effect` unless the thread was abandoned; true when it ran. An
  // effect must not wait for the thread that abandons (the watchdog).
  bool Commit(const std::function<void()>& effect);
  // Commit on the caller's conversion thread; elsewhere the effect just runs.
  static bool CommitCurrent(const std::function<void()>& effect);

 private:
  TConversionThread() = default;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool finished_ = false;
  std::exception_ptr exception_;
  std::atomic<bool> abandoned_{false};
  std::atomic<int> committing_{0};  // effects running on the thread
};

enum class TWatchdogState { wsIdle, wsConverting, wsAborting };

// Base of the batch converters: a watchdog thread measures the conversion of
// each document and, when a limit is exceeded, raises the limit signal; when
// a stop request (the user's or its own) is not followed by the end of the
// conversion within TimeoutAfterAbortRequest, it calls TerminateConversion.
//
// The limits are read when the converter opens; set them while it is
// closed, like the log, the indicator, the signals and the ping target.
class TAbstractFileConverter : public core::TPersistent,
                               public engine::IBatchSignals,
                               public IWatchdogNotices {
  PELLUCID_PERSISTENT

 public:
  explicit TAbstractFileConverter(platform::IClock& clock = platform::SystemClock());
  ~TAbstractFileConverter() override;
  TAbstractFileConverter(const TAbstractFileConverter&) = delete;
  TAbstractFileConverter& operator=(const TAbstractFileConverter&) = delete;

  // Published settings, stored in "Root.Converter".
  int32_t TimeoutAfterAbortRequest = 30;  // seconds, 10..600000
  bool CheckUnaccessibility = true;
  int32_t UnaccessibilityTimeout = 60;  // seconds, 10..600000
  bool CheckMaxConversionTime = false;
  int32_t MaxConversionTime = 30;  // minutes, pauses not counted
  bool CheckStalling = true;
  int32_t MaxStallingTime = 60;  // seconds without a progress change

  // Finer limits than the published ones, in milliseconds, for the command
  // line and tests; each one that is above zero replaces its published
  // setting (and turns its check on).
  struct TPreciseLimits {
    int64_t abortTimeoutMs = 0;
    int64_t maxConversionTimeMs = 0;
    int64_t maxStallingTimeMs = 0;
  };
  TPreciseLimits PreciseLimits;

  // The published settings and the precise limits of another converter.
  void CopyLimitsFrom(const TAbstractFileConverter& other);

  // Runs on the watchdog thread when a stop request was not followed by the
  // end of the conversion in time: abandons the conversion thread recorded
  // by Open, ends the measurement, logs kConversionThreadAborted (with a
  // message box), closes the converter and finishes the progress, so the
  // run ends. A specialisation adds what its conversion holds.
  virtual void TerminateConversion();
  // Starts the watchdog; called on the conversion thread before the first
  // document. False with FailureMessage() when the watchdog cannot start.
  virtual bool Open();
  // Converts one document; returns its status (0..6).
  virtual int ConvertFile(engine::TResultInfo& result, engine::TProgramOptions& options,
                          engine::TStatistics& statistics) = 0;
  // Stops the watchdog. On the watchdog thread it only asks it to end.
  virtual void Close();

  bool IsOpen() const { return open_.load(); }
  TWatchdogState State() const { return state_.load(); }
  std::string FailureMessage() const;
  std::string LastAbortReason() const;

  // Waits while the batch is paused, then tells whether the document must be
  // abandoned and with which status (3, 5, 6). Without signals: false.
  bool CheckBatchSignals(int& status) override;

  // The start- and end-conversion notices: they return once the watchdog
  // has taken them. Without a running watchdog they do nothing.
  void SendStartConversion() override;
  void SendEndConversion() override;
  // Runs one timer tick on the watchdog thread now, as the timer does every
  // tick interval, and returns when it has run.
  void SendTimerTick();

  // Sets the limit signal with `reason` and writes the outcome to the log
  // and the trace.
  void RequestAbort(const std::string& reason);

  // The progress indicator as the conversion thread reaches it: calls from
  // an abandoned conversion thread are dropped.
  engine::IProgressIndicator& ProgressInterface() { return progressProxy_; }

  void SetConversionLog(options::IConversionLog* log) { log_ = log; }
  void SetMessageBoxes(options::IMessageBoxes* boxes) { messageBoxes_ = boxes; }
  void SetProgressIndicator(TIntfProgressIndicator* progress) { progress_ = progress; }
  TIntfProgressIndicator* ProgressIndicator() const { return progress_; }
  void SetBatchSignals(std::shared_ptr<TBatchSignals> signals) { signals_ = std::move(signals); }
  const std::shared_ptr<TBatchSignals>& BatchSignals() const { return signals_; }
  // Asks the conversion's window whether it still answers: the target calls
  // `answered` (on any thread) when it has. Without a target the
  // unresponsiveness check does nothing.
  using PingTarget = std::function<void(std::function<void()> answered)>;
  void SetPingTarget(PingTarget target) { pingTarget_ = std::move(target); }
  // One second unless a test wants it otherwise.
  void SetTickInterval(std::chrono::milliseconds interval) { tickInterval_ = interval; }

 protected:
  // Runs on the watchdog thread before it confirms its start; false makes
  // Open fail with sUnableIntWdgThread.
  virtual bool InitializeWatchdog() { return true; }
  void SetFailureMessage(const std::string& message);
  // The conversion thread that called Open, or null when Open ran elsewhere.
  const std::shared_ptr<TConversionThread>& ConversionThread() const { return conversionThread_; }
  // Ends the watchdog thread and waits for it; a derived destructor calls
  // it first, since the watchdog calls the derived TerminateConversion.
  void StopWatchdog();
  platform::IClock& Clock() const { return clock_; }

 private:
  struct Mailbox;
  struct Message;
  struct Limits {
    int64_t abortTimeout, unaccessibilityTimeout, maxConversionTime, maxStallingTime;
    bool checkUnaccessibility, checkMaxConversionTime, checkStalling;
  };

  // Forwards to the indicator unless the calling conversion thread was
  // abandoned.
  class ProgressProxy final : public engine::IProgressIndicator {
   public:
    explicit ProgressProxy(TAbstractFileConverter& owner) : owner_(owner) {}
    void SetInputFileName(const std::string& name) override;
    void SetOutputFileName(const std::string& name) override;
    void SetStages(const std::vector<Stage>& stages) override;
    void SetCurrentStage(int id) override;
    void SetStageProgress(float percent) override;
    void SetStatusText(const std::string& text) override;
    int AskQuestion(const std::string& text) override;

   private:
    // Makes the call on the indicator, as one commit of the calling thread.
    void Forward(const std::function<void(TIntfProgressIndicator&)>& call);

    TAbstractFileConverter& owner_;
  };

  bool OnWatchdogThread() const { return watchdogThreadId_.load() == std::this_thread::get_id(); }
  std::shared_ptr<Mailbox> CurrentMailbox() const;
  void Send(int kind);
  void WatchdogMain(const std::shared_ptr<Mailbox>& mailbox, platform::NamedEvent& confirm);
  void Handle(const Message& message);
  void OnTimer(Mailbox& mailbox);
  void OnConvertingTimer(Mailbox& mailbox);
  void JoinWatchdog();

  platform::IClock& clock_;
  options::IConversionLog* log_ = nullptr;
  options::IMessageBoxes* messageBoxes_ = nullptr;
  TIntfProgressIndicator* progress_ = nullptr;
  std::shared_ptr<TBatchSignals> signals_;
  PingTarget pingTarget_;
  std::chrono::milliseconds tickInterval_{1000};
  ProgressProxy progressProxy_{*this};

  // Open, Close and the destructor, on threads other than the watchdog's.
  std::mutex lifecycleMutex_;
  // The watchdog thread runs detached and sets this event as its last act:
  // a watchdog that ended itself (TerminateConversion) needs nobody to join
  // it, even when its converter is never freed.
  std::shared_ptr<platform::NamedEvent> watchdogEnded_;
  std::atomic<std::thread::id> watchdogThreadId_{};
  mutable std::mutex mailboxMutex_;
  std::shared_ptr<Mailbox> mailbox_;
  std::shared_ptr<platform::NamedEvent> confirm_;
  std::shared_ptr<TConversionThread> conversionThread_;
  std::atomic<bool> started_{false};
  std::atomic<bool> open_{false};

  mutable std::mutex textMutex_;
  std::string failureMessage_;
  std::string lastAbortReason_;

  // The watchdog's state: written by the watchdog thread, and by the start
  // and end notices on the conversion's thread, under this lock.
  std::recursive_mutex stateMutex_;
  std::atomic<TWatchdogState> state_{TWatchdogState::wsIdle};
  Limits limits_{};
  uint32_t startTime_ = 0;
  uint32_t lastAnswerTime_ = 0;
  uint32_t lastProgressSeen_ = 0;
  uint32_t stopRequestTime_ = 0;
  uint32_t totalPaused_ = 0;
};

}  // namespace pellucid::batch
