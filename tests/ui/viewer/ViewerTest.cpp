// The browser and the browse/edit/view controller: the URL routines with
// awkward names, the private temporary copy, the editor's unsaved text in
// the browser with its relative image, next and previous result file with
// wrapping, keys owned by the focused page and Compare with Original.

#include <QDir>
#include <QScreen>
#include <QFile>
#include <QApplication>
#include <QImage>
#include <QCheckBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QTreeView>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QWebEngineView>
#include <memory>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "core/Messages.h"
#include "engine/Statistics.h"
#include "support/ScriptedBoxes.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/FormUtils.h"
#include "ui/common/QtText.h"
#include "ui/editor/EditorFrame.h"
#include "ui/viewer/BrowseEditViewController.h"
#include "ui/viewer/BrowserFrame.h"
#include "ui/viewer/CompareOriginal.h"
#include "ui/viewer/ResultSequence.h"
#include "ui/viewer/ResultViewer.h"
#include "ui/viewer/UrlRoutines.h"

using namespace pellucid;
using namespace pellucid::ui;

namespace {

// Creates the parent folders first, so names inside new folders such as "site #1/page.html" can be
// written. If the open fails, QVERIFY records the failure and returns from this helper only; the
// calling test goes on.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// Looks up the message text by key and converts it the same way before display. Tests can then
// compare it exactly with boxes_->LastText(), which holds the text the program passed to the
// scripted box.
QString Msg(std::string_view key) { return DisplayText(core::MessageText(key)); }

// runJavaScript answers through a callback, so qWaitFor keeps the event loop turning until the
// callback sets done, for at most 20 seconds. On timeout the result is an invalid QVariant, which
// reads as an empty string or 0. The caller's comparison then fails instead of hanging.
QVariant RunScript(QWebEnginePage* page, const QString& script) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  if (!QTest::qWaitFor([&] { return done; }, 20000)) return {};
  return result;
}

}  // namespace

// The two pages of a window with an editor and a browser.
struct Pages {
  // tabs is declared first, so it is built first and destroyed last. controller is declared last
  // and goes first, so it never outlives the editor, browser or labels it was given. source and
  // browse have no parent until addTab reparents them to tabs, which then deletes them with the
  // editor and browser inside.
  QTabWidget tabs;
  QWidget* source = new QWidget;
  QWidget* browse = new QWidget;
  QLabel edited, browsed;
  TfrmEditor* editor = new TfrmEditor(source);
  TfrmBrowser2* browser = new TfrmBrowser2(browse);
  std::unique_ptr<TBrowseEditViewController> controller;
  Pages() {
    auto* l1 = new QVBoxLayout(source);
    l1->addWidget(editor);
    auto* l2 = new QVBoxLayout(browse);
    l2->addWidget(browser);
    // A placeholder page comes first, so the source page sits at index 1 and the browser at index
    // 2. This matches setCurrentIndex(2) and the tabText(1) and tabText(2) checks. Those checks
    // expect these titles without the '&' and with " *" added while text is unsaved.
    tabs.addTab(new QWidget, QStringLiteral("&1. Optimization Log"));
    tabs.addTab(source, QStringLiteral("&2. Source Code"));
    tabs.addTab(browse, QStringLiteral("&3. HTML Browser"));
    // edited and browsed are the status labels the controller fills with " File: ..." for each
    // page.
    controller = std::make_unique<TBrowseEditViewController>(editor, browser, &tabs, &edited, &browsed);
    // The tabs are shown so that focus, shortcuts and web page loading behave as in a real window.
    tabs.resize(800, 600);
    tabs.show();
  }
  // Tests leave text modified, for example through replaceSelectedText or append. Clearing the
  // flag here means no unsaved text remains when the widgets are destroyed.
  ~Pages() { editor->SynEditor()->setModified(false); }
};

