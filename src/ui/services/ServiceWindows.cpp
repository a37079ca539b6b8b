/*
 * Wires the Help-menu services to their windows around one function-local update checker.
 * InstallServiceWindows and InstallStartupUpdateCheck store callbacks in TCommonObjects that open
 * About, the debug log settings or an update check. UpdateSettings gives the settings dialog an
 * adapter over the same checker. CheckForUpdatesNow attaches a progress window, update windows and
 * a message box to the checker, runs the check on a worker thread while the progress window's loop
 * runs, then detaches them.
 */
#include "ui/services/ServiceWindows.h"

#include <cmath>
#include <thread>

#include "batch/BatchConvOpt.h"
#include "batch/ConversionLogger.h"
#include "core/Messages.h"
#include "engine/Options.h"
#include "services/WebUpdater.h"
#include "ui/options/SettingsDialog.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/services/AboutWindow.h"
#include "ui/services/DebugLogSettings.h"
#include "ui/services/SystemInfoWindow.h"
#include "ui/services/UpdateWindows.h"

namespace pellucid::ui {

namespace {

// Set for the length of CheckForUpdatesNow; a call arriving while it is set returns at once
// without checking.
bool checking = false;

}  // namespace

services::TWebUpdater& WebUpdater() {
  // Created on first use and kept as a static, so every caller shares one set of update settings.
  static services::TWebUpdater updater;
  return updater;
}

namespace {

// The settings dialog's view of the program's update checker.
class TWebUpdaterSettingsView : public IUpdateSettings {
 public:
  bool AutoUpdate() const override { return WebUpdater().AutoUpdate; }
  void SetAutoUpdate(bool on) override { WebUpdater().AutoUpdate = on; }
  bool CheckForBeta() const override { return WebUpdater().CheckForBeta; }
  void SetCheckForBeta(bool on) override { WebUpdater().CheckForBeta = on; }
  int AutoUpdateInterval() const override { return WebUpdater().AutoUpdateInterval; }
  void SetAutoUpdateInterval(int days) override { WebUpdater().AutoUpdateInterval = days; }
  // floor drops the fraction that holds the time of day, so 3.75 gives 2 January 1900.
  QDate LastUpdateDate() const override {
    // Day numbers count from 30 December 1899.
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(WebUpdater().LastUpdateDate())));
  }
  void CheckNow(QWidget* parent) override { CheckForUpdatesNow(parent, WebUpdater(), true); }
};

}  // namespace

IUpdateSettings& UpdateSettings() {
  static TWebUpdaterSettingsView view;
  return view;
}

void InstallServiceWindows(batch::TConversionLogger* logger) {
  WebUpdater().SetLogger(logger);
  TCommonObjects& common = TCommonObjects::Instance();
  common.OnAbout = [](QWidget* parent) {
    TCommonObjects& c = TCommonObjects::Instance();
    // The About window gets no program options here, so its System Info is filled without them.
    ShowAbout(parent, nullptr, c.Project, &WebUpdater());
  };
  common.OnCheckForUpdates = [](QWidget* parent) { CheckForUpdatesNow(parent, WebUpdater(), true); };
  common.OnDebugLogOptions = [](QWidget* parent) { ShowDebugLogSettings(parent); };
}

void InstallStartupUpdateCheck() {
  TCommonObjects::Instance().OnStartupUpdateCheck = [](QWidget* parent) {
    CheckForUpdatesAutomatically(parent, WebUpdater());
  };
}

void ShowAbout(QWidget* parent, engine::TProgramOptions* options, batch::TBatchConvOpt* project,
               services::TWebUpdater* updater) {
  TfmAbout about(options, project, updater, parent);
  Boxes().Exec(&about);
}

void ShowSystemInfo(QWidget* parent, engine::TProgramOptions* options, batch::TBatchConvOpt* project) {
  TfmSystemInfo info(options, project, parent);
  Boxes().Exec(&info);
}

bool ShowDebugLogSettings(QWidget* parent) {
  TfmDebugLogSettings dialog(parent);
  return Boxes().Exec(&dialog) == QDialog::Accepted;
}

void CheckForUpdatesNow(QWidget* parent, services::TWebUpdater& updater, bool interactive) {
  // The progress window is modal, so only one check runs at a time; this
  // also keeps a start-up check and a menu command apart.
  if (checking) return;
  checking = true;
  TUpdateProgressDialog progress(parent);
  TQtUpdateWindows windows(parent);
  TBoxesLogMessage box(parent);
  // The three objects are locals of this call, and they are detached again below after the worker
  // has been joined.
  updater.SetProgress(&progress);
  updater.SetWindows(&windows);
  updater.SetMessageBox(&box);
  progress.onCancel = [&updater] { updater.Cancel(); };
  std::thread worker;
  try {
    // The worker captures locals by reference, which holds because join comes before they go out
    // of scope.
    worker = std::thread([&] {
      updater.RunCheck(interactive);
      progress.Finish();
    });
  } catch (const std::system_error&) {
    // When the thread cannot start, the progress window is never shown and the objects are
    // detached right away.
    Boxes().Error(parent, ToQ(core::MessageText(core::msg::sErrorCreatingThread)));
  }
  // The window runs its own event loop: the worker's windows and boxes
  // come to this thread while it waits.
  if (worker.joinable()) {
    progress.exec();
    worker.join();
  }
  updater.SetProgress(nullptr);
  updater.SetWindows(nullptr);
  updater.SetMessageBox(nullptr);
  checking = false;
}

bool CheckForUpdatesAutomatically(QWidget* parent, services::TWebUpdater& updater) {
  // Returns false without touching the checker when no check is due. True only says a check was
  // started, even if an already running check made it return at once.
  if (!updater.AutomaticCheckDue(core::Now())) return false;
  CheckForUpdatesNow(parent, updater, false);
  return true;
}

}  // namespace pellucid::ui
