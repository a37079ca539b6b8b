#include "core/DateTime.h"

#include <chrono>
#include <ctime>

namespace pellucid::core {

TDateTime Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t t = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // Local wall-clock seconds since the Unix epoch, then shift the epoch.
  const double localSeconds = static_cast<double>(t) + static_cast<double>(local.tm_gmtoff);
  const double fraction =
      static_cast<double>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000) /
      1000.0;
  constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
  return kUnixEpochDays + (localSeconds + fraction) / 86400.0;
}

}  // namespace pellucid::core
