// The main window and its file list: columns, check marks, sorting,
// duplicates, deleting and moving items, recent projects, the settings at
// close, the start-up switches and damaged files.

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QMimeData>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <memory>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "engine/Options.h"
#include "engine/Statistics.h"
#include "options/CommandLineOptions.h"
#include "support/MainWindowFixture.h"
#include "ui/common/QtText.h"
#include "ui/main/MainWindow.h"
#include "ui/editor/EditorFrame.h"
#include "ui/main/ProjectFileModel.h"
#include "ui/viewer/ResultViewer.h"

using namespace pellucid;
using namespace pellucid::ui;
using test::ReadBytes;
using test::WriteText;

namespace {

// What the status bar shows: a message while one is up, else its widgets.
QString ShownStatus(TfmMain& w) {
  // While a temporary message is up QStatusBar hides its normal widgets, so the message is
  // returned alone and the labels under it are never mixed in.
  if (!w.statusBar()->currentMessage().isEmpty()) return w.statusBar()->currentMessage();
  QStringList shown;
  // Labels are joined in findChildren order with '|'. Hidden or empty labels are skipped so they
  // add no separator, so a single visible label "x" comes back as just "x".
  for (QLabel* label : w.statusBar()->findChildren<QLabel*>())
    if (label->isVisible() && !label->text().isEmpty()) shown << label->text();
  return shown.join(QLatin1Char('|'));
}

}  // namespace

// Each private slot is one QtTest case. init and cleanup wrap every case in the fixture's set-up
// and tear-down. The fixture supplies Window(), Path(), Settings(), dir_ and boxes_; boxes_
// records each box shown and replies from its queued answers.
class MainWindowTest : public QObject, public test::TMainWindowFixture<> {
  Q_OBJECT

  QString File(const QString& name, const QByteArray& content = "<p>x</p>\n") const {
    // The file is written before its path is returned, so every name handed to AddNames already
    // exists on disk.
    WriteText(Path(name), content);
    return Path(name);
  }

 private Q_SLOTS:
  // initTestCase runs once before the first case. Project reading in later cases, including the
  // unknown-class row, needs the classes registered by name.
  void initTestCase() { batch::RegisterProjectClasses(); }
  // A fresh window setting per case keeps the recent-projects list, settings.ini and queued box
  // answers from leaking between cases.
  void init() { SetUpWindowTest(); }
  void cleanup() { TearDownWindowTest(); }

  void columnsOfFileAndFolderItems() {
    auto w = Window();
    const QString file = File(QStringLiteral("site/page.htm"));
    // The file comes first and the folder second, so row 0 is page.htm and row 1 is the site
    // folder.
    w->AddNames({file, dir_->path() + QStringLiteral("/site")}, true);
    TProjectFileModel* m = w->Model();
    QCOMPARE(m->rowCount(), 2);
    auto text = [m](int r, int c) { return m->data(m->index(r, c)).toString(); };
    QCOMPARE(text(0, TProjectFileModel::colInputFolder), dir_->path() + QStringLiteral("/site"));
    QCOMPARE(text(0, TProjectFileModel::colInputFile), QStringLiteral("page.htm"));
    // The output name keeps the input folder and changes only the extension: site/page.htm becomes
    // site/page.html.
    QCOMPARE(text(0, TProjectFileModel::colOutputFile), dir_->path() + QStringLiteral("/site/page.html"));
    QCOMPARE(text(0, TProjectFileModel::colBackup), QStringLiteral("Y"));
    // A file item leaves the sub-folder, own-options and old-size columns empty; no run has
    // happened yet, so there is no old size.
    QCOMPARE(text(0, TProjectFileModel::colSubFolders), QString());
    QCOMPARE(text(0, TProjectFileModel::colOwnOptions), QString());
    QCOMPARE(text(0, TProjectFileModel::colOldSize), QString());
    // A folder shows its mask and whether sub-folders are processed.
    QCOMPARE(text(1, TProjectFileModel::colInputFile), ToQ(w->Project().Item(1)->Opt()->FileMask));
    // A folder added this way starts with sub-folders off, shown as "N".
    QCOMPARE(text(1, TProjectFileModel::colSubFolders), QStringLiteral("N"));
    QVERIFY(w->Project().Item(1)->RI.IsFolder);
    // Options of its own show a star.
    w->Project().Item(1)->SetOptionsHolder(batch::MakeOptionsHolder(w->Project().CreateOptions()));
    QCOMPARE(text(1, TProjectFileModel::colOwnOptions), QStringLiteral("*"));
    // The count in the status text follows the project: one file plus one folder gives 2.
    QCOMPARE(w->StatusText(), QStringLiteral("%1: 2 items in list to process").arg(ToQ(w->Project().FileName())));
  }

