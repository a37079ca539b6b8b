/*
 * Runs each run's conversion on a detached thread that can be abandoned, and a watchdog thread
 * that measures the conversion of each document against a maximum time, an answer to pings and a
 * progress change. Open records the calling conversion thread, creates a fresh mailbox, starts the
 * watchdog and waits on the confirm event until it has initialised. The watchdog loop takes queued
 * messages, or makes a timer message when a tick interval passes, and handles each one under
 * stateMutex_. Start and end notices are instead handled on the caller's thread under that same
 * lock. When a limit is exceeded the limit signal is raised; if the conversion then does not end
 * within the abort timeout, the watchdog abandons the thread and closes itself. Close and the
 * destructor ask the loop to quit and wait for the ended event, except on the watchdog thread,
 * where they only ask.
 */
#include "batch/Watchdog.h"

#include <cerrno>
#include <deque>
#include <system_error>

#include "batch/TraceLog.h"
#include "core/Messages.h"

namespace pellucid::batch {

using core::ClassBuilder;
using core::ClassInfo;
using platform::TicksBetween;

namespace {

// Set by the thread that Start creates, for as long as its work runs, so that Current,
// CurrentAbandoned and CommitCurrent find that thread's object; it is null on every other thread.
thread_local std::shared_ptr<TConversionThread> tlsConversionThread;

// A trace that cannot be written must not take the watchdog down.
void TraceQuietly(std::string_view text) {
  // Trace may throw; swallowing the exception keeps the watchdog loop and its handlers running.
  try {
    Trace(text);
  } catch (...) {
  }
}

// While the batch is paused the watchdog waits for the run signal in slices
// of this length, so that Close still ends it.
constexpr std::chrono::milliseconds kPauseWaitSlice{50};

// kTimer is made by the watchdog loop itself when a tick interval passes without a message, and
// kPingAnswered is posted by the ping target's callback.
enum MessageKind { kStartConversion, kEndConversion, kTimer, kPingAnswered };

}  // namespace

// ---------------------------------------------------------------------------

std::shared_ptr<TConversionThread> TConversionThread::Start(std::function<void()> work) {
  // The lambda holds `self`, so the object outlives the thread even when every caller has dropped
  // its pointer; a std::system_error from the thread constructor reaches the caller.
  std::shared_ptr<TConversionThread> self(new TConversionThread);
  std::thread([self, work = std::move(work)]() mutable {
    tlsConversionThread = self;
    std::exception_ptr exception;
    try {
      work();
    } catch (...) {
      exception = std::current_exception();
    }
    // The captures are released here, before finished_ is set, so a Wait that returns true finds
    // them already gone.
    work = nullptr;
    tlsConversionThread.reset();
    {
      // finished_ and exception_ are set together under the lock, so a waiter whose predicate sees
      // finished_ also sees the exception.
      std::lock_guard lock(self->mutex_);
      self->finished_ = true;
      self->exception_ = exception;
    }
    self->cv_.notify_all();
  }).detach();
  return self;
}

std::shared_ptr<TConversionThread> TConversionThread::Current() { return tlsConversionThread; }

bool TConversionThread::CurrentAbandoned() {
  const TConversionThread* current = tlsConversionThread.get();
  return current && current->Abandoned();
}

bool TConversionThread::Wait() {
  std::unique_lock lock(mutex_);
  // The predicate is also true on abandonment, so this returns false for a thread that was given
  // up before its work returned.
  cv_.wait(lock, [this] { return finished_ || abandoned_.load(); });
  return finished_;
}

bool TConversionThread::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // False both on abandonment and when the timeout passes first.
  cv_.wait_for(lock, timeout, [this] { return finished_ || abandoned_.load(); });
  return finished_;
}

bool TConversionThread::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

std::exception_ptr TConversionThread::Exception() const {
  std::lock_guard lock(mutex_);
  return exception_;
}

