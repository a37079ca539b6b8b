#pragma once

// The program settings that are not cleaning options: single instance,
// last-page memory, tool bar hints, saving the project at exit, the log
// file, the external edit command, the update check and the watchdog's
// time limits.

#include <QDate>
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QStackedWidget;

namespace pellucid::batch {
class TAbstractFileConverter;
}
namespace pellucid::options {
class TCommandLineOptions;
}

namespace pellucid::ui {

class TStatisticsSaverOptions;

// The update checker's settings as the dialog sees them.
class IUpdateSettings {
 public:
  virtual ~IUpdateSettings() = default;
  virtual bool AutoUpdate() const = 0;
  virtual void SetAutoUpdate(bool on) = 0;
  virtual bool CheckForBeta() const = 0;
  virtual void SetCheckForBeta(bool on) = 0;
  virtual int AutoUpdateInterval() const = 0;
  virtual void SetAutoUpdateInterval(int days) = 0;
  virtual QDate LastUpdateDate() const = 0;
  // The interactive check ("Check Now").
  virtual void CheckNow(QWidget* parent) = 0;
};

// What the dialog edits; the main window fills it from itself.
struct TSettingsTargets {
  options::TCommandLineOptions* stOpt = nullptr;
  TStatisticsSaverOptions* statistics = nullptr;
  batch::TAbstractFileConverter* converter = nullptr;
  int32_t* lastSettingsPageIndex = nullptr;
  // Null while the program has no update checker: its controls are off.
  IUpdateSettings* updates = nullptr;
};

class TSettingsDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kPageCount = 2;
  static constexpr int kHelpContexts[kPageCount] = {7, 8};

  explicit TSettingsDlg(QWidget* parent = nullptr);

  void Fill(const TSettingsTargets& targets);
  void Apply();
  // Creates, fills and shows the dialog; on OK applies it and returns true.
  static bool ShowSettingsDialog(const TSettingsTargets& targets, QWidget* parent);

  int ActivePage() const;
  void SetActivePage(int page);
  bool Modified() const { return modified_; }
  void ResetTimeouts();
  void BrowseLogFile();
  void BrowseEditProgram();
  void Help();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Changed();
  void TimeoutChanged();
  void UpdateEnabled();
  void FillTimeouts(const batch::TAbstractFileConverter& converter);
  QWidget* GeneralPage();
  QWidget* TimeoutsPage();

  TSettingsTargets targets_;
  bool loading_ = false;
  bool modified_ = false;
  QString caption_;

  QListWidget* nav_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QCheckBox* cbAllowOnlyOneInstance_ = nullptr;
  QCheckBox* cbRememberLastUsedPropertyPage_ = nullptr;
  QCheckBox* cbShowToolbarHints_ = nullptr;
  QCheckBox* cbSaveProjectOnExitWithoutPrompt_ = nullptr;
  QLineEdit* edLogFile_ = nullptr;
  QLineEdit* edCmdLine_ = nullptr;
  QCheckBox* cbCheckForUpdates_ = nullptr;
  QSpinBox* seUpdatesInterval_ = nullptr;
  QLabel* lbUpdatesInterval_ = nullptr;
  QCheckBox* cbCheckBeta_ = nullptr;
  QLabel* lbLastCheck_ = nullptr;
  QPushButton* btnCheckForUpdates_ = nullptr;
  QCheckBox* cbUseStallingCriteria_ = nullptr;
  QSpinBox* seStallingValue_ = nullptr;
  QLabel* lbStallingValue_ = nullptr;
  QCheckBox* cbUseMaxConversionTime_ = nullptr;
  QSpinBox* seMaxConversionTime_ = nullptr;
  QLabel* lbMaxConversionTime_ = nullptr;
  QSpinBox* seAbortWait_ = nullptr;
  QPushButton* btnResetTimeouts_ = nullptr;
  QPushButton* btnAbout_ = nullptr;
};

// A program chosen for the edit command, as the command's first argument
// followed by the file placeholder: quoted when it holds blanks or quotes.
QString EditCommandForProgram(const QString& program);

}  // namespace pellucid::ui
