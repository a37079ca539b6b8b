// The pages of the main window that show a document: the source editor
// and the browser, the commands that open results on them, and the
// commands that the editor takes over while it has the focus.

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "options/CommandLineOptions.h"
#include "options/Settings.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/editor/EditorFrame.h"
#include "ui/editor/EditorLook.h"
#include "ui/editor/EditorMenus.h"
#include "ui/editor/Qsci.h"
#include "ui/editor/SearchReplaceSettings.h"
#include "ui/main/MainWindow.h"
#include "ui/viewer/BrowseEditViewController.h"
#include "ui/viewer/BrowserFrame.h"
#include "ui/viewer/ResultViewer.h"

namespace pellucid::ui {

namespace {

// Replaces the page's placeholder stretch by `frame`.
void PutOnPage(QWidget* page, QWidget* frame) {
  auto* layout = qobject_cast<QVBoxLayout*>(page->layout());
  for (int i = layout->count() - 1; i >= 0; --i)
    if (layout->itemAt(i)->spacerItem()) delete layout->takeAt(i);
  layout->addWidget(frame, 1);
}

}  // namespace

void TfmMain::CreateEditorAndBrowser() {
  QWidget* source = pcInfo_->findChild<QWidget*>(QStringLiteral("tsSource"));
  QWidget* browserPage = pcInfo_->findChild<QWidget*>(QStringLiteral("tsBrowser"));
  editor_ = new TfrmEditor(source);
  PutOnPage(source, editor_);
  auto* browser = new TfrmBrowser2(browserPage);
  PutOnPage(browserPage, browser);

  editor_->SettingsFile = stOpt_.SettingsFileName();
  editor_->OptionsFile = options::DefaultOptionsFileName();
  editor_->RecentFiles = &settings_.LastFiles;
  editor_->RebuildRecentMenu();
  if (!editor_->SettingsFile.empty()) {
    LoadEditorSettings(editor_->SettingsFile, editor_->OptionsFile, TEditorLook::Shared(),
                       TSearchReplaceSettings::Shared());
    editor_->ApplyLook();
  }

  controller_ = new TBrowseEditViewController(editor_, browser, pcInfo_, lbSourceFile_, lbBrowserFile_, this);
  controller_->setObjectName(QStringLiteral("BrowseEditViewController"));
  controller_->Project = [this] { return project_.get(); };
  controller_->IncludeImages = [this] { return settings_.IncludeImagesIntoBrowsingSequence; };
  controller_->SetEncodingMenu(encodingMenu_);
  editor_->OnExitClick = [this] { close(); };
  // While the editor has the focus its File and Edit menus stand in for
  // the project's, and so do its Open and Save for the tool bar's.
  QMenuBar* bar = menuBar();
  auto* merger = new TEditorMenuMerger(
      editor_, bar, {bar->findChild<QMenu*>(QStringLiteral("miFile")), bar->findChild<QMenu*>(QStringLiteral("miEdit"))});
  connect(merger, &TEditorMenuMerger::MergedChanged, this, [this](bool merged) { ShareToolButtons(merged); });
  for (const char* name : {"miOpen", "miSave"})
    if (QAction* a = editor_->findChild<QAction*>(QLatin1String(name)))
      a->setToolTip(QLatin1String(name) == QLatin1String("miOpen") ? QStringLiteral("Open file")
                                                                    : QStringLiteral("Save file"));
  // The save button follows the edited text while it stands for the editor.
  connect(editor_->SynEditor(), &QsciScintilla::modificationChanged, editor_, &TfrmEditor::UpdateCommands);

  connect(Find("miEditFirstResulting"), &QAction::triggered, this,
          [this] { controller_->OpenFirstResulted(SelectedRows(), false); });
  connect(Find("miBrowseFirstResulting"), &QAction::triggered, this,
          [this] { controller_->OpenFirstResulted(SelectedRows(), true); });
  connect(Find("miEditorOptions"), &QAction::triggered, this, [this] { editor_->EditorSettings(); });
  connect(Find("miInspectResult"), &QAction::triggered, this, [this] { InspectResult(); });
  connect(Find("miCompareWithOriginal"), &QAction::triggered, this, [this] {
    const QList<int> rows = SelectedRows();
    if (rows.size() == 1) controller_->CompareWithOriginal(*project_->Item(rows.first()), this);
  });

  // Item Info's pop-up opens files in the built-in browser and editor and
  // compares the shown item with its original.
  controller_->BindStatisticsSaver(*statisticsSaver_, this);
  controller_->EditCommand = [this] { return ToQ(statisticsOptions_->EditCommand); };
}

void TfmMain::ShareToolButtons(bool editor) {
  const struct {
    const char* own;
    const char* editors;
  } shared[] = {{"miOpenProject", "miOpen"}, {"miSaveProject", "miSave"}};
  for (const auto& s : shared) {
    auto* button = qobject_cast<QToolButton*>(toolBar_->findChild<QWidget*>(
        QStringLiteral("tb") + QString::fromLatin1(s.own).mid(2)));
    QAction* editorAction = editor_->findChild<QAction*>(QLatin1String(s.editors));
    if (!button || !editorAction) continue;
    if (editor) editor_->UpdateCommands();
    button->setDefaultAction(editor ? editorAction : Find(s.own));
    // The open button's drop-down: the editor's recent files or the
    // recent projects.
    if (QLatin1String(s.own) == QLatin1String("miOpenProject")) {
      button->setMenu(editor && editor_->RecentMenu() ? editor_->RecentMenu() : reopenMenu_);
      button->setPopupMode(QToolButton::MenuButtonPopup);
    }
  }
  ApplyToolbarHints(stOpt_.ShowToolbarHints());
}

void TfmMain::InspectResult() {
  // The result viewer for the one selected item, with this window's
  // browsing flags, which come back when the viewer closes.
  const QList<int> rows = SelectedRows();
  if (rows.size() != 1 || !project_->Item(rows.first())->Statistics()) {
    Boxes().Error(this, QStringLiteral("Error opening results."));
    return;
  }
  TResultViewerArgs args;
  args.project = project_.get();
  args.item = rows.first();
  args.statisticsOptions = statisticsOptions_.get();
  args.followSelection = settings_.FollowSelection;
  args.includeImages = settings_.IncludeImagesIntoBrowsingSequence;
  args.statusText = StatusText();
  args.placement = &settings_.ResultFormPos;
  args.settingsFile = editor_->SettingsFile;
  args.optionsFile = editor_->OptionsFile;
  ShowResultViewer(args, this);
  settings_.FollowSelection = args.followSelection;
  settings_.IncludeImagesIntoBrowsingSequence = args.includeImages;
  // Editor settings changed in the viewer show here too.
  editor_->ApplyLook();
}

bool TfmMain::EditorCloseCheck() {
  if (!editor_->CloseCheck()) return false;
  editor_->Stop();
  return true;
}

void TfmMain::SaveEditorSettingsToo() {
  if (!editor_->SettingsFile.empty())
    SaveEditorSettings(editor_->SettingsFile, editor_->OptionsFile, TEditorLook::Shared(),
                       TSearchReplaceSettings::Shared(), nullptr);
}

}  // namespace pellucid::ui