void TConversionThread::Abandon() {
  {
    std::lock_guard lock(mutex_);
    // The flag is written under mutex_ so that a Wait between its predicate check and its sleep
    // cannot miss the notification.
    abandoned_ = true;
  }
  cv_.notify_all();
  // An effect that is running ends first: after Abandon nothing of the
  // thread takes effect any more.
  std::unique_lock lock(mutex_);
  // committing_ drops to 0 only when the last running effect leaves, and Leave then notifies under
  // mutex_.
  cv_.wait(lock, [this] { return committing_.load() == 0; });
}

// Runs for every progress report, so it takes no lock: the counter and the
// flag are written and read in the opposite order on the two sides (both
// sequentially consistent), so either the effect sees the flag or Abandon
// sees the effect and waits for it.
bool TConversionThread::Commit(const std::function<void()>& effect) {
  committing_.fetch_add(1);
  // Leave is a destructor, so the counter is decremented even when the effect throws, and Abandon
  // cannot wait forever for an effect that has ended.
  struct Leave {
    TConversionThread* self;
    ~Leave() {
      // Only the effect that leaves last, and only after abandonment, takes the lock to notify;
      // the lock keeps the notification from slipping in before Abandon sleeps.
      if (self->committing_.fetch_sub(1) == 1 && self->abandoned_.load()) {
        std::lock_guard lock(self->mutex_);
        self->cv_.notify_all();
      }
    }
  } leave{this};
  // Once abandoned, the effect is dropped and false returned; Leave still decrements the counter.
  if (abandoned_.load()) return false;
  effect();
  return true;
}

bool TConversionThread::CommitCurrent(const std::function<void()>& effect) {
  // No copy of the shared pointer: this runs for every progress report.
  if (TConversionThread* current = tlsConversionThread.get()) return current->Commit(effect);
  // Off a conversion thread nothing can abandon the caller, so the effect runs without the
  // counter.
  effect();
  return true;
}

// ---------------------------------------------------------------------------

struct TAbstractFileConverter::Message {
  // A MessageKind; `sender` lets Handle drop the notices of an abandoned thread, and `done` is set
  // under the mailbox mutex by the watchdog so that Send can wait for it.
  int kind;
  std::shared_ptr<TConversionThread> sender;
  bool done = false;
};

// The watchdog thread's message queue; one per Open, so that a notice sent
// late to a closed watchdog never reaches the next one.
struct TAbstractFileConverter::Mailbox {
  std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::shared_ptr<Message>> queue;
  // Once set it is never cleared: Post refuses messages and the loop ends.
  bool quit = false;

  bool QuitRequested() {
    std::lock_guard lock(mutex);
    return quit;
  }
  void RequestQuit() {
    {
      std::lock_guard lock(mutex);
      quit = true;
    }
    cv.notify_all();
  }
  void Post(int kind) {
    {
      std::lock_guard lock(mutex);
      if (quit) return;
      // Posted messages carry no sender and nobody waits for their `done`.
      queue.push_back(std::make_shared<Message>(Message{kind, nullptr}));
    }
    cv.notify_all();
  }
};

const ClassInfo& TAbstractFileConverter::StaticClassInfo() {
  using T = TAbstractFileConverter;
  // Built once, on the first call; the two timeouts in seconds are held to 10..600000.
  static const ClassInfo info =
      ClassBuilder<T>("TAbstractFileConverter")
          .Prop("TimeoutAfterAbortRequest", &T::TimeoutAfterAbortRequest, core::Range(10, 600000))
          .Prop("CheckUnaccessibility", &T::CheckUnaccessibility)
          .Prop("UnaccessibilityTimeout", &T::UnaccessibilityTimeout, core::Range(10, 600000))
          .Prop("CheckMaxConversionTime", &T::CheckMaxConversionTime)
          .Prop("MaxConversionTime", &T::MaxConversionTime)
          .Prop("CheckStalling", &T::CheckStalling)
          .Prop("MaxStallingTime", &T::MaxStallingTime)
          .Build();
  return info;
}

