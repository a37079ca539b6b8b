/*
 * Builds and runs the main window. Named actions are created first, and the pages, menus, tool bar
 * and tray pop-up then look them up with Find, so the order of the Create calls matters. Start-up
 * has two steps: the constructor loads the stored settings, then Start shows the window (or only
 * the tray icon) and queues StartupSequence. StartupSequence attaches the command-line options and
 * their hooks, may add a file, and may start a run. Project changes go through
 * stOpt_.ChangeProject, with SaveQuery guarding unsaved work. Closing saves the project and the
 * program settings.
 */
#include "ui/main/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QSplitter>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <thread>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "batch/BatchSignals.h"
#include "batch/ConversionLogger.h"
#include "batch/HTMLFileConverter.h"
#include "batch/ProjectCommands.h"
#include "batch/ProgressIndicator.h"
#include "batch/TraceLog.h"
#include "core/Messages.h"
#include "engine/Options.h"
#include "options/CommandLineOptions.h"
#include "options/Settings.h"
#include "ui/batch/LogView.h"
#include "ui/batch/ProgressForm.h"
#include "ui/options/SettingsDialog.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/main/FileListView.h"
#include "ui/main/ProjectFileModel.h"
#include "ui/services/ServiceWindows.h"

namespace pellucid::ui {

namespace {

const QString kProjectFilter =
    QStringLiteral("Pellucid project files (*.pelcd)|*.pelcd|All files (*.*)|*.*");

}  // namespace

TfmMain::TfmMain(options::TCommandLineOptions& stOpt, QWidget* parent)
    : QMainWindow(parent), stOpt_(stOpt) {
  batch::Trace("FormCreate");
  setObjectName(QStringLiteral("fmMain"));
  setWindowTitle(QStringLiteral("Pellucid"));
  setWindowIcon(ProgramIcon());
  resize(976, 568);
  setMinimumSize(600, 300);

  // Questions raised while items are added and message boxes raised by the project are shown over
  // this window.
  questions_ = std::make_unique<TBoxesBatchQuestion>(this);
  project_ = std::make_shared<batch::TBatchConvOpt>(engine::TOpt::StaticClassInfo());
  project_->SetQuestions(questions_.get());
  project_->SetMessageBoxes(&Boxes());
  project_->OnFileNameChanged = [this](batch::TBatchConvOpt&, const std::string& previous,
                                       const std::string& current) {
    ProjectFileNameChanged(previous, current);
  };
  // Saving also goes through ProjectFileNameChanged, so a save refreshes the recent list and the
  // status line just as a rename does.
  project_->OnSaved = project_->OnFileNameChanged;
  converter_ = std::make_shared<batch::THTMLFileConverter>();
  statisticsOptions_ = std::make_unique<TStatisticsSaverOptions>();
  logger_ = std::make_shared<batch::TConversionLogger>();
  // Log lines that ask for a box (a log file that cannot be made, a run
  // ended by force) show one over this window.
  logMessageBox_ = std::make_unique<TBoxesLogMessage>(this);
  logger_->SetMessageBox(logMessageBox_.get());
  optionSettings_ = std::make_unique<options::TSettings>();

  // The command-line options join the stored settings only once the
  // start-up sequence takes them: loading them here would let a stored
  // project replace the one named on the command line.
  settings_.StOpt = nullptr;
  settings_.Converter = converter_.get();
  settings_.StatisticsSaver = statisticsOptions_.get();
  // Binding lets Position apply the stored placement when the window is first shown and capture it
  // on close.
  settings_.Position.Bind(this);
  TCommonObjects& common = TCommonObjects::Instance();
  // The shared objects point at this window's project and options; the destructor clears Project
  // only while it still points here.
  common.Project = project_.get();
  common.ProgramOptions = &stOpt_;
  common.SetDebugMenuVisible(stOpt_.ShowDebugMenu());
  settings_.WebUpdater = &WebUpdater();
  InstallServiceWindows(logger_.get());
  store_.RootComponent = &settings_;
  // Sets which description the store uses before any settings are loaded.
  store_.LoadDescription("OptionsDesc");

  // Actions must exist before CreatePages, which gives the list its plain-key actions. CreateMenus
  // must come before CreateToolBar, which uses reopenMenu_. LoadSettings must come before
  // ApplyListFont and RebuildReopenMenu, which read what it loaded.
  CreateActions();
  CreatePages();
  CreateMenus();
  CreateToolBar();
  CreateTray();
  LoadSettings();
  ApplyListFont();

  // The cleaning options and templates of options.ini.
  options::LoadOptionsFile(*optionSettings_, options::DefaultOptionsFileName(),
                           options::kOptionsSection,
                           [](const std::string& message) { Boxes().ShowError(message); });
  RebuildReopenMenu();
  // A freshly built window starts with an empty project, and that project counts as saved.
  RefreshList(true, true);
  CreateEditorAndBrowser();
}

// stOpt_ is only a reference and can outlive the window, so every hook that captures this window
// is cleared here.
TfmMain::~TfmMain() {
  // The log view lets go of the logger before the logger goes.
  delete logSink_;
  logSink_ = nullptr;
  TCommonObjects& common = TCommonObjects::Instance();
  if (common.Project == project_.get()) common.Project = nullptr;
  stOpt_.OnHintsChanged = nullptr;
  stOpt_.OnProjectChanging = nullptr;
  stOpt_.OnProjectChanged = nullptr;
  // The logger is detached only while it is still the one this window attached.
  if (stOpt_.Logger() == logger_.get()) stOpt_.SetLogger(nullptr);
  // A run may keep the logger a little longer than the window.
  logger_->SetMessageBox(nullptr);
  settings_.Position.Bind(nullptr);
}

QTreeView* TfmMain::FileList() const { return lvFiles_; }

// The name becomes the object name that Find looks for. Adding the action to the window makes its
// shortcut work anywhere in it, unless the context is narrowed below.
QAction* TfmMain::Action(const char* name, const QString& caption, const QKeySequence& shortcut,
                         int picture) {
  auto* action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  if (!shortcut.isEmpty()) {
    action->setShortcut(shortcut);
    // A plain key (no Ctrl or Alt) acts only in the file list, so that it
    // reaches an editor or input line elsewhere as a key.
    const int key = shortcut[0].toCombined();
    // Example: Delete and Shift+Return have neither Ctrl nor Alt, so they act only inside the file
    // list; Ctrl+O and Alt+S act window-wide. F-keys are exempt because they hold no Ctrl or Alt
    // bit and would otherwise be narrowed too.
    if (!(key & (Qt::ControlModifier | Qt::AltModifier)) &&
        !(key >= Qt::Key_F1 && key <= Qt::Key_F12))
      action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  if (picture >= 0) action->setIcon(TCommonObjects::Instance().Image(picture));
  addAction(action);
  return action;
}

// Looks only at the window's direct children and returns null when no action has that name.
QAction* TfmMain::Find(const char* name) const {
  return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TfmMain::CreateActions() {
  // Project "File" menu.
  connect(Action("miNewProject", QStringLiteral("&New Project"), {}, img::NewProject),
          &QAction::triggered, this, [this] { NewProject(); });
  connect(Action("miOpenProject", QStringLiteral("&Open Project..."), QKeySequence(QStringLiteral("Ctrl+O")),
                 img::OpenProject),
          &QAction::triggered, this, [this] { OpenProjectDialog(); });
  connect(Action("miSaveProject", QStringLiteral("&Save Project"), QKeySequence(QStringLiteral("Ctrl+S")),
                 img::SaveProject),
          &QAction::triggered, this, [this] { SaveProject(); });
  connect(Action("miSaveProjectAs", QStringLiteral("Save Project &As..."),
                 QKeySequence(QStringLiteral("Ctrl+Shift+S"))),
          &QAction::triggered, this, [this] { SaveProjectAs(); });
  connect(Action("miMinimizeToTray", QStringLiteral("Minimize to Tray"), QKeySequence(Qt::Key_Escape),
                 img::Tray),
          &QAction::triggered, this, [this] { MinimizeToTray(); });
  connect(Action("miExit", QStringLiteral("E&xit"), QKeySequence(QStringLiteral("Alt+F4"))),
          &QAction::triggered, this, [this] { close(); });

  // Project "Edit" menu.
  connect(Action("miMoveUp", QStringLiteral("Move Up"), QKeySequence(QStringLiteral("Ctrl+Up")), img::MoveUp),
          &QAction::triggered, this, [this] { MoveSelected(true); });
  connect(Action("miMoveDown", QStringLiteral("Move Down"), QKeySequence(QStringLiteral("Ctrl+Down")),
                 img::MoveDown),
          &QAction::triggered, this, [this] { MoveSelected(false); });
  connect(Action("miEnable", QStringLiteral("&Enable"), QKeySequence(Qt::Key_E), img::Checked),
          &QAction::triggered, this, [this] { SetCheckedOfSelected(true); });
  connect(Action("miDisable", QStringLiteral("&Disable"), QKeySequence(Qt::Key_D), img::Unchecked),
          &QAction::triggered, this, [this] { SetCheckedOfSelected(false); });
  connect(Action("miClearItemInfo", QStringLiteral("Clear Item Info")), &QAction::triggered, this,
          [this] { ClearItemInfo(false); });
  connect(Action("miDelete", QStringLiteral("Delete"), QKeySequence(Qt::Key_Delete), img::Delete),
          &QAction::triggered, this, [this] { DeleteSelected(); });

  // "Items".
  connect(Action("miAddFiles", QStringLiteral("&Add Files..."), QKeySequence(Qt::Key_Insert), img::AddFiles),
          &QAction::triggered, this, [this] { AddFilesDialog(); });
  connect(Action("miAddFolder", QStringLiteral("Add &Folder..."), QKeySequence(QStringLiteral("Ctrl+Ins")),
                 img::AddFolder),
          &QAction::triggered, this, [this] { AddFolderDialog(); });
  connect(Action("miOpenInput", QStringLiteral("&Open Input File (Folder)"), QKeySequence(Qt::Key_O)),
          &QAction::triggered, this, [this] { OpenInputOfSelected(); });
  connect(Action("miBrowseResulted", QStringLiteral("&Browse Resulted"), QKeySequence(Qt::Key_B), img::Browse),
          &QAction::triggered, this, [this] { BrowseResultedOfSelected(); });
  // The editor and browser pages give these and "Editor Options" their
  // work (MainWindowPages.cpp).
  Action("miEditFirstResulting", QStringLiteral("Edit First Resulting (X)HTML from Selected"), {}, img::EditSource);
  Action("miBrowseFirstResulting", QStringLiteral("Browse First Resulting (X)HTML from Selected"));
  Action("miInspectResult", QStringLiteral("&Inspect Result"), QKeySequence(QStringLiteral("Ctrl+I")));
  Action("miCompareWithOriginal", QStringLiteral("&Compare with Original"));

  // "Bunch".
  connect(Action("miEnableAll", QStringLiteral("Enable ALL"), QKeySequence(QStringLiteral("Ctrl+E"))),
          &QAction::triggered, this, [this] { SetCheckedOfAll(true); });
  connect(Action("miDisableAll", QStringLiteral("Disable ALL"), QKeySequence(QStringLiteral("Ctrl+D"))),
          &QAction::triggered, this, [this] { SetCheckedOfAll(false); });
  connect(Action("miClearItemInfoAll", QStringLiteral("Clear Item Info on ALL")), &QAction::triggered, this,
          [this] { ClearItemInfo(true); });
  connect(Action("miDeleteAll", QStringLiteral("Delete ALL"), QKeySequence(QStringLiteral("Ctrl+Del"))),
          &QAction::triggered, this, [this] { DeleteAll(); });
  connect(Action("miDeleteInvalid", QStringLiteral("Delete All Invalid Items")), &QAction::triggered, this,
          [this] { DeleteInvalid(); });

  // "Options".
  connect(Action("miEditSelected", QStringLiteral("&Edit Selected..."), QKeySequence(Qt::Key_Space),
                 img::EditSelected),
          &QAction::triggered, this, [this] { EditSelectedOptions(); });
  connect(Action("miResetSelected", QStringLiteral("&Reset Selected to Default"), QKeySequence(Qt::Key_R)),
          &QAction::triggered, this, [this] { ResetSelectedToDefault(); });
  connect(Action("miUseSelectedAsDefault", QStringLiteral("Use Selected as &Default"),
                 QKeySequence(QStringLiteral("Ctrl+Shift+D"))),
          &QAction::triggered, this, [this] { UseSelectedAsDefault(); });
  connect(Action("miEditDefault", QStringLiteral("Edit Default..."), QKeySequence(QStringLiteral("Ctrl+Space")),
                 img::EditDefault),
          &QAction::triggered, this, [this] { EditDefaultOptions(); });
  connect(Action("miResetAll", QStringLiteral("Reset ALL to Default"), QKeySequence(QStringLiteral("Ctrl+R"))),
          &QAction::triggered, this, [this] { ResetAllToDefault(); });

  // "Tools".
  connect(Action("miOptimizeSelected", QStringLiteral("&Optimize Selected"),
                 QKeySequence(QStringLiteral("Shift+Return")), img::OptimizeSelected),
          &QAction::triggered, this, [this] { StartRun(false); });
  connect(Action("miOptimizeAll", QStringLiteral("Optimize &ALL"), QKeySequence(QStringLiteral("Ctrl+Return")),
                 img::OptimizeAll),
          &QAction::triggered, this, [this] { StartRun(true); });
  connect(Action("miChangeListFont", QStringLiteral("Change list font...")), &QAction::triggered, this,
          [this] { ChangeListFont(); });
  connect(Action("miSettings", QStringLiteral("&Settings..."), QKeySequence(QStringLiteral("Alt+S")),
                 img::Settings),
          &QAction::triggered, this, [this] { ShowSettings(); });
  Action("miEditorOptions", QStringLiteral("&Editor Options..."), QKeySequence(QStringLiteral("Alt+E")));

  // "View".
  const char* const pages[] = {"miViewLog", "miViewItemInfo", "miViewSource", "miViewBrowser"};
  const char* const captions[] = {"&1. Optimization Log", "&2. Item Info", "&3. Source Code",
                                  "&4. HTML Browser"};
  // i is captured by value so each action selects its own tab. The indices 0 to 3 match the order
  // in which CreatePages adds the log, item info, source and browser pages.
  for (int i = 0; i < 4; ++i)
    connect(Action(pages[i], QString::fromLatin1(captions[i]),
                   QKeySequence(QStringLiteral("Alt+%1").arg(i + 1))),
            &QAction::triggered, this, [this, i] { pcInfo_->setCurrentIndex(i); });

  // The file list's pop-up has captions of its own for the same commands.
  struct Twin {
    const char* name;
    const char* caption;
    const char* original;
  };
  const Twin twins[] = {{"pmOptimizeSelected", "&Optimize Selected", "miOptimizeSelected"},
                        {"pmEnableSelected", "&Enable Selected", "miEnable"},
                        {"pmDisableSelected", "&Disable Selected", "miDisable"},
                        {"pmEditSelected", "Edit &Selected Optimization Options", "miEditSelected"},
                        {"pmOptimizeAll", "Optimize ALL", "miOptimizeAll"},
                        {"pmOpenOriginal", "Open original", "miOpenInput"},
                        {"pmEditFirstResulted", "Edit First Resulted HTML", "miEditFirstResulting"},
                        {"pmBrowseFirstResulted", "Browse First Resulted HTML", "miBrowseFirstResulting"}};
  // Each original must already have been created above, because its icon is read at once. A twin
  // forwards its trigger to the original, and UpdateCommands copies the original's enabled state
  // onto it.
  for (const Twin& t : twins) {
    QAction* original = Find(t.original);
    auto* twin = new QAction(original->icon(), QString::fromLatin1(t.caption), this);
    twin->setObjectName(QLatin1String(t.name));
    connect(twin, &QAction::triggered, original, &QAction::trigger);
    popupTwins_.emplace_back(twin, original);
  }
}

void TfmMain::CreatePages() {
  auto* central = new QWidget(this);
  central->setObjectName(QStringLiteral("pnlMain"));
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  splitter_ = new QSplitter(Qt::Vertical, central);
  splitter_->setObjectName(QStringLiteral("splitter"));
  splitter_->setChildrenCollapsible(false);
  layout->addWidget(splitter_);

  // The selection model exists only after setModel, so the selection connection below has to
  // follow this step.
  lvFiles_ = new TFileListView(splitter_);
  model_ = new TProjectFileModel(*project_, this);
  lvFiles_->setModel(model_);
  lvFiles_->LayoutColumns();
  // A drop is handled from a signal, so errors from adding the files are shown in a box here
  // instead of propagating.
  connect(lvFiles_, &TFileListView::FilesDropped, this, [this](const QStringList& names) {
    try {
      AddNames(names, true);
    } catch (const std::exception& e) {
      Boxes().Error(this, DisplayText(e.what()));
    }
  });
  connect(lvFiles_->header(), &QHeaderView::sectionClicked, this, [this](int c) { SortByColumn(c); });
  connect(lvFiles_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { SelectionChanged(); });
  connect(lvFiles_, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    if (index.isValid()) EditSelectedOptions();
  });
  connect(lvFiles_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { ShowFileListMenu(p); });
  // Ticking a check box only marks the project unsaved and refreshes the commands; it does not
  // rebuild the list.
  connect(model_, &TProjectFileModel::CheckToggled, this, [this] {
    SetSaved(false);
    UpdateCommands();
  });
  // Commands with a plain key act while the list has the focus.
  for (QAction* a : findChildren<QAction*>(QString(), Qt::FindDirectChildrenOnly))
    if (a->shortcutContext() == Qt::WidgetWithChildrenShortcut) lvFiles_->addAction(a);

  pcInfo_ = new QTabWidget(splitter_);
  pcInfo_->setObjectName(QStringLiteral("pcInfo"));
  pcInfo_->setMinimumHeight(60);
  // The tabs carry no mnemonics: Alt+1 to Alt+4 belong to the View menu's
  // commands, which act wherever the focus is.
  auto page = [this](const char* name, const QString& caption) {
    auto* w = new QWidget(pcInfo_);
    w->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(2, 2, 2, 2);
    pcInfo_->addTab(w, caption);
    return l;
  };
  QVBoxLayout* log = page("tsLog", QStringLiteral("1. Optimization Log"));
  logView_ = new QTreeView;
  logView_->setObjectName(QStringLiteral("lvConversionLog"));
  logView_->setRootIsDecorated(false);
  logView_->setHeaderHidden(true);
  log->addWidget(logView_);
  QVBoxLayout* info = page("tsItemInfo", QStringLiteral("2. Item Info"));
  itemInfoView_ = new QTreeView;
  itemInfoView_->setObjectName(QStringLiteral("lvItemInfo"));
  itemInfoView_->setHeaderHidden(true);
  info->addWidget(itemInfoView_);
  // logSink_ is owned by raw pointer, and the destructor deletes it before the logger goes.
  logSink_ = new TConversionLogView(logView_, *logger_);
  // Details can only be opened between runs; when opened they go to the item info page, at index
  // 1.
  logSink_->CanViewDetails = [this] { return !running_; };
  logSink_->OnViewDetails = [this](const engine::TStatistics* statistics) {
    statisticsSaver_->ShowStatistics(statistics);
    pcInfo_->setCurrentIndex(1);
  };
  statisticsSaver_ = new TStatisticsSaver(*statisticsOptions_, this);
  statisticsSaver_->AttachTree(itemInfoView_, true, true);
  // Index 1 is the item info page. Turning to it shows the selected item's statistics, which were
  // detached while the page was hidden.
  connect(pcInfo_, &QTabWidget::currentChanged, this, [this](int page) {
    if (page == 1) ShowSelectedItemInfo();
  });
  QVBoxLayout* source = page("tsSource", QStringLiteral("3. Source Code"));
  lbSourceFile_ = new QLabel(QStringLiteral(" File: none"));
  lbSourceFile_->setObjectName(QStringLiteral("lbSourceFile"));
  source->addWidget(lbSourceFile_);
  source->addStretch();
  QVBoxLayout* browser = page("tsBrowser", QStringLiteral("4. HTML Browser"));
  lbBrowserFile_ = new QLabel(QStringLiteral(" File: none"));
  lbBrowserFile_->setObjectName(QStringLiteral("lbBrowserFile"));
  browser->addWidget(lbBrowserFile_);
  browser->addStretch();

  // The file list gets three parts of the height for each part the info pages get.
  splitter_->setStretchFactor(0, 3);
  splitter_->setStretchFactor(1, 1);
  setCentralWidget(central);
  statusBar()->setObjectName(QStringLiteral("sbMain"));
  // The project line is a widget of the status bar, not a message: a menu
  // entry's hint hides it while it shows, and it comes back after.
  lbStatus_ = new QLabel(statusBar());
  lbStatus_->setObjectName(QStringLiteral("lbStatus"));
  // A stretch factor of 1 lets the label take the whole width of the status bar.
  statusBar()->addWidget(lbStatus_, 1);
}

void TfmMain::CreateMenus() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("mmMain"));
  auto menu = [bar](const char* name, const QString& caption) {
    QMenu* m = bar->addMenu(caption);
    m->setObjectName(QLatin1String(name));
    return m;
  };
  QMenu* file = menu("miFile", QStringLiteral("&File"));
  file->addAction(Find("miNewProject"));
  file->addAction(Find("miOpenProject"));
  // reopenMenu_ is created here and also serves as the drop-down of the tool bar's open button, so
  // the menus are built before the tool bar.
  reopenMenu_ = file->addMenu(QStringLiteral("&Reopen"));
  reopenMenu_->setObjectName(QStringLiteral("miReopen"));
  file->addAction(Find("miSaveProject"));
  file->addAction(Find("miSaveProjectAs"));
  file->addSeparator();
  file->addAction(Find("miMinimizeToTray"));
  file->addSeparator();
  file->addAction(Find("miExit"));

