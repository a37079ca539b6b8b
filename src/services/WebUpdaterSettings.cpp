/*
 * Converts file times to the program's day-count date-times and keeps LastUpdateDate from moving
 * backwards. The constructor's default, the setter and AssignSettings all share one floor: the
 * program file's last-write time. StaticClassInfo registers the stored properties and routes
 * LastUpdateDate through its setter, so a loaded value obeys the same rule.
 */
#include "services/WebUpdaterSettings.h"

#include <sys/stat.h>

#include <ctime>

#include "platform/SettingsFolder.h"

namespace pellucid::services {

core::TDateTime DateTimeFromUnix(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30
  // Adding the zone offset before dividing into days gives local time; e.g. seconds 86400 with
  // tm_gmtoff 3600 gives 25569 + 90000/86400 ≈ 25570.0417.
  return kUnixEpochDays + static_cast<double>(seconds + local.tm_gmtoff) / 86400.0;
}

core::TDateTime ProgramFileTime() {
  struct stat st {};
  const std::string exe = platform::ExecutablePath();
  // A program path that is empty or cannot be read gives 0, so the setter's floor is then zero.
  if (exe.empty() || ::stat(exe.c_str(), &st) != 0) return 0;
  return DateTimeFromUnix(st.st_mtime);
}

TWebUpdaterSettings::TWebUpdaterSettings(core::TDateTime programFileTime)
    : programFileTime_(programFileTime), lastUpdateDate_(programFileTime) {}

void TWebUpdaterSettings::SetLastUpdateDate(core::TDateTime value) {
  // Both conditions must hold, so a loaded or copied date older than the stored one or the program
  // file is dropped without a word.
  if (value > lastUpdateDate_ && value > programFileTime_) lastUpdateDate_ = value;
}

bool TWebUpdaterSettings::AutomaticCheckDue(core::TDateTime now) const {
  // The interval counts in days because TDateTime counts days; with 7 and a last date of 45000.5,
  // the check is due only after 45007.5.
  return AutoUpdate && now > lastUpdateDate_ + AutoUpdateInterval;
}

void TWebUpdaterSettings::AssignSettings(const TWebUpdaterSettings& other) {
  AutoUpdate = other.AutoUpdate;
  CheckForBeta = other.CheckForBeta;
  AutoUpdateInterval = other.AutoUpdateInterval;
  UpdateFileURL = other.UpdateFileURL;
  LastDownloadedVersion = other.LastDownloadedVersion;
  LastDownloadedUpdate = other.LastDownloadedUpdate;
  PublicKeyFile = other.PublicKeyFile;
  SetLastUpdateDate(other.LastUpdateDate());
}

const core::ClassInfo& TWebUpdaterSettings::StaticClassInfo() {
  using T = TWebUpdaterSettings;
  static const core::ClassInfo info = core::ClassBuilder<T>("TWebUpdaterSettings")
                                          .Prop("AutoUpdate", &T::AutoUpdate)
                                          .Prop("CheckForBeta", &T::CheckForBeta)
                                          .Prop("AutoUpdateInterval", &T::AutoUpdateInterval, {1, 30})
                                          .Prop("LastUpdateDate", &T::LastUpdateDate, &T::SetLastUpdateDate)
                                          .WideStr("UpdateFileURL", &T::UpdateFileURL)
                                          .WideStr("LastDownloadedVersion", &T::LastDownloadedVersion)
                                          .WideStr("LastDownloadedUpdate", &T::LastDownloadedUpdate)
                                          .WideStr("PublicKeyFile", &T::PublicKeyFile)
                                          .Build();
  return info;
}

}  // namespace pellucid::services