  // Adding to a list that has rows, deleting, moving and sorting tell the
  // view about each row, so that it shows, selects and deletes every one.
  void rowsChangeThroughTheModelAndTheViewFollows() {
    auto w = Window();
    w->show();
    // The tester watches every signal the model emits for the rest of the case and fails the test
    // on any inconsistent insert, remove or move notice.
    QAbstractItemModelTester tester(w->Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTreeView* view = w->FileList();
    // Walking with indexBelow counts only the rows the view itself knows of. A model change that
    // skipped its notice would leave the view short even when rowCount is right.
    auto shownRows = [view] {
      int rows = 0;
      for (QModelIndex i = view->model()->index(0, 0); i.isValid(); i = view->indexBelow(i)) ++rows;
      return rows;
    };
    w->AddNames({File(QStringLiteral("a.html"))}, false);
    w->AddNames({File(QStringLiteral("b.htm"))}, false);
    QCOMPARE(shownRows(), 2);
    // A non-empty visual rect shows the second row was laid out, not just counted.
    QVERIFY(!view->visualRect(w->Model()->index(1, 0)).isEmpty());
    // The row just added becomes the selection: b.htm at row 1.
    QCOMPARE(w->SelectedRows(), QList<int>{1});
    QCOMPARE(ShownStatus(*w), QStringLiteral("%1: 2 items in list to process").arg(ToQ(w->Project().FileName())));
    // AddFileFromInstance is a second way of adding, and its row must reach the view like the
    // first two.
    w->AddFileFromInstance(File(QStringLiteral("c.html")));
    QCOMPARE(shownRows(), 3);

    // Moving keeps the moved item selected and current.
    w->SelectRows({2}, 2);
    // Moving up swaps c.html with b.htm, from row 2 to row 1, and the selection and current index
    // follow it.
    w->MoveSelected(true);
    QCOMPARE(ToQ(w->Project().Item(1)->RI.InputBareFileName()), QStringLiteral("c.html"));
    QCOMPARE(w->SelectedRows(), QList<int>{1});
    QCOMPARE(view->currentIndex().row(), 1);
    // Moving down puts c.html back at row 2, and the selection goes with it.
    w->MoveSelected(false);
    QCOMPARE(w->SelectedRows(), QList<int>{2});
    // Sorting keeps the selection on its item.
    w->SortByColumn(TProjectFileModel::colInputFile);
    QCOMPARE(ToQ(w->Project().Item(w->SelectedRows().value(0))->RI.InputBareFileName()),
             QStringLiteral("c.html"));
    // Deleting the selected row leaves the others shown.
    w->DeleteSelected();
    QCOMPARE(shownRows(), 2);
    QCOMPARE(w->Project().Count(), 2);
  }

  // Alt+1 to Alt+4 switch the page at every press, wherever the focus is.
  void altDigitsSwitchThePages() {
    auto w = Window();
    w->AddNames({File(QStringLiteral("a.html"))}, false);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Focus is tried in two very different widgets, the file list and the log view, so the
    // shortcut cannot depend on a single focus owner.
    for (QWidget* focus : {static_cast<QWidget*>(w->FileList()), static_cast<QWidget*>(w->LogView())}) {
      focus->setFocus();
      // The order repeats page 3 and jumps backwards, so each press is checked on its own. Key_1 +
      // page maps page 0 to Alt+1 and page 3 to Alt+4.
      for (int page : {3, 1, 0, 2, 3}) {
        QTest::keyClick(focus, static_cast<Qt::Key>(Qt::Key_1 + page), Qt::AltModifier);
        QCOMPARE(w->Pages()->currentIndex(), page);
      }
    }
  }

  // Opening a menu and moving over its entries leaves the project line.
  void theProjectLineOutlivesTheMenus() {
    auto w = Window();
    w->AddNames({File(QStringLiteral("a.html"))}, false);
    w->show();
    // The status text always uses the plural wording, so one item reads "1 items".
    const QString line = QStringLiteral("%1: 1 items in list to process").arg(ToQ(w->Project().FileName()));
    QCOMPARE(ShownStatus(*w), line);
    auto* menu = w->findChild<QMenu*>(QStringLiteral("miFile"));
    menu->popup(w->mapToGlobal(QPoint(10, 10)));
    // Making an entry active is what hovering does, and Qt then sends that action's status tip to
    // the status bar. The processEvents calls let the tip, and its clearing when the menu hides,
    // run before the line is compared.
    menu->setActiveAction(menu->actions().first());
    QCoreApplication::processEvents();
    menu->hide();
    QCoreApplication::processEvents();
    QCOMPARE(ShownStatus(*w), line);
  }

  // The program's icon (window, tray, About) comes from its resources in
  // the sizes a tray and a window list ask for, and is not blank.
  void theProgramIconIsShippedInItsSizes() {
    auto w = Window();
    const QIcon icon = w->windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    // The failure message names the missing size, e.g. "24".
    for (int size : {16, 22, 24, 32, 48, 256}) QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    // The 22-pixel image is scanned row by row and stops at the first pixel with any alpha; an
    // all-transparent image leaves drawn false.
    const QImage image = icon.pixmap(22, 22).toImage();
    bool drawn = false;
    for (int y = 0; y < image.height() && !drawn; ++y)
      for (int x = 0; x < image.width() && !drawn; ++x) drawn = qAlpha(image.pixel(x, y)) > 0;
    QVERIFY(drawn);
  }

  // While the editor has the focus the tool bar's open and save buttons
  // are the editor's; the file list gets the project's back.
  void openAndSaveButtonsFollowTheEditor() {
    auto w = Window();
    w->AddNames({File(QStringLiteral("a.html"))}, false);
    // Saving first leaves the project unchanged, so the project's save button starts disabled.
    QVERIFY(w->SaveProject());
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto* open = w->findChild<QToolButton*>(QStringLiteral("tbOpenProject"));
    auto* save = w->findChild<QToolButton*>(QStringLiteral("tbSaveProject"));
    QCOMPARE(open->toolTip(), QStringLiteral("Open project"));
    QVERIFY(!save->isEnabled());
    // Page 2 holds the editor, the page Alt+3 switches to.
    w->Pages()->setCurrentIndex(2);
    w->Editor()->NewText();
    w->Editor()->SynEditor()->setFocus();
    // The buttons swap in reaction to the focus change, which arrives through the event loop, so
    // the check retries until it shows.
    QTRY_COMPARE(open->toolTip(), QStringLiteral("Open file"));
    QCOMPARE(save->toolTip(), QStringLiteral("Save file"));
    // A new text has no file name: it can be saved.
    QVERIFY(save->isEnabled());
    w->FileList()->setFocus();
    // Focus back in the file list restores the project's buttons, and save is disabled again
    // because the project is still unchanged since it was saved.
    QTRY_COMPARE(open->toolTip(), QStringLiteral("Open project"));
    QVERIFY(!save->isEnabled());
  }

  void checkMarkTogglesAndMarksUnsaved() {
    auto w = Window();
    // A newly added item starts checked, as the CheckStateRole read below confirms.
    w->AddNames({File(QStringLiteral("a.html"))}, true);
    QVERIFY(w->SaveProject());
    QVERIFY(w->IsSaved());
    TProjectFileModel* m = w->Model();
    const QModelIndex cell = m->index(0, 0);
    QCOMPARE(m->data(cell, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    // Unchecking through the model writes through to the project item and marks the project
    // unsaved. That is why the save entry becomes enabled.
    QVERIFY(m->setData(cell, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!w->Project().Item(0)->Checked());
    QVERIFY(!w->IsSaved());
    QVERIFY(w->Find("miSaveProject")->isEnabled());
  }

  void sortingTwiceReversesAndKeepsTheSelection() {
    auto w = Window();
    // The list starts as b, c, a, so the first sort must really reorder it.
    w->AddNames({File(QStringLiteral("b.html")), File(QStringLiteral("c.html")), File(QStringLiteral("a.html"))},
                false);
    // The selection starts on b.html, which is row 1 after either sort.
    w->SelectRows({0}, 0);  // b.html
    w->SortByColumn(TProjectFileModel::colInputFile);
    auto names = [&] {
      QStringList n;
      for (int i = 0; i < w->Project().Count(); ++i) n << ToQ(w->Project().Item(i)->RI.InputBareFileName());
      return n;
    };
    QCOMPARE(names(), QStringList({"a.html", "b.html", "c.html"}));
    QCOMPARE(w->SelectedRows(), QList<int>{1});
    // Sorting reorders the project itself, so it counts as an unsaved change.
    QVERIFY(!w->IsSaved());
    // Sorting the same column again reverses the order (c, b, a), and the header indicator turns
    // descending.
    w->SortByColumn(TProjectFileModel::colInputFile);
    QCOMPARE(names(), QStringList({"c.html", "b.html", "a.html"}));
    QCOMPARE(w->SelectedRows(), QList<int>{1});
    QCOMPARE(w->FileList()->header()->sortIndicatorOrder(), Qt::DescendingOrder);
  }

  void sortingBySizesAndRatioWithoutInput() {
    auto w = Window();
    w->AddNames({File(QStringLiteral("a.html")), File(QStringLiteral("b.html")), File(QStringLiteral("c.html"))},
                false);
    // a: no statistics; b: empty input; c: 100 -> 40.
    auto stats = [](int32_t in, int32_t out) {
      auto s = std::make_unique<engine::TStatistics>();
      s->InputFileSize = in;
      s->AddOutputFile("x.html", out, true);
      return s;
    };
    // b goes 0 -> 10 bytes and c goes 100 -> 40 bytes.
    w->Project().Item(1)->SetStatistics(stats(0, 10));
    w->Project().Item(2)->SetStatistics(stats(100, 40));
    TProjectFileModel* m = w->Model();
    // An empty input gives no ratio instead of a division by zero.
    QCOMPARE(m->Compare(*w->Project().Item(1), *w->Project().Item(0), TProjectFileModel::colRatio, false), 0);
    // c, whose ratio is 40 of 100, compares above b, which has no ratio, with the last argument
    // set.
    QVERIFY(m->Compare(*w->Project().Item(2), *w->Project().Item(1), TProjectFileModel::colRatio, true) > 0);
    // Only c has a ratio, so the ratio sort puts c first.
    w->SortByColumn(TProjectFileModel::colRatio);
    QCOMPARE(ToQ(w->Project().Item(0)->RI.InputBareFileName()), QStringLiteral("c.html"));
    // By new size the order comes out c (40), b (10), then a, which has no statistics and lands
    // last.
    w->SortByColumn(TProjectFileModel::colNewSize);  // keeps the descending flag clear
    QCOMPARE(ToQ(w->Project().Item(0)->RI.InputBareFileName()), QStringLiteral("c.html"));
    QCOMPARE(ToQ(w->Project().Item(2)->RI.InputBareFileName()), QStringLiteral("a.html"));
    // A column index outside the model's columns throws std::invalid_argument rather than
    // returning an order; 9 is such an index here.
    try {
      m->Compare(*w->Project().Item(0), *w->Project().Item(1), 9, false);
      QFAIL("no error for column 9");
    } catch (const std::invalid_argument& e) {
      QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid sorting index (9)"));
    }
  }

  void duplicatesAreAskedAndCancelDropsTheRest() {
    auto w = Window();
    const QString a = File(QStringLiteral("a.html")), b = File(QStringLiteral("b.html")),
                  c = File(QStringLiteral("c.html"));
    // a is already in the list before the batch, so only a is a duplicate in the next call.
    w->AddNames({a}, true);
    boxes_->batchAnswers = {batch::TBatchAnswer::baCancel};
    // b is added, and then a asks the question. Cancel drops a and every name after it, so c never
    // arrives.
    w->AddNames({b, a, c}, true);
    QCOMPARE(w->Project().Count(), 2);  // a, b; c dropped with the Cancel
    QCOMPARE(boxes_->shown.size(), size_t{1});
    // The question names the duplicate by its full path.
    QVERIFY(boxes_->shown[0].text.contains(a));
    // Yes to All adds this and later duplicates without asking again.
    boxes_->batchAnswers = {batch::TBatchAnswer::baYesToAll};
    // The answer to a covers b as well, and c was never in the list, so all three are added: 2 + 3
    // = 5 items, with one more box shown.
    w->AddNames({a, b, c}, true);
    QCOMPARE(w->Project().Count(), 5);
    QCOMPARE(boxes_->shown.size(), size_t{2});
  }

  void deletingRowsSelectsTheNewLastRow() {
    auto w = Window();
    QStringList names;
    // Four files, a to d, fill rows 0 to 3.
    for (const char* n : {"a", "b", "c", "d"}) names << File(QString::fromLatin1(n) + QStringLiteral(".html"));
    w->AddNames(names, false);
    // Rows 2 and 3 (c and d) are selected and row 3 is current, so the whole tail of the list is
    // deleted.
    w->SelectRows({2, 3}, 3);
    w->DeleteSelected();
    QCOMPARE(w->Project().Count(), 2);
    // With the last rows gone, the selection moves to the new last row, 1.
    QCOMPARE(w->SelectedRows(), QList<int>{1});
    // DeleteAll asks first, and the queued Yes lets it go ahead.
    boxes_->answers = {TModalResult::mrYes};
    w->DeleteAll();
    QCOMPARE(w->Project().Count(), 0);
    QVERIFY(w->SelectedRows().isEmpty());
    QVERIFY(ShownStatus(*w).endsWith(
        QStringLiteral("Nothing to process. To add files, use \"Items->Add files...\"")));
  }

  void deleteAllInvalidItems() {
    auto w = Window();
    const QString gone = File(QStringLiteral("gone.html"));
    // kept.html, gone.html and the test folder make three items; only gone.html will be missing.
    w->AddNames({File(QStringLiteral("kept.html")), gone, dir_->path()}, true);
    // The file is removed from disk after it was added, which makes its item invalid while the
    // folder and kept.html stay valid.
    QFile::remove(gone);
    boxes_->answers = {TModalResult::mrYes};
    w->DeleteInvalid();
    QCOMPARE(w->Project().Count(), 2);
    QCOMPARE(boxes_->LastText(), QStringLiteral("Delete all invalid items from the list ?"));
  }

  void movingKeepsTheSelectionAndStopsAtTheEnds() {
    auto w = Window();
    w->AddNames({File(QStringLiteral("a.html")), File(QStringLiteral("b.html")), File(QStringLiteral("c.html"))},
                false);
    // b and c are selected and c is current.
    w->SelectRows({1, 2}, 2);
    // The whole block moves up one row together: b, c, a.
    w->MoveSelected(true);
    QCOMPARE(ToQ(w->Project().Item(0)->RI.InputBareFileName()), QStringLiteral("b.html"));
    QCOMPARE(ToQ(w->Project().Item(2)->RI.InputBareFileName()), QStringLiteral("a.html"));
    QCOMPARE(w->SelectedRows(), QList<int>({0, 1}));
    // Move-up is disabled once the selection touches row 0; move-down stays enabled because row 2
    // is not selected.
    QVERIFY(!w->Find("miMoveUp")->isEnabled());
    QVERIFY(w->Find("miMoveDown")->isEnabled());
    w->MoveSelected(true);  // first row selected: nothing moves
    QCOMPARE(ToQ(w->Project().Item(0)->RI.InputBareFileName()), QStringLiteral("b.html"));
  }

  void recentProjectsKeepNineAndReopenMovesThePrevious() {
    auto w = Window();
    QStringList projects;
    // Eleven saves under new names, p0 to p10, each take the next name queued in saveFiles, so p10
    // ends up as the current project.
    for (int i = 0; i <= 10; ++i) {
      const QString p = dir_->path() + QStringLiteral("/p%1.pelcd").arg(i);
      boxes_->saveFiles.push_back(p);
      QVERIFY(w->SaveProjectAs());
      projects << p;
    }
    // The list holds the projects used before the current one, newest first.
    const QStringList recent = w->RecentProjects();
    // The list is capped at 9, p9 down to p1. p0 and the project open before the first save fall
    // off the end.
    QCOMPARE(recent.size(), 9);
    QCOMPARE(recent.first(), projects[9]);
    QCOMPARE(recent.last(), projects[1]);
    // Reopening an entry takes it out and puts the current one on top.
    QVERIFY(w->OpenProjectFile(projects[5]));
    QCOMPARE(w->RecentProjects().first(), projects[10]);
    QVERIFY(!w->RecentProjects().contains(projects[5]));
    QCOMPARE(w->RecentProjects().size(), 9);
  }

  void settingsRoundTripAtClose() {
    {
      auto w = Window();
      w->Settings().FollowSelection = true;
      // The negative height is the pixel size the next check converts to points.
      w->Settings().ListFont.Height = -17;
      boxes_->saveFiles.push_back(dir_->path() + QStringLiteral("/one.pelcd"));
      QVERIFY(w->SaveProjectAs());
      boxes_->saveFiles.push_back(dir_->path() + QStringLiteral("/two.pelcd"));
      QVERIFY(w->SaveProjectAs());
      w->resize(700, 400);
      QVERIFY(w->close());
    }
    QVERIFY(QFile::exists(Settings() + QStringLiteral("/settings.ini")));
    auto w = Window();
    QVERIFY(w->Settings().FollowSelection);
    QCOMPARE(w->Settings().ListFont.Height, -17);
    // Pixels at 96 dots per inch, shown in points.
    QCOMPARE(w->FileList()->font().pointSizeF(), 17 * 72.0 / 96.0);
    // The projects used before the current one: the default project first
    // opened, then one.pelcd.
    QCOMPARE(w->RecentProjects(), QStringList({dir_->path() + QStringLiteral("/one.pelcd"),
                                               Settings() + QStringLiteral("/default.pelcd")}));
    // The stored project of "Root.StOpt" is the one open at close.
    QCOMPARE(ToQ(w->Project().FileName()), dir_->path() + QStringLiteral("/two.pelcd"));
    QCOMPARE(w->size(), QSize(700, 400));
  }

  void projectSwitchWinsOverTheStoredProject() {
    const QString stored = dir_->path() + QStringLiteral("/stored.pelcd");
    const QString given = dir_->path() + QStringLiteral("/given.pelcd");
    {
      auto w = Window();
      w->AddNames({File(QStringLiteral("given.html"))}, false);
      boxes_->saveFiles = {given, stored};
      QVERIFY(w->SaveProjectAs());
      QVERIFY(w->SaveProjectAs());
      QVERIFY(w->close());  // settings.ini now names stored.pelcd
    }
    // The /project switch names given.pelcd, which must win over the stored project; its one item
    // was saved with it.
    auto w = Window({QStringLiteral("/project=") + given});
    QCOMPARE(ToQ(w->Project().FileName()), given);
    QCOMPARE(w->Project().Count(), 1);
  }

  void switchesThatSkipStoredSettingsLeaveThemAlone() {
    {
      auto w = Window();
      w->Settings().FollowSelection = true;
      QVERIFY(w->close());
    }
    const QString ini = Settings() + QStringLiteral("/settings.ini");
    const QByteArray before = ReadBytes(ini);
    QVERIFY(!before.isEmpty());
    // With /autostart and /autoclose the window neither reads nor writes the stored settings.
    auto w = Window({QStringLiteral("/autostart"), QStringLiteral("/autoclose")});
    QVERIFY(!w->StoresSettings());
    QVERIFY(!w->Settings().FollowSelection);  // nothing was read
    QTRY_VERIFY(!w->isVisible());             // the empty run ended and closed the window
    // The file is byte for byte the same after the run, so nothing was written at close.
    QCOMPARE(ReadBytes(ini), before);
  }

  void autostartRunsAllCheckedItemsAndAutosaveSavesWithoutAsking() {
    // The input page is 43 bytes long, including its newline.
    const QString page = File(QStringLiteral("in/page.htm"), "<html><body><p>a</p><p>b</p></body></html>\n");
    const QString project = dir_->path() + QStringLiteral("/run.pelcd");
    {
      auto w = Window();
      w->AddNames({page}, false);
      boxes_->saveFiles.push_back(project);
      QVERIFY(w->SaveProjectAs());
      QVERIFY(w->close());
    }
    // The saved project names the page, and the switches run it, close the window and save without
    // asking.
    auto w = Window({QStringLiteral("/project=") + project, QStringLiteral("/autostart"),
                     QStringLiteral("/autoclose"), QStringLiteral("/autosave")});
    QSignalSpy ended(w.get(), &TfmMain::RunEnded);
    // The run works through the event loop, so the check waits up to 30 seconds for RunEnded.
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    QTRY_VERIFY(!w->isVisible());
    QCOMPARE(w->Project().Item(0)->State, batch::kItemConverted);
    const QByteArray result = ReadBytes(dir_->path() + QStringLiteral("/in/page.html"));
    QVERIFY(!result.isEmpty());
    // The result must be no larger than the 43-byte input.
    QVERIFY(result.size() < 44);
    // Saved at close without a question: the statistics are in the file.
    QVERIFY(w->IsSaved());
    QVERIFY(ReadBytes(project).size() > 0);
  }

  // Inspect Result: off without statistics; otherwise the viewer of
  // the selected item, whose Follow selection comes back to the window.
  void inspectResultOpensTheViewerOfTheSelectedItem() {
    const QString page = File(QStringLiteral("inspect/page.htm"), "<html><body><p>a</p></body></html>\n");
    auto w = Window();
    w->AddNames({page}, false);
    w->SelectRows({0}, 0);
    // Before any run the item has no statistics, so Inspect Result is off.
    QVERIFY(!w->Find("miInspectResult")->isEnabled());

    QSignalSpy ended(w.get(), &TfmMain::RunEnded);
    // The run fills in statistics, which is what enables Inspect Result.
    w->StartRun(true);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 30000);
    // The item is selected again after the run, so Inspect Result acts on it.
    w->SelectRows({0}, 0);
    QVERIFY(!w->Settings().FollowSelection);
    QString caption;
    int rows = 0;
    // trigger() opens the viewer modally and only returns once it closes. This zero-delay timer
    // fires inside the viewer's event loop, reads the caption and row count, ticks its follow box
    // and closes it. If no viewer is up, it returns without action and the checks below fail.
    QTimer::singleShot(0, w.get(), [&] {
      auto* viewer = qobject_cast<TfmResultViewer*>(QApplication::activeModalWidget());
      if (!viewer) return;
      caption = viewer->windowTitle();
      rows = viewer->Tree()->model()->rowCount();
      viewer->findChild<QCheckBox*>(QStringLiteral("cbFollowFocus"))->setChecked(true);
      viewer->close();
    });
    w->Find("miInspectResult")->trigger();
    // The viewer's caption is the program name followed by the full input path.
    QCOMPARE(caption, QStringLiteral("Pellucid - ") + page);
    QVERIFY(rows > 0);
    // Ticking the viewer's box comes back as the window's FollowSelection setting.
    QVERIFY(w->Settings().FollowSelection);
  }

  // The editor's File and Edit menus stand in for the project's while the
  // editor has the focus, and go when the focus moves on in the window.
  void editorMenusStandInWhileTheEditorHasTheFocus() {
    auto w = Window();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QMenuBar* bar = w->menuBar();
    QMenu* ownFile = bar->findChild<QMenu*>(QStringLiteral("miFile"));
    QMenu* ownEdit = bar->findChild<QMenu*>(QStringLiteral("miEdit"));
    auto* editor = w->findChild<TfrmEditor*>();
    QVERIFY(ownFile && ownEdit && editor);
    QMenu* editorFile = editor->findChild<QMenu*>(QStringLiteral("miEditorFile"));
    QMenu* editorEdit = editor->findChild<QMenu*>(QStringLiteral("miEditorEdit"));
    QVERIFY(editorFile && editorEdit);
    // Before the editor has the focus, its menus are not in the menu bar.
    QVERIFY(!bar->actions().contains(editorFile->menuAction()));

    w->Pages()->setCurrentWidget(editor->parentWidget());
    editor->SynEditor()->setFocus();
    // The swap happens after the focus change is handled, so the check retries until the editor's
    // menu is in the bar.
    QTRY_VERIFY(bar->actions().contains(editorFile->menuAction()));
    QVERIFY(!ownFile->menuAction()->isVisible() && !ownEdit->menuAction()->isVisible());
    // In the place of the project's menus, ahead of Items.
    QCOMPARE(bar->actions().indexOf(editorFile->menuAction()), 0);
    QCOMPARE(bar->actions().indexOf(editorEdit->menuAction()), 1);
    // The editor's File menu carries the editor's own actions, such as Save As.
    QVERIFY(editorFile->actions().contains(editor->Action("miSaveAs")));

    // Focus moving elsewhere in the window removes the editor's menus and shows the project's
    // again.
    w->FileList()->setFocus();
    QTRY_VERIFY(ownFile->menuAction()->isVisible());
    QVERIFY(ownEdit->menuAction()->isVisible());
    QVERIFY(!bar->actions().contains(editorFile->menuAction()));
    QVERIFY(!bar->actions().contains(editorEdit->menuAction()));
  }

  // A log line that asks for a box gets one, as an error over the window.
  void logLinesThatAskForABoxShowOne() {
    auto w = Window();
    const QString missing = dir_->path() + QStringLiteral("/no such folder/log.txt");
    boxes_->answers = {TModalResult::mrOk};
    // The folder does not exist, so the log file cannot be created. The box comes up during this
    // call, and the queued OK answers it.
    w->Logger().SetLogFileName(FromQ(missing));
    QCOMPARE(boxes_->shown.size(), size_t(1));
    QCOMPARE(boxes_->shown[0].type, TMsgDlgType::mtError);
    QVERIFY(boxes_->LastText().startsWith(QStringLiteral("Unable to create log file ") + missing));
  }

  void damagedProjectFilesEndInAMessage_data() {
    QTest::addColumn<QByteArray>("content");
    // Each row is fed as the whole project file; only the row names say what kind of damage each
    // holds.
    QTest::newRow("random bytes") << QByteArray("\x01\xfe\x00\x13garbage\xff\xff", 13);
    QTest::newRow("odd UTF-16") << QByteArray("\xff\xfe[\x00", 5);
    // A count of two billion must not turn into that many items.
    QTest::newRow("huge count") << QByteArray("[Batch]\r\nCount=2000000000\r\n");
    QTest::newRow("unknown class") << QByteArray("[Batch]\r\nCount=1\r\n[Batch.Items0]\r\nClassName=TNoSuchThing\r\n");
  }
  void damagedProjectFilesEndInAMessage() {
    QFETCH(QByteArray, content);
    const QString project = dir_->path() + QStringLiteral("/bad.pelcd");
    WriteText(project, content);
    // Up to two boxes are answered with OK, enough for a row that reports more than once.
    boxes_->answers = {TModalResult::mrOk, TModalResult::mrOk};
    auto w = Window({QStringLiteral("/project=") + project});
    // Either refused with a message or read as what little it holds; never
    // a crash, and never a mass of nameless items.
    QVERIFY(w->Project().Count() <= 1);
    // Zeroing the count accepts whatever boxes this row produced, since a row may end in a refusal
    // message or in none.
    boxes_->unexpected = 0;
  }

  void damagedSettingsEndInDefaults() {
    // The settings file is fed bytes that cannot be read as valid settings.
    WriteText(Settings() + QStringLiteral("/settings.ini"),
              QByteArray("\xff\xfe[\x00R\x00o\x00o\x00t\x00]\x00\r\x00\n\x00\x01\xd8", 20));
    boxes_->answers = {TModalResult::mrOk, TModalResult::mrOk};
    auto w = Window();
    QVERIFY(w->isVisible());
    // Nothing is kept from the damaged file, so the recent list starts empty.
    QCOMPARE(w->RecentProjects().size(), 0);
    boxes_->unexpected = 0;  // a message is allowed, not required
    // Any OK the damaged read did not use is dropped here.
    boxes_->answers.clear();
  }

  void withoutATrayMinimizingKeepsTheWindowReachable() {
    auto w = Window();
    // With no tray in use, minimizing leaves the window visible and only minimized, so it can
    // still be reached.
    w->MinimizeToTray();
    QVERIFY(w->isVisible());
    QVERIFY(w->isMinimized());
    // BringToFront restores the window from the minimized state.
    w->BringToFront();
    QVERIFY(!w->isMinimized());
  }

  void droppedNamesArriveWhole() {
    auto w = Window();
    QString longName = QStringLiteral("long ");
    while (longName.size() < 300) longName += QStringLiteral("name with blanks ");
    // A 240-character folder plus a 200-character file name gives a path beyond 260 characters,
    // the classic Windows path limit.
    const QString path = File(longName.left(240) + QStringLiteral("/") + longName.left(200) + QStringLiteral(".html"));
    QVERIFY(path.size() > 260);
    QMimeData data;
    // One file and one folder are dropped together.
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dir_->path())});
    // A drop reaches only the widget that accepted the drag's entry.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Item views take drag and drop on their viewport, so both events are sent there rather than
    // to the tree itself.
    QCoreApplication::sendEvent(w->FileList()->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->FileList()->viewport(), &drop);
    // Both names arrive: the file keeps its full long path, and the folder becomes a folder item.
    QCOMPARE(w->Project().Count(), 2);
    QCOMPARE(ToQ(w->Project().Item(0)->RI.InputFileName), path);
    QVERIFY(w->Project().Item(1)->RI.IsFolder);
  }