  QMenu* edit = menu("miEdit", QStringLiteral("&Edit"));
  for (const char* n : {"miMoveUp", "miMoveDown"}) edit->addAction(Find(n));
  edit->addSeparator();
  for (const char* n : {"miEnable", "miDisable"}) edit->addAction(Find(n));
  edit->addSeparator();
  for (const char* n : {"miClearItemInfo", "miDelete"}) edit->addAction(Find(n));

  QMenu* items = menu("miItems", QStringLiteral("&Items"));
  for (const char* n : {"miAddFiles", "miAddFolder"}) items->addAction(Find(n));
  items->addSeparator();
  for (const char* n : {"miOpenInput", "miBrowseResulted"}) items->addAction(Find(n));
  items->addSeparator();
  for (const char* n : {"miEditFirstResulting", "miBrowseFirstResulting", "miInspectResult",
                        "miCompareWithOriginal"})
    items->addAction(Find(n));

  QMenu* bunch = menu("miBunch", QStringLiteral("&Bunch"));
  for (const char* n : {"miEnableAll", "miDisableAll"}) bunch->addAction(Find(n));
  bunch->addSeparator();
  bunch->addAction(Find("miClearItemInfoAll"));
  bunch->addSeparator();
  for (const char* n : {"miDeleteAll", "miDeleteInvalid"}) bunch->addAction(Find(n));

