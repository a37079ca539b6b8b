/*
 * Builds a modal dialog that shows one project item's statistics tree above a tab widget holding
 * an editor page and a browser page, and wires the three together. The constructor lays out the
 * widgets, hands the editor its settings files, creates a statistics saver bound to the tree, and
 * creates a controller that reads the project, the image flag and the edit command from the shared
 * arguments through lambdas. The arguments are held by reference. The follow-selection flag is
 * written back as the check box toggles and again in done(), and the placement object stays bound
 * for the dialog's lifetime. ApplyFollowSelection runs when the box is switched on, when the
 * current row changes, and on the first show.
 */
#include "ui/viewer/ResultViewer.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "core/ProductInfo.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/FormUtils.h"
#include "ui/common/QtText.h"
#include "ui/editor/EditorFrame.h"
#include "ui/editor/EditorMenus.h"
#include "ui/viewer/BrowseEditViewController.h"
#include "ui/viewer/BrowserFrame.h"

namespace pellucid::ui {

namespace {

// A page of the viewer: its file line above `frame`.
QWidget* Page(const char* name, QLabel* line, QWidget* frame) {
  auto* page = new QWidget;
  page->setObjectName(QLatin1String(name));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  layout->addWidget(line);
  // Stretch 1 gives the frame all the height that the file line does not need.
  layout->addWidget(frame, 1);
  frame->setParent(page);
  return page;
}

QLabel* FileLine(const char* name) {
  auto* line = new QLabel(QStringLiteral(" File: none"));
  line->setObjectName(QLatin1String(name));
  // Selectable by mouse, so the shown path can be copied.
  line->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return line;
}

}  // namespace

TfmResultViewer::TfmResultViewer(TResultViewerArgs& args, QWidget* parent)
    : QDialog(parent),
      args_(args),
      tree_(new QTreeView),
      pages_(new QTabWidget),
      cbFollowFocus_(new QCheckBox(QStringLiteral("Follow selection"))),
      stEditedFile_(FileLine("stEditedFile")),
      stBrowsedFile_(FileLine("stBrowsedFile")),
      editor_(new TfrmEditor),
      browser_(new TfrmBrowser2),
      statusBar_(new QStatusBar) {
  setObjectName(QStringLiteral("fmResultViewer"));
  setWindowTitle(QStringLiteral("Result Viewer"));
  setWindowFlag(Qt::WindowMaximizeButtonHint);
  setSizeGripEnabled(false);
  // The dialog starts at 760x560; any stored placement replaces this later, in showEvent.
  setMinimumSize(400, 130);
  resize(760, 560);

  tree_->setObjectName(QStringLiteral("lvItemInfo"));
  tree_->setMinimumHeight(30);
  pages_->setObjectName(QStringLiteral("pcInfo"));
  pages_->addTab(Page("tsSourceCode", stEditedFile_, editor_), QStringLiteral("1. Source Code"));
  pages_->addTab(Page("tsBrowseHTML", stBrowsedFile_, browser_), QStringLiteral("2. HTML Browser"));
  // The check box sits at the right end of the page row.
  cbFollowFocus_->setObjectName(QStringLiteral("cbFollowFocus"));
  pages_->setCornerWidget(cbFollowFocus_, Qt::TopRightCorner);
  statusBar_->setObjectName(QStringLiteral("StatusBar"));

  auto* splitter = new QSplitter(Qt::Vertical);
  splitter->setObjectName(QStringLiteral("Splitter"));
  // With collapsing off, neither the tree nor the pages can be dragged down to zero height.
  splitter->setChildrenCollapsible(false);
  splitter->addWidget(tree_);
  splitter->addWidget(pages_);
  // A 1:3 stretch splits extra height between the panes, for example 400 extra pixels become 100
  // for the tree and 300 for the pages.
  splitter->setStretchFactor(0, 1);
  splitter->setStretchFactor(1, 3);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(0);
  auto* bar = new QMenuBar;
  bar->setObjectName(QStringLiteral("MainMenu"));
  layout->setMenuBar(bar);
  layout->addWidget(splitter, 1);
  layout->addWidget(statusBar_);

  editor_->SettingsFile = args_.settingsFile;
  editor_->OptionsFile = args_.optionsFile;
  editor_->ApplyLook();
  // The viewer keeps no recent files of its own.
  if (auto* recent = editor_->findChild<QMenu*>(QStringLiteral("miRecentFiles")))
    recent->menuAction()->setVisible(false);
  // The editor's own Exit closes the whole dialog, and QDialog routes that close through the
  // overridden done() and its close check.
  editor_->OnExitClick = [this] { close(); };

  // Without options from the caller, the viewer makes its own and stores them in the arguments, so
  // the saver and the EditCommand lambda always find options; ownOptions_ owns them for the
  // dialog's lifetime.
  if (!args_.statisticsOptions) {
    ownOptions_ = std::make_unique<TStatisticsSaverOptions>();
    args_.statisticsOptions = ownOptions_.get();
  }
  saver_ = new TStatisticsSaver(*args_.statisticsOptions, this);
  saver_->AttachTree(tree_, true, true);

  controller_ = new TBrowseEditViewController(editor_, browser_, pages_, stEditedFile_, stBrowsedFile_, this);
  controller_->setObjectName(QStringLiteral("BrowseEditViewController"));
  // The lambdas read the arguments at call time, so later changes are seen; the sequence holds
  // only the inspected item's index, which keeps next and previous within that item.
  controller_->Project = [this] { return args_.project; };
  controller_->SequenceItems = {args_.item};
  controller_->IncludeImages = [this] { return args_.includeImages; };
  controller_->EditCommand = [this] { return ToQ(args_.statisticsOptions->EditCommand); };
  controller_->ReapplyFollowSelection = [this] { ApplyFollowSelection(); };
  controller_->BindStatisticsSaver(*saver_, this);
  // The menus come after the controller because CreateMenus hands the encoding menu to it.
  CreateMenus(bar);

  statusBar_->showMessage(args_.statusText);
  // The tree is filled only when the index names an item of the project; -1 or an index past Count
  // leaves it empty.
  if (batch::TAggrConvOpt* item = InspectedItem()) saver_->ShowItem(item);

  cbFollowFocus_->setChecked(args_.followSelection);
  // Toggling writes the flag straight back to the caller; switching on opens the current row at
  // once, switching off opens nothing.
  connect(cbFollowFocus_, &QCheckBox::toggled, this, [this](bool on) {
    args_.followSelection = on;
    if (on) ApplyFollowSelection();
  });
  // Every change of current row runs the follow logic, which returns at once while the box is off.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { ApplyFollowSelection(); });
  if (args_.placement) args_.placement->Bind(this);
}

TfmResultViewer::~TfmResultViewer() {
  // Binding null here undoes the Bind call made at the end of the constructor.
  if (args_.placement) args_.placement->Bind(nullptr);
}

void TfmResultViewer::CreateMenus(QMenuBar* bar) {
  // With a window-wide context, Escape, Alt+E, Alt+1 and Alt+2 also work while a child such as the
  // editor has the focus.
  auto action = [this](QMenu* menu, const char* name, const QString& caption, const QKeySequence& key) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WindowShortcut);
    return a;
  };
  QMenu* file = bar->addMenu(QStringLiteral("&File"));
  file->setObjectName(QStringLiteral("miFile"));
  // Escape goes through close(), so done() still asks the editor before the dialog leaves.
  connect(action(file, "miExit", QStringLiteral("E&xit"), QKeySequence(Qt::Key_Escape)), &QAction::triggered, this,
          &QWidget::close);
  QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
  tools->setObjectName(QStringLiteral("miTools"));
  connect(action(tools, "miEditorOptions", QStringLiteral("&Editor Options..."), QKeySequence(QStringLiteral("Alt+E"))),
          &QAction::triggered, editor_, &TfrmEditor::EditorSettings);
  QMenu* view = bar->addMenu(QStringLiteral("&View"));
  view->setObjectName(QStringLiteral("miView"));
  // Indexes 0 and 1 follow the order of the addTab calls in the constructor.
  connect(action(view, "miViewSource", QStringLiteral("&1. Source code"), QKeySequence(QStringLiteral("Alt+1"))),
          &QAction::triggered, this, [this] { pages_->setCurrentIndex(0); });
  connect(action(view, "miViewBrowser", QStringLiteral("&2. HTML Browser"), QKeySequence(QStringLiteral("Alt+2"))),
          &QAction::triggered, this, [this] { pages_->setCurrentIndex(1); });
  view->addSeparator();
  QMenu* encoding = view->addMenu(QStringLiteral("Editor &Encoding"));
  encoding->setObjectName(QStringLiteral("miEditorEncoding"));
  QAction* automatic = encoding->addAction(QStringLiteral("&Automatic detection"));
  automatic->setObjectName(QStringLiteral("miAutomaticEncoding"));
  automatic->setCheckable(true);
  // The controller receives the menu with its checkable Automatic detection item already in it.
  controller_->SetEncodingMenu(encoding);
  TCommonObjects::Instance().InsertSharedHelpMenu(bar, this);
  // While the editor has the focus its File and Edit menus stand in for
  // the viewer's File menu.
  new TEditorMenuMerger(editor_, bar, {file});
}

