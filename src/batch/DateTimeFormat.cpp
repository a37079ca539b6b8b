/*
 * Turns a core::TDateTime, a day count from 1899-12-30 with the time of day as its fraction, into
 * text through strftime patterns read in a chosen time locale. A Locale wraps one LC_TIME handle
 * from newlocale and is shared by shared_ptr among copies of a format, so the handle is freed
 * once, when the last copy goes. BrokenDown splits the value into a std::tm, Text runs strftime_l
 * on it with the format's locale, and DateText, TimeText and DateTimeText pick the short date or
 * long time pattern.
 */
#include "batch/DateTimeFormat.h"

#include <langinfo.h>
#include <locale.h>
#include <time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>

namespace pellucid::batch {

struct TDateTimeFormat::Locale {
  // An unknown or unavailable name falls back to the "C" locale; the empty name that UserLocale
  // passes takes the settings from the environment.
  explicit Locale(const char* name) : handle(newlocale(LC_TIME_MASK, name, locale_t{})) {
    if (!handle) handle = newlocale(LC_TIME_MASK, "C", locale_t{});
  }
  ~Locale() {
    // The handle can still be null when even the "C" locale could not be made, so freelocale is
    // only called on a real one.
    if (handle) freelocale(handle);
  }
  // Not copyable, because two copies would free the same handle; copies of a format share one
  // Locale through shared_ptr instead.
  Locale(const Locale&) = delete;
  Locale& operator=(const Locale&) = delete;

  locale_t handle;
};

namespace {

constexpr int64_t kMillisecondsPerDay = 86'400'000;
constexpr int64_t kUnixEpochDays = 25569;  // 1970-01-01 counted from 1899-12-30

// Example: 25569.75 gives days 25569 and ms 64,800,000, which is 1970-01-01 18:00:00, tm_wday 4
// (Thursday) and tm_yday 0.
std::tm BrokenDown(core::TDateTime value) {
  int64_t days = static_cast<int64_t>(std::floor(value));
  // floor keeps the fraction in [0,1) for negative values too, so -0.25 becomes 18:00 on the day
  // before day 0.
  int64_t ms = std::llround((value - static_cast<double>(days)) * kMillisecondsPerDay);
  // A value a hair below midnight rounds up into the next day.
  if (ms >= kMillisecondsPerDay) {
    ++days;
    ms -= kMillisecondsPerDay;
  }
  using namespace std::chrono;
  const sys_days day{std::chrono::days{days - kUnixEpochDays}};
  const year_month_day ymd{day};
  std::tm tm{};
  tm.tm_year = static_cast<int>(ymd.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(ymd.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(ymd.day()));
  tm.tm_wday = static_cast<int>(weekday{day}.c_encoding());
  tm.tm_yday = static_cast<int>((day - sys_days{ymd.year() / January / 1}).count());
  // Milliseconds below a whole second are dropped, not rounded.
  const int64_t seconds = ms / 1000;
  tm.tm_hour = static_cast<int>(seconds / 3600);
  tm.tm_min = static_cast<int>(seconds / 60 % 60);
  tm.tm_sec = static_cast<int>(seconds % 60);
  tm.tm_isdst = -1;
  return tm;
}

}  // namespace

TDateTimeFormat::TDateTimeFormat(std::string shortDate, std::string longTime)
    : TDateTimeFormat(std::move(shortDate), std::move(longTime), std::make_shared<Locale>("C")) {}

TDateTimeFormat::TDateTimeFormat(std::string shortDate, std::string longTime,
                                 std::shared_ptr<const Locale> locale)
    : shortDate_(std::move(shortDate)),
      longTime_(std::move(longTime)),
      locale_(std::move(locale)) {}

// The patterns are read from the same handle that later formats with them, and they are copied
// into strings at once, since later nl_langinfo calls may overwrite the returned buffer.
TDateTimeFormat TDateTimeFormat::UserLocale() {
  auto locale = std::make_shared<Locale>("");
  std::string date = nl_langinfo_l(D_FMT, locale->handle);
  std::string time = nl_langinfo_l(T_FMT, locale->handle);
  return TDateTimeFormat(std::move(date), std::move(time), std::move(locale));
}

// The buffer starts at 64 bytes and doubles (128, 256, up to 4096) while strftime_l returns 0; at
// 4096 an empty text is returned. An empty pattern returns an empty text without any call.
std::string TDateTimeFormat::Text(const std::string& pattern, core::TDateTime value) const {
  if (pattern.empty()) return {};
  const std::tm tm = BrokenDown(value);
  std::string out(64, '\0');
  for (;;) {
    const size_t n = strftime_l(out.data(), out.size(), pattern.c_str(), &tm, locale_->handle);
    // 0 is also the length of a legitimately empty result; stop growing at
    // a size no date format needs.
    if (n > 0 || out.size() >= 4096) {
      // n does not count the terminating null, so this drops it together with the unused tail.
      out.resize(n);
      return out;
    }
    out.resize(out.size() * 2);
  }
}

std::string TDateTimeFormat::DateText(core::TDateTime value) const {
  return Text(shortDate_, value);
}

std::string TDateTimeFormat::TimeText(core::TDateTime value) const {
  return Text(longTime_, value);
}

// The date and the time are formatted separately from the same value; for example, with patterns
// %m/%d/%y and %H:%M:%S in the "C" locale, 25569.75 gives "01/01/70 18:00:00".
std::string TDateTimeFormat::DateTimeText(core::TDateTime value, std::string_view separator) const {
  std::string text = DateText(value);
  text.append(separator).append(TimeText(value));
  return text;
}

}  // namespace pellucid::batch