  QMenu* opts = menu("miOptions", QStringLiteral("&Options"));
  for (const char* n : {"miEditSelected", "miResetSelected", "miUseSelectedAsDefault"})
    opts->addAction(Find(n));
  opts->addSeparator();
  for (const char* n : {"miEditDefault", "miResetAll"}) opts->addAction(Find(n));

  QMenu* tools = menu("miTools", QStringLiteral("&Tools"));
  for (const char* n : {"miOptimizeSelected", "miOptimizeAll"}) tools->addAction(Find(n));
  tools->addSeparator();
  tools->addAction(Find("miChangeListFont"));
  tools->addSeparator();
  for (const char* n : {"miSettings", "miEditorOptions"}) tools->addAction(Find(n));

  QMenu* view = menu("miView", QStringLiteral("&View"));
  for (const char* n : {"miViewLog", "miViewItemInfo", "miViewSource", "miViewBrowser"})
    view->addAction(Find(n));
  view->addSeparator();
  encodingMenu_ = view->addMenu(QStringLiteral("Editor &Encoding"));
  encodingMenu_->setObjectName(QStringLiteral("miEditorEncoding"));
  QAction* automatic = encodingMenu_->addAction(QStringLiteral("Automatic detection"));
  automatic->setObjectName(QStringLiteral("miAutomaticEncoding"));
  automatic->setCheckable(true);
  automatic->setChecked(true);
  // The shortcut sits on the submenu's own action, so it reaches the encoding menu.
  encodingMenu_->menuAction()->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+E")));

