/*
 * Checks for, downloads and verifies program updates. CheckNow runs RunCheck on a worker thread
 * and waits for it. RunCheck opens an HTTP client and keeps it in client_ while the check runs,
 * fetches the update description and hands its Beta and Main sections to ProcessSection, which
 * calls Update for a newer version. Update takes the user through prompt, change log and license,
 * then downloads the setup and its detached signature, accepts them only after Verify checks size,
 * CRC32 and the Ed25519 signature, and moves both into the downloads folder. Every transfer goes
 * through Download, which writes to a temporary file and renames it only on full success.
 */
#include "services/WebUpdater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <thread>

#include "batch/ConversionLogger.h"
#include "batch/StatisticsRows.h"
#include "batch/TraceLog.h"
#include "core/Format.h"
#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "options/CommandLineOptions.h"
#include "options/IniFile.h"
#include "options/IniSerializer.h"
#include "services/FileCrc.h"
#include "services/Signature.h"
#include "services/UpdatePublicKey.h"

namespace pellucid::services {

namespace {

namespace fs = std::filesystem;
using core::FormatMessage;
namespace msg = core::msg;

constexpr std::string_view kNoConnection =
    "Unable to establish internet connection.\r\n Check your internet connection setup and firewall settings";
// Formatted twice: the first pass fills the status code and turns %%s into %s, the second fills
// the URL, giving "HTTP error #404 on " followed by the URL.
constexpr std::string_view kHttpError = "HTTP error #%d on %%s";
constexpr std::string_view kUnableToRename = "Unable to rename file\r\n %s to\r\n %s";
constexpr std::string_view kUnableToDelete = "Unable to delete file %s";
constexpr std::string_view kDownloadedX = "Downloaded %s";
constexpr std::string_view kSignatureInvalid =
    "The signature of the downloaded file does not match the program's update key (%s).\r\n"
    "The file %s was deleted. Try again later.";
constexpr std::string_view kSignatureMissing =
    "The downloaded release was refused because it carries no valid signature (%s).\r\n"
    "The file %s was deleted.";
constexpr std::string_view kUpdateSaved = "Version %s was downloaded and verified and saved as\r\n%s";

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Loops until every byte is written, because write may accept only part of the buffer; interrupted
// calls are retried.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// Keeps the last path component before any query or fragment, so "a/b/setup.run?x=1" gives
// "setup.run"; empty names, dot names and names with backslash, percent or colon fall back to
// kDefaultSetupName, so the result never leaves the downloads folder.
std::string SetupFileName(std::string_view url) {
  url = url.substr(0, url.find_first_of("?#"));
  const size_t slash = url.rfind('/');
  std::string name(slash == std::string_view::npos ? url : url.substr(slash + 1));
  const bool plain = !name.empty() && name != "." && name != ".." && name.front() != '.' &&
                     name.find_first_of("\\%:") == std::string::npos;
  return plain ? name : std::string(kDefaultSetupName);
}

TWebUpdater::TWebUpdater(core::TDateTime programFileTime) : TWebUpdaterSettings(programFileTime) {}

std::string TWebUpdater::UserAgent() { return ProductVersionText(); }

std::string TWebUpdater::EffectiveWorkFolder() const {
  return WorkFolder.empty() ? options::ProgramSettingsFolder() : WorkFolder;
}

std::string TWebUpdater::DownloadsFolder() const {
  return EffectiveWorkFolder() + "/" + std::string(kDownloadsFolder);
}

// When this updater has its own message box, the logger is not asked to show one too, so the
// message appears once; icon 0 maps to information, any other icon to error.
void TWebUpdater::Log(const std::string& text, int icon, bool messageBox) {
  const bool ownBox = messageBox && messageBox_;
  if (logger_)
    logger_->AddLine(text, icon, true, false, messageBox && !ownBox);
  else
    batch::Trace(text);
  if (ownBox)
    messageBox_->ShowLogMessage(text, icon == 0 ? batch::TLogMessageKind::lmInformation
                                                : batch::TLogMessageKind::lmError);
}

void TWebUpdater::Status(std::string_view key) {
  (progress_ ? progress_ : &noProgress_)->SetStatusText(std::string(core::MessageText(key)));
}

// The thread is joined at once, so the call blocks until the check ends; std::thread throws
// system_error when it cannot start, which is reported as a thread-creation error.
bool TWebUpdater::CheckNow(bool interactive) {
  try {
    std::thread worker([this, interactive] {
      batch::SetThreadTraceName("Updating");
      RunCheck(interactive);
    });
    worker.join();
    return true;
  } catch (const std::system_error&) {
    Log(std::string(core::MessageText(msg::sErrorCreatingThread)), kUpdateLogIconError, true);
    return false;
  }
}

bool TWebUpdater::CheckAutomatically() {
  if (!AutomaticCheckDue(Now())) return false;
  return CheckNow(false);
}

void TWebUpdater::RunCheck(bool interactive) {
  // Clears any cancellation left over from an earlier check.
  cancelled_.store(false);
  interactive_ = interactive;
  batch::Trace("Updating");
  Status(msg::sEstablishingConnection);
  THttpClient client(UserAgent(), Limits);
  if (!client.Open()) {
    Log(std::string(core::MessageText(msg::sUnableToOpenInetConnection)), kUpdateLogIconError, true);
    return;
  }
  // client_ points at this stack object only until the function returns, and each later exit
  // resets it; Download reports no connection while it is null.
  client_ = &client;
  const std::string folder = EffectiveWorkFolder();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    Log(FormatMessage(msg::sUnableToCreateTempDir, {folder}), kUpdateLogIconError, true);
    client_ = nullptr;
    return;
  }
  Status(msg::sObtainingUpdateInfo);
  const std::string url = UpdateFileURL.empty() ? std::string(kDefaultUpdateFileUrl) : UpdateFileURL;
  if (url.empty()) {
    Log(std::string(core::MessageText(msg::sUpdateFileNotSpecified)), kUpdateLogIconError, true);
    client_ = nullptr;
    return;
  }
  const std::string infoFile = folder + "/" + std::string(kUpdateInfoFile);
  if (Download(url, infoFile) && !Cancelled()) {
    options::TIniFile ini = options::TIniFile::FromText(options::ReadTextFile(infoFile));
    // A beta that was offered stands for the check: the main version is
    // not offered a second time right after it.
    const bool offered = CheckForBeta && ProcessSection(ini, "Beta", false);
    if (!offered && !Cancelled()) ProcessSection(ini, "Main", true);
    // The description file is deleted only after both sections have been read from the parsed
    // copy.
    if (DeleteDownloadedFiles) DeleteQuietly(infoFile);
  }
  client_ = nullptr;
}

// Only the Main section reports problems, so a missing or invalid Beta section passes silently to
// Main. Returns true only when an update was offered.
bool TWebUpdater::ProcessSection(const options::TIniFile& ini, std::string_view name, bool reporting) {
  const std::optional<TUpdateSection> section = ReadUpdateSection(ini, name);
  if (!section) {
    if (reporting)
      Log(std::string(core::MessageText(msg::sInvalidUpdateFileFormat)), kUpdateLogIconError, true);
    return false;
  }
  const TUpdateVersion running = RunningVersion();
  if (!IsNewer(section->version, running)) {
    if (reporting) {
      // Finding no newer version still counts as a completed check; the message box appears only
      // for an interactive check.
      SetLastUpdateDate(Now());
      Log(std::string(core::MessageText(msg::sVersionIsUpToDate)), 0, interactive_);
    }
    return false;
  }
  Update(*section);
  return true;
}

void TWebUpdater::Update(const TUpdateSection& section) {
  const std::string folder = EffectiveWorkFolder();
  const TUpdateVersion running = RunningVersion();
  const std::string versionText = section.version.Text();

  // Without windows the answer is "do not update", so no download happens.
  TUpdatePromptResult answer =
      windows_ ? windows_->ShowUpdatePrompt(running, section.version) : TUpdatePromptResult::upDoNotUpdate;
  if (answer == TUpdatePromptResult::upViewChangeLog) {
    Status(msg::sDownloadingLog);
    const std::string changeLog = folder + "/" + std::string(kChangeLogFile);
    if (!Download(section.changeLogUrl, changeLog)) return;
    answer = windows_->ShowChangeLog(changeLog, section.changeLogIsRtf, running)
                 ? TUpdatePromptResult::upUpdateNow
                 : TUpdatePromptResult::upDoNotUpdate;
    if (DeleteDownloadedFiles) DeleteQuietly(changeLog);
  }
  if (answer != TUpdatePromptResult::upUpdateNow || Cancelled()) return;

  Status(msg::sDownloadingEULA);
  const std::string license = folder + "/" + std::string(kLicenseFile);
  std::error_code ec;
  // The license is reused when it belongs to the last downloaded version and its size matches the
  // announced size.
  const bool licenseKept = LastDownloadedVersion == versionText && fs::is_regular_file(license, ec) &&
                           static_cast<int64_t>(fs::file_size(license, ec)) == section.licenseSize;
  if (!licenseKept && !Download(section.licenseUrl, license)) return;
  if (Cancelled() || !windows_->ShowLicense(license, section.licenseIsRtf)) return;

  Status(msg::sDownloadingSetup);
  const std::string downloads = DownloadsFolder();
  const std::string saved = downloads + "/" + SetupFileName(section.installFileUrl);
  const std::string savedSignature = saved + ".sig";
  // A setup saved earlier for the same version is reused only if it passes Verify quietly, which
  // neither deletes nor logs on failure.
  const bool setupKept = LastDownloadedVersion == versionText && fs::is_regular_file(saved, ec) &&
                         Verify(section, saved, ReadAll(savedSignature), true);
  if (!setupKept) {
    // New downloads land in the work folder first and reach the downloads folder only after
    // verification.
    const std::string work = folder + "/" + std::string(kDefaultSetupName);
    const std::string signature = folder + "/" + std::string(kSignatureFile);
    if (!Download(section.installFileUrl, work)) return;
    if (Cancelled()) {
      DeleteQuietly(work);
      return;
    }
    // A release without its signature is not kept.
    std::string failure;
    // Failure text goes into `failure` instead of the log, so the message names the missing
    // signature; nothing is logged after a cancel.
    if (!Download(section.installFileUrl + ".sig", signature, &failure)) {
      DeleteQuietly(work);
      if (!Cancelled())
        Log(core::Format(kSignatureMissing, {failure, work}), kUpdateLogIconError, true);
      return;
    }
    // On failure Verify already deleted the setup file and logged the reason; only the signature
    // is left to remove.
    const bool verified = Verify(section, work, ReadAll(signature), false);
    if (!verified) {
      DeleteQuietly(signature);
      return;
    }
    fs::create_directories(downloads, ec);
    fs::rename(work, saved, ec);
    // The signature is moved only when the setup was moved, so it is kept beside the saved setup
    // as saved + ".sig" for the reuse check above.
    if (!ec) fs::rename(signature, savedSignature, ec);
    if (ec) {
      DeleteQuietly(work);
      DeleteQuietly(signature);
      Log(core::Format(kUnableToRename, {work, saved}), kUpdateLogIconError, true);
      return;
    }
  }
  // Recorded before the cancel check, so a completed download is remembered even when the user
  // cancels now.
  LastDownloadedVersion = versionText;
  LastDownloadedUpdate = saved;
  if (Cancelled()) return;
  Log(core::Format(kUpdateSaved, {versionText, saved}), 0, false);
  if (windows_) windows_->UpdateSaved(saved, downloads);
  SetLastUpdateDate(Now());
}

std::string TWebUpdater::PublicKey(std::string* error) const {
  // An empty key-file setting means the built-in key; a missing key file yields an empty key with
  // the reason in *error.
  if (PublicKeyFile.empty()) return kBuiltInUpdatePublicKey;
  std::error_code ec;
  if (!fs::is_regular_file(PublicKeyFile, ec)) {
    if (error) *error = "the key file " + PublicKeyFile + " does not exist";
    return {};
  }
  return ReadAll(PublicKeyFile);
}

bool TWebUpdater::Verify(const TUpdateSection& section, const std::string& file,
                         const std::string& signature, bool quiet) {
  std::error_code ec;
  // Size is checked before the costly CRC, and the CRC before the signature, so a short or damaged
  // file fails early.
  bool intact = fs::is_regular_file(file, ec) &&
                static_cast<int64_t>(fs::file_size(file, ec)) == section.installFileSize && !ec;
  if (intact) {
    try {
      intact = FileCrc32(file) == section.installFileCrc;
    } catch (const std::exception&) {
      intact = false;
    }
  }
  // Quiet mode only answers; otherwise the file is deleted and the corruption reported.
  if (!intact) {
    if (!quiet) {
      DeleteQuietly(file);
      Log(std::string(core::MessageText(msg::sInstallFileCorrupted)), kUpdateLogIconError, true);
    }
    return false;
  }
  std::string reason;
  const std::string key = PublicKey(&reason);
  // The signature covers the whole file content read into memory; an empty key fails with the
  // reason PublicKey gave.
  if (!key.empty() && VerifyEd25519(ReadAll(file), signature, key, &reason)) return true;
  if (!quiet) {
    DeleteQuietly(file);
    Log(core::Format(kSignatureInvalid, {reason, file}), kUpdateLogIconError, true);
  }
  return false;
}

void TWebUpdater::DeleteQuietly(const std::string& file) {
  // A file that is already gone is not an error.
  if (::unlink(file.c_str()) != 0 && errno != ENOENT)
    Log(core::Format(kUnableToDelete, {file}), 4, false);
}

bool TWebUpdater::Download(const std::string& url, const std::string& target,
                           std::string* failure) {
  // With `failure` the caller receives the message instead of the log.
  auto report = [&](const std::string& text) {
    if (failure)
      *failure = text;
    else
      Log(text, kUpdateLogIconError, true);
  };
  engine::IProgressIndicator& progress = progress_ ? *progress_ : noProgress_;
  progress.SetStages({{std::string(core::MessageText(msg::sObtainingFileInfo)), 5, 0},
                      {std::string(core::MessageText(msg::sDownloadingFileContent)), 100, 1}});
  progress.SetCurrentStage(0);
  batch::Trace("URL: " + url);
  progress.SetInputFileName(url);
  progress.SetOutputFileName(target);
  progress.SetStageProgress(0);

  // Data goes to target + "_" so that a partial or failed transfer never replaces the target.
  const std::string temporary = target + "_";
  int fd = -1;
  int64_t length = -1;
  int64_t received = 0;
  long httpError = 0;
  bool createFailed = false;
  bool writeFailed = false;

  auto onResponse = [&](long status, int64_t announced) {
    // Any status from 300 upwards stops the transfer before a file is created; the status is kept
    // for the message.
    if (status >= 300) {
      httpError = status;
      return false;
    }
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      createFailed = true;
      return false;
    }
    length = announced;
    progress.SetCurrentStage(1);
    return true;
  };
  auto onData = [&](std::string_view block) {
    if (!WriteAll(fd, block)) {
      writeFailed = true;
      return false;
    }
    received += static_cast<int64_t>(block.size());
    // A positive announced length gives a percentage: 512 KiB of 2 MiB received shows 25.
    if (length > 0) {
      progress.SetStageProgress(static_cast<float>(static_cast<double>(received) / length * 100.0));
      progress.SetStatusText(
          FormatMessage(msg::sDownloadedXofY, {batch::FormatByteSize(received), batch::FormatByteSize(length)}));
    } else {
      // Without a length there is no share to show: a negative percent
      // asks the view for an indeterminate bar.
      progress.SetStageProgress(-1);
      progress.SetStatusText(core::Format(kDownloadedX, {batch::FormatByteSize(received)}));
    }
    return true;
  };
  THttpResponse response;
  if (client_) response = client_->Get(url, onResponse, onData, [this] { return Cancelled(); });

