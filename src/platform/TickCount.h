#pragma once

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

// Milliseconds of the steady clock, truncated to 32 bits.
class SteadyTickClock final : public IClock {
 public:
  uint32_t TickCount() override {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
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