  helpMenu_ = TCommonObjects::Instance().InsertSharedHelpMenu(bar, this);
}

// Each button gets a tool tip and an object name of "tb" plus the action name without its first
// two characters; for example "miOpenProject" becomes "tbOpenProject". A separator follows Move
// down, Delete and Edit selected.
void TfmMain::CreateToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Tool bar"));
  toolBar_->setObjectName(QStringLiteral("tbMain"));
  toolBar_->setMovable(false);
  toolBar_->setIconSize(QSize(22, 22));
  struct Button {
    const char* action;
    const char* hint;
  };
  const Button buttons[] = {{"miOpenProject", "Open project"},   {"miSaveProject", "Save project"},
                            {"miAddFiles", "Add files"},         {"miAddFolder", "Add folder"},
                            {"miMoveUp", "Move up"},             {"miMoveDown", "Move down"},
                            {"miDelete", "Delete"},              {"miOptimizeSelected", "Optimize selected"},
                            {"miEditSelected", "Edit selected"}, {"miOptimizeAll", "Optimize ALL"},
                            {"miEditDefault", "Edit default"}};
  for (const Button& b : buttons) {
    QAction* a = Find(b.action);
    a->setToolTip(QString::fromLatin1(b.hint));
    toolBar_->addAction(a);
    if (QWidget* w = toolBar_->widgetForAction(a))
      w->setObjectName(QStringLiteral("tb") + QString::fromLatin1(b.action).mid(2));
    if (QLatin1String(b.action) == QLatin1String("miOpenProject")) {
      // The open button's drop-down holds the recent projects.
      if (auto* button = qobject_cast<QToolButton*>(toolBar_->widgetForAction(a))) {
        button->setMenu(reopenMenu_);
        button->setPopupMode(QToolButton::MenuButtonPopup);
      }
    }
    if (QLatin1String(b.action) == QLatin1String("miDelete") ||
        QLatin1String(b.action) == QLatin1String("miMoveDown") ||
        QLatin1String(b.action) == QLatin1String("miEditSelected"))
      toolBar_->addSeparator();
  }
  QAction* help = toolBar_->addAction(TCommonObjects::Instance().Image(img::Help), QStringLiteral("Help"));
  help->setObjectName(QStringLiteral("tbHelp"));
  connect(help, &QAction::triggered, this,
          [this] { TCommonObjects::Instance().HelpRequest(kHelpContext, this); });
  ApplyToolbarHints(stOpt_.ShowToolbarHints());
}

