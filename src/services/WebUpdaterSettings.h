#pragma once

// The stored part of the update check, section "Root.WebUpdater" of
// settings.ini: what the About window and the settings dialog edit.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ClassInfo.h"
#include "core/DateTime.h"

namespace pellucid::services {

// The program's own update description file; the setting UpdateFileURL
// replaces it.
inline constexpr std::string_view kDefaultUpdateFileUrl = "https://pellucid.example.org/update/update_info.ini";

// The last-write time of the running program's file as a date-time (0 when
// unknown).
core::TDateTime ProgramFileTime();
// A file time (seconds since the Unix epoch) as a local date-time.
core::TDateTime DateTimeFromUnix(int64_t seconds);

class TWebUpdaterSettings : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  // `programFileTime`: the default of LastUpdateDate, and the earliest
  // value it accepts.
  explicit TWebUpdaterSettings(core::TDateTime programFileTime = ProgramFileTime());

  bool AutoUpdate = true;
  bool CheckForBeta = false;
  int32_t AutoUpdateInterval = 7;  // days, 1..30
  std::string UpdateFileURL{kDefaultUpdateFileUrl};
  std::string LastDownloadedVersion;
  std::string LastDownloadedUpdate;
  // A PEM file with the public key that downloads must be signed with;
  // empty: the key built into the program.
  std::string PublicKeyFile;

  core::TDateTime LastUpdateDate() const { return lastUpdateDate_; }
  // Takes only a value later than both the current one and the program
  // file's last-write time.
  void SetLastUpdateDate(core::TDateTime value);
  core::TDateTime ProgramFileDate() const { return programFileTime_; }

  // When the automatic check is due at `now`: AutoUpdate is on and `now` is
  // later than LastUpdateDate + AutoUpdateInterval days.
  bool AutomaticCheckDue(core::TDateTime now) const;

  // Copies the stored properties.
  void AssignSettings(const TWebUpdaterSettings& other);

 private:
  core::TDateTime programFileTime_;
  core::TDateTime lastUpdateDate_;
};

}  // namespace pellucid::services