// Each test gets a fresh temporary folder and a fresh TScriptedBoxes. The scripted boxes register
// themselves on construction, so every box the code under test shows comes from the queues a test
// fills before acting.
class ViewerTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<test::TScriptedBoxes> boxes_;

  QString Path(const QString& name) const { return dir_->path() + QLatin1Char('/') + name; }

 private Q_SLOTS:
  void initTestCase() { batch::RegisterProjectClasses(); }
  void init() {
    // Replacing dir_ destroys the previous QTemporaryDir, which removes its folder and files by
    // default.
    dir_ = std::make_unique<QTemporaryDir>();
    boxes_ = std::make_unique<test::TScriptedBoxes>();
  }
  // If this check fails, QCOMPARE returns before the reset. The next init() then builds the new
  // boxes before the old ones are destroyed. The old destructor unregisters only when it is still
  // the registered object, so the new registration stays in place.
  void cleanup() {
    QCOMPARE(boxes_->unexpected, 0);
    boxes_.reset();
  }

  // Each row name is the path itself. The rows cover a blank, '#', '?', a literal "%25" next to a
  // bare '%', '&', double quotes, and a non-ASCII UTF-8 name.
  void awkwardNamesSurviveTheRoundTrip_data() {
    QTest::addColumn<QString>("name");
    for (const char* n : {"/tmp/plain.html", "/tmp/with blank.html", "/tmp/hash#sign.html", "/tmp/what?.html",
                          "/tmp/per%25cent%.html", "/tmp/a&b.html", "/tmp/\"quoted\".html", "/tmp/caf\xc3\xa9 \xe4\xb8\xad.html"})
      QTest::newRow(n) << QString::fromUtf8(n);
  }
  // A raw '#', '?' or blank in the URL would be read as a fragment, a query or a break. The round
  // trip must give back the exact name. For example, "/tmp/hash#sign.html" must not be cut at '#',
  // and "/tmp/per%25cent%.html" must keep its literal "%25".
  void awkwardNamesSurviveTheRoundTrip() {
    QFETCH(QString, name);
    const QString url = FileNameToUrl(name);
    QVERIFY(url.startsWith(QStringLiteral("file:///")));
    QVERIFY(!url.contains(QLatin1Char('#')) && !url.contains(QLatin1Char('?')) && !url.contains(QLatin1Char(' ')));
    QString back;
    QVERIFY(UrlToFileName(url, back));
    QCOMPARE(back, name);
  }

  // The expected behaviour is this: the fragment and query are dropped, "%20" is decoded, the host
  // "localhost" is accepted, and a bare path passes unchanged. Another scheme, another host or a
  // blank string gives false.
  void addressesToFileNames_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("file");
    QTest::newRow("escaped blank and fragment") << "file:///home/u/my%20page.html#part" << true << "/home/u/my page.html";
    QTest::newRow("query") << "file:///home/u/p.html?x=1" << true << "/home/u/p.html";
    QTest::newRow("localhost") << "file://localhost/home/u/p.html" << true << "/home/u/p.html";
    QTest::newRow("bare path") << "/home/u/p.html" << true << "/home/u/p.html";
    QTest::newRow("other scheme") << "http://example.com/p.html" << false << "";
    QTest::newRow("other host") << "file://server/share/p.html" << false << "";
    QTest::newRow("empty") << "  " << false << "";
  }
  // The file name is compared only on success, since a failed conversion has no defined output
  // name.
  void addressesToFileNames() {
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QFETCH(QString, file);
    QString name;
    QCOMPARE(UrlToFileName(url, name), ok);
    if (ok) QCOMPARE(name, file);
  }

  // '/' is kept, a blank becomes "%20", '%' becomes "%25", and a non-ASCII letter becomes its
  // UTF-8 bytes in lowercase hex. HtmlEscape covers five characters and writes the apostrophe as a
  // numeric reference.
  void percentEncodingAndEscaping() {
    QCOMPARE(PercentEncode(QStringLiteral("a b%\u00e9/x.png")), QStringLiteral("a%20b%25%c3%a9/x.png"));
    QCOMPARE(HtmlEscape(QStringLiteral("a&b\"c'<d>")), QStringLiteral("a&amp;b&quot;c&#39;&lt;d&gt;"));
  }

  // Two copies must get different names. The folder must deny read to group and others and execute
  // to others, and it must not be the system temp folder itself. A second Write replaces the
  // content rather than appending. Creating and destroying another copy must not remove this
  // copy's file.
  void temporaryCopyIsPrivateAndExclusive() {
    TTempCopy a, b;
    QVERIFY(a.IsValid() && b.IsValid());
    QVERIFY(a.FileName() != b.FileName());
    const QFileInfo folder(QFileInfo(a.FileName()).absolutePath());
    QCOMPARE(folder.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::ExeOther),
             QFileDevice::Permissions());
    QVERIFY(folder.absoluteFilePath() != QDir::tempPath());
    QVERIFY(a.Write("<p>1</p>"));
    QVERIFY(a.Write("<p>2</p>"));
    QFile f(a.FileName());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("<p>2</p>"));
    const QString name = a.FileName();
    { TTempCopy gone; }
    QVERIFY(QFileInfo::exists(name));
  }

  void rebasing() {
    const QString file = QStringLiteral("/data/a&b \"x\"/page.html");
    const QString withHead = RebaseHtml(QStringLiteral("<html><HEAD lang=en><title>t</title>"), file);
    QVERIFY(withHead.startsWith(QStringLiteral("<html><HEAD lang=en><base href=\"file:///data/a&amp;b%20%22x%22/\" target=\"_self\"><title>")));
    const QString replaced = RebaseHtml(QStringLiteral("<head><base href='x/'></head>"), file);
    QCOMPARE(replaced.count(QStringLiteral("<base")), 1);
    QVERIFY(!replaced.contains(QStringLiteral("x/'")));
    QVERIFY(RebaseHtml(QStringLiteral("<p>no head</p>"), file).startsWith(QStringLiteral("<base ")));
    // Links within the page stay on the shown copy; others are left alone.
    const QString copy = QStringLiteral("/tmp/a b/html.html");
    // Under a base tag, a fragment-only href resolves against the base folder rather than the
    // shown page. The third argument, the shown copy, therefore replaces "#top", "'#b'" and the
    // unquoted "#c" in any letter case with the copy's URL plus the fragment. "page.html#d" and
    // data-href are left as they are.
    const QString anchors =
        RebaseHtml(QStringLiteral("<head></head><a href=\"#top\">1</a><A class=x HREF='#b'>2</A>"
                                  "<a href=#c>3</a><a href=\"page.html#d\">4</a><p data-href=\"#e\">"),
                   file, copy);
    QVERIFY(anchors.contains(QStringLiteral("<a href=\"file:///tmp/a%20b/html.html#top\">")));
    QVERIFY(anchors.contains(QStringLiteral("<A class=x HREF='file:///tmp/a%20b/html.html#b'>")));
    QVERIFY(anchors.contains(QStringLiteral("<a href=file:///tmp/a%20b/html.html#c>")));
    QVERIFY(anchors.contains(QStringLiteral("<a href=\"page.html#d\">")));
    QVERIFY(anchors.contains(QStringLiteral("data-href=\"#e\"")));
    QVERIFY(anchors.contains(QStringLiteral("<base href=")));
  }

  // The folder name contains '#', so the picture loads only if the base URL escapes it. The
  // editor's text is changed but not saved, and the browser must render that text rather than the
  // file.
  void browserShowsUnsavedTextWithItsImages() {
    Pages p;
    const QString folder = Path(QStringLiteral("site #1"));
    QDir().mkpath(folder);
    QImage image(7, 5, QImage::Format_RGB32);
    image.fill(Qt::red);
    QVERIFY(image.save(folder + QStringLiteral("/pic.png")));
    const QString page = folder + QStringLiteral("/page.html");
    WriteBytes(page, "<html><head><title>t</title></head><body><p>on disk</p><img src=\"pic.png\"></body></html>");
    QVERIFY(p.editor->OpenFile(page, 65001));
    p.editor->SynEditor()->selectAll();
    p.editor->SynEditor()->replaceSelectedText(
        QStringLiteral("<html><head><title>t</title></head><body><p>unsaved text</p><img src=\"pic.png\"></body></html>"));
    QVERIFY(p.editor->Modified());
    // Switching to the browser page makes the controller load the editor's text. QTRY polls until
    // loading has stopped and the browser reports it shows the editor text.
    p.tabs.setCurrentIndex(2);
    QTRY_VERIFY_WITH_TIMEOUT(!p.browser->Loading() && p.browser->ShowingEditorText(), 20000);
    QVERIFY(p.browser->WaitForLoad(20000));
    QCOMPARE(RunScript(p.browser->Page(), QStringLiteral("document.body.innerText.trim()")).toString(),
             QStringLiteral("unsaved text"));
    // The image loads after the page does, so this is polled. The script yields 0 until the image
    // is complete, then its natural width. The value 7 matches the 7-pixel-wide picture, which
    // proves "pic.png" was resolved in the page's folder.
    QTRY_COMPARE_WITH_TIMEOUT(
        RunScript(p.browser->Page(), QStringLiteral("document.images[0].complete && document.images[0].naturalWidth"))
            .toInt(),
        7, 20000);
    // Both labels and both tab titles mark the text as in memory or unsaved.
    QCOMPARE(p.browsed.text(), QStringLiteral(" File: %1 (in-memory)").arg(page));
    QCOMPARE(p.tabs.tabText(2), QStringLiteral("3. HTML Browser *"));
    QCOMPARE(p.tabs.tabText(1), QStringLiteral("2. Source Code *"));
    QVERIFY(p.edited.text().startsWith(QStringLiteral(" File: %1 (Encoding: ").arg(page)));
    // The file on disk is untouched.
    QFile f(page);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.readAll().contains("on disk"));
  }

  // Two project items are built, each with statistics that name one output file. They give the
  // sequence results[0], results[1].
  void nextAndPreviousResultFileWrap() {
    Pages p;
    batch::TBatchConvOpt project;
    QStringList results;
    for (int i = 0; i < 2; ++i) {
      const QString input = Path(QStringLiteral("in%1.html").arg(i));
      results << Path(QStringLiteral("out%1.html").arg(i));
      WriteBytes(input, "<p>in</p>");
      WriteBytes(results.last(), QStringLiteral("<p>result %1</p>").arg(i).toUtf8());
      auto item = project.CreateItem(FromQ(input), false);
      auto stats = std::make_unique<engine::TStatistics>();
      stats->InputFileName = FromQ(input);
      stats->AddOutputFile(FromQ(results.last()), 10, true);
      item->SetStatistics(std::move(stats));
      project.AddItem(std::move(item));
    }
    // The controller reads the project through this callback each time, so it sees the local
    // project.
    p.controller->Project = [&project] { return &project; };

    // A file opened by hand is not part of the sequence.
    const QString loose = Path(QStringLiteral("loose.html"));
    WriteBytes(loose, "<p>loose</p>");
    // A file outside the sequence makes forward navigation ask sNotInSequence. The answer Yes then
    // opens the first result.
    QVERIFY(p.editor->OpenFile(loose, 65001));
    boxes_->answers = {TModalResult::mrYes};
    p.controller->NavigateResult(true, false);
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sNotInSequence));
    QCOMPARE(p.editor->FileName(), results[0]);

    // At the last result, a forward step asks sReachedBound with "end" and "beginning", and Yes
    // wraps to results[0]. A backward step at the first result asks with "beginning" and "end",
    // and No leaves the editor where it is.
    p.controller->NavigateResult(true, false);
    QCOMPARE(p.editor->FileName(), results[1]);
    boxes_->answers = {TModalResult::mrYes};
    p.controller->NavigateResult(true, false);
    QCOMPARE(boxes_->LastText(), DisplayText(core::FormatMessage(core::msg::sReachedBound, {"end", "beginning"})));
    QCOMPARE(p.editor->FileName(), results[0]);
    boxes_->answers = {TModalResult::mrNo};
    p.controller->NavigateResult(false, false);
    QCOMPARE(boxes_->LastText(), DisplayText(core::FormatMessage(core::msg::sReachedBound, {"beginning", "end"})));
    QCOMPARE(p.editor->FileName(), results[0]);

    // The browser walks the same sequence.
    p.controller->OpenFirstResulted({}, true);
    // Both the browser and its pmBrowseNext action walk the same project sequence.
    QCOMPARE(p.browser->BrowsedFile(), results[0]);
    p.browser->Action("pmBrowseNext")->trigger();
    QCOMPARE(p.browser->BrowsedFile(), results[1]);
    QVERIFY(p.browser->WaitForLoad(20000));

    // A missing result file is skipped; none left: the error.
    QVERIFY(QFile::remove(results[1]));
    QVERIFY(QFile::remove(results[0]));
    boxes_->answers = {TModalResult::mrOk};
    p.controller->OpenFirstResulted({}, false);
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sNoResultedFilesInProject));
  }

  // The viewer shows one item: its statistics, next/previous within it,
  // Follow selection on both pages, and a close that asks about unsaved
  // text and hands the flags and the placement back.
  void resultViewerInspectsOneItem() {
    batch::TBatchConvOpt project;
    QStringList inputs, results;
    for (int i = 0; i < 2; ++i) {
      inputs << Path(QStringLiteral("in%1.html").arg(i));
      results << Path(QStringLiteral("out%1.html").arg(i));
      WriteBytes(inputs.last(), "<p>in</p>");
      WriteBytes(results.last(), QStringLiteral("<p>result %1</p>").arg(i).toUtf8());
      auto item = project.CreateItem(FromQ(inputs.last()), false);
      auto stats = std::make_unique<engine::TStatistics>();
      stats->InputFileName = FromQ(inputs.last());
      stats->AddOutputFile(FromQ(results.last()), 10, true);
      item->SetStatistics(std::move(stats));
      project.AddItem(std::move(item));
    }
    TFormPositionInfo placement;
    TResultViewerArgs args;
    args.project = &project;
    // The index of the inspected item, here the second one, whose input names the window title.
    args.item = 1;
    args.statusText = QStringLiteral("2 items");
    args.placement = &placement;
    auto viewer = std::make_unique<TfmResultViewer>(args);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("Pellucid - ") + inputs[1]);
    QCOMPARE(viewer->findChild<QStatusBar*>(QStringLiteral("StatusBar"))->currentMessage(), args.statusText);
    auto* exit = viewer->findChild<QMenuBar*>(QStringLiteral("MainMenu"))->findChild<QAction*>(QStringLiteral("miExit"));
    QVERIFY(exit);
    QCOMPARE(exit->shortcut(), QKeySequence(Qt::Key_Escape));
    QVERIFY(viewer->Tree()->model()->rowCount() > 0);

    // Next and previous stay within the inspected item.
    boxes_->answers = {TModalResult::mrYes};
    // Only item 1's result is in the viewer's sequence, so the editor's starting file is outside
    // it. Yes then opens results[1], and a further step hits the end bound. The answer No keeps
    // results[1].
    viewer->Controller()->NavigateResult(true, false);
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sNotInSequence));
    QCOMPARE(viewer->Editor()->FileName(), results[1]);
    boxes_->answers = {TModalResult::mrNo};
    viewer->Controller()->NavigateResult(true, false);
    QCOMPARE(boxes_->LastText(), DisplayText(core::FormatMessage(core::msg::sReachedBound, {"end", "beginning"})));
    QCOMPARE(viewer->Editor()->FileName(), results[1]);

    // Follow selection: the focused row opens on the page that is shown.
    QModelIndex inputRow, resultRow;
    QAbstractItemModel* model = viewer->Tree()->model();
    // The rows are walked recursively, because the result row may be nested under the input row.
    // Row() maps an index to its record, and rows without a record give null and are skipped.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
      for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        const batch::TestRec* row = viewer->StatisticsSaver()->Model()->Row(index);
        if (row && ToQ(row->fileName) == results[1]) resultRow = index;
        if (row && ToQ(row->fileName) == inputs[1]) inputRow = index;
        walk(index);
      }
    };
    walk({});
    QVERIFY(resultRow.isValid() && inputRow.isValid());
    // With the editor emptied and Follow off, selecting a row must leave the file name empty.
    viewer->Editor()->CloseText();
    viewer->Tree()->setCurrentIndex(resultRow);
    QVERIFY(viewer->Editor()->FileName().isEmpty());  // off: nothing opens
    // The input row is selected before the box is checked, so checking Follow opens the current
    // row at once without any move.
    viewer->Tree()->setCurrentIndex(inputRow);
    viewer->findChild<QCheckBox*>(QStringLiteral("cbFollowFocus"))->setChecked(true);
    QCOMPARE(viewer->Editor()->FileName(), inputs[1]);
    viewer->Tree()->setCurrentIndex(resultRow);
    QCOMPARE(viewer->Editor()->FileName(), results[1]);
    // Page 0, the editor, is current, so the row opened there. After switching to page 1 the
    // browser takes the row, and the page stays 1.
    QCOMPARE(viewer->Pages()->currentIndex(), 0);
    viewer->Pages()->setCurrentIndex(1);
    viewer->Tree()->setCurrentIndex(inputRow);
    QCOMPARE(viewer->Browser()->BrowsedFile(), inputs[1]);
    QVERIFY(viewer->Browser()->WaitForLoad(20000));
    QCOMPARE(viewer->Pages()->currentIndex(), 1);

    // Unsaved text: Cancel keeps the viewer, No lets it close.
    viewer->Pages()->setCurrentIndex(0);
    viewer->Editor()->SynEditor()->append(QStringLiteral("<p>more</p>"));
    QVERIFY(viewer->Editor()->Modified());
    boxes_->answers = {TModalResult::mrCancel};
    viewer->close();
    QVERIFY(viewer->isVisible());
    QVERIFY(boxes_->LastText().contains(QFileInfo(viewer->Editor()->FileName()).fileName()));
    boxes_->answers = {TModalResult::mrNo};
    viewer->close();
    QVERIFY(!viewer->isVisible());
    QVERIFY(args.followSelection);
    QVERIFY(placement.Complete());
  }

  // A folder item is built with two documents, each owning one HTML output and one saved image.
  void sequenceOrderWithImages() {
    batch::TBatchConvOpt project;
    auto folder = project.CreateItem(FromQ(Path(QStringLiteral("dir"))), true);
    auto stats = std::make_unique<engine::TStatistics>();
    stats->IsFolder = true;
    for (int d = 0; d < 2; ++d) {
      auto doc = std::make_unique<engine::TStatistics>();
      doc->AddOutputFile(FromQ(Path(QStringLiteral("d%1.html").arg(d))), 1, true);
      doc->AddSavedImage(FromQ(Path(QStringLiteral("d%1.png").arg(d))), 1);
      WriteBytes(Path(QStringLiteral("d%1.html").arg(d)), "x");
      WriteBytes(Path(QStringLiteral("d%1.png").arg(d)), "x");
      stats->SubItems.Add(doc.release());
    }
    folder->SetStatistics(std::move(stats));
    project.AddItem(std::move(folder));
    // From the checks below, the flattened order is d0.html, d0.png, d1.html, then d1.png: each
    // document's page is followed by its image.
    const auto files = ResultFiles(project);
    QCOMPARE(files.size(), size_t(4));
    bool found = false;
    // Forward without images: d0.html -> d1.html; with images: d0.png.
    const auto* doc0 = files[0].doc;
    // Without images, a forward step from index 0 skips d0.png and lands on index 2, d1.html. With
    // images it stops at index 1, d0.png.
    QCOMPARE(files[NextResultFile(files, files[0].fileName, doc0, files[0].item, true, false, found)].fileName,
             Path(QStringLiteral("d1.html")));
    QCOMPARE(files[NextResultFile(files, files[0].fileName, doc0, files[0].item, true, true, found)].fileName,
             Path(QStringLiteral("d0.png")));
    // Backward from d1.html reaches d0's image first, when images count.
    QCOMPARE(files[NextResultFile(files, files[2].fileName, files[2].doc, files[2].item, false, true, found)].fileName,
             Path(QStringLiteral("d0.png")));
    // An image is a valid current position even when images do not count.
    QCOMPARE(files[NextResultFile(files, files[1].fileName, doc0, files[1].item, true, false, found)].fileName,
             Path(QStringLiteral("d1.html")));
    QVERIFY(found);
    // A name found nowhere returns -1 and clears found.
    QCOMPARE(NextResultFile(files, QStringLiteral("/nowhere.html"), doc0, nullptr, true, false, found), -1);
    QVERIFY(!found);
  }

  void ctrlNBelongsToTheFocusedPage() {
    Pages p;
    batch::TBatchConvOpt project;
    p.controller->Project = [&project] { return &project; };
    const QString file = Path(QStringLiteral("k.html"));
    WriteBytes(file, "<p>k</p>");
    QVERIFY(p.editor->OpenFile(file, 65001));
    // A window command on the same key, as the main window has.
    auto* windowNew = new QAction(&p.tabs);
    windowNew->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    p.tabs.addAction(windowNew);
    QSignalSpy windowSpy(windowNew, &QAction::triggered);
    // Shortcuts are delivered only to the active window, so the tabs are activated before the key
    // clicks.
    p.tabs.activateWindow();

    // In the editor: New.
    p.tabs.setCurrentIndex(1);
    p.editor->SynEditor()->setFocus();
    // In the editor, Ctrl+N is New: the file name is empty and the text is editable.
    QTest::keyClick(p.editor->SynEditor(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(p.editor->FileName().isEmpty());
    QVERIFY(!p.editor->ReadOnly());

    // In the browser: Browse Next, which asks about the sequence.
    p.browser->BrowseFile(file, 65001, nullptr, nullptr);
    QVERIFY(p.browser->WaitForLoad(20000));
    boxes_->answers = {TModalResult::mrCancel};
    QTest::keyClick(p.browser->View(), Qt::Key_N, Qt::ControlModifier);
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sNotInSequence));
    QCOMPARE(windowSpy.count(), 0);
  }

  // Rows with the same words are equal despite line breaks and outer blanks. Otherwise the first
  // difference's original side shows the differing part in brackets among its neighbouring words.
  // A blank inside brackets appears as a middle dot, one per blank, and "[]" marks where text was
  // added.
  void comparingVisibleText_data() {
    QTest::addColumn<QString>("original");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<bool>("same");
    QTest::addColumn<QString>("first");
    QTest::newRow("same words, other line breaks") << "a b\n\n c" << " a b c " << true << "";
    QTest::newRow("kept white space changed") << "roses    are    red" << "roses are red" << false
                                              << QString::fromUtf8("roses [\u00b7\u00b7\u00b7\u00b7 are \u00b7\u00b7\u00b7\u00b7] red");
    QTest::newRow("word dropped") << "one two three four five six" << "one two four five six" << false
                                  << "one two [three] four five six";
    QTest::newRow("word changed") << "alpha beta gamma delta epsilon" << "alpha beta GAMMA delta epsilon" << false
                                  << "alpha beta [gamma] delta epsilon";
    QTest::newRow("tail added") << "x y" << "x y z" << false << "x y []";
  }
  // Equal texts give the fixed sentence as the report; otherwise only the first difference is
  // checked.
  void comparingVisibleText() {
    QFETCH(QString, original);
    QFETCH(QString, cleaned);
    QFETCH(bool, same);
    QFETCH(QString, first);
    const TTextComparison r = CompareVisibleText(original, cleaned);
    QCOMPARE(r.same, same);
    if (same) {
      QCOMPARE(r.Report(), QStringLiteral("The cleaned page shows the same text as the original"));
    } else {
      QVERIFY(!r.differences.empty());
      QCOMPARE(r.differences.front().original, first);
    }
  }

  // The original has a script that writes text, a comment and a run of blanks. "same" reaches the
  // same visible text by another route, while "changed" drops the bold word.
  void compareWithOriginalWindow() {
    const QString original = Path(QStringLiteral("orig.html"));
    const QString same = Path(QStringLiteral("same.html"));
    const QString changed = Path(QStringLiteral("changed.html"));
    WriteBytes(original,
               "<html><head><title>T</title><script>document.write('scripted')</script></head>"
               "<body><!-- c --><p>Hello   <b>world</b></p>\n<p>Second</p></body></html>");
    WriteBytes(same, "<title>T</title><script>document.write('scripted')</script><p>Hello <b>world</b><p>Second");
    WriteBytes(changed, "<title>T</title><p>Hello<p>Second");
    std::unique_ptr<TfmCompareOriginal> w(new TfmCompareOriginal(original, same));
    // Comparison finishes after the pages are rendered, so Finished is polled.
    QTRY_VERIFY_WITH_TIMEOUT(w->Finished(), 30000);
    QCOMPARE(w->ReportView()->toPlainText(), QStringLiteral("The cleaned page shows the same text as the original"));
    w.reset(new TfmCompareOriginal(original, changed));
    QTRY_VERIFY_WITH_TIMEOUT(w->Finished(), 30000);
    QVERIFY(!w->Result().same);
    QVERIFY(w->ReportView()->toPlainText().contains(QStringLiteral("[world]")));
    w.reset();

    // From a project item; none without a result.
    Pages p;
    batch::TBatchConvOpt project;
    project.AddItem(project.CreateItem(FromQ(original), false));
    batch::TAggrConvOpt* item = project.Item(0);
    boxes_->answers = {TModalResult::mrOk};
    QVERIFY(!p.controller->CompareWithOriginal(*item, nullptr));
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sNoResultedFilesInProject));
    auto stats = std::make_unique<engine::TStatistics>();
    stats->InputFileName = FromQ(original);
    stats->AddOutputFile(FromQ(changed), 10, true);
    item->SetStatistics(std::move(stats));
    QVERIFY(p.controller->CompareWithOriginal(*item, nullptr));
    TfmCompareOriginal* shown = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* c = qobject_cast<TfmCompareOriginal*>(t)) shown = c;
    QVERIFY(shown);
    QTRY_VERIFY_WITH_TIMEOUT(shown->Finished(), 30000);
    QVERIFY(!shown->Result().same);
    delete shown;
  }

  // The original is rendered as it stood beside the result (its style sheet
  // applies), white space kept by PRE counts, Esc closes the window and it
  // fits the screen; an in-place result without backup has no original.
  void compareWithOriginalRendersTheOriginalBesideTheResult() {
    // The original sits in site/backup, but style.css sits in site beside the result. "draft" is
    // hidden, making both pages equal, only if the original is rendered from the result's folder.
    QDir().mkpath(Path(QStringLiteral("site/backup")));
    WriteBytes(Path(QStringLiteral("site/style.css")), "p.hidden { display: none }");
    const QString original = Path(QStringLiteral("site/backup/page.html"));
    const QString cleaned = Path(QStringLiteral("site/page.html"));
    WriteBytes(original,
               "<link rel=stylesheet href=\"style.css\"><p class=hidden>draft</p><p>kept</p>"
               "<pre>roses    are    red</pre>");
    WriteBytes(cleaned, "<p>kept</p><pre>roses    are    red</pre>");
    // The window is given a shown opener, whose screen's available area its frame must fit.
    QWidget opener;
    opener.show();
    std::unique_ptr<TfmCompareOriginal> w(new TfmCompareOriginal(original, cleaned, &opener));
    QTRY_VERIFY_WITH_TIMEOUT(w->Finished(), 30000);
    QVERIFY2(w->Result().same, qPrintable(w->ReportView()->toPlainText()));
    w->show();
    const QRect area = opener.screen()->availableGeometry();
    QVERIFY2(area.contains(w->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                            .arg(w->frameGeometry().x()).arg(w->frameGeometry().y())
                            .arg(w->frameGeometry().width()).arg(w->frameGeometry().height())
                            .arg(area.width()).arg(area.height())));
    // The window is activated before Esc, so the key reaches it and must hide it.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_Escape);
    QVERIFY(!w->isVisible());

    // PRE keeps its blanks, so collapsing them in the result counts as a difference.
    WriteBytes(cleaned, "<p>kept</p><pre>roses are red</pre>");
    w.reset(new TfmCompareOriginal(original, cleaned));
    QTRY_VERIFY_WITH_TIMEOUT(w->Finished(), 30000);
    QVERIFY(!w->Result().same);
    w.reset();

    // Cleaned in place without a backup: nothing to compare.
    Pages p;
    batch::TBatchConvOpt project;
    project.AddItem(project.CreateItem(FromQ(cleaned), false));
    auto stats = std::make_unique<engine::TStatistics>();
    stats->InputFileName = FromQ(cleaned);
    stats->AddOutputFile(FromQ(cleaned), 10, true);
    project.Item(0)->SetStatistics(std::move(stats));
    boxes_->answers = {TModalResult::mrOk};
    QVERIFY(!p.controller->CompareWithOriginal(*project.Item(0), nullptr));
    QVERIFY(boxes_->LastText().contains(QStringLiteral("is no longer there")));
    for (QWidget* t : QApplication::topLevelWidgets()) QVERIFY(!qobject_cast<TfmCompareOriginal*>(t));
  }
};

// Creates the application object and runs each private slot as a test. The moc include is needed
// because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ViewerTest)
#include "ViewerTest.moc"
