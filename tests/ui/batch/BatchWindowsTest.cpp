// The windows of a batch run: the progress window through whole runs
// (pause, skip, abort), the overwrite question and its "to all" answers,
// the log view against the log file, the Item Info rows and their
// commands, the batch question dialog and the settings dialog.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QHelpEvent>
#include <QApplication>
#include <QTreeView>
#include <memory>
#include <thread>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "batch/BatchSignals.h"
#include "batch/ConversionLogger.h"
#include "batch/HTMLFileConverter.h"
#include "batch/ProgressIndicator.h"
#include "engine/Options.h"
#include "engine/Statistics.h"
#include "options/CommandLineOptions.h"
#include "platform/Process.h"
#include "support/MainWindowFixture.h"
#include "ui/batch/BatchDialog.h"
#include "ui/batch/LogView.h"
#include "ui/batch/ProgressForm.h"
#include "ui/options/SettingsDialog.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/QtText.h"
#include "ui/editor/EditorFrame.h"
#include "ui/main/MainWindow.h"

using namespace pellucid;
using namespace pellucid::ui;
using batch::TBatchAnswer;
using test::ReadBytes;
using test::WriteText;

namespace {


// settings.ini as text, whichever of the two encodings it is in.
QString ReadIni(const QString& path) {
  // A file that starts with the UTF-16 little-endian byte-order mark FF FE is decoded from the
  // bytes after it, two bytes per code unit; for example, 12 bytes hold 5 units. Anything else is
  // read as UTF-8.
  const QByteArray bytes = ReadBytes(path);
  if (bytes.startsWith("\xff\xfe"))
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                              (bytes.size() - 2) / 2);
  return QString::fromUtf8(bytes);
}

// Scripted boxes that let a test act while the run waits for a question.
class RunBoxes : public test::TScriptedBoxes {
 public:
  // When set, this answers every batch question in place of the scripted answers, and it can act
  // on the windows while the run waits.
  std::function<TBatchAnswer(const QString&)> onQuestion;
  int questions = 0;
  TBatchAnswer BatchQuestion(QWidget* parent, const QString& text, batch::TBatchButtons buttons,
                             batch::TBatchButton focused) override {
    // The count is raised before onQuestion runs, so the callback sees 1 during the first
    // question.
    ++questions;
    if (onQuestion) return onQuestion(text);
    return TScriptedBoxes::BatchQuestion(parent, text, buttons, focused);
  }
};

// The default content of every input file; the restore test compares the backup with it.
const QByteArray kPage = "<html><body><p>one</p><p>two</p><p>three</p></body></html>\n";

}  // namespace

// The fixture supplies Window, Path, Settings and the boxes_ and options_ members, with RunBoxes
// as the box type.
class BatchWindowsTest : public QObject, public test::TMainWindowFixture<RunBoxes> {
  Q_OBJECT

  QString File(const QString& name, const QByteArray& content = kPage) const {
    WriteText(Path(name), content);
    return Path(name);
  }
  static engine::TOpt& Defaults(TfmMain& w) {
    // A dynamic_cast to a reference throws std::bad_cast if the default options are not TOpt.
    return dynamic_cast<engine::TOpt&>(*w.Project().DefaultOptions());
  }
  // Items whose results already exist, so that each document asks.
  void AddAskingDocuments(TfmMain& w, const QStringList& names) {
    // With clAskUser and a result file that already exists for each input, every document stops at
    // the overwrite question. Backups are off so that no backup files appear among the results.
    Defaults(w).ConfirmationLevel = engine::clAskUser;
    Defaults(w).CreateBackup = false;
    QStringList inputs;
    for (const QString& n : names) {
      inputs << File(n + QStringLiteral(".htm"));
      // "OLD" marks a result that has not been replaced; the tests compare the file with it
      // afterwards.
      WriteText(Path(n + QStringLiteral(".html")), "OLD");
    }
    w.AddNames(inputs, false);
  }
  static bool RunToEnd(TfmMain& w, bool all = true) {
    QSignalSpy ended(&w, &TfmMain::RunEnded);
    w.StartRun(all);
    // The count check covers a run that already ended inside StartRun, before the spy could wait.
    return ended.count() == 1 || ended.wait(30000);
  }
  static QStringList LogTexts(TfmMain& w) {
    // Lines still pending on their way to the view are moved into the model before it is read.
    w.LogSink()->FlushNow();
    QStringList lines;
    TConversionLogModel* m = w.LogSink()->Model();
    for (int r = 0; r < m->rowCount(); ++r) lines << m->data(m->index(r, 0), Qt::DisplayRole).toString();
    return lines;
  }
  template <typename W>
  static W* Child(QWidget* parent, const char* name) {
    W* w = parent->findChild<W*>(QLatin1String(name));
    // A missing child is reported by name, so a failure points at the widget that was not found.
    if (!w) qWarning("no child %s", name);
    return w;
  }
  static QStringList TopTexts(const TStatisticsModel* m) {
    QStringList texts;
    for (int r = 0; r < m->rowCount(); ++r) texts << m->data(m->index(r, 0), Qt::DisplayRole).toString();
    return texts;
  }
  static QStringList ChildTexts(const TStatisticsModel* m, const QModelIndex& parent) {
    QStringList texts;
    for (int r = 0; r < m->rowCount(parent); ++r)
      texts << m->data(m->index(r, 0, parent), Qt::DisplayRole).toString();
    return texts;
  }

 private Q_SLOTS:
  // Registered once, before any test saves or loads a project.
  void initTestCase() { batch::RegisterProjectClasses(); }

  void init() { SetUpWindowTest(); }
  void cleanup() { TearDownWindowTest(); }