TAbstractFileConverter::TAbstractFileConverter(platform::IClock& clock) : clock_(clock) {}

TAbstractFileConverter::~TAbstractFileConverter() { StopWatchdog(); }

void TAbstractFileConverter::CopyLimitsFrom(const TAbstractFileConverter& other) {
  // PreciseLimits is not a published property, so it is copied on its own.
  core::AssignPublishedProperties(*this, other);
  PreciseLimits = other.PreciseLimits;
}

std::string TAbstractFileConverter::FailureMessage() const {
  std::lock_guard lock(textMutex_);
  return failureMessage_;
}

void TAbstractFileConverter::SetFailureMessage(const std::string& message) {
  std::lock_guard lock(textMutex_);
  failureMessage_ = message;
}

std::string TAbstractFileConverter::LastAbortReason() const {
  std::lock_guard lock(textMutex_);
  return lastAbortReason_;
}

std::shared_ptr<TAbstractFileConverter::Mailbox> TAbstractFileConverter::CurrentMailbox() const {
  std::lock_guard lock(mailboxMutex_);
  return mailbox_;
}

// ---------------------------------------------------------------------------

bool TAbstractFileConverter::Open() {
  // An abandoned thread's Open is ignored, so it cannot restart the watchdog of a later run.
  if (TConversionThread::CurrentAbandoned()) return false;
  std::lock_guard life(lifecycleMutex_);
  // Ends any earlier watchdog first, including one that only asked itself to quit from
  // TerminateConversion.
  JoinWatchdog();
  SetFailureMessage("");
  std::shared_ptr<platform::NamedEvent> confirm, ended;
  try {
    confirm = platform::NamedEvent::Create("", false);
    ended = platform::NamedEvent::Create("", false);
  } catch (const std::exception&) {
    SetFailureMessage(std::string(core::MessageText(core::msg::sUnableCreateEvent)));
    return false;
  }
  // Settings in seconds become milliseconds and MaxConversionTime in minutes becomes milliseconds:
  // 30 minutes gives 1,800,000. The int64_t keeps a large minute count from overflowing 32 bits.
  limits_ = {int64_t{TimeoutAfterAbortRequest} * 1000, int64_t{UnaccessibilityTimeout} * 1000,
             int64_t{MaxConversionTime} * 60000,       int64_t{MaxStallingTime} * 1000,
             CheckUnaccessibility,                     CheckMaxConversionTime,
             CheckStalling};
  if (PreciseLimits.abortTimeoutMs > 0) limits_.abortTimeout = PreciseLimits.abortTimeoutMs;
  if (PreciseLimits.maxConversionTimeMs > 0) {
    limits_.maxConversionTime = PreciseLimits.maxConversionTimeMs;
    limits_.checkMaxConversionTime = true;
  }
  if (PreciseLimits.maxStallingTimeMs > 0) {
    limits_.maxStallingTime = PreciseLimits.maxStallingTimeMs;
    limits_.checkStalling = true;
  }
  // TerminateConversion abandons this thread; it is null when Open ran on another thread.
  conversionThread_ = TConversionThread::Current();
  started_ = false;
  state_ = TWatchdogState::wsIdle;
  auto mailbox = std::make_shared<Mailbox>();
  {
    // Published under mailboxMutex_ so that Close, Send and the ping callback on other threads see
    // the new mailbox.
    std::lock_guard lock(mailboxMutex_);
    mailbox_ = mailbox;
    confirm_ = confirm;
  }
  try {
    // The thread holds its own references to the mailbox and both events, so they stay alive after
    // the converter replaces or resets its own.
    std::thread([this, mailbox, confirm, ended] {
      WatchdogMain(mailbox, *confirm);
      ended->Set();
    }).detach();
    // Set only once the thread has started; on failure the JoinWatchdog below has nothing to wait
    // for and only asks for quit.
    watchdogEnded_ = ended;
  } catch (const std::system_error&) {
    SetFailureMessage(std::string(core::MessageText(core::msg::sUnableSpawnWdgThread)));
    JoinWatchdog();
    return false;
  }
  // WatchdogMain sets this event after initialisation, whether it succeeded or failed, and writes
  // started_ before setting it.
  confirm->Wait();
  if (started_) {
    open_ = true;
    return true;
  }
  SetFailureMessage(std::string(core::MessageText(core::msg::sUnableIntWdgThread)));
  // The watchdog has already returned here; JoinWatchdog waits for its ended event.
  JoinWatchdog();
  return false;
}