// With hints off, every button's tool tip is emptied; with hints on, each button shows the tool
// tip of the action it shows.
void TfmMain::ApplyToolbarHints(bool on) {
  toolBar_->setProperty("showHints", on);
  for (QAction* a : toolBar_->actions())
    if (QWidget* w = toolBar_->widgetForAction(a)) {
      // A shared button shows the command it stands for now.
      auto* button = qobject_cast<QToolButton*>(w);
      const QAction* shown = button && button->defaultAction() ? button->defaultAction() : a;
      w->setToolTip(on ? shown->toolTip() : QString());
    }
}

// Without a system tray, tray_ stays null, and MinimizeToTray and closeEvent check for that.
void TfmMain::CreateTray() {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  tray_ = new QSystemTrayIcon(ProgramIcon(), this);
  tray_->setObjectName(QStringLiteral("tiMain"));
  tray_->setToolTip(QStringLiteral("Pellucid"));
  auto* menu = new QMenu(this);
  QAction* restore = menu->addAction(QStringLiteral("Restore"));
  restore->setObjectName(QStringLiteral("miRestore"));
  menu->setDefaultAction(restore);
  connect(restore, &QAction::triggered, this, [this] { RestoreFromTray(); });
  tray_->setContextMenu(menu);
  // Both a double click and a plain click on the icon bring the window back.
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) RestoreFromTray();
  });
}

