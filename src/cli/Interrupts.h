#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace pellucid::cli {

// Ctrl+C, SIGTERM or SIGHUP while a run is going on: the first asks the run
// to stop after the current document (as the Abort button does), the second
// removes the files being written and ends the program at once. Cleaning
// never writes over an input before its result is complete, so ending at
// once loses no file.
class TInterruptWatcher {
 public:
  explicit TInterruptWatcher(std::function<void()> onFirst);
  ~TInterruptWatcher();
  TInterruptWatcher(const TInterruptWatcher&) = delete;
  TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

 private:
  std::atomic<bool> stop_{false};
  int signals_ = -1;  // signalfd of the stop signals
  int wake_ = -1;     // eventfd that ends the watcher
  std::thread thread_;
};

}  // namespace pellucid::cli