void TfmResultViewer::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // shown_ limits this work to the first show; later shows redo neither the title, the placement
  // nor the focus.
  if (shown_) return;
  shown_ = true;
  const batch::TAggrConvOpt* item = InspectedItem();
  // With no valid item the title ends in " - ".
  setWindowTitle(ToQ(core::kProductName) + QStringLiteral(" - ") + (item ? ToQ(item->RI.InputFileName) : QString()));
  // Applied after the first show, so stored geometry replaces the 760x560 default.
  if (args_.placement) args_.placement->ApplyPlacement();
  tree_->setFocus();
  // Following from the start: the first row with a result opens at once.
  if (cbFollowFocus_->isChecked()) ApplyFollowSelection();
}

batch::TAggrConvOpt* TfmResultViewer::InspectedItem() const {
  // For a project of 3 items, index 2 is valid; -1, 3 or a null project give null.
  const bool valid = args_.project && args_.item >= 0 && args_.item < args_.project->Count();
  return valid ? args_.project->Item(args_.item) : nullptr;
}

void TfmResultViewer::ApplyFollowSelection() {
  // following_ makes a nested call that arrives while a file is being opened return at once.
  if (following_ || !cbFollowFocus_->isChecked()) return;
  following_ = true;
  // The menu is updated first so that the enabled state of the open actions matches the focused
  // row.
  saver_->UpdateMenu();
  QWidget* page = pages_->currentWidget();
  // The pages are told apart by their frames' parent, which is the page widget built by Page().
  if (page == browser_->parentWidget()) {
    // Only the shown page's action runs, and only while it is enabled, so a row without a result
    // opens nothing.
    if (saver_->Action("miOpenInBrowser")->isEnabled()) saver_->OpenBuiltInBrowser();
  } else if (page == editor_->parentWidget()) {
    if (saver_->Action("miEditBuiltIn")->isEnabled()) saver_->EditBuiltIn();
  }
  // Opening a file moves the focus to its page; the rows keep the keys.
  pages_->setCurrentWidget(page);
  tree_->setFocus();
  following_ = false;
}

void TfmResultViewer::done(int result) {
  // A refused close check returns before QDialog::done, so the dialog stays open and neither the
  // placement nor the flag is written back.
  if (!editor_->CloseCheck()) return;
  editor_->Stop();
  if (args_.placement) args_.placement->CapturePlacement();
  args_.followSelection = cbFollowFocus_->isChecked();
  QDialog::done(result);
}

void ShowResultViewer(TResultViewerArgs& args, QWidget* parent) {
  // The viewer lives on the stack: exec blocks until done() accepts a close, then the destructor
  // unbinds the placement.
  TfmResultViewer viewer(args, parent);
  viewer.exec();
}

}  // namespace pellucid::ui