void TfmMain::LoadSettings() {
  // A start with switches other than the project reads no stored settings
  // (the command line says so with an empty settings file name); its
  // settings are then left alone at close as well.
  storesSettings_ = !stOpt_.SettingsFileName().empty();
  if (!storesSettings_) return;
  // A settings file that does not exist yet is not an error, and defaults stay in place. Only a
  // file that exists but cannot be read raises the box.
  store_.SaveFileName = stOpt_.SettingsFileName();
  if (QFileInfo::exists(ToQ(store_.SaveFileName)) && !store_.LoadSettings())
    Boxes().Error(this, QStringLiteral("The settings in \"%1\" could not be read; defaults are used.")
                            .arg(ToQ(store_.SaveFileName)));
  // A damaged file may leave a list longer than a recent list may be.
  while (settings_.LastProjects.Count() > kMaxRecentProjects)
    settings_.LastProjects.Delete(settings_.LastProjects.Count() - 1);
}

void TfmMain::ApplyListFont() {
  // The current list font is passed as the fallback for whatever the stored font leaves out.
  lvFiles_->setFont(ToQFont(settings_.ListFont, lvFiles_->font()));
}

void TfmMain::ChangeListFont() {
  QFont font = lvFiles_->font();
  if (!Boxes().ChooseFont(this, font)) return;
  // Only the name, height and style are taken from the chosen font. Any other stored font fields
  // keep their values.
  const core::TFont chosen = FromQFont(font);
  core::TFont& f = settings_.ListFont;
  f.Name = chosen.Name;
  f.Height = chosen.Height;
  f.Style = chosen.Style;
  ApplyListFont();
}

void TfmMain::Start() {
  // The tray switch starts the program with only its tray icon; without a
  // tray the window starts minimized instead, so it can be reached.
  if (stOpt_.AutoMinimizeToTray) {
    MinimizeToTray();
  } else {
    show();
  }
  // A zero timeout runs the sequence once control is back in the event loop, after the window (or
  // tray icon) has been shown.
  QTimer::singleShot(0, this, [this] { StartupSequence(); });
}

void TfmMain::showEvent(QShowEvent* event) {
  // The stored placement is applied on the first show only, so later shows keep any move the user
  // made.
  if (!placementApplied_) {
    placementApplied_ = true;
    batch::Trace("FormShow");
    settings_.Position.ApplyPlacement();
  }
  QMainWindow::showEvent(event);
}

// started_ makes the sequence run once. Hooking the options up only now lets NotifyHandlers report
// their current state to handlers that exist, which may load the project named on the command
// line.
void TfmMain::StartupSequence() {
  if (started_) return;
  started_ = true;
  settings_.StOpt = &stOpt_;
  stOpt_.OnHintsChanged = [this](bool on) { ApplyToolbarHints(on); };
  stOpt_.OnProjectChanging = [this] { return SaveQuery(); };
  stOpt_.OnProjectChanged = [this] { ReloadProject(); };
  stOpt_.SetLogger(logger_.get());
  stOpt_.NotifyHandlers();
  if (!stOpt_.FileToAdd().empty()) AddNames({ToQ(stOpt_.FileToAdd())}, true);
  // Passing saved_ keeps whatever saved state the project change and an added file left.
  RefreshList(false, saved_);
  if (stOpt_.AutoStart) {
    StartRun(true);
  } else if (TCommonObjects::Instance().OnStartupUpdateCheck) {
    TCommonObjects::Instance().OnStartupUpdateCheck(this);
  }
}