void TAbstractFileConverter::Close() {
  // Ignored on an abandoned thread, so that thread cannot stop the watchdog of a later run.
  if (TConversionThread::CurrentAbandoned()) return;
  if (OnWatchdogThread()) {
    // The thread cannot wait for itself: it ends after the current message,
    // and the next Open or Close joins it.
    std::shared_ptr<Mailbox> mailbox;
    {
      std::lock_guard lock(mailboxMutex_);
      mailbox = mailbox_;
      confirm_.reset();
    }
    if (mailbox) mailbox->RequestQuit();
    open_ = false;
    return;
  }
  // On any other thread, waits for the watchdog to end, under lifecycleMutex_.
  StopWatchdog();
}

void TAbstractFileConverter::StopWatchdog() {
  if (OnWatchdogThread()) {
    // Only a derived destructor run by the watchdog itself gets here.
    if (auto mailbox = CurrentMailbox()) mailbox->RequestQuit();
    open_ = false;
    return;
  }
  std::lock_guard life(lifecycleMutex_);
  JoinWatchdog();
}

void TAbstractFileConverter::JoinWatchdog() {
  std::shared_ptr<Mailbox> mailbox;
  {
    std::lock_guard lock(mailboxMutex_);
    mailbox = mailbox_;
    confirm_.reset();
  }
  if (mailbox) mailbox->RequestQuit();
  // The watchdog's thread sets this event only after WatchdogMain has returned.
  if (watchdogEnded_) watchdogEnded_->Wait();
  // Cleared so that a later Open, Close or destructor finds nothing left to wait for.
  watchdogEnded_.reset();
  open_ = false;
}

// ---------------------------------------------------------------------------

void TAbstractFileConverter::WatchdogMain(const std::shared_ptr<Mailbox>& mailbox,
                                          platform::NamedEvent& confirm) {
  // Set first, so that OnWatchdogThread already holds inside InitializeWatchdog and a Close from
  // there takes the path that does not wait.
  watchdogThreadId_ = std::this_thread::get_id();
  bool initialized = false;
  try {
    // An exception from InitializeWatchdog counts as a failed start.
    initialized = InitializeWatchdog();
  } catch (...) {
  }
  if (!initialized) {
    TraceQuietly("Failed to create Watchdog window");
    watchdogThreadId_ = std::thread::id();
    confirm.Set();
    return;
  }
  TraceQuietly("WM_CREATE message received...");
  state_ = TWatchdogState::wsIdle;
  started_ = true;
  confirm.Set();

  // Copied once, so a later SetTickInterval does not change a running watchdog.
  const auto interval = tickInterval_;
  auto nextTick = std::chrono::steady_clock::now() + interval;
  std::unique_lock lock(mailbox->mutex);
  while (!mailbox->quit) {
    std::shared_ptr<Message> message;
    if (mailbox->queue.empty()) {
      // A quit or a new message ends the wait early and the loop checks again; nextTick moves on
      // only when the wait times out, so messages do not delay the tick.
      if (mailbox->cv.wait_until(lock, nextTick,
                                 [&] { return mailbox->quit || !mailbox->queue.empty(); }))
        continue;
      message = std::make_shared<Message>(Message{kTimer, nullptr});
      nextTick = std::chrono::steady_clock::now() + interval;
    } else {
      message = mailbox->queue.front();
      mailbox->queue.pop_front();
    }
    // The mailbox is unlocked while handling, so ping answers and Sends can queue meanwhile;
    // stateMutex_ serialises the handling with the start and end notices handled on the caller's
    // thread.
    lock.unlock();
    try {
      std::lock_guard state(stateMutex_);
      Handle(*message);
    } catch (const std::exception& e) {
      TraceQuietly(std::string("Watchdog: ") + e.what());
    } catch (...) {
      TraceQuietly("Watchdog: unknown exception");
    }
    lock.lock();
    // Set under the mailbox lock and notified, so a Send waiting for this message returns.
    message->done = true;
    mailbox->cv.notify_all();
  }
  // Messages still queued at quit are marked done, so no sender waits for them forever.
  for (auto& pending : mailbox->queue) pending->done = true;
  mailbox->queue.clear();
  mailbox->cv.notify_all();
  lock.unlock();
  state_ = TWatchdogState::wsIdle;
  watchdogThreadId_ = std::thread::id();
}

