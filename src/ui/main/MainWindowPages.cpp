#include "ui/viewer/MainWindowPages.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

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

// Gives a command of the window new work.
template <typename F>
void Rebind(TfmMain& main, const char* name, F work) {
  QAction* a = main.Find(name);
  if (!a) return;
  QObject::disconnect(a, &QAction::triggered, nullptr, nullptr);
  QObject::connect(a, &QAction::triggered, &main, work);
}

}  // namespace

TBrowseEditViewController* InstallEditorAndBrowser(TfmMain& main) {
  QTabWidget* pages = main.Pages();
  QWidget* source = pages->findChild<QWidget*>(QStringLiteral("tsSource"));
  QWidget* browserPage = pages->findChild<QWidget*>(QStringLiteral("tsBrowser"));
  if (!source || !browserPage) return nullptr;
  auto* editor = new TfrmEditor(source);
  PutOnPage(source, editor);
  auto* browser = new TfrmBrowser2(browserPage);
  PutOnPage(browserPage, browser);

  options::TCommandLineOptions* stOpt = TCommonObjects::Instance().ProgramOptions;
  if (stOpt) editor->SettingsFile = stOpt->SettingsFileName();
  editor->OptionsFile = options::DefaultOptionsFileName();
  editor->RecentFiles = &main.Settings().LastFiles;
  editor->RebuildRecentMenu();
  if (!editor->SettingsFile.empty()) {
    LoadEditorSettings(editor->SettingsFile, editor->OptionsFile, TEditorLook::Shared(),
                       TSearchReplaceSettings::Shared());
    editor->ApplyLook();
  }

  auto* controller = new TBrowseEditViewController(editor, browser, pages, main.SourceFileLabel(),
                                                   main.BrowserFileLabel(), &main);
  controller->setObjectName(QStringLiteral("BrowseEditViewController"));
  controller->Project = [&main] { return &main.Project(); };
  controller->IncludeImages = [&main] { return main.Settings().IncludeImagesIntoBrowsingSequence; };
  controller->SetEncodingMenu(main.EncodingMenu());
  editor->OnExitClick = [&main] { main.close(); };
  // While the editor has the focus its File and Edit menus stand in for
  // the project's.
  QMenuBar* bar = main.menuBar();
  new TEditorMenuMerger(editor, bar,
                        {bar->findChild<QMenu*>(QStringLiteral("miFile")), bar->findChild<QMenu*>(QStringLiteral("miEdit"))});

  // Closing asks the editor about unsaved text; saving the settings saves
  // the editor's too.
  auto previousCanClose = main.CanClose;
  main.CanClose = [previousCanClose, editor] {
    if (previousCanClose && !previousCanClose()) return false;
    if (!editor->CloseCheck()) return false;
    editor->Stop();
    return true;
  };
  auto previousSave = main.OnSaveSettings;
  main.OnSaveSettings = [previousSave, editor] {
    if (previousSave) previousSave();
    if (!editor->SettingsFile.empty())
      SaveEditorSettings(editor->SettingsFile, editor->OptionsFile, TEditorLook::Shared(),
                         TSearchReplaceSettings::Shared(), nullptr);
  };

  Rebind(main, "miEditFirstResulting", [&main, controller] { controller->OpenFirstResulted(main.SelectedRows(), false); });
  Rebind(main, "miBrowseFirstResulting",
         [&main, controller] { controller->OpenFirstResulted(main.SelectedRows(), true); });
  Rebind(main, "miEditorOptions", [editor] { editor->EditorSettings(); });

  // Item Info's pop-up opens files in the built-in browser and editor and
  // compares the shown item with its original.
  if (TStatisticsSaver* saver = main.StatisticsSaver()) controller->BindStatisticsSaver(*saver, &main);
  controller->EditCommand = [&main] { return ToQ(main.StatisticsSaverOptions().EditCommand); };

  // Inspect Result: the result viewer for the one selected item, with this
  // window's browsing flags, which come back when the viewer closes.
  Rebind(main, "miInspectResult", [&main, editor] {
    const QList<int> rows = main.SelectedRows();
    if (rows.size() != 1 || !main.Project().Item(rows.first())->Statistics()) {
      Boxes().Error(&main, QStringLiteral("Error opening results."));
      return;
    }
    TResultViewerArgs args;
    args.project = &main.Project();
    args.item = rows.first();
    args.statisticsOptions = &main.StatisticsSaverOptions();
    args.followSelection = main.Settings().FollowSelection;
    args.includeImages = main.Settings().IncludeImagesIntoBrowsingSequence;
    args.statusText = main.StatusText();
    args.placement = &main.Settings().ResultFormPos;
    args.settingsFile = editor->SettingsFile;
    args.optionsFile = editor->OptionsFile;
    ShowResultViewer(args, &main);
    main.Settings().FollowSelection = args.followSelection;
    main.Settings().IncludeImagesIntoBrowsingSequence = args.includeImages;
    // Editor settings changed in the viewer show here too.
    editor->ApplyLook();
  });

  auto* compare = new QAction(QStringLiteral("&Compare with Original"), &main);
  compare->setObjectName(QStringLiteral("miCompareWithOriginal"));
  main.addAction(compare);
  QObject::connect(compare, &QAction::triggered, &main, [&main, controller] {
    const QList<int> rows = main.SelectedRows();
    if (rows.size() != 1) return;
    controller->CompareWithOriginal(*main.Project().Item(rows.first()), &main);
  });
  if (QMenu* items = main.menuBar()->findChild<QMenu*>(QStringLiteral("miItems"))) {
    items->addAction(compare);
    QObject::connect(items, &QMenu::aboutToShow, compare, [&main, compare] {
      const QList<int> rows = main.SelectedRows();
      compare->setEnabled(rows.size() == 1 && main.Project().Item(rows.first())->Statistics());
    });
  }
  return controller;
}

}  // namespace pellucid::ui