// Loads the project the options now name. No name or a missing file gives an empty project; a
// zero-length file gives an empty project that is written back; otherwise the file is read. A file
// that fails to load leaves an empty project and shows the error.
void TfmMain::ReloadProject() {
  const std::string name = stOpt_.ProjectFile();
  model_->Reset();
  // The item views let go of their contents before the project's items are cleared or replaced.
  ClearItemViews();
  if (name.empty() || !QFileInfo::exists(ToQ(name))) {
    project_->Clear();
  } else if (QFileInfo(ToQ(name)).size() == 0) {
    // A project file created empty (the settings' default on a first start)
    // is an empty project, written out so that the file holds one.
    project_->Clear();
    if (!project_->SaveToFile(name)) Boxes().Error(this, DisplayText("\"" + name + "\" could not be written"));
  } else {
    try {
      project_->LoadFromFile(name);
    } catch (const std::exception& e) {
      project_->Clear();
      Boxes().Error(this, DisplayText(e.what()));
    }
  }
  sortColumn_ = -1;
  RefreshList(true, true);
}

// The recent list holds projects other than the current one. Example: with [B, C], previous A and
// current B, B is removed, giving [C], then A goes in front, giving [A, C]. The list is then cut
// back to kMaxRecentProjects entries.
void TfmMain::ProjectFileNameChanged(const std::string& previous, const std::string& current) {
  core::TWideStringList& list = settings_.LastProjects;
  for (int i = list.Count() - 1; i >= 0; --i)
    if (list[i] == current) list.Delete(i);
  if (!previous.empty() && previous != current) {
    for (int i = list.Count() - 1; i >= 0; --i)
      if (list[i] == previous) list.Delete(i);
    list.Insert(0, previous);
    while (list.Count() > kMaxRecentProjects) list.Delete(list.Count() - 1);
  }
  RebuildReopenMenu();
  lbStatus_->setText(StatusText());
}

QStringList TfmMain::RecentProjects() const {
  QStringList entries;
  for (int i = 0; i < settings_.LastProjects.Count(); ++i) entries << ToQ(settings_.LastProjects[i]);
  return entries;
}

void TfmMain::RebuildReopenMenu() {
  // The first handler empties the recent list and rebuilds the menu; the second opens the chosen
  // entry.
  FillRecentMenu(
      reopenMenu_, RecentProjects(),
      [this] {
        settings_.LastProjects.Clear();
        RebuildReopenMenu();
      },
      [this](const QString& entry) { ReopenEntry(entry); });
}

void TfmMain::ReopenEntry(const QString& fileName) {
  if (!SaveQuery()) return;
  if (QFileInfo::exists(fileName)) {
    stOpt_.ChangeProject(FromQ(fileName), false, true);
    return;
  }
  const TModalResult answer = Boxes().MessageBox(
      this,
      QStringLiteral("Project file \"%1\" was not found.\nDo you want to delete this entry from MRU list?")
          .arg(fileName),
      TMsgDlgType::mtError, mbYesNoCancel);
  if (answer != TModalResult::mrYes) return;
  core::TWideStringList& list = settings_.LastProjects;
  // The entry is found by exact string comparison, so one written differently from the list's copy
  // is not found.
  const int index = list.IndexOf(FromQ(fileName));
  if (index < 0) {
    Boxes().Error(this, QStringLiteral("Project file entry \"%1\" was not found\nin the MRU list.").arg(fileName));
    return;
  }
  list.Delete(index);
  RebuildReopenMenu();
}

void TfmMain::SetSaved(bool saved) {
  saved_ = saved;
  if (QAction* a = Find("miSaveProject")) a->setEnabled(!saved_);
}