  // --- Progress window ----------------------------------------------------

  void pauseHoldsTheRunAndSkipEndsTheDocumentInWork() {
    auto w = Window();
    AddAskingDocuments(*w, {QStringLiteral("a"), QStringLiteral("b")});
    TProgressForm* seen = nullptr;
    boxes_->onQuestion = [&](const QString&) {
      TProgressForm* form = w->ProgressView()->Form();
      seen = form;
      if (boxes_->questions == 1) {
        // The window as the first question finds it.
        w->ProgressView()->FlushNow();
        // QVERIFY and QCOMPARE return from the function they are in, and the callback has to
        // return an answer, so the checks sit in a lambda that returns nothing and is called at
        // once.
        [&] {
          QVERIFY(form && form->isVisible());
          QCOMPARE(form->windowModality(), Qt::ApplicationModal);
          QCOMPARE(Child<QLabel>(form, "lbHeader")->text(), QStringLiteral("Processing 1 of 2 items"));
          QVERIFY(Child<QPushButton>(form, "btnAbort")->isEnabled());
          QVERIFY(Child<QLabel>(form, "lbInputFile")->text().endsWith(QStringLiteral("a.htm")));
          // The pause is made while the question is open, so after the answer the conversion of
          // a.htm waits for the run signal.
          QTest::mouseClick(Child<QPushButton>(form, "btnPauseRun"), Qt::LeftButton);
          QVERIFY(form->Paused());
        }();
      }
      return TBatchAnswer::baYes;
    };
    QSignalSpy ended(w.get(), &TfmMain::RunEnded);
    w->StartRun(true);
    QTRY_COMPARE(boxes_->questions, 1);
    // Paused inside the first document: the conversion waits for the run
    // signal, and the second document does not start.
    QTRY_VERIFY(w->Converter().BatchSignals() && w->Converter().BatchSignals()->PausedWaiters() >= 1);
    QCOMPARE(ended.count(), 0);
    QCOMPARE(boxes_->questions, 1);
    TProgressForm* form = w->ProgressView()->Form();
    QVERIFY(form && form->isVisible());
    // Skip ends the paused document and releases the pause, so the run moves on to b.htm and asks
    // its question, which makes the count 2.
    QTest::mouseClick(Child<QPushButton>(form, "btnSkip"), Qt::LeftButton);
    QVERIFY(!form->Paused());
    QVERIFY(ended.wait(30000));
    QCOMPARE(boxes_->questions, 2);
    QVERIFY(seen);
    QCOMPARE(w->Project().Item(0)->State, batch::kItemSkipped);
    QCOMPARE(w->Project().Item(1)->State, batch::kItemConverted);
    const QStringList log = LogTexts(*w);
    QVERIFY(log.filter(QStringLiteral("a.htm\" was skipped by the user")).size() == 1);
    QVERIFY(log.filter(QStringLiteral("b.htm\" processed successfully")).size() == 1);
    // The window has gone with the run, and so has its tool-tip filter.
    QVERIFY(!w->ProgressView());
    QTRY_VERIFY(!w->findChild<TProgressForm*>());
  }

  // Minimize to Tray in the progress window takes the main window along;
  // the run's end brings it back (no tray icon stays to do it).
  void theMainWindowComesBackAfterARunMinimizedToTheTray() {
    auto w = Window();
    w->show();
    AddAskingDocuments(*w, {QStringLiteral("a")});
    boxes_->onQuestion = [&](const QString&) {
      // Minimizing from inside the question hides the main window while the run is still going.
      w->ProgressView()->Form()->MinimizeToTray();
      return TBatchAnswer::baYes;
    };
    QVERIFY(RunToEnd(*w));
    QCOMPARE(boxes_->questions, 1);
    QVERIFY(w->isVisible());
    QVERIFY(!w->isMinimized());
  }

  void abortAsksFirstAndTheCloseBoxActsAsAbort() {
    auto w = Window();
    AddAskingDocuments(*w, {QStringLiteral("a"), QStringLiteral("b")});
    boxes_->onQuestion = [&](const QString&) {
      // The run is paused, so after the Yes the document waits and the test can work the Abort
      // button.
      QTest::mouseClick(Child<QPushButton>(w->ProgressView()->Form(), "btnPauseRun"), Qt::LeftButton);
      return TBatchAnswer::baYes;
    };
    QSignalSpy ended(w.get(), &TfmMain::RunEnded);
    w->StartRun(true);
    QTRY_COMPARE(boxes_->questions, 1);
    TProgressForm* form = w->ProgressView()->Form();
    auto* abort = Child<QPushButton>(form, "btnAbort");

    // Declined twice: once by the button, once by the close box.
    boxes_->answers = {TModalResult::mrNo, TModalResult::mrNo};
    QTest::mouseClick(abort, Qt::LeftButton);
    // close() returns false because the confirmation was declined.
    QVERIFY(!form->close());
    QCOMPARE(boxes_->shown.size(), size_t(2));
    QCOMPARE(boxes_->shown[0].text, QStringLiteral("Do you want to abort the process?"));
    QCOMPARE(boxes_->shown[0].defaultButton, TMsgDlgButtons(mbNo));
    QCOMPARE(boxes_->shown[1].type, TMsgDlgType::mtConfirmation);
    QVERIFY(form->isVisible());
    QVERIFY(abort->isEnabled());
    QCOMPARE(ended.count(), 0);

    boxes_->answers = {TModalResult::mrYes};
    QTest::mouseClick(abort, Qt::LeftButton);
    // The header says so while the document in work ends.
    QCOMPARE(Child<QLabel>(form, "lbHeader")->text(), QStringLiteral("Aborting the process..."));
    QVERIFY(ended.count() == 1 || ended.wait(30000));
    // No second question: the run never reached b.htm.
    QCOMPARE(boxes_->questions, 1);
    // The cancelled document keeps its earlier state; the next never ran.
    QCOMPARE(w->Project().Item(0)->State, batch::kItemIdle);
    QCOMPARE(w->Project().Item(1)->State, batch::kItemIdle);
    // b.html still holds "OLD" because it was never converted.
    QCOMPARE(ReadBytes(Path(QStringLiteral("b.html"))), QByteArray("OLD"));
    QCOMPARE(LogTexts(*w).filter(QStringLiteral("User cancelled while processing")).size(), 1);
  }

