#pragma once

// The update check: fetches the update description file, compares versions,
// offers a newer one, shows its change log and licence, downloads the
// release file and verifies its size, CRC-32 and Ed25519 signature. A
// verified file is saved to the downloads folder for the user to install;
// the program never runs what it downloaded.

#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "core/DateTime.h"
#include "engine/Progress.h"
#include "services/HttpClient.h"
#include "services/UpdateInfo.h"
#include "services/WebUpdaterSettings.h"

namespace pellucid::batch {
class ILogMessageBox;
class TConversionLogger;
}

namespace pellucid::services {

// Files of the work folder.
inline constexpr std::string_view kUpdateInfoFile = "update_info.ini";
inline constexpr std::string_view kChangeLogFile = "update_change_log.txt";
inline constexpr std::string_view kLicenseFile = "update_license.txt";
inline constexpr std::string_view kSignatureFile = "update_setup.sig";
inline constexpr std::string_view kDownloadsFolder = "downloads";
inline constexpr std::string_view kDefaultSetupName = "update_setup";
inline constexpr int kUpdateLogIconError = 47;

// What the prompt window answers.
enum class TUpdatePromptResult { upDoNotUpdate = 0, upUpdateNow = 1, upViewChangeLog = 2 };

// The windows of the check. The worker thread calls them and waits; the
// desktop program shows them on its user-interface thread.
class IUpdateWindows {
 public:
  virtual ~IUpdateWindows() = default;
  virtual TUpdatePromptResult ShowUpdatePrompt(const TUpdateVersion& running,
                                               const TUpdateVersion& found) = 0;
  // True for "Update Now".
  virtual bool ShowChangeLog(const std::string& fileName, bool richText,
                             const TUpdateVersion& running) = 0;
  // True for "Accept".
  virtual bool ShowLicense(const std::string& fileName, bool richText) = 0;
  // The verified release file was saved: tell the user where it is.
  virtual void UpdateSaved(const std::string& fileName, const std::string& folder) = 0;
};

class TWebUpdater : public TWebUpdaterSettings {
  PELLUCID_PERSISTENT

 public:
  explicit TWebUpdater(core::TDateTime programFileTime = ProgramFileTime());

  // The settings folder; empty: the program's settings folder.
  std::string WorkFolder;
  // Downloads other than the saved release file are deleted after use.
  bool DeleteDownloadedFiles = false;
  THttpLimits Limits;

  void SetLogger(batch::TConversionLogger* logger) { logger_ = logger; }
  // Message boxes of the check's log lines; without one, the logger's own
  // message box shows them.
  void SetMessageBox(batch::ILogMessageBox* box) { messageBox_ = box; }
  void SetWindows(IUpdateWindows* windows) { windows_ = windows; }
  void SetProgress(engine::IProgressIndicator* progress) { progress_ = progress; }
  void SetClock(std::function<core::TDateTime()> clock) { clock_ = std::move(clock); }
  // Asks the running check to stop (the progress window's cancel).
  void Cancel() { cancelled_.store(true); }

  // "<product> v <major>.<minor, two digits>", and " BETA" for a beta build.
  static std::string UserAgent();
  std::string EffectiveWorkFolder() const;
  std::string DownloadsFolder() const;

  // The worker's whole check, on the calling thread.
  void RunCheck(bool interactive);
  // RunCheck on a worker thread of its own; returns when it has ended.
  // False when the thread could not be started (logged).
  bool CheckNow(bool interactive);
  // CheckNow without interaction when the automatic check is due; whether
  // a check ran.
  bool CheckAutomatically();

  bool Interactive() const { return interactive_; }

 private:
  bool Cancelled() const { return cancelled_.load(); }
  core::TDateTime Now() const { return clock_ ? clock_() : core::Now(); }
  void Log(const std::string& text, int icon, bool messageBox);
  void Status(std::string_view key);
  // Downloads `url` to `target` through target + "_"; false when it failed
  // or was cancelled. A failure is logged, or with `failure` only given
  // back there for the caller's own message.
  bool Download(const std::string& url, const std::string& target, std::string* failure = nullptr);
  // Whether a newer version was found in the section (and offered).
  bool ProcessSection(const options::TIniFile& ini, std::string_view name, bool reporting);
  void Update(const TUpdateSection& section);
  // Size, CRC-32 and signature; on failure logs, deletes the file and
  // returns false. `quiet` checks a file kept from before without a word.
  bool Verify(const TUpdateSection& section, const std::string& file, const std::string& signature,
              bool quiet);
  std::string PublicKey(std::string* error) const;
  void DeleteQuietly(const std::string& file);

  batch::TConversionLogger* logger_ = nullptr;
  batch::ILogMessageBox* messageBox_ = nullptr;
  IUpdateWindows* windows_ = nullptr;
  engine::IProgressIndicator* progress_ = nullptr;
  engine::IProgressIndicator noProgress_;
  std::function<core::TDateTime()> clock_;
  std::atomic<bool> cancelled_{false};
  bool interactive_ = false;
  THttpClient* client_ = nullptr;
};

// The file name that a release file is saved under: the last part of its
// address, without a query, and only when it is a plain file name;
// otherwise kDefaultSetupName.
std::string SetupFileName(std::string_view url);

}  // namespace pellucid::services