  bool ok = false;
  // The branches are checked in order, so the first failure seen wins; when none applies the user
  // cancelled, and nothing is reported.
  if (!client_ || response.outcome == THttpResponse::TOutcome::hoNoConnection) {
    batch::Trace(response.error);
    report(std::string(kNoConnection));
  } else if (httpError != 0) {
    report(core::Format(core::Format(kHttpError, {httpError}), {url}));
  } else if (createFailed) {
    report(FormatMessage(msg::sUnableCreateDestFile, {url}));
  } else if (response.outcome == THttpResponse::TOutcome::hoCompleted) {
    ok = true;
  } else if (writeFailed || response.outcome == THttpResponse::TOutcome::hoFailed) {
    batch::Trace(response.error);
    report(FormatMessage(msg::sDownloadError, {url}));
  }
  // Otherwise the user cancelled.

  if (fd >= 0 && ::close(fd) != 0 && ok) {
    ok = false;
    report(FormatMessage(msg::sDownloadError, {url}));
  }
  if (!ok) {
    // The temporary file exists only if onResponse opened it.
    if (fd >= 0) DeleteQuietly(temporary);
    return false;
  }
  // The rename replaces an older target only after a complete, closed download.
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    DeleteQuietly(temporary);
    report(core::Format(kUnableToRename, {temporary, target}));
    return false;
  }
  return true;
}

const core::ClassInfo& TWebUpdater::StaticClassInfo() {
  static const core::ClassInfo info = core::ClassBuilder<TWebUpdater, TWebUpdaterSettings>("TWebUpdater").Build();
  return info;
}

}  // namespace pellucid::services