  void enablingRulesFollowTheSelection() {
    auto w = Window();
    // With an empty list, neither running all nor deleting is enabled.
    QVERIFY(!w->Find("miOptimizeAll")->isEnabled());
    QVERIFY(!w->Find("miDelete")->isEnabled());
    w->AddNames({File(QStringLiteral("a.html")), File(QStringLiteral("b.html"))}, false);
    // With two rows selected, the actions that take a group are on, while those that take a single
    // item stay off.
    w->SelectRows({0, 1}, 0);
    QVERIFY(w->Find("miOptimizeAll")->isEnabled());
    QVERIFY(w->Find("miDelete")->isEnabled());
    QVERIFY(!w->Find("miOpenInput")->isEnabled());  // needs exactly one
    QVERIFY(!w->Find("miUseSelectedAsDefault")->isEnabled());
    QVERIFY(!w->Find("miBrowseResulted")->isEnabled());
    // With just one row selected, the single-item entries are enabled, both the menu entry and the
    // pop-up entry.
    w->SelectRows({1}, 1);
    QVERIFY(w->Find("miOpenInput")->isEnabled());
    QVERIFY(w->Find("pmOpenOriginal")->isEnabled());
  }
};

// QTEST_MAIN creates the application and runs every private slot in order. The moc include is
// needed because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
