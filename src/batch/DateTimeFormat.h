#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/DateTime.h"

namespace pellucid::batch {

// Date and time texts in the user's locale, as the conversion log and the
// statistics rows write them. The formats are strftime patterns; the log
// takes them once, when it is created, and tests hand in fixed ones.
class TDateTimeFormat {
 public:
  // Patterns read in the "C" locale (English names of months and days).
  TDateTimeFormat(std::string shortDate, std::string longTime);

  // The date and time formats of LC_TIME as the environment sets it (LC_ALL,
  // LC_TIME, LANG); the "C" locale when that names no installed locale.
  static TDateTimeFormat UserLocale();

  const std::string& ShortDate() const { return shortDate_; }
  const std::string& LongTime() const { return longTime_; }

  std::string DateText(core::TDateTime value) const;
  std::string TimeText(core::TDateTime value) const;
  // The short date, the separator, the long time.
  std::string DateTimeText(core::TDateTime value, std::string_view separator = " ") const;

 private:
  struct Locale;
  TDateTimeFormat(std::string shortDate, std::string longTime,
                  std::shared_ptr<const Locale> locale);
  std::string Text(const std::string& pattern, core::TDateTime value) const;

  std::string shortDate_;
  std::string longTime_;
  std::shared_ptr<const Locale> locale_;
};

}  // namespace pellucid::batch