void TAbstractFileConverter::Send(int kind) {
  auto sender = TConversionThread::Current();
  if (OnWatchdogThread()) {
    // The watchdog cannot queue a message and then wait for itself, so it handles the message
    // directly.
    Handle(Message{kind, std::move(sender)});
    return;
  }
  auto mailbox = CurrentMailbox();
  if (!mailbox) return;
  if (kind == kStartConversion || kind == kEndConversion) {
    // The notices of every document are taken on the caller's thread under
    // the watchdog's lock, which spares two thread switches each; they
    // still return only once taken.
    std::lock_guard state(stateMutex_);
    // After a quit request, notices do nothing even though the thread may still be running.
    if (mailbox->QuitRequested()) return;
    Handle(Message{kind, std::move(sender)});
    return;
  }
  auto message = std::make_shared<Message>(Message{kind, std::move(sender)});
  std::unique_lock lock(mailbox->mutex);
  // Checked under the lock that the final drain also holds, so a message is either refused here or
  // marked done when the loop ends.
  if (mailbox->quit) return;
  mailbox->queue.push_back(message);
  mailbox->cv.notify_all();
  // Returns when the watchdog has handled the message or drained it at quit.
  mailbox->cv.wait(lock, [&] { return message->done; });
}

void TAbstractFileConverter::SendStartConversion() { Send(kStartConversion); }
void TAbstractFileConverter::SendEndConversion() { Send(kEndConversion); }
void TAbstractFileConverter::SendTimerTick() { Send(kTimer); }

void TAbstractFileConverter::Handle(const Message& message) {
  // The notices of a conversion that was given up no longer count.
  if (message.sender && message.sender->Abandoned()) return;
  switch (message.kind) {
    case kStartConversion: {
      TraceQuietly("Start Conversion message received...");
      uint32_t now = clock_.TickCount();
      // Every measurement starts afresh for each document, pauses included.
      startTime_ = lastAnswerTime_ = lastProgressSeen_ = now;
      totalPaused_ = 0;
      // Resets the indicator's progress time too, so the stalling check does not measure from the
      // previous document.
      if (progress_) progress_->SetLastProgressTime(now);
      state_ = TWatchdogState::wsConverting;
      break;
    }
    case kEndConversion:
      TraceQuietly("End Conversion message received...");
      state_ = TWatchdogState::wsIdle;
      break;
    case kTimer:
      // OnTimer needs the mailbox to notice a quit request while the batch is paused.
      if (auto mailbox = CurrentMailbox()) OnTimer(*mailbox);
      break;
    case kPingAnswered:
      TraceQuietly("UpdateLastResponseTime");
      lastAnswerTime_ = clock_.TickCount();
      break;
  }
}