// Yes returns whatever saving returns, so cancelling a Save As dialog also cancels the caller. No
// goes on without saving, and Cancel or closing the box stops the caller.
bool TfmMain::SaveQuery(const QString& extra) {
  if (saved_) return true;
  QString text = QStringLiteral("The current project is not saved.\nSave it now?");
  if (!extra.isEmpty()) text += QStringLiteral("\n") + extra;
  switch (Boxes().MessageBox(this, text, TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
    case TModalResult::mrYes: return SaveProject();
    case TModalResult::mrNo: return true;
    default: return false;
  }
}

void TfmMain::NewProject() {
  if (running_ || !SaveQuery()) return;
  model_->Reset();
  ClearItemViews();
  project_->Clear();
  // The options now name no project, so the next start and the recent list do not hold on to the
  // old file.
  stOpt_.ChangeProject(std::string(), true, false);
  sortColumn_ = -1;
  RefreshList(true, true);
}

void TfmMain::OpenProjectDialog() {
  if (running_ || !SaveQuery()) return;
  TFileDialogRequest request;
  request.title = QStringLiteral("Opening Pellucid project");
  request.filter = QtFilter(kProjectFilter);
  request.defaultSuffix = QStringLiteral("pelcd");
  request.directory = QDir::currentPath();
  const QStringList names = Boxes().OpenFileNames(this, request);
  if (!names.isEmpty()) OpenProjectFile(names.first());
}

// Success is judged by whether the project now has this absolute file name, which is true only if
// the change went through and the file was loaded.
bool TfmMain::OpenProjectFile(const QString& fileName) {
  if (running_) return false;
  stOpt_.ChangeProject(FromQ(QFileInfo(fileName).absoluteFilePath()), false, true);
  return project_->FileName() == FromQ(QFileInfo(fileName).absoluteFilePath());
}

// A false result from saving returns quietly, while an exception shows its text first. Only after
// a successful write are results recorded, the name passed on and the project marked saved.
bool TfmMain::SaveProjectTo(const QString& fileName) {
  try {
    if (!project_->SaveToFile(FromQ(fileName))) return false;
  } catch (const std::exception& e) {
    Boxes().Error(this, DisplayText(e.what()));
    return false;
  }
  // This program wrote the file: its results are where the user put them.
  batch::RememberOutsideResults(project_->FileName(), *project_, batch::TRunKind::rkAllChecked);
  // The name is only recorded: the project in memory is the one saved.
  stOpt_.ChangeProject(project_->FileName(), true, false);
  SetSaved(true);
  lbStatus_->setText(StatusText());
  return true;
}

bool TfmMain::SaveProject() {
  // A project that has never been saved goes to Save As instead.
  if (project_->FileName().empty()) return SaveProjectAs();
  return SaveProjectTo(ToQ(project_->FileName()));
}

bool TfmMain::SaveProjectAs() {
  TFileDialogRequest request;
  request.title = QStringLiteral("Saving Pellucid project");
  request.filter = QtFilter(kProjectFilter);
  request.defaultSuffix = QStringLiteral("pelcd");
  request.directory = QDir::currentPath();
  request.fileName = ToQ(project_->FileName());
  const QString name = Boxes().SaveFileName(this, request);
  // A cancelled dialog returns false, and callers such as SaveQuery treat that as not saved.
  if (name.isEmpty()) return false;
  return SaveProjectTo(name);
}

void TfmMain::MinimizeToTray() {
  if (tray_) {
    tray_->show();
    // inTray_ records that the window is hidden behind the icon, which BringToFront checks.
    hide();
    inTray_ = true;
  } else {
    // Without a tray the window could not be brought back once hidden.
    showMinimized();
  }
}

void TfmMain::RestoreFromTray() {
  if (tray_) tray_->hide();
  inTray_ = false;
  showNormal();
  raise();
  activateWindow();
}

void TfmMain::BringToFront() {
  // A window in the tray, hidden or minimized is restored first. Then it is raised and activated
  // in every case.
  if (inTray_ || isHidden() || isMinimized()) RestoreFromTray();
  raise();
  activateWindow();
}

void TfmMain::AddFileFromInstance(const QString& name) {
  AddNames({name}, true);
}

void TfmMain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A modal window of the program stays in front of the main window.
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !isMinimized())
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
      modal->raise();
      modal->activateWindow();
    }
}

// Returns false, without writing, for a start that reads no stored settings. A write that fails is
// reported as a log line, not a box, and editor settings are then left unsaved.
bool TfmMain::SaveProgramSettings() {
  if (!storesSettings_) return false;
  store_.ResolveSaveFileName();
  const QString file = ToQ(store_.SaveFileName);
  const QString folder = QFileInfo(file).absolutePath();
  // The folder is created first so that a first save into a new folder can succeed.
  if (file.isEmpty() || !QDir().mkpath(folder) || !store_.SaveSettings()) {
    logger_->AddLine(core::FormatMessage(core::msg::sErrorSavingSettings, {FromQ(file)}),
                     options::kLogIconError);
    return false;
  }
  SaveEditorSettingsToo();
  return true;
}

void TfmMain::closeEvent(QCloseEvent* event) {
  batch::Trace("FormCloseQuery");
  if (running_) {
    // The run's window is modal; a close request that still arrives (the
    // desktop's close) waits for the run.
    event->ignore();
    return;
  }
  // With auto-save and a named project, the project is saved without asking, and the result of
  // saving does not stop the close. An unnamed project falls through to SaveQuery instead.
  if (stOpt_.AutoSaveProjectOnExit && !project_->FileName().empty()) {
    SaveProject();
  } else if (!SaveQuery()) {
    event->ignore();
    return;
  }
  // The editor is checked after the project, and either one can keep the window open. Placement
  // and settings are stored only once both have agreed to close.
  if (!EditorCloseCheck()) {
    event->ignore();
    return;
  }
  settings_.Position.CapturePlacement();
  SaveProgramSettings();
  if (tray_) tray_->hide();
  event->accept();
}

bool TfmMain::ShowSettings() {
  TSettingsTargets targets;
  targets.stOpt = &stOpt_;
  targets.statistics = statisticsOptions_.get();
  targets.converter = converter_.get();
  targets.lastSettingsPageIndex = &settings_.LastSettingsPageIndex;
  targets.updates = &UpdateSettings();
  // Program settings are written only when the dialog returns true.
  if (!TSettingsDlg::ShowSettingsDialog(targets, this)) return false;
  SaveProgramSettings();
  return true;
}

void TfmMain::ShowSelectedItemInfo() {
  // A run owns the statistics until it ends.
  if (!statisticsSaver_ || running_) return;
  if (pcInfo_->currentIndex() != 1) {
    // Shown again once the page is: the rows keep no statistics that the
    // list's commands may free meanwhile.
    statisticsSaver_->DetachStatistics();
    return;
  }
  // Exactly one valid selected row shows that item's statistics; no rows or several rows show a
  // placeholder text instead.
  const QList<int> rows = SelectedRows();
  if (rows.size() == 1 && rows.front() >= 0 && rows.front() < project_->Count())
    statisticsSaver_->ShowItem(project_->Item(rows.front()));
  else
    statisticsSaver_->ShowText(rows.isEmpty() ? QStringLiteral("(Nothing selected)")
                                              : QStringLiteral("(Multiple items selected)"));
}

}  // namespace pellucid::ui