  // While the window is up the program's tool tips stay off, but a tray
  // icon's tip (a plain top-level widget of its own) still shows.
  void trayTipsPassWhileTheWindowsTipsStayOff() {
    batch::TIntfProgressIndicator indicator;
    TProgressForm form(indicator);
    form.show();
    // Any earlier tip is hidden, a tip is set, and a tool-tip help event is sent at (1, 1); the
    // tip counts as shown only if the visible tip text is this widget's own.
    auto tipShown = [](QWidget* widget) {
      QToolTip::hideText();
      widget->setToolTip(QStringLiteral("tip of %1").arg(widget->objectName()));
      QHelpEvent event(QEvent::ToolTip, QPoint(1, 1), widget->mapToGlobal(QPoint(1, 1)));
      QApplication::sendEvent(widget, &event);
      return QToolTip::isVisible() && QToolTip::text() == widget->toolTip();
    };
    // A plain top-level widget outside the form stands in for the tray icon's tip.
    QWidget trayLike;
    trayLike.setObjectName(QStringLiteral("tray"));
    trayLike.show();
    QVERIFY(tipShown(&trayLike));
    QVERIFY(!tipShown(Child<QPushButton>(&form, "btnAbort")));
    QToolTip::hideText();
  }

  void progressViewKeepsOnlyTheNewestReportsUntilTheNextRepaint() {
    batch::TIntfProgressIndicator indicator;
    TQtProgressView view(indicator, nullptr);
    // The indicator reports to the view, and the view drives the form.
    indicator.SetView(&view);
    indicator.StartProgress(false);
    TProgressForm* form = view.Form();
    QVERIFY(form);
    QTRY_VERIFY(form->isVisible());
    // Flushing here means the spy counts only the updates caused by the thread's reports.
    view.FlushNow();
    QSignalSpy updates(&view, &TQtProgressView::Updated);
    // Reports from another thread while this one is busy: many of them,
    // one window update.
    std::thread([&] {
      indicator.SetStages({{"Parsing", 1, 1}});
      indicator.SetCurrentStage(1);
      for (int i = 0; i <= 100; ++i) indicator.SetStageProgress(static_cast<float>(i));
      indicator.SetHeaderText("Processing 3 of 4 items");
      indicator.SetInputFileName("/site/in & out.html");
    }).join();
    QTRY_COMPARE(Child<QLabel>(form, "lbHeader")->text(), QStringLiteral("Processing 3 of 4 items"));
    QTRY_COMPARE(Child<QProgressBar>(form, "pgCurAction")->value(), 100);
    // The stage percentage is shown with two decimals.
    QCOMPARE(Child<QLabel>(form, "lbCurAction")->text(), QStringLiteral("Parsing (100.00%)"));
    QVERIFY(form->windowTitle().startsWith(QStringLiteral("{100.00%} - ")));
    // The ampersand comes back doubled, the escaping Qt uses so that an ampersand is not taken as
    // a shortcut mark.
    QCOMPARE(Child<QLabel>(form, "lbInputFile")->text(), QStringLiteral("/site/in && out.html"));
    QCOMPARE(updates.count(), 1);
    indicator.FinishProgress();
    // The form goes after FinishProgress once events have run, hence the retry.
    QTRY_VERIFY(!view.Form());
  }

  // --- The overwrite question --------------------------------------------