void TAbstractFileConverter::OnTimer(Mailbox& mailbox) {
  TraceQuietly("Timer message received...");
  switch (state_.load()) {
    case TWatchdogState::wsConverting:
      OnConvertingTimer(mailbox);
      break;
    case TWatchdogState::wsAborting:
      TraceQuietly("Waiting for abort timer message...");
      // With the default 30 s, the conversion is terminated on the first tick after more than
      // 30000 ms have passed since the stop request.
      if (limits_.abortTimeout < TicksBetween(stopRequestTime_, clock_.TickCount()))
        TerminateConversion();
      break;
    case TWatchdogState::wsIdle:
      break;
  }
}

void TAbstractFileConverter::OnConvertingTimer(Mailbox& mailbox) {
  bool paused = false;
  uint32_t pauseStart = clock_.TickCount();
  platform::NamedEvent* run = signals_ ? signals_->Run() : nullptr;
  if (run && !run->IsSet()) {
    // The watchdog stands still with the batch.
    while (!run->WaitFor(kPauseWaitSlice))
      if (mailbox.QuitRequested()) return;
    paused = true;
    // For example, a pause of 5000 ms adds 5000 to totalPaused_, which the maximum conversion time
    // then leaves out.
    totalPaused_ += TicksBetween(pauseStart, clock_.TickCount());
  }

  TraceQuietly("Timer message in active state received...");
  uint32_t now = clock_.TickCount();
  // bsLimit is also what RequestAbort sets, so the watchdog's own abort reaches this branch on the
  // next tick and starts the abort timeout.
  if (signals_ && (signals_->IsSet(TBatchSignal::bsCancel) || signals_->IsSet(TBatchSignal::bsLimit) ||
                   signals_->IsSet(TBatchSignal::bsSkip))) {
    TraceQuietly("Abort request detected...");
    stopRequestTime_ = now;
    state_ = TWatchdogState::wsAborting;
    return;
  }

  if (limits_.checkMaxConversionTime &&
      limits_.maxConversionTime < static_cast<uint32_t>(now - startTime_ - totalPaused_)) {
    TraceQuietly(kMaxConversionTimeExceeded);
    RequestAbort(std::string(kMaxConversionTimeExceeded));
    return;
  }

  if (limits_.checkUnaccessibility && pingTarget_) {
    if (paused) {
      // After a pause the last answer counts from now, so the paused time is not taken for
      // silence.
      lastAnswerTime_ = clock_.TickCount();
    } else if (limits_.unaccessibilityTimeout < TicksBetween(lastAnswerTime_, now)) {
      TraceQuietly(kMaxUnresponsivenessExceeded);
      RequestAbort(std::string(kMaxUnresponsivenessExceeded));
      return;
    } else {
      TraceQuietly("SendMessageCallback invoked");
      // The callback holds only a weak pointer; an answer arriving after Close finds the mailbox
      // gone or quitting and is dropped, and it never reaches a later Open's mailbox.
      std::weak_ptr<Mailbox> target = CurrentMailbox();
      pingTarget_([target] {
        if (auto mailbox = target.lock()) mailbox->Post(kPingAnswered);
      });
    }
  }

  if (limits_.checkStalling && progress_) {
    if (paused) progress_->SetLastProgressTime(clock_.TickCount());
    uint32_t lastProgress = progress_->LastProgressTime();
    lastProgressSeen_ = lastProgress;
    uint32_t stalled = TicksBetween(lastProgress, now);
    // The indicator may have noted a change after `now` was read; that is
    // no stall, not one of 49 days.
    if (stalled > 0x80000000u) stalled = 0;
    // A zero progress time is not measured. With the default 60 s, a stall of 60001 ms requests an
    // abort, and the next tick sees the limit signal.
    if (lastProgress != 0 && limits_.maxStallingTime < stalled)
      RequestAbort(std::string(kMaxStallingExceeded));
  }
}

