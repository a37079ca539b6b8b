#pragma once

#include <atomic>
#include <cstdint>

#include "platform/TickCount.h"

namespace pellucid::test {

// A tick counter that moves only when the test moves it. It starts away
// from 0 because a tick of 0 means "never" to some of its readers.
class FakeClock : public platform::IClock {
 public:
  explicit FakeClock(uint32_t start = 1000) : now_(start) {}
  uint32_t TickCount() override { return now_.load(); }
  void Advance(uint32_t milliseconds) { now_ += milliseconds; }
  void Set(uint32_t tick) { now_ = tick; }

 private:
  std::atomic<uint32_t> now_;
};

}  // namespace pellucid::test
