#pragma once

#include <time.h>

#include <chrono>
#include <cstdint>

namespace pellucid::platform {

// A millisecond tick counter. Like the system counter that the time limits
// were designed around, it is 32 bits wide and wraps after 49.7 days, so an
// interval is always the unsigned difference of two ticks (TicksBetween).
class IClock {
 public:
  virtual ~IClock() = default;
  virtual uint32_t TickCount() = 0;
};

// Milliseconds of the monotonic clock, truncated to 32 bits. The coarse
// variant (a few milliseconds of resolution, like any tick count) is read
// without a system call and far cheaper: progress reports read it for every
// lexeme of a document.
class SteadyTickClock final : public IClock {
 public:
  uint32_t TickCount() override {
    timespec now{};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
  }
};

// The clock that everything uses unless a test hands in its own.
inline IClock& SystemClock() {
  static SteadyTickClock clock;
  return clock;
}

inline uint32_t GetTickCount() { return SystemClock().TickCount(); }

// Milliseconds from `from` to `to`, correct across one wrap-around.
inline constexpr uint32_t TicksBetween(uint32_t from, uint32_t to) { return to - from; }

}  // namespace pellucid::platform