// GCC 12 with the sanitizers takes the text member of a number argument's
// variant for uninitialised (a false positive of its optimiser).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void TAbstractFileConverter::RequestAbort(const std::string& reason) {
  {
    std::lock_guard lock(textMutex_);
    // Stored before the signal is set, so LastAbortReason is already readable when the conversion
    // sees the limit.
    lastAbortReason_ = reason;
  }
  std::string message;
  if (platform::NamedEvent* limit = signals_ ? signals_->Limit() : nullptr) {
    // The state is not changed here; the next converting tick sees the signal and moves to
    // wsAborting.
    limit->Set();
    message = core::FormatMessage(core::msg::sAbortingProcessReason, {reason});
  } else {
    // Without a limit signal there is nothing to set: the handle of the
    // message is null and the error that of a bad handle.
    message = core::FormatMessage(core::msg::sAbortFailed, {reason, EBADF, 0});
  }
  if (log_) log_->AddLine(message, kLogIconNotice);
  TraceQuietly(message);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void TAbstractFileConverter::TerminateConversion() {
  // Abandon waits for any report that is being committed; after it, the conversion thread's
  // reports no longer reach the indicator, so they cannot overwrite the closing text below.
  if (conversionThread_) conversionThread_->Abandon();
  // On the watchdog thread the sender is null, so this end notice is handled at once and sets the
  // state to idle.
  SendEndConversion();
  std::string message(kConversionThreadAborted);
  SetFailureMessage(message);
  if (log_) log_->AddLine(message, kLogIconFatal);
  if (messageBoxes_) messageBoxes_->ShowError(message);
  // On the watchdog thread Close only asks for quit; the loop ends after the current message.
  Close();
  if (progress_) {
    progress_->SetHeaderText(std::string(kClosingBatchConverter));
    progress_->FinishProgress();
  }
}

bool TAbstractFileConverter::CheckBatchSignals(int& status) {
  // An abandoned conversion is told to stop at once, whatever the signals of
  // a later run say.
  if (TConversionThread::CurrentAbandoned()) {
    // Status 5 is one of the values that CheckBatchSignals documents (3, 5, 6).
    status = 5;
    return true;
  }
  // Zero when there are no signals or no signal asks for the document to be abandoned.
  status = 0;
  return signals_ && signals_->CheckBatchSignals(status);
}

// ---------------------------------------------------------------------------

void TAbstractFileConverter::ProgressProxy::Forward(
    const std::function<void(TIntfProgressIndicator&)>& call) {
  // The indicator call runs as one commit of the calling conversion thread, so once the thread is
  // abandoned the call is dropped.
  TConversionThread::CommitCurrent([&] {
    if (auto* p = owner_.progress_) call(*p);
  });
}

void TAbstractFileConverter::ProgressProxy::SetInputFileName(const std::string& name) {
  Forward([&](TIntfProgressIndicator& p) { p.SetInputFileName(name); });
}

void TAbstractFileConverter::ProgressProxy::SetOutputFileName(const std::string& name) {
  Forward([&](TIntfProgressIndicator& p) { p.SetOutputFileName(name); });
}

void TAbstractFileConverter::ProgressProxy::SetStages(const std::vector<Stage>& stages) {
  Forward([&](TIntfProgressIndicator& p) { p.SetStages(stages); });
}

void TAbstractFileConverter::ProgressProxy::SetCurrentStage(int id) {
  Forward([&](TIntfProgressIndicator& p) { p.SetCurrentStage(id); });
}

void TAbstractFileConverter::ProgressProxy::SetStageProgress(float percent) {
  Forward([&](TIntfProgressIndicator& p) { p.SetStageProgress(percent); });
}

void TAbstractFileConverter::ProgressProxy::SetStatusText(const std::string& text) {
  Forward([&](TIntfProgressIndicator& p) { p.SetStatusText(text); });
}

int TAbstractFileConverter::ProgressProxy::AskQuestion(const std::string& text) {
  // Not under Commit: the question sends notices to the watchdog, which
  // must never wait for a commit that waits for it.
  if (TConversionThread::CurrentAbandoned()) return kAnswerNo;
  auto* p = owner_.progress_;
  // Without an indicator the answer is kAnswerNo.
  return p ? p->AskQuestion(text) : kAnswerNo;
}

}  // namespace pellucid::batch