  void overwriteQuestionAnswers_data() {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("overwritten");  // which of a, b, c got new results
    QTest::addColumn<bool>("stopped");
    // Yes replaces a, and the later No answers keep b and c. The "to all" answers end the
    // questions after the first, and Abort ends the run with c never reached.
    QTest::newRow("Yes") << int(TBatchAnswer::baYes) << 3 << QStringLiteral("a") << false;
    QTest::newRow("No") << int(TBatchAnswer::baNo) << 3 << QString() << false;
    QTest::newRow("Yes to All") << int(TBatchAnswer::baYesToAll) << 1 << QStringLiteral("abc") << false;
    QTest::newRow("No to All") << int(TBatchAnswer::baNoToAll) << 1 << QString() << false;
    QTest::newRow("Abort") << int(TBatchAnswer::baAbort) << 1 << QString() << true;
  }
  void overwriteQuestionAnswers() {
    QFETCH(int, first);
    QFETCH(int, asked);
    QFETCH(QString, overwritten);
    QFETCH(bool, stopped);
    auto w = Window();
    AddAskingDocuments(*w, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // The first question gets the answer under test, later ones No.
    boxes_->onQuestion = [&](const QString& text) {
      // The check sits in a lambda for the same reason as in the pause test: the callback must
      // still return an answer.
      [&] { QVERIFY(text.contains(QStringLiteral("already exists"))); }();
      return boxes_->questions == 1 ? TBatchAnswer(first) : TBatchAnswer::baNo;
    };
    QVERIFY(RunToEnd(*w));
    QCOMPARE(boxes_->questions, asked);
    for (const char* name : {"a", "b", "c"}) {
      // A result counts as replaced when it no longer holds "OLD".
      const bool replaced = ReadBytes(Path(QLatin1String(name) + QStringLiteral(".html"))) != "OLD";
      QCOMPARE(replaced, overwritten.contains(QLatin1String(name)));
    }
    // Only an aborted run leaves c idle.
    QCOMPARE(w->Project().Item(2)->State == batch::kItemIdle, stopped);
    // The memory lasts one run: the next run asks again.
    boxes_->questions = 0;
    boxes_->onQuestion = [](const QString&) { return TBatchAnswer::baNoToAll; };
    QVERIFY(RunToEnd(*w));
    QCOMPARE(boxes_->questions, 1);
  }

  // --- Batch question dialog ---------------------------------------------

  void batchDialogDropsUnwantedButtonsAndRefusesEscapeWithoutCancel() {
    TfmBatchDialog full;
    TfmBatchDialog small;
    using B = batch::TBatchButton;
    small.SetButtons(batch::BatchButtons({B::bbYes, B::bbNo, B::bbCancel}), B::bbYes);
    int removed = 0;
    // The widths are read before full gets its buttons; each removed button takes away its own
    // width and one gap.
    for (B b : {B::bbYesToAll, B::bbNoToAll, B::bbAbort})
      removed += full.Button(b)->width() + TfmBatchDialog::kButtonGap;
    // Both are as wide as their button rows (the message is short).
    full.SetButtons(batch::BatchButtons({B::bbYes, B::bbNo, B::bbYesToAll, B::bbNoToAll, B::bbAbort,
                                         B::bbCancel}),
                    B::bbNo);
    // The message is short, so each dialog is as wide as its row of buttons, and the difference is
    // exactly what the three buttons took up.
    QCOMPARE(full.width() - small.width(), removed);
    QVERIFY(!small.Button(B::bbAbort));
    // The buttons that remain close up with one gap between them.
    QCOMPARE(small.Button(B::bbNo)->x(),
             small.Button(B::bbYes)->x() + small.Button(B::bbYes)->width() + TfmBatchDialog::kButtonGap);
    QCOMPARE(small.Button(B::bbCancel)->x(),
             small.Button(B::bbNo)->x() + small.Button(B::bbNo)->width() + TfmBatchDialog::kButtonGap);

    // The run's set: Escape and the close box do nothing, a button answers.
    TfmBatchDialog run;
    run.SetButtons(batch::kDefaultBatchButtons, B::bbNo);
    run.SetMessage(QStringLiteral("Overwrite?"));
    run.show();
    QVERIFY(QTest::qWaitForWindowExposed(&run));
    // Escape, and the close box after it, leave the dialog open with no answer.
    QTest::keyClick(&run, Qt::Key_Escape);
    QVERIFY(!run.close());
    QVERIFY(run.isVisible());
    QCOMPARE(run.Answer(), TBatchAnswer::baNone);
    // Focus goes to the button named as focused in SetButtons.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(run.Button(B::bbNo)));
    QTest::mouseClick(run.Button(B::bbYesToAll), Qt::LeftButton);
    QVERIFY(!run.isVisible());
    QCOMPARE(run.Answer(), TBatchAnswer::baYesToAll);
    // result() equals the answer as an int, so the value exec returns is the answer itself.
    QCOMPARE(run.result(), int(TBatchAnswer::baYesToAll));

    // With Cancel offered, Escape cancels.
    small.show();
    QTest::keyClick(&small, Qt::Key_Escape);
    QCOMPARE(small.Answer(), TBatchAnswer::baCancel);
  }

  void batchDialogPlacesTheReplaceQuestionAwayFromTheCaret() {
    TfmBatchDialog d;
    // The lower third starts at 100 + 300 * 2 / 3 = 300.
    const QRect area(100, 100, 600, 300);  // lower third starts at y 300
    // With 350 in the lower third, the dialog goes 4 px above the second y, at 335 - 4 - height,
    // and starts at the caret x.
    d.PlaceNear(area, 150, QStringLiteral("needle"), 350, 335);
    QCOMPARE(d.Message(), QStringLiteral("Replace this occurence of \"needle\"?"));
    QCOMPARE(d.y(), 335 - 4 - d.height());
    QCOMPARE(d.x(), 150);
    // With 150 in the upper part, the dialog goes 4 px below the first y, at 154; caret x 680
    // would run past the right edge at 700, so the right edge is pinned there.
    d.PlaceNear(area, 680, QStringLiteral("needle"), 150, 135);
    QCOMPARE(d.y(), 154);
    QCOMPARE(d.x() + d.width(), 700);
    // An area narrower than the dialog centres the dialog on it, so the dialog sticks out equally
    // on both sides.
    d.PlaceNear(QRect(100, 100, 50, 300), 120, QStringLiteral("n"), 150, 135);
    QCOMPARE(d.x(), 100 - (d.width() - 50) / 2);
  }

  void pathLinesOfAQuestionAreShortenedOthersKept() {
    // File creates the file, so this path exists; the "/no/such/file" line names nothing that
    // exists and is kept whole.
    const QString deep = File(QStringLiteral("one/two/three/four/five/six/seven/eight/nine/page.htm"));
    TfmBatchDialog d;
    d.SetMessageWithPaths(QStringLiteral("The resulted file\r\n") + deep + QStringLiteral("\r\n/no/such/file ") +
                          QString(200, QLatin1Char('x')));
    // The CRLF breaks come out as plain line feeds, so the lines compare without a trailing CR.
    const QStringList lines = d.Message().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QStringLiteral("The resulted file"));
    QVERIFY(lines[1].contains(QStringLiteral("...")));
    QVERIFY(lines[1].endsWith(QStringLiteral("/page.htm")));
    QVERIFY(lines[1].size() < deep.size());
    QVERIFY(lines[2].endsWith(QString(200, QLatin1Char('x'))));
  }

