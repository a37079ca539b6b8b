#pragma once

// The program's main window: one batch project shown as the file list, the
// commands on the project and its items, the four pages below the list
// (log, item info, source editor, browser), the tray icon, recent projects
// and the window's own settings.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "options/OptionsDialog.h"
#include "ui/main/MainSettings.h"

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QSystemTrayIcon;
class QTabWidget;
class QToolBar;
class QTreeView;

namespace pellucid::batch {
class TAggrConvOpt;
class TBatchConvOpt;
class TConversionLogger;
class THTMLFileConverter;
}  // namespace pellucid::batch
namespace pellucid::options {
class TCommandLineOptions;
class TSettings;
}  // namespace pellucid::options

namespace pellucid::ui {

class TProjectFileModel;
class TFileListView;
class TBoxesBatchQuestion;
class TConversionLogView;
class TStatisticsSaver;
class TStatisticsSaverOptions;
class TQtProgressView;
class TBoxesLogMessage;
class TfrmEditor;
class TBrowseEditViewController;

class TfmMain : public QMainWindow {
  Q_OBJECT

 public:
  // Help context of the window.
  static constexpr int kHelpContext = 9;

  explicit TfmMain(options::TCommandLineOptions& stOpt, QWidget* parent = nullptr);
  ~TfmMain() override;

  // Shows the window (or, with the tray switch, only the tray icon) and
  // runs the start-up sequence once the event loop runs.
  void Start();

  batch::TBatchConvOpt& Project() const { return *project_; }
  const std::shared_ptr<batch::TBatchConvOpt>& SharedProject() const { return project_; }
  TProjectFileModel* Model() const { return model_; }
  QTreeView* FileList() const;
  TMainWindowSettings& Settings() { return settings_; }
  options::TOptionsDialog& SettingsStore() { return store_; }
  batch::TConversionLogger& Logger() const { return *logger_; }
  batch::THTMLFileConverter& Converter() const { return *converter_; }
  bool IsSaved() const { return saved_; }
  bool IsRunning() const { return running_; }
  int SortColumn() const { return sortColumn_; }
  bool SortDescending() const { return sortDescending_; }
  // False when the program started with switches that read no stored
  // settings: its settings are then not written at close either.
  bool StoresSettings() const { return storesSettings_; }

  // Adds files or folders (folder detection: an existing folder becomes a
  // folder item), asking about duplicates; Cancel drops the rest.
  void AddNames(const QStringList& names, bool detectFolders, bool folders = false);
  // Commands of the window, public for tests and for the other windows.
  void NewProject();
  bool OpenProjectFile(const QString& fileName);
  bool SaveProject();
  bool SaveProjectAs();
  // The save query; false when the user cancelled.
  bool SaveQuery(const QString& extra = {});
  void StartRun(bool all);
  void MinimizeToTray();
  void RestoreFromTray();
  bool SaveProgramSettings();
  void SortByColumn(int column);
  void DeleteSelected();
  void MoveSelected(bool up);
  void SetCheckedOfSelected(bool checked);
  void SetCheckedOfAll(bool checked);
  void ClearItemInfo(bool all);
  void DeleteAll();
  void DeleteInvalid();
  void ResetSelectedToDefault();
  void ResetAllToDefault();
  void UseSelectedAsDefault();
  void RefreshList(bool clearSortIndicator = false, bool saved = false);
  void UpdateCommands();
  QString StatusText() const;
  QList<int> SelectedRows() const;
  void SelectRows(const QList<int>& rows, int current);

  // Another instance handed over a file; the tray or the background may
  // hide the window.
  void AddFileFromInstance(const QString& name);
  void BringToFront();

