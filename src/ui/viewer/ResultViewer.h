#pragma once

// The result viewer: one project item's statistics above a source page and
// a browser page, opened modally from the main window ("Inspect Result").
// Next and previous result file stay within the inspected item; with
// "Follow selection" on, the row focused in the statistics opens on the
// page that is shown.

#include <QDialog>
#include <QString>
#include <memory>
#include <string>

class QCheckBox;
class QLabel;
class QMenuBar;
class QStatusBar;
class QTabWidget;
class QTreeView;

namespace pellucid::batch {
class TAggrConvOpt;
class TBatchConvOpt;
}

namespace pellucid::ui {

class TBrowseEditViewController;
class TFormPositionInfo;
class TStatisticsSaver;
class TStatisticsSaverOptions;
class TfrmBrowser2;
class TfrmEditor;

// What the viewer takes from the window that opens it and hands back.
struct TResultViewerArgs {
  batch::TBatchConvOpt* project = nullptr;
  int item = -1;
  TStatisticsSaverOptions* statisticsOptions = nullptr;
  // Browsing flags, copied back when the viewer closes.
  bool followSelection = false;
  bool includeImages = false;
  QString statusText;
  TFormPositionInfo* placement = nullptr;
  // The editor settings files (empty: the settings are not saved).
  std::string settingsFile;
  std::string optionsFile;
};

class TfmResultViewer : public QDialog {
  Q_OBJECT

 public:
  explicit TfmResultViewer(TResultViewerArgs& args, QWidget* parent = nullptr);
  ~TfmResultViewer() override;

  TfrmEditor* Editor() const { return editor_; }
  TfrmBrowser2* Browser() const { return browser_; }
  TBrowseEditViewController* Controller() const { return controller_; }
  TStatisticsSaver* StatisticsSaver() const { return saver_; }
  QTreeView* Tree() const { return tree_; }
  QTabWidget* Pages() const { return pages_; }

  // Opens the focused row's file on the shown page when "Follow selection"
  // is on; the focus goes back to the statistics.
  void ApplyFollowSelection();

  // A close that the editor refused (unsaved text kept) leaves the viewer
  // open; otherwise the placement and the flags go back to the caller.
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void CreateMenus(QMenuBar* bar);
  // The item inspected, or null when the arguments name none.
  batch::TAggrConvOpt* InspectedItem() const;

  TResultViewerArgs& args_;
  QTreeView* tree_;
  QTabWidget* pages_;
  QCheckBox* cbFollowFocus_;
  QLabel* stEditedFile_;
  QLabel* stBrowsedFile_;
  TfrmEditor* editor_;
  TfrmBrowser2* browser_;
  QStatusBar* statusBar_;
  TStatisticsSaver* saver_;
  TBrowseEditViewController* controller_;
  std::unique_ptr<TStatisticsSaverOptions> ownOptions_;
  bool shown_ = false;
  bool following_ = false;
};

// Opens the viewer for one item and waits until it is closed.
void ShowResultViewer(TResultViewerArgs& args, QWidget* parent);

}  // namespace pellucid::ui
