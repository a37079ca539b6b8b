#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace pellucid::cli {

// Ctrl+C, SIGTERM and SIGHUP. The program makes one watcher first thing in
// main, before it opens any file or starts any thread: the signals are
// blocked from then on and read by the watcher, so that one arriving at any
// moment is handled, never the default end. While a run is going on the
// first signal asks it to stop (as the Abort button does); outside a run,
// and at the second signal, the files being written are removed and the
// program ends at once. Cleaning never writes over an input before its
// result is complete, so ending at once loses no file.
class TInterruptWatcher {
 public:
  TInterruptWatcher();
  ~TInterruptWatcher();
  TInterruptWatcher(const TInterruptWatcher&) = delete;
  TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

  // The watcher of the program, when there is one.
  static TInterruptWatcher* Instance();
  // What the first signal does from now on; null ends at once again.
  void SetFirstHandler(std::function<void()> onFirst);
  // Whether a first signal was taken by a handler.
  bool Interrupted() const { return interrupted_.load(); }

 private:
  std::mutex mutex_;
  std::function<void()> onFirst_;
  std::atomic<bool> interrupted_{false};
  std::atomic<bool> stop_{false};
  int signals_ = -1;  // signalfd of the stop signals
  int wake_ = -1;     // eventfd that ends the watcher
  std::thread thread_;
};

// A run's handler of the first signal, for as long as it lives; makes a
// watcher of its own when the program has none (tests).
class TInterruptScope {
 public:
  explicit TInterruptScope(std::function<void()> onFirst);
  ~TInterruptScope();
  TInterruptScope(const TInterruptScope&) = delete;
  TInterruptScope& operator=(const TInterruptScope&) = delete;
  bool Interrupted() const { return watcher_->Interrupted(); }

 private:
  std::unique_ptr<TInterruptWatcher> own_;
  TInterruptWatcher* watcher_;
};

}  // namespace pellucid::cli