  // The cleaning options and templates of options.ini.
  options::TSettings& OptionSettings() const { return *optionSettings_; }
  QStringList RecentProjects() const;
  // The action of a command by its object name ("miOpenProject", ...).
  QAction* Find(const char* name) const;
  QTreeView* LogView() const { return logView_; }
  QTreeView* ItemInfoView() const { return itemInfoView_; }
  TConversionLogView* LogSink() const { return logSink_; }
  TStatisticsSaver* StatisticsSaver() const { return statisticsSaver_; }
  TStatisticsSaverOptions& StatisticsSaverOptions() const { return *statisticsOptions_; }
  // The progress window's view while a run is on.
  TQtProgressView* ProgressView() const { return progressView_.get(); }
  // The settings dialog; true when it was confirmed (the settings are saved).
  bool ShowSettings();
  // Shows the selected item's statistics on the Item Info page.
  void ShowSelectedItemInfo();
  QLabel* SourceFileLabel() const { return lbSourceFile_; }
  QLabel* BrowserFileLabel() const { return lbBrowserFile_; }
  QTabWidget* Pages() const { return pcInfo_; }
  QMenu* EncodingMenu() const { return encodingMenu_; }
  void EditSelectedOptions();
  void EditDefaultOptions();

  // The source editor page.
  TfrmEditor* Editor() const { return editor_; }

 Q_SIGNALS:
  void RunEnded();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  void CreatePages();
  void CreateTray();
  // The editor and browser pages (MainWindowPages.cpp).
  void CreateEditorAndBrowser();
  // The tool bar's open and save buttons stand for the editor's commands
  // (true) or the project's.
  void ShareToolButtons(bool editor);
  void InspectResult();
  bool EditorCloseCheck();
  void SaveEditorSettingsToo();
  void LoadSettings();
  void StartupSequence();
  void ReloadProject();
  void ProjectFileNameChanged(const std::string& previous, const std::string& current);
  void RebuildReopenMenu();
  void ReopenEntry(const QString& fileName);
  void SetSaved(bool saved);
  void ApplyListFont();
  void ChangeListFont();
  void OpenProjectDialog();
  void AddFilesDialog();
  void AddFolderDialog();
  void OpenInputOfSelected();
  void BrowseResultedOfSelected();
  void ShowFileListMenu(const QPoint& pos);
  void RecordSelection();
  void RestoreSelection();
  void RunEndedOnUiThread(int outcome);
  void SelectionChanged();
  void ClearItemViews();
  void ApplyToolbarHints(bool on);
  bool SaveProjectTo(const QString& fileName);
  QAction* Action(const char* name, const QString& caption, const QKeySequence& shortcut = {},
                  int picture = -1);
  batch::TAggrConvOpt* SelectedItem() const;

  options::TCommandLineOptions& stOpt_;
  std::shared_ptr<batch::TBatchConvOpt> project_;
  std::shared_ptr<batch::THTMLFileConverter> converter_;
  std::shared_ptr<batch::TConversionLogger> logger_;
  TMainWindowSettings settings_;
  options::TOptionsDialog store_;
  std::unique_ptr<TBoxesBatchQuestion> questions_;
  std::unique_ptr<options::TSettings> optionSettings_;

  TProjectFileModel* model_ = nullptr;
  TFileListView* lvFiles_ = nullptr;
  QSplitter* splitter_ = nullptr;
  QTabWidget* pcInfo_ = nullptr;
  QLabel* lbSourceFile_ = nullptr;
  QLabel* lbBrowserFile_ = nullptr;
  QLabel* lbStatus_ = nullptr;
  QToolBar* toolBar_ = nullptr;
  QMenu* reopenMenu_ = nullptr;
  QMenu* helpMenu_ = nullptr;
  QMenu* encodingMenu_ = nullptr;
  QTreeView* logView_ = nullptr;
  QTreeView* itemInfoView_ = nullptr;
  std::shared_ptr<TQtProgressView> progressView_;
  std::unique_ptr<TStatisticsSaverOptions> statisticsOptions_;
  std::unique_ptr<TBoxesLogMessage> logMessageBox_;
  TConversionLogView* logSink_ = nullptr;
  TStatisticsSaver* statisticsSaver_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  TfrmEditor* editor_ = nullptr;
  TBrowseEditViewController* controller_ = nullptr;
  // The file list pop-up's commands and the commands they stand for.
  std::vector<std::pair<QAction*, QAction*>> popupTwins_;

  bool saved_ = true;
  bool running_ = false;
  bool convertAll_ = false;
  bool started_ = false;
  bool storesSettings_ = false;
  bool placementApplied_ = false;
  bool inTray_ = false;
  bool minimizedByRun_ = false;  // by the progress window's Minimize to Tray
  bool refreshing_ = false;
  int sortColumn_ = -1;
  bool sortDescending_ = false;
};

}  // namespace pellucid::ui
