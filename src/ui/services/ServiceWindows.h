#pragma once

// The windows of the application services, opened from the Help menu, the
// settings dialog and the About window: update check, About, system
// information, debug log settings.

class QWidget;

namespace pellucid::batch {
class TBatchConvOpt;
class TConversionLogger;
}
namespace pellucid::engine {
class TProgramOptions;
}
namespace pellucid::services {
class TWebUpdater;
class TWebUpdaterSettings;
}

namespace pellucid::ui {

// The program's one update checker; its settings are "Root.WebUpdater".
services::TWebUpdater& WebUpdater();

class IUpdateSettings;
// The update checker's settings as the settings dialog edits them.
IUpdateSettings& UpdateSettings();

// Connects the Help menu's About, Check for Updates and Debug Log Options
// to these windows and gives the update checker the conversion log.
void InstallServiceWindows(batch::TConversionLogger* logger);
// The automatic check at start-up (once per interval).
void InstallStartupUpdateCheck();

// The About window, modal. Each argument may be absent; without an update
// checker the update controls are hidden.
void ShowAbout(QWidget* parent, engine::TProgramOptions* options, batch::TBatchConvOpt* project,
               services::TWebUpdater* updater);
// The system information window, modal.
void ShowSystemInfo(QWidget* parent, engine::TProgramOptions* options, batch::TBatchConvOpt* project);
// The debug log settings, modal; true when closed with OK.
bool ShowDebugLogSettings(QWidget* parent);

// A check behind the progress window; returns when it has ended.
void CheckForUpdatesNow(QWidget* parent, services::TWebUpdater& updater, bool interactive);
// CheckForUpdatesNow without interaction when the interval has passed;
// whether a check ran.
bool CheckForUpdatesAutomatically(QWidget* parent, services::TWebUpdater& updater);

}  // namespace pellucid::ui
