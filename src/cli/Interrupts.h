#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace pellucid::cli {

// Ctrl+C while a run is going on: the first asks the run to stop (as the
// Abort button does), the second ends the program at once. Cleaning never
// writes over an input before its result is complete, so ending at once
// loses no file.
class TInterruptWatcher {
 public:
  explicit TInterruptWatcher(std::function<void()> onFirst);
  ~TInterruptWatcher();
  TInterruptWatcher(const TInterruptWatcher&) = delete;
  TInterruptWatcher& operator=(const TInterruptWatcher&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace pellucid::cli