  // --- Log view ------------------------------------------------------------

  void logViewAndLogFileAgreeLineForLine() {
    auto w = Window();
    const QString logFile = Path(QStringLiteral("conversion.log"));
    // The log file is set before the run so that it gets the same lines as the view.
    w->Logger().SetLogFileName(FromQ(logFile));
    w->AddNames({File(QStringLiteral("ok.htm")), Path(QStringLiteral("missing.htm"))}, false);
    // missing.htm never existed; removing it again makes sure its item fails and logs an error.
    QFile::remove(Path(QStringLiteral("missing.htm")));
    QVERIFY(RunToEnd(*w));
    // A line with a line end of its own, from this thread.
    w->Logger().AddLine("first line\r\nsecond line", 3);
    w->Logger().SetLogFileName("");
    w->LogSink()->FlushNow();
    const QString view = w->LogSink()->Model()->Text();
    const QString file = QString::fromUtf8(ReadBytes(logFile));
    QVERIFY(file.contains(QStringLiteral(" conversion log ")));
    QVERIFY(!view.isEmpty());
    // The file also holds the " conversion log " header before the lines, so it has to end with
    // the view's text rather than equal it.
    QVERIFY2(file.endsWith(view), qPrintable(file + QStringLiteral("\n--- view ---\n") + view));
    const QStringList lines = LogTexts(*w);
    QVERIFY(lines.filter(QStringLiteral("ok.htm\" processed successfully")).size() == 1);
    QVERIFY(lines.filter(QStringLiteral("Error while processing")).size() == 1);
    QVERIFY(lines.last().endsWith(QStringLiteral("first line | second line")));
    TConversionLogModel* m = w->LogSink()->Model();
    QVERIFY(m->data(m->index(m->rowCount() - 1, 0), Qt::ToolTipRole)
                .toString()
                .endsWith(QStringLiteral("first line\nsecond line")));

    // Save and clear from the pop-up menu.
    const QString saved = Path(QStringLiteral("saved.txt"));
    // The scripted save dialog returns this path.
    boxes_->saveFiles.push_back(saved);
    QMenu* menu = w->LogSink()->Menu();
    menu->findChild<QAction*>(QStringLiteral("miSaveLog"))->trigger();
    // UTF-16 with its byte-order mark.
    const QByteArray bytes = ReadBytes(saved);
    // Decoded the same way ReadIni does: the two mark bytes are skipped and the rest is read as
    // UTF-16.
    QVERIFY(bytes.startsWith("\xff\xfe"));
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                (bytes.size() - 2) / 2),
             view);
    menu->findChild<QAction*>(QStringLiteral("miClearLog"))->trigger();
    QCOMPARE(w->LogSink()->Model()->rowCount(), 0);
  }

  void viewDetailsShowsTheLinesDocumentAndForgetsFreedStatistics() {
    auto w = Window();
    w->AddNames({File(QStringLiteral("ok.htm"))}, false);
    QVERIFY(RunToEnd(*w));
    QTreeView* log = w->LogView();
    TConversionLogModel* m = w->LogSink()->Model();
    w->LogSink()->FlushNow();
    int row = -1;
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->LineAt(r).statistics) row = r;
    QVERIFY(row >= 0);
    log->setCurrentIndex(m->index(row, 0));
    // ViewDetails has to switch from page 0 to the Item Info page, 1, and show that line's
    // document there.
    w->Pages()->setCurrentIndex(0);
    w->LogSink()->ViewDetails();
    QCOMPARE(w->Pages()->currentIndex(), 1);
    QCOMPARE(TopTexts(w->StatisticsSaver()->Model()).value(0).left(Path(QStringLiteral("ok.htm")).size()),
             Path(QStringLiteral("ok.htm")));
    // Clearing the item's statistics unlinks the line.
    w->ClearItemInfo(true);
    QVERIFY(!m->LineAt(row).statistics);
  }

  // --- Item Info ------------------------------------------------------------

  void itemInfoRowsForEachKindOfItem() {
    auto w = Window();
    Defaults(*w).CreateBackup = false;
    File(QStringLiteral("site/x.htm"));
    File(QStringLiteral("site/y.htm"));
    // gone.htm is removed after it is added, so it fails, and never.htm is unchecked below, so it
    // never runs; the site folder holds x.htm and y.htm.
    w->AddNames({File(QStringLiteral("good.htm")), Path(QStringLiteral("gone.htm")), File(QStringLiteral("never.htm")),
                 Path(QStringLiteral("site"))},
                true);
    QFile::remove(Path(QStringLiteral("gone.htm")));
    w->Project().Item(2)->SetChecked(false);
    QVERIFY(RunToEnd(*w));
    w->Pages()->setCurrentIndex(1);
    TStatisticsModel* m = w->StatisticsSaver()->Model();
    auto show = [&](int item) {
      // Selecting a row rebuilds the Item Info model; processing events lets that happen before
      // the top row is read.
      w->SelectRows({item}, item);
      QCoreApplication::processEvents();
      return m->index(0, 0);
    };
    // Succeeded: sizes, ratio, times, no backup, the output file.
    QModelIndex top = show(0);
    QVERIFY(m->data(top, Qt::DisplayRole).toString().contains(QStringLiteral("(ratio: ")));
    QStringList rows = ChildTexts(m, top);
    // Row 0 is the input size and row 2 the optimization ratio.
    QVERIFY(rows.value(0).startsWith(QStringLiteral("Total input files size: ")));
    QVERIFY(rows.value(0).endsWith(QStringLiteral("bytes")));
    QVERIFY(rows.value(2).startsWith(QStringLiteral("Optimization ratio: ")));
    QVERIFY(rows.contains(QStringLiteral("Backup file: (none)")));
    QVERIFY(rows.filter(QStringLiteral("Total processing time: ")).size() == 1);
    QCOMPARE(rows.filter(QStringLiteral("Output files (1 total)")).size(), 1);
    // Failed: why, and the report.
    top = show(1);
    rows = ChildTexts(m, top);
    QVERIFY(rows.contains(QStringLiteral("Document was not processed. Error.")) ||
            rows.filter(QStringLiteral("Document was not processed.")).size() == 1);
    QCOMPARE(rows.filter(QStringLiteral("Errors (1 total)")).size(), 1);
    // Never run.
    top = show(2);
    QCOMPARE(m->data(top, Qt::DisplayRole).toString(), Path(QStringLiteral("never.htm")));
    QCOMPARE(ChildTexts(m, top), QStringList{QStringLiteral("Conversion (processing) was not performed")});
    // A folder: its documents under it.
    top = show(3);
    QVERIFY(m->data(top, Qt::DisplayRole).toString().contains(QStringLiteral("(2 subitems)")));
    QCOMPARE(ChildTexts(m, top).filter(QStringLiteral("/site/")).size(), 2);
    // Several selected, none selected.
    w->SelectRows({0, 1}, 0);
    QCOMPARE(TopTexts(m), QStringList{QStringLiteral("(Multiple items selected)")});
    // The commands on an output file: the built-in editor and browser of
    // the main window open it, and the item can be compared with its
    // original.
    show(0);
    QTreeView* tree = w->ItemInfoView();
    // The output file is the first child of the "Output files" row, which is found among the top
    // row's children by its text.
    const QModelIndex outputs = m->index(ChildTexts(m, m->index(0, 0)).indexOf(QRegularExpression(QStringLiteral("Output files.*"))), 0, m->index(0, 0));
    tree->setCurrentIndex(m->index(0, 0, outputs));
    TStatisticsSaver* saver = w->StatisticsSaver();
    // UpdateMenu sets the actions' enabled state for the current row.
    saver->UpdateMenu();
    QVERIFY(saver->Action("miOpen")->isEnabled());
    QVERIFY(saver->Action("miOpenFolder")->isEnabled());
    QVERIFY(saver->Action("miEditExternal")->isEnabled());
    QVERIFY(saver->Action("miOpenInBrowser")->isEnabled());
    QVERIFY(saver->Action("miEditBuiltIn")->isEnabled());
    QVERIFY(saver->Action("miCompareWithOriginal")->isEnabled());
    // Restore applies to the backup row, not to an output file.
    QVERIFY(!saver->Action("miRestore")->isEnabled());
    saver->Action("miEditBuiltIn")->trigger();
    auto* editor = w->findChild<TfrmEditor*>();
    QVERIFY(editor);
    // good.htm's result is good.html, the file the built-in editor opens.
    QCOMPARE(editor->FileName(), Path(QStringLiteral("good.html")));
    // A never-run item has nothing to compare.
    show(2);
    saver->UpdateMenu();
    QVERIFY(!saver->Action("miCompareWithOriginal")->isEnabled());
  }

  void restoreAsksBeforeReplacingAChangedInput_data() {
    QTest::addColumn<bool>("changeInput");
    QTest::addColumn<int>("answer");  // to the question about the changed input
    QTest::addColumn<bool>("restored");
    // -1 means no question about a changed input is expected.
    QTest::newRow("unchanged") << false << -1 << true;
    QTest::newRow("changed, kept") << true << int(TModalResult::mrNo) << false;
    QTest::newRow("changed, replaced") << true << int(TModalResult::mrYes) << true;
  }
  void restoreAsksBeforeReplacingAChangedInput() {
    QFETCH(bool, changeInput);
    QFETCH(int, answer);
    QFETCH(bool, restored);
    auto w = Window();
    // Cleaned in place, the original kept in BACKUP/.
    Defaults(*w).OutputExtension = "<as input>";
    const QString page = File(QStringLiteral("page.html"));
    w->AddNames({page}, false);
    QVERIFY(RunToEnd(*w));
    const engine::TStatistics* s = w->Project().Item(0)->Statistics();
    QVERIFY(s && !s->BackupFile.empty());
    QCOMPARE(ReadBytes(ToQ(s->BackupFile)), kPage);
    // The edited text is longer than the result, so the file cannot match either the result or the
    // backup.
    if (changeInput) WriteText(page, "edited by hand after the run, longer than the result");
    const QByteArray before = ReadBytes(page);

    w->Pages()->setCurrentIndex(1);
    w->SelectRows({0}, 0);
    TStatisticsModel* m = w->StatisticsSaver()->Model();
    const QModelIndex top = m->index(0, 0);
    // The backup row is found by its full text, path included.
    const int backupRow = ChildTexts(m, top).indexOf(QStringLiteral("Backup file: ") + ToQ(s->BackupFile));
    QVERIFY(backupRow >= 0);
    TStatisticsSaver* saver = w->StatisticsSaver();
    w->ItemInfoView()->setCurrentIndex(m->index(0, 0, top));
    saver->UpdateMenu();
    // Restore stays off on the first child row and turns on only on the backup row.
    QVERIFY(!saver->Action("miRestore")->isEnabled());
    w->ItemInfoView()->setCurrentIndex(m->index(backupRow, 0, top));
    saver->UpdateMenu();
    QVERIFY(saver->Action("miRestore")->isEnabled());

    // Answers are used in order: the answer to the changed-input question, if one is expected,
    // then OK for the box that reports success.
    if (answer >= 0) boxes_->answers.push_back(TModalResult(answer));
    if (restored) boxes_->answers.push_back(TModalResult::mrOk);
    saver->Action("miRestore")->trigger();
    if (changeInput) QVERIFY(boxes_->shown.front().text.contains(QStringLiteral("was changed after it was processed")));
    else QCOMPARE(boxes_->shown.front().type, TMsgDlgType::mtInformation);
    // A restore puts back the original page; a declined one leaves the file as it was just before.
    QCOMPARE(ReadBytes(page), restored ? kPage : before);
    if (restored)
      QCOMPARE(boxes_->LastText(), QStringLiteral("File %1 has been restored successfully").arg(page));
  }

  void damagedStatisticsFromAProjectShowARowSayingSo() {
    auto w = Window();
    const QString project = Path(QStringLiteral("damaged.pelcd"));
    {
      // The folder item's statistics hold a report item where a statistics record is expected; the
      // project is saved to a file and opened again.
      batch::TBatchConvOpt p;
      auto item = p.CreateItem(FromQ(Path(QStringLiteral("site"))), true);
      auto folder = std::make_unique<engine::TStatistics>();
      folder->SetKind(true, engine::stHtmlOptimize);
      folder->SubItems.Add(new engine::TReportItem("not statistics", 4));
      item->SetStatistics(std::move(folder));
      p.AddItem(std::move(item));
      QVERIFY(p.SaveToFile(FromQ(project)));
    }
    QVERIFY(w->OpenProjectFile(project));
    w->Pages()->setCurrentIndex(1);
    w->SelectRows({0}, 0);
    TStatisticsModel* m = w->StatisticsSaver()->Model();
    // The row names the index of the entry that is not a statistics record.
    QCOMPARE(ChildTexts(m, m->index(0, 0)),
             QStringList{QStringLiteral("The statistics of this item are damaged and are not shown "
                                        "(sub-item 0 is no statistics record)")});
  }

  // --- Settings dialog --------------------------------------------------------

  void settingsRoundTripThroughTheSettingsFile() {
    {
      auto w = Window();
      options_->SaveLastUsedPage = true;
      boxes_->dialogs.push_back([](QDialog* d) {
        auto* dlg = static_cast<TSettingsDlg*>(d);
        [&] {
          // The title carries " *" only after a change, and it stays marked while further fields
          // are edited.
          QCOMPARE(dlg->windowTitle(), QStringLiteral("Pellucid Settings"));  // loading marks nothing
          QVERIFY(Child<QPushButton>(dlg, "btnAbout")->isEnabled());
          QVERIFY(Child<QCheckBox>(dlg, "cbCheckForUpdates")->isEnabled());
          Child<QCheckBox>(dlg, "cbCheckForUpdates")->setChecked(true);
          Child<QSpinBox>(dlg, "seUpdatesInterval")->setValue(12);
          Child<QCheckBox>(dlg, "cbSaveProjectOnExitWithoutPrompt")->setChecked(true);
          QCOMPARE(dlg->windowTitle(), QStringLiteral("Pellucid Settings *"));
          Child<QLineEdit>(dlg, "edCmdLine")->setText(QStringLiteral("myeditor --new !.!"));
          Child<QLineEdit>(dlg, "edLogFile")->setText(QStringLiteral("/tmp/conv.log"));
          QCOMPARE(dlg->windowTitle(), QStringLiteral("Pellucid Settings *"));
          // Ctrl+Tab moves to the next page, 1, which is remembered because SaveLastUsedPage is
          // on.
          QTest::keyClick(dlg, Qt::Key_Tab, Qt::ControlModifier);
          QCOMPARE(dlg->ActivePage(), 1);
          Child<QSpinBox>(dlg, "seStallingValue")->setValue(15);
          Child<QCheckBox>(dlg, "cbUseMaxConversionTime")->setChecked(true);
          // The checkbox turns on the spin box of the maximum time.
          QVERIFY(Child<QSpinBox>(dlg, "seMaxConversionTime")->isEnabled());
        }();
        // Returning Accepted stands for the OK button.
        return int(QDialog::Accepted);
      });
      QVERIFY(w->ShowSettings());
      QVERIFY(w->close());
    }
    const QString ini = ReadIni(Settings() + QStringLiteral("/settings.ini"));
    QVERIFY2(ini.contains(QStringLiteral("MaxStallingTime=15")), qPrintable(ini));
    // Blanks in the edit command are written to the file as %0020.
    QVERIFY(ini.contains(QStringLiteral("EditCommand=myeditor%0020--new%0020!.!")));
    QVERIFY(ini.contains(QStringLiteral("LastSettingsPageIndex=1")));
    QVERIFY2(ini.contains(QStringLiteral("AutoUpdateInterval=12")), qPrintable(ini));

    // A new window reads the values back from the settings file.
    auto w = Window();
    QCOMPARE(w->Converter().MaxStallingTime, 15);
    QVERIFY(w->Converter().CheckMaxConversionTime);
    QVERIFY(options_->AutoSaveProjectOnExit);
    QCOMPARE(ToQ(w->StatisticsSaverOptions().EditCommand), QStringLiteral("myeditor --new !.!"));
    QCOMPARE(ToQ(options_->LogFile()), QStringLiteral("/tmp/conv.log"));
    // The log file is set back to empty, so this window writes no log to that path.
    options_->SetLogFile("");
    // Reopened on the last page; Escape (a rejected dialog) changes nothing.
    boxes_->dialogs.push_back([](QDialog* d) {
      auto* dlg = static_cast<TSettingsDlg*>(d);
      [&] { QCOMPARE(dlg->ActivePage(), 1); }();
      Child<QSpinBox>(dlg, "seStallingValue")->setValue(40);
      return int(QDialog::Rejected);
    });
    // A rejected dialog makes ShowSettings return false, and the 40 set inside it never reaches
    // the converter.
    QVERIFY(!w->ShowSettings());
    QCOMPARE(w->Converter().MaxStallingTime, 15);
  }

  void resetPutsTheConvertersDefaultsAndGreysItselfOut() {
    batch::THTMLFileConverter converter;
    converter.MaxStallingTime = 12;
    converter.CheckStalling = false;
    converter.TimeoutAfterAbortRequest = 55;
    // A freshly built converter gives the default values to compare with.
    const batch::THTMLFileConverter defaults;
    TSettingsDlg dlg;
    // Only the converter is given; the dialog's other parts get null.
    dlg.Fill({nullptr, nullptr, &converter, nullptr, nullptr});
    auto* reset = Child<QPushButton>(&dlg, "btnResetTimeouts");
    // The button is on because the current values differ from the defaults.
    QVERIFY(reset->isEnabled());
    reset->click();
    QCOMPARE(Child<QSpinBox>(&dlg, "seStallingValue")->value(), defaults.MaxStallingTime);
    QCOMPARE(Child<QCheckBox>(&dlg, "cbUseStallingCriteria")->isChecked(), defaults.CheckStalling);
    QCOMPARE(Child<QSpinBox>(&dlg, "seAbortWait")->value(), defaults.TimeoutAfterAbortRequest);
    // Once every timeout equals its default the button greys out, and a change to any one of them
    // turns it on again.
    QVERIFY(!reset->isEnabled());
    Child<QSpinBox>(&dlg, "seAbortWait")->setValue(20);
    QVERIFY(reset->isEnabled());
    // Apply writes the dialog back: the stalling time is the default, and the abort wait is the 20
    // set after the reset.
    dlg.Apply();
    QCOMPARE(converter.MaxStallingTime, defaults.MaxStallingTime);
    QCOMPARE(converter.TimeoutAfterAbortRequest, 20);
  }

  void lastPageIsClampedAndForgottenWhenNotRemembered() {
    options::TCommandLineOptions o({"pellucid"}, FromQ(Settings()), ".pelcd", boxes_.get());
    int32_t page = 5;
    o.SaveLastUsedPage = true;
    {
      TSettingsDlg dlg;
      dlg.Fill({&o, nullptr, nullptr, &page, nullptr});
      // The stored page 5 lies past the last page and is clamped to 1.
      QCOMPARE(dlg.ActivePage(), 1);
    }
    o.SaveLastUsedPage = false;
    TSettingsDlg dlg;
    dlg.Fill({&o, nullptr, nullptr, &page, nullptr});
    // When the page is not remembered the dialog opens on page 0, and Apply stores 0 even though
    // page 1 is showing.
    QCOMPARE(dlg.ActivePage(), 0);
    dlg.SetActivePage(1);
    dlg.Apply();
    QCOMPARE(page, 0);
  }

  void aChosenEditProgramIsQuotedSoThatTheCommandRunsIt_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("command");
    // A plain path stays bare; a path with a blank is quoted; a quote inside the path is doubled
    // within the quotes.
    QTest::newRow("plain") << QStringLiteral("/usr/bin/ed") << QStringLiteral("/usr/bin/ed !.!");
    QTest::newRow("blank") << QStringLiteral("/opt/My Editor/ed") << QStringLiteral("\"/opt/My Editor/ed\" !.!");
    QTest::newRow("quote") << QStringLiteral("/opt/a\"b/ed") << QStringLiteral("\"/opt/a\"\"b/ed\" !.!");
  }
  void aChosenEditProgramIsQuotedSoThatTheCommandRunsIt() {
    QFETCH(QString, program);
    QFETCH(QString, command);
    const QString folder = Path(QStringLiteral("start here"));
    QDir().mkpath(folder);
    TStatisticsSaverOptions statistics;
    // The starting command names a program in a folder whose name has a blank, so the browse
    // dialog has to parse a quoted path to find that folder.
    statistics.EditCommand = FromQ(EditCommandForProgram(folder + QStringLiteral("/old editor")));
    TSettingsDlg dlg;
    dlg.Fill({nullptr, &statistics, nullptr, nullptr, nullptr});
    // The scripted open dialog returns the program under test.
    boxes_->openFiles.push_back({program});
    dlg.BrowseEditProgram();
    // The dialog started in the folder of the program in the command.
    QCOMPARE(boxes_->fileRequests.back().directory, folder);
    QCOMPARE(boxes_->fileRequests.back().fileName, folder + QStringLiteral("/old editor"));
    QCOMPARE(Child<QLineEdit>(&dlg, "edCmdLine")->text(), command);
    // Splitting the command again has to give back the exact program and "!.!", which shows the
    // quoting holds.
    const auto args = platform::SplitCommandLine(FromQ(command));
    QCOMPARE(args.size(), size_t(2));
    QCOMPARE(ToQ(args[0]), program);
    QCOMPARE(ToQ(args[1]), QStringLiteral("!.!"));
  }
};

// QTEST_MAIN supplies main, which makes the application object and runs each private slot.
QTEST_MAIN(BatchWindowsTest)
#include "BatchWindowsTest.moc"
