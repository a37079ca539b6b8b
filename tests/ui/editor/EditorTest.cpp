// The source editor: reading and writing in each encoding family, the
// representability warning, typing, file monitoring, saving and closing,
// search and replace, go to line, histories, the editor settings and their
// storage, the encoding dialog and the highlighting of embedded CSS, also
// in long documents and after edits.

#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "core/Messages.h"
#include "platform/Encodings.h"
#include "support/ScriptedBoxes.h"
#include "ui/common/QtText.h"
#include "ui/editor/EditorFrame.h"
#include "ui/editor/EditorLook.h"
#include "ui/editor/EditorSearch.h"
#include "ui/editor/EditorSettingsDialog.h"
#include "ui/editor/EncodingDialog.h"
#include "ui/editor/Highlighters.h"
#include "ui/editor/Qsci.h"
#include "ui/editor/SearchDialogs.h"
#include "ui/editor/SearchReplaceSettings.h"
#include "ui/editor/TextCodec.h"

using namespace pellucid;
using namespace pellucid::ui;

// This lets TSearchRequest travel through QTest data columns and QFETCH.
Q_DECLARE_METATYPE(pellucid::ui::TSearchRequest)

namespace {

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  // An unreadable or missing file gives an empty array, so it fails any comparison with expected
  // content.
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // On failure, QVERIFY returns from this helper only and records the failure, while the calling
  // test carries on.
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// This resolves a message key to the displayed wording, so checks compare against exactly what the
// editor shows.
QString Msg(std::string_view key) { return DisplayText(core::MessageText(key)); }

}  // namespace

// init and cleanup run around each test. Each test gets a fresh temporary folder, fresh scripted
// boxes and a shown editor that monitors its file, and the process-wide search settings are reset.
class EditorTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  // These are the scripted answers for message boxes, dialogs and file requests, and cleanup
  // requires that no box appeared without a queued answer.
  std::unique_ptr<test::TScriptedBoxes> boxes_;
  std::unique_ptr<TfrmEditor> editor_;

  // Returns the path of a file inside this test's temporary folder.
  QString Path(const QString& name) const { return dir_->path() + QLatin1Char('/') + name; }

 private Q_SLOTS:
  // This is set once before any test, so the ANSI code page, which encodingDialog expects to be
  // 1252, does not depend on the machine.
  void initTestCase() { qputenv("PELLUCID_ANSI_CODEPAGE", "1252"); }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    boxes_ = std::make_unique<test::TScriptedBoxes>();
    editor_ = std::make_unique<TfrmEditor>();
    editor_->SetMonitorChanges(true);
    editor_->resize(600, 400);
    editor_->show();
    // The shared search settings outlive each editor, so resetting them keeps one test's histories
    // and options out of the next.
    TSearchReplaceSettings::Shared() = {};
  }

  void cleanup() {
    // The text is marked unmodified so that destroying the editor has no unsaved text to ask
    // about.
    editor_->SynEditor()->setModified(false);
    editor_.reset();
    // A nonzero count means a box was shown that no answer was queued for.
    QCOMPARE(boxes_->unexpected, 0);
    boxes_.reset();
  }

  // Reading gives the expected text and encoding; saving gives the same
  // bytes back.
  void roundTrip_data() {
    // The columns are the bytes on disk, the code page passed to OpenFile, the code page the
    // editor should settle on, and the decoded text.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<uint>("openIn");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<QString>("text");
    // The text mixes CRLF and LF line ends with one non-ASCII letter, so the byte-exact round trip
    // also proves that line ends are kept as read.
    const QString text = QStringLiteral("<p>caf\u00e9</p>\r\nline 2\n");
    QTest::newRow("windows-1252") << QByteArray("<p>caf\xe9</p>\r\nline 2\n") << 1252u << 1252u << text;
    QTest::newRow("UTF-8") << text.toUtf8() << 65001u << 65001u << text;
    // The UTF-8 byte order mark wins over the requested 1252. The editor reports 65001 and writes
    // the mark back on save.
    QTest::newRow("UTF-8 with mark, opened as 1252")
        << QByteArray("\xEF\xBB\xBF") + text.toUtf8() << 1252u << 65001u << text;
    // The UTF-16 bytes are built by hand, one code unit at a time, after the matching byte order
    // mark: low byte first for LE and high byte first for BE.
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
      le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
      be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // A UTF-16 mark found while opening as 1252 gives the kEncodingUtf16Lsb or kEncodingUtf16Msb
    // number. Opening with kEncodingUtf16LE keeps that number, and each case saves the same bytes.
    QTest::newRow("UTF-16 LE opened as 1252") << le << 1252u << uint(platform::kEncodingUtf16Lsb) << text;
    QTest::newRow("UTF-16 BE opened as 1252") << be << 1252u << uint(platform::kEncodingUtf16Msb) << text;
    QTest::newRow("UTF-16 LE keeps its flag") << le << uint(platform::kEncodingUtf16LE)
                                              << uint(platform::kEncodingUtf16LE) << text;
    // Each single byte maps to one letter in code page 1251.
    QTest::newRow("Cyrillic 1251") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << 1251u << 1251u
                                   << QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442");
  }
  void roundTrip() {
    QFETCH(QByteArray, bytes);
    QFETCH(uint, openIn);
    QFETCH(uint, expected);
    QFETCH(QString, text);
    const QString in = Path(QStringLiteral("in.txt")), out = Path(QStringLiteral("out.txt"));
    WriteBytes(in, bytes);
    QVERIFY(editor_->OpenFile(in, openIn));
    QCOMPARE(editor_->CodePage(), expected);
    QCOMPARE(editor_->Text(), text);
    // Saving with the detected code page must reproduce the input bytes exactly and leave FileName
    // as the new file's absolute path.
    QVERIFY(editor_->Save(out, editor_->CodePage(), true));
    QCOMPARE(ReadBytes(out), bytes);
    QCOMPARE(editor_->FileName(), QFileInfo(out).absoluteFilePath());
  }

  // Saving a character that 1252 cannot hold asks first, and the question names the line and the
  // encoding. No cancels and leaves the file as it was. Yes writes "?" in its place, puts "?" into
  // the editor too, and the text then counts as saved.
  void unrepresentableTextWarnsWithLineAndSavesReplacement() {
    const QString file = Path(QStringLiteral("a.txt"));
    WriteBytes(file, "one\n");
    QVERIFY(editor_->OpenFile(file, 1252));
    editor_->SetText(QStringLiteral("one\ntwo \u4e2d\n"));
    boxes_->answers = {TModalResult::mrNo};
    QVERIFY(!editor_->Save(file, 1252, false));
    QCOMPARE(ReadBytes(file), QByteArray("one\n"));
    QVERIFY(boxes_->LastText().contains(QStringLiteral("line number 2")));
    QVERIFY(boxes_->LastText().contains(QStringLiteral("Windows-1252")));
    boxes_->answers = {TModalResult::mrYes};
    QVERIFY(editor_->Save(file, 1252, false));
    QCOMPARE(ReadBytes(file), QByteArray("one\ntwo ?\n"));
    QCOMPARE(editor_->Text(), QStringLiteral("one\ntwo ?\n"));
    QVERIFY(!editor_->Modified());
  }

  void typingRefusesCharactersOutsideTheCodePage() {
    editor_->NewText();
    editor_->ChangeCodePage(1252, false);
    QWidget* ed = editor_->SynEditor();
    // Under 1252 the CJK character is dropped as it is typed, while "é" is accepted.
    QTest::sendKeyEvent(QTest::Click, ed, Qt::Key_unknown, QStringLiteral("\u4e2d"), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, ed, Qt::Key_unknown, QStringLiteral("\u00e9"), Qt::NoModifier);
    QCOMPARE(editor_->Text(), QStringLiteral("\u00e9"));
    editor_->ChangeCodePage(65001, false);
    QCOMPARE(editor_->CodePage(), 65001u);
    // The caret is moved to the end, so the character typed next lands after "é" as the expected
    // text requires.
    editor_->SynEditor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    QTest::sendKeyEvent(QTest::Click, ed, Qt::Key_unknown, QStringLiteral("\u4e2d"), Qt::NoModifier);
    QCOMPARE(editor_->Text(), QStringLiteral("\u00e9\u4e2d"));
  }

  // For new unnamed text, switching the code page with the asking flag set shows the encoding
  // notice only when the page really changes.
  void switchingUnnamedTextAsksAboutTheEncodingAttribute() {
    editor_->NewText();
    editor_->SetText(QStringLiteral("abc"));
    boxes_->answers = {TModalResult::mrOk};
    editor_->ChangeCodePage(1252, true);  // from UTF-8
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sEncodingDifferent));
    boxes_->shown.clear();
    editor_->ChangeCodePage(1252, true);  // unchanged: nothing asked
    QVERIFY(boxes_->shown.empty());
  }

  void outsideChangeAsksToReloadOnce() {
    const QString file = Path(QStringLiteral("w.html"));
    WriteBytes(file, "<p>old</p>");
    QVERIFY(editor_->OpenFile(file, 65001));
    // Another window is activated first, because the editor reacts to file changes only while it
    // is inactive.
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!editor_->isActiveWindow());
    WriteBytes(file, "<p>new and longer</p>");
    // The window is not active offscreen: the change waits for activation.
    QTRY_VERIFY(editor_->ChangePending());
    QVERIFY(boxes_->shown.empty());
    boxes_->answers = {TModalResult::mrYes};
    // A synthetic WindowActivate stands in for the user returning to the window. The queued Yes
    // then reloads the longer text.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(editor_->window(), &activate);
    QTRY_COMPARE(editor_->Text(), QStringLiteral("<p>new and longer</p>"));
    QCOMPARE(boxes_->shown.size(), size_t(1));
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sReloadPrompt));
    // Answering clears the pending mark, so the next write to the file is detected afresh.
    QVERIFY(!editor_->ChangePending());

    // Declined: the text stays and counts as changed.
    WriteBytes(file, "<p>third</p>");
    QTRY_VERIFY(editor_->ChangePending());
    boxes_->answers = {TModalResult::mrNo};
    // Here the change is handled directly instead of through activation. Answering No keeps the
    // current text and marks it modified, since it now differs from the disk.
    editor_->HandleFileChange();
    QCOMPARE(editor_->Text(), QStringLiteral("<p>new and longer</p>"));
    QVERIFY(editor_->Modified());
  }

  // When the watched file disappears, the prompt offers to save the editor's text, and Yes writes
  // it back to the same path.
  void deletedFileAsksToSave() {
    const QString file = Path(QStringLiteral("d.txt"));
    WriteBytes(file, "keep me");
    QVERIFY(editor_->OpenFile(file, 65001));
    QWidget other;
    other.show();
    other.activateWindow();
    QTRY_VERIFY(!editor_->isActiveWindow());
    QVERIFY(QFile::remove(file));
    QTRY_VERIFY(editor_->ChangePending());
    boxes_->answers = {TModalResult::mrYes};
    editor_->HandleFileChange();
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sOverwritePrompt));
    QCOMPARE(ReadBytes(file), QByteArray("keep me"));
  }

  void ownSaveRaisesNoQuestion() {
    const QString file = Path(QStringLiteral("s.txt"));
    WriteBytes(file, "a");
    QVERIFY(editor_->OpenFile(file, 65001));
    editor_->SetText(QStringLiteral("abc"));
    QVERIFY(editor_->Save(file, 65001, false));
    // The 200 ms wait gives the watcher time to fire, so the check proves that the editor's own
    // save is not taken for an outside change.
    QTest::qWait(200);
    QVERIFY(!editor_->ChangePending());
    QVERIFY(boxes_->shown.empty());
  }

  void failedSaveKeepsTextAndReports() {
    editor_->NewText();
    editor_->SetText(QStringLiteral("text"));
    boxes_->answers = {TModalResult::mrOk};
    // A folder that does not exist makes the save fail with exactly one error box. The text stays
    // modified and still has no file name.
    QVERIFY(!editor_->Save(Path(QStringLiteral("missing/folder/x.txt")), 65001, false));
    QCOMPARE(boxes_->shown.size(), size_t(1));
    QVERIFY(editor_->Modified());
    QVERIFY(editor_->FileName().isEmpty());
  }

  void closeAsksAboutUnsavedText() {
    const QString file = Path(QStringLiteral("c.txt"));
    WriteBytes(file, "x");
    QVERIFY(editor_->OpenFile(file, 65001));
    editor_->SetText(QStringLiteral("changed"));
    // The flag is set directly, so the close prompt does not depend on whether SetText marks the
    // text as modified.
    editor_->SynEditor()->setModified(true);
    // Cancel keeps the text. Yes saves to the file and then closes, which leaves the editor empty
    // and read-only.
    boxes_->answers = {TModalResult::mrCancel};
    editor_->Action("miClose")->trigger();
    QCOMPARE(editor_->Text(), QStringLiteral("changed"));
    QVERIFY(boxes_->LastText().startsWith(QStringLiteral("Do you want to save changes to")));
    boxes_->answers = {TModalResult::mrYes};
    editor_->Action("miClose")->trigger();
    QCOMPARE(ReadBytes(file), QByteArray("changed"));
    QVERIFY(editor_->ReadOnly());
    QVERIFY(editor_->Text().isEmpty());
  }

  void reopeningModifiedFileAsksToRevert() {
    const QString file = Path(QStringLiteral("r.txt"));
    WriteBytes(file, "disk");
    QVERIFY(editor_->OpenFile(file, 65001));
    editor_->SetText(QStringLiteral("edited"));
    editor_->SynEditor()->setModified(true);
    boxes_->answers = {TModalResult::mrNo};
    // Opening the file that is already open with unsaved edits asks whether to revert. No keeps
    // the edits and Yes reloads from disk.
    editor_->OnEditFile(file, 65001);
    QCOMPARE(editor_->Text(), QStringLiteral("edited"));
    boxes_->answers = {TModalResult::mrYes};
    editor_->OnEditFile(file, 65001);
    QCOMPARE(editor_->Text(), QStringLiteral("disk"));
    QVERIFY(boxes_->LastText().startsWith(QStringLiteral("The currently edited file is the same")));
  }

  void recentFilesKeepThePreviousFileOnTop() {
    core::TStringList recent;
    // The list holds at most nine names, and it puts first the file that was open before the
    // current one. After f0 to f10 have been opened, f10 is open, f9 heads the list and f0 has
    // dropped out.
    editor_->RecentFiles = &recent;
    QStringList names;
    for (int i = 0; i < 11; ++i) {
      names << Path(QStringLiteral("f%1.txt").arg(i));
      WriteBytes(names.last(), "x");
      QVERIFY(editor_->OpenFile(names.last(), 65001));
    }
    QCOMPARE(recent.Count(), 9);
    QCOMPARE(ToQ(recent[0]), names[9]);
    // Reopening f3 puts the previous file, f10, on top and takes f3 out of the list, since f3 is
    // now the open file.
    QVERIFY(editor_->OpenFile(names[3], 65001));
    QCOMPARE(ToQ(recent[0]), names[10]);
    QVERIFY(recent.IndexOf(FromQ(names[3])) < 0);
    // The list is detached before returning, because recent is a local that dies with this test.
    editor_->RecentFiles = nullptr;
  }

  // Search and replace over a small text.
  void search_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<TSearchRequest>("request");
    QTest::addColumn<int>("caret");  // where the search starts
    // found is the count returned by RunEditorSearch, and selected is checked only when that count
    // is nonzero.
    QTest::addColumn<int>("found");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("selected");
    auto req = [](const char* text, TSearchOptions o) { return FromSearchOptions(QLatin1String(text), o); };
    auto rep = [](const char* text, const char* with, TReplaceOptions o) {
      return FromReplaceOptions(QLatin1String(text), QLatin1String(with), o);
    };
    // The positions in t are 2 for "cat", 9 for "Cat" and 17 for the "cat" inside "concat" at 14.
    const QString t = QStringLiteral("a cat, a Cat, concat");
    QTest::newRow("plain") << t << req("cat", {}) << 0 << 1 << t << QStringLiteral("cat");
    // The caret at 4 is already inside the first "cat", so the case-insensitive search stops at
    // "Cat" at 9.
    QTest::newRow("plain from caret") << t << req("cat", {}) << 4 << 1 << t << QStringLiteral("Cat");
    QTest::newRow("case sensitive") << t << req("Cat", {soCaseSensitive}) << 0 << 1 << t << QStringLiteral("Cat");
    QTest::newRow("not found") << t << req("dog", {}) << 0 << 0 << t << QString();
    // Searching backward from the end at 20, the nearest match is the "cat" inside "concat".
    QTest::newRow("backward") << t << req("cat", {soMoveBack}) << 20 << 1 << t << QStringLiteral("cat");
    // From 14 the expression matches the whole word "concat", from 14 to 20.
    QTest::newRow("regular expression") << t << req("c[a-z]+t", {soRegularExpressions}) << 14 << 1 << t
                                        << QStringLiteral("concat");
    // Without further options, all three matches are replaced, including the one inside "concat".
    // Whole words leaves that one, and case sensitivity leaves "Cat", so each of those gives 2.
    QTest::newRow("replace all") << t << rep("cat", "dog", {roReplaceAll}) << 0 << 3
                                 << QStringLiteral("a dog, a dog, condog") << QStringLiteral("dog");
    QTest::newRow("replace all whole words") << t << rep("cat", "dog", {roReplaceAll, roWholeWords}) << 0 << 2
                                             << QStringLiteral("a dog, a dog, concat") << QStringLiteral("dog");
    QTest::newRow("replace all case sensitive") << t << rep("cat", "dog", {roReplaceAll, roCaseSensitive}) << 0
                                                << 2 << QStringLiteral("a dog, a Cat, condog") << QStringLiteral("dog");
    QTest::newRow("replace one") << t << rep("cat", "dog", {}) << 0 << 1 << QStringLiteral("a dog, a Cat, concat")
                                 << QStringLiteral("dog");
    // Group \1 keeps the matched c or C, so "a cat" becomes "cow" and "a Cat" becomes "Cow". The
    // selection is left on the last replacement.
    QTest::newRow("replace with group") << t << rep("a ([cC])at", "\\1ow", {roReplaceAll, roRegularExpressions})
                                        << 0 << 2 << QStringLiteral("cow, Cow, concat") << QStringLiteral("Cow");
    // Backward from caret 0 there is nothing before the caret, and roEntireScope is what lets all
    // three matches be replaced.
    QTest::newRow("replace all backward") << t << rep("cat", "cats", {roReplaceAll, roMoveBack, roEntireScope})
                                          << 0 << 3 << QStringLiteral("a cats, a cats, concats")
                                          << QStringLiteral("cats");
    // From caret 4, the first "cat" lies behind the start and stays, so only the two after it
    // change.
    QTest::newRow("replace all from the caret") << t << rep("cat", "dog", {roReplaceAll}) << 4 << 2
                                                << QStringLiteral("a cat, a dog, condog") << QStringLiteral("dog");
    // Replacing "a" with "aa" carries on after each inserted text. The two original letters give
    // exactly two replacements, "aaaa", instead of growing without end.
    QTest::newRow("grow without looping") << QStringLiteral("aa") << rep("a", "aa", {roReplaceAll}) << 0 << 2
                                          << QStringLiteral("aaaa") << QStringLiteral("aa");
  }
  void search() {
    QFETCH(QString, text);
    QFETCH(TSearchRequest, request);
    QFETCH(int, caret);
    QFETCH(int, found);
    QFETCH(QString, after);
    QFETCH(QString, selected);
    QsciScintilla ed;
    // With UTF-8 on, Scintilla positions are byte offsets, and for this ASCII text they equal
    // character indices.
    ed.setUtf8(true);
    ed.setText(text);
    ed.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(caret));
    QCOMPARE(RunEditorSearch(ed, request), found);
    QCOMPARE(ed.text(), after);
    if (found) QCOMPARE(ed.selectedText(), selected);
    // However many matches, a replacement is one step to undo.
    if (request.replace && found) {
      ed.undo();
      QCOMPARE(ed.text(), text);
    }
  }

  // The prompt's answers, one per match: Yes, No, Yes to All.
  void promptAnswers() {
    QsciScintilla ed;
    ed.setUtf8(true);
    ed.setText(QStringLiteral("x x x x x"));
    // The callback answers each match in turn. Yes replaces the first match and No keeps the
    // second. All then replaces the remaining three without asking, so only three prompts appear.
    QList<TReplaceAnswer> answers{TReplaceAnswer::Yes, TReplaceAnswer::No, TReplaceAnswer::All};
    QStringList asked;
    const int n = RunEditorSearch(ed, FromReplaceOptions(QStringLiteral("x"), QStringLiteral("y"),
                                                         {roReplaceAll, roPromptOnReplace}),
                                  [&](const QString& found, int, int) {
                                    asked << found;
                                    return answers.takeFirst();
                                  });
    QCOMPARE(ed.text(), QStringLiteral("y x y y y"));
    QCOMPARE(asked.size(), 3);
    // The returned count of 5 includes the match that was declined.
    QCOMPARE(n, 5);
    ed.setText(QStringLiteral("x x x"));
    RunEditorSearch(ed, FromReplaceOptions(QStringLiteral("x"), QStringLiteral("y"), {roReplaceAll, roPromptOnReplace}),
                    [](const QString&, int, int) { return TReplaceAnswer::Cancel; });
    QCOMPARE(ed.text(), QStringLiteral("x x x"));
  }

  void promptIsPlacedNearTheMatch() {
    // The gap is 4 pixels. Below the line, 120 + 15 + 4 gives 139. At the right edge, 700 - 200
    // gives 500. Above a low line, 350 - 80 - 4 gives 266. A prompt wider than the editor is
    // centred at 100 + (600 - 800) / 2 = 0.
    const QRect editor(100, 100, 600, 300);
    // Below the line, at the match's left edge.
    QCOMPARE(ReplacePromptPosition(editor, QRect(150, 120, 1, 15), QSize(200, 80)), QPoint(150, 139));
    // Kept inside the editor's right edge.
    QCOMPARE(ReplacePromptPosition(editor, QRect(650, 120, 1, 15), QSize(200, 80)).x(), 500);
    // Above a line in the lower third.
    QCOMPARE(ReplacePromptPosition(editor, QRect(150, 350, 1, 15), QSize(200, 80)), QPoint(150, 266));
    // Centred when wider than the editor.
    QCOMPARE(ReplacePromptPosition(editor, QRect(150, 120, 1, 15), QSize(800, 80)).x(), 0);
  }

  void replaceThroughTheFramePromptsWithTheDialog() {
    editor_->NewText();
    editor_->SetText(QStringLiteral("cat cat"));
    // The frame reads these process-wide replace settings, so setting them here drives RunSearch.
    TReplaceSettings& r = TSearchReplaceSettings::Shared().ReplaceSettings;
    r.SearchText = "cat";
    r.ReplaceText = "dog";
    r.ReplaceOptions = {roReplaceAll, roPromptOnReplace, roEntireScope};
    QStringList texts;
    // The prompt dialogs are answered in order: No for the first "cat" and Yes for the second, and
    // only the first prompt's question text is kept.
    boxes_->dialogs = {[&](QDialog* d) {
                         texts << d->findChild<QLabel*>(QStringLiteral("lbQuestion"))->text();
                         return int(TReplacePromptDlg::kNo);
                       },
                       [&](QDialog*) { return int(TReplacePromptDlg::kYes); }};
    // RunSearch with argument 1 reports whether anything was found.
    QVERIFY(editor_->RunSearch(1));
    QCOMPARE(editor_->Text(), QStringLiteral("cat dog"));
    QCOMPARE(texts, QStringList{QStringLiteral("Replace this occurence of \"cat\"?")});
    // Nothing found: the box and a collapsed selection.
    TSearchReplaceSettings::Shared().SearchSettings.SetSearchText("bird", false);
    boxes_->answers = {TModalResult::mrOk};
    QVERIFY(!editor_->RunSearch(0));
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sSearchTextNotFound));
    QVERIFY(!editor_->SynEditor()->hasSelectedText());
  }

  void findDialogTakesWordAtCaretAndStoresHistory() {
    editor_->NewText();
    editor_->SetText(QStringLiteral("alpha beta\ngamma"));
    editor_->SynEditor()->setSelection(0, 2, 1, 2);  // over two lines
    QString proposed;
    // The callback records the proposed text, replaces it with "gamma" and picks the entire scope,
    // so the search finds it wherever the caret is.
    boxes_->dialogs = {[&](QDialog* d) {
      auto* box = d->findChild<QComboBox*>(QStringLiteral("cbSearchText"));
      proposed = box->currentText();
      box->setEditText(QStringLiteral("gamma"));
      d->findChild<QRadioButton*>(QStringLiteral("rbFindEntire"))->setChecked(true);
      d->accept();
      return d->result();
    }};
    editor_->Find(0);
    QCOMPARE(proposed, QStringLiteral("gamma"));  // the word at the caret, not the selection
    TSearchSettings& s = TSearchReplaceSettings::Shared().SearchSettings;
    // The accepted search text goes into the shared history.
    QCOMPARE(s.SearchHistory.Count(), 1);
    QCOMPARE(editor_->SynEditor()->selectedText(), QStringLiteral("gamma"));
    // A successful Find enables Find Next.
    QVERIFY(editor_->Action("miFindNext")->isEnabled());

    // A blank search text is refused and the dialog stays.
    boxes_->dialogs = {[&](QDialog* d) {
      d->findChild<QComboBox*>(QStringLiteral("cbSearchText"))->setEditText(QString());
      d->accept();
      const bool stayed = d->result() != QDialog::Accepted;
      d->reject();
      return stayed ? int(QDialog::Rejected) : int(QDialog::Accepted);
    }};
    boxes_->answers = {TModalResult::mrOk};
    editor_->Find(0);
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sBlankSearchString));
  }

  // Enter in a text box of the dialog acts as OK.
  void enterInTheTextToFindActsAsOk() {
    TSearchReplaceSettings s;
    // The loop covers both the find page and the replace page, each with its own text box.
    for (int page : {0, 1}) {
      s.Mode = page;
      TfmSearchReplaceDlg dialog(s, false);
      dialog.show();
      auto* box = dialog.findChild<QComboBox*>(page == 0 ? QStringLiteral("cbSearchText")
                                                          : QStringLiteral("cbReplaceSearchText"));
      box->setEditText(QStringLiteral("needle"));
      // Return in the combo's line edit accepts the dialog and hides it.
      QTest::keyClick(box->lineEdit(), Qt::Key_Return);
      QCOMPARE(dialog.result(), int(QDialog::Accepted));
      QVERIFY(!dialog.isVisible());
    }
  }

  void readOnlyEditorShowsOnlyTheFindPage() {
    TSearchReplaceSettings s;
    // The replace page is requested, but a read-only editor falls back to page 0. The replace tab
    // keeps its label, and both it and Replace All are disabled.
    s.Mode = 1;
    TfmSearchReplaceDlg dialog(s, true);
    QCOMPARE(dialog.Pages()->currentIndex(), 0);
    QVERIFY(!dialog.Pages()->isTabEnabled(1));
    QCOMPARE(dialog.Pages()->tabText(1), QStringLiteral("2. Replace"));
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("btnReplaceAll"))->isEnabled());
  }

  void findNextAfterBackwardSearchGoesForward() {
    editor_->NewText();
    // The x characters sit at positions 0, 3 and 6.
    editor_->SetText(QStringLiteral("x1 x2 x3"));
    TSearchSettings& s = TSearchReplaceSettings::Shared().SearchSettings;
    s.SetSearchText("x", false);
    editor_->SynEditor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 4UL);
    // Backward from caret 4 finds the x at 3, and the direction is stored in the shared search
    // options.
    editor_->FindNext(true);
    QVERIFY(s.SearchOptions.Contains(soMoveBack));
    QCOMPARE(editor_->SynEditor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 3);
    // Forward now clears soMoveBack and finds the x at 6.
    editor_->FindNext(false);
    QVERIFY(!s.SearchOptions.Contains(soMoveBack));
    QCOMPARE(editor_->SynEditor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART), 6);
    // An empty search text makes Find Next show the empty-text box instead of searching.
    s.SetSearchText("", false);
    boxes_->answers = {TModalResult::mrOk};
    editor_->FindNext(false);
    QCOMPARE(boxes_->LastText(), Msg(core::msg::sSearchTextEmpty));
  }

  void historyKeepsNewestFirstWithoutDuplicates() {
    core::TWideStringList list;
    // Adding 21 texts under a cap of 20 pushes the oldest, "text 1", out, and the newest is first.
    for (int i = 1; i <= 21; ++i) HistoryAdd("text " + std::to_string(i), list, 20);
    QCOMPARE(list.Count(), 20);
    QCOMPARE(QString::fromStdString(list[0]), QStringLiteral("text 21"));
    QVERIFY(list.IndexOf("text 1") < 0);
    // A case variant of an existing entry becomes the newest entry, in its own casing, and the
    // count stays at the cap.
    HistoryAdd("TEXT 5", list, 20);
    QCOMPARE(list.Count(), 20);
    QCOMPARE(QString::fromStdString(list[0]), QStringLiteral("TEXT 5"));
    HistoryAdd("", list, 20);
    QCOMPARE(list.Count(), 20);
  }

  // ParseLineEntry takes the entry, the first line number and 10 lines. It writes the line and the
  // column, which defaults to 0, or an error text.
  void lineEntries_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("error");
    const QString full = Msg(core::msg::sEnterLineFull);
    // "line, column" is accepted, and surrounding spaces are ignored.
    QTest::newRow("in range") << "3, 5" << 1 << true << 3 << 5 << QString();
    QTest::newRow("last") << " 10 " << 1 << true << 10 << 0 << QString();
    // With first = 1 the range is 1 to 10, and with first = 0 it is 0 to 9. The error names the
    // range.
    QTest::newRow("past the end") << "11" << 1 << false << 0 << 0 << QStringLiteral("Enter line number in the range 1 to 10");
    QTest::newRow("zero-based") << "0" << 0 << true << 0 << 0 << QString();
    QTest::newRow("zero-based end") << "10" << 0 << false << 0 << 0 << QStringLiteral("Enter line number in the range 0 to 9");
    // Unparsable text and an empty entry each get their own message.
    QTest::newRow("not a number") << "abc" << 1 << false << 0 << 0 << full;
    QTest::newRow("bad column") << "2, x" << 1 << false << 0 << 0 << full;
    QTest::newRow("empty") << "  " << 1 << false << 0 << 0 << Msg(core::msg::sEnterLineNumber);
  }
  void lineEntries() {
    QFETCH(QString, entry);
    QFETCH(int, first);
    QFETCH(bool, ok);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, error);
    // The -1 starting values show whether the parser wrote any results.
    int l = -1, c = -1;
    QString e;
    QCOMPARE(ParseLineEntry(entry, first, 10, l, c, e), ok);
    if (ok) {
      QCOMPARE(l, line);
      QCOMPARE(c, column);
    } else {
      QCOMPARE(e, error);
    }
  }

  void goToLineMovesTheCaretAndKeepsHistory() {
    editor_->NewText();
    // The third line is long enough that column 5 exists on it.
    editor_->SetText(QStringLiteral("1\n2\n3 -------\n4\n"));
    boxes_->dialogs = {[](QDialog* d) {
      d->findChild<QComboBox*>(QStringLiteral("cbLineNumber"))->setEditText(QStringLiteral("3, 5"));
      d->accept();
      return d->result();
    }};
    editor_->GoToLine();
    int line = -1, index = -1;
    editor_->SynEditor()->getCursorPosition(&line, &index);
    QCOMPARE(line, 2);
    QCOMPARE(index, 5);
    const TLineNumberSettings& s = TSearchReplaceSettings::Shared().LineNumberSettings;
    // CurLine keeps the 3 as typed, and the history keeps the raw entry text.
    QCOMPARE(s.CurLine, 3);
    QCOMPARE(QString::fromStdString(s.LineHistory[0]), QStringLiteral("3, 5"));
  }

  void settingsRoundTripThroughTheFile() {
    // The cfg subfolder does not exist yet, and saving has to create the path.
    const std::string settings = FromQ(Path(QStringLiteral("cfg/settings.ini")));
    const std::string options = FromQ(Path(QStringLiteral("cfg/options.ini")));
    TEditorLook look;
    look.WordWrap = false;
    look.TabWidth = 3;
    look.Font.Name = "DejaVu Sans Mono";
    look.Gutter.DigitCount = 5;
    look.SelectedColor.Background = 0x123456;
    TSearchReplaceSettings search;
    HistoryAdd("needle", search.SearchSettings.SearchHistory, 20);
    search.ReplaceSettings.ReplaceOptions = {roWholeWords, roPromptOnReplace};
    search.LineNumberSettings.CurLine = 42;
    search.MaxUndoRedoCount = 77;
    // This attribute belongs to the shared CSS highlighter, so it is changed, saved and then
    // restored.
    THighlighterAttr& comment = *TSynEditObjects::Instance().SynCSS.Find("CommentAttri");
    const THighlighterAttr saved = comment;
    comment.Foreground = 0x00AA00;
    comment.Style = {core::fsUnderline};
    std::string error;
    QVERIFY(SaveEditorSettings(settings, options, look, search, &error));
    // The attribute is restored before loading, so the later checks on comment can pass only if
    // loading writes the saved values back into the shared highlighter.
    comment = saved;

    TEditorLook loadedLook;
    TSearchReplaceSettings loaded;
    QVERIFY(LoadEditorSettings(settings, options, loadedLook, loaded));
    QCOMPARE(loadedLook.WordWrap, false);
    QCOMPARE(loadedLook.TabWidth, 3);
    QCOMPARE(loadedLook.Font.Name, std::string("DejaVu Sans Mono"));
    QCOMPARE(loadedLook.Gutter.DigitCount, 5);
    QCOMPARE(loadedLook.SelectedColor.Background, 0x123456);
    QCOMPARE(QString::fromStdString(loaded.SearchSettings.SearchHistory[0]), QStringLiteral("needle"));
    QVERIFY(loaded.ReplaceSettings.ReplaceOptions == (TReplaceOptions{roWholeWords, roPromptOnReplace}));
    QCOMPARE(loaded.LineNumberSettings.CurLine, 42);
    // The loaded object keeps its default of 20 here, not the 77 that was set before saving.
    QCOMPARE(loaded.MaxUndoRedoCount, 20);  // not stored
    QCOMPARE(comment.Foreground, 0x00AA00);
    QVERIFY(comment.Style == core::TFontStyles{core::fsUnderline});
    // The attribute is restored again, so the shared highlighter does not carry the change into
    // later tests.
    comment = saved;
    // The file is read back as UTF-8 to confirm that each highlighter attribute, the look parts
    // and the search settings get their own sections.
    const QString text = DecodeText(ReadBytes(ToQ(settings)), 65001).text;
    for (const char* section : {"[SynHTML.CommentAttri]", "[SynCSS.CommentAttri]", "[SynJS.KeyAttri]",
                                "[edSourceCode]", "[edSourceCode.Font]", "[edSourceCode.Gutter]",
                                "[edSourceCode.SelectedColor]", "[SearchReplaceSettings.SearchSettings]"})
      QVERIFY2(text.contains(QLatin1String(section)), section);
  }

  void settingsSaveFailureIsReported() {
    // A file where the folder should be.
    WriteBytes(Path(QStringLiteral("blocker")), "x");
    TEditorLook look;
    TSearchReplaceSettings search;
    std::string error;
    // A file stands where the folder should be, so saving fails and the error text starts with a
    // fixed prefix.
    QVERIFY(!SaveEditorSettings(FromQ(Path(QStringLiteral("blocker/settings.ini"))),
                                FromQ(Path(QStringLiteral("blocker/options.ini"))), look, search, &error));
    QVERIFY(QString::fromStdString(error).startsWith(QStringLiteral("Error while saving editor settings to")));
  }

  void settingsDialogAppliesOnlyChanges() {
    TEditorLook look;
    TSearchReplaceSettings search;
    // page is passed in and written back, so 5 returns as 2.
    int page = 5;  // clamped
    boxes_->dialogs = {[](QDialog* d) {
      d->accept();
      return d->result();
    }};
    // Accepting without any change makes ShowEditorSettings return false.
    QVERIFY(!ShowEditorSettings(nullptr, look, TSynEditObjects::Instance().All(), &search, nullptr, page));
    QCOMPARE(page, 2);

    // "&Apply", then Esc: applied.
    boxes_->dialogs = {[](QDialog* d) {
      d->findChild<QCheckBox*>(QStringLiteral("cbWrapLines"))->setChecked(false);
      auto* apply = d->findChild<QPushButton*>(QStringLiteral("btnApply"));
      const bool enabled = apply->isEnabled();
      const bool starred = d->windowTitle().endsWith(QStringLiteral(" *"));
      apply->click();
      d->reject();
      // The callback returns Rejected only if the edit enabled Apply and starred the title, and
      // the click disabled Apply again.
      return enabled && starred && !apply->isEnabled() ? int(QDialog::Rejected) : 99;
    }};
    page = 0;
    // Escape after Apply still counts as a change, so the call returns true and the unchecked wrap
    // option reaches look.
    QVERIFY(ShowEditorSettings(nullptr, look, TSynEditObjects::Instance().All(), &search, nullptr, page));
    QCOMPARE(look.WordWrap, false);
  }

  void settingsDialogEditsAttributeCopies() {
    TEditorLook look;
    TSearchReplaceSettings search;
    THighlighter& js = TSynEditObjects::Instance().SynJS;
    const THighlighterAttr saved = *js.Find("KeyAttri");
    // The dialog opens on the JavaScript scheme that was passed in and edits copies of its
    // attributes.
    TfmEditorSettings dialog(look, TSynEditObjects::Instance().All(), &search, &js);
    auto* scheme = dialog.findChild<QComboBox*>(QStringLiteral("cbxHighlightScheme"));
    auto* attr = dialog.findChild<QComboBox*>(QStringLiteral("cbxAttribute"));
    QCOMPARE(scheme->currentText(), QStringLiteral("JavaScript"));
    attr->setCurrentIndex(attr->findText(QStringLiteral("KeyAttri")));
    auto* fg = dialog.findChild<TColorBox*>(QStringLiteral("ccbxAttrForegroundColor"));
    fg->SetValue(0x0000FF);
    // The signal is emitted by hand, standing in for a user edit, so the dialog registers the
    // change.
    Q_EMIT fg->ValueChanged();
    QVERIFY(dialog.IsModified());
    QCOMPARE(js.Find("KeyAttri")->Foreground, saved.Foreground);  // a copy until applied
    // Apply copies the edited attributes back into the shared highlighter.
    dialog.Apply();
    QCOMPARE(js.Find("KeyAttri")->Foreground, 0x0000FF);
    *js.Find("KeyAttri") = saved;
    // "none" has no attributes.
    dialog.SelectHighlighter(0);
    // The "none" scheme, index 0, leaves one attribute entry, a disabled colour box and the plain
    // sample text.
    QCOMPARE(attr->count(), 1);
    QVERIFY(!fg->isEnabled());
    QCOMPARE(dialog.Preview()->text(), QString::fromLatin1(TfmEditorSettings::kSample));
  }

  void encodingDialog() {
    TfmEncodingSelection dialog;
    QComboBox* list = dialog.List();
    QVERIFY(list->count() > 4);
    const QList<uint> tail{uint(platform::kEncodingUtf16Msb), uint(platform::kEncodingUtf16Lsb),
                           uint(platform::kEncodingUtf16BE), uint(platform::kEncodingUtf16LE)};
    // The list ends with the four UTF-16 entries, in exactly this order.
    for (int i = 0; i < 4; ++i) QCOMPARE(list->itemData(list->count() - 4 + i).toUInt(), tail[i]);
    dialog.Select(0);  // the ANSI code page
    // Select(0) resolves to the ANSI code page, which initTestCase fixed at 1252.
    QCOMPARE(list->currentData().toUInt(), 1252u);
    QCOMPARE(dialog.NameLabel()->text(), QStringLiteral("Encoding (X)HTML or XML name: \"Windows-1252\""));
    dialog.Select(4242);
    // An unknown number clears the selection to index -1.
    QCOMPARE(list->currentIndex(), -1);

    // number is written only when the dialog is accepted: 65001 after acceptance, and unchanged
    // after rejection.
    uint32_t number = 1252;
    boxes_->dialogs = {[](QDialog* d) {
      auto* l = d->findChild<QComboBox*>(QStringLiteral("cbEncoding"));
      l->setCurrentIndex(l->findData(65001u));
      return int(QDialog::Accepted);
    }};
    QVERIFY(SelectEncoding(nullptr, number));
    QCOMPARE(number, 65001u);
    boxes_->dialogs = {[](QDialog*) { return int(QDialog::Rejected); }};
    QVERIFY(!SelectEncoding(nullptr, number));
    QCOMPARE(number, 65001u);
  }

  void saveInAnotherEncoding() {
    const QString file = Path(QStringLiteral("e.html"));
    // The file is opened as UTF-8, where "é" takes two bytes.
    WriteBytes(file, "<p>caf\xc3\xa9</p>");
    QVERIFY(editor_->OpenFile(file, 65001));
    boxes_->dialogs = {[](QDialog* d) {
      auto* l = d->findChild<QComboBox*>(QStringLiteral("cbEncoding"));
      l->setCurrentIndex(l->findData(1252u));
      return int(QDialog::Accepted);
    }};
    const QString out = Path(QStringLiteral("e1252.html"));
    // The action asks for the code page, then for the file name, then shows the encoding-attribute
    // reminder, and each is answered in that order.
    boxes_->saveFiles = {out};
    boxes_->answers = {TModalResult::mrOk};  // the encoding-attribute reminder
    editor_->Action("miSaveInEncoding")->trigger();
    // In 1252 the same letter is one byte, and the editor switches to that code page.
    QCOMPARE(ReadBytes(out), QByteArray("<p>caf\xe9</p>"));
    QCOMPARE(editor_->CodePage(), 1252u);
    // The save request's default suffix is "html", matching the file that is open.
    QCOMPARE(boxes_->fileRequests.back().defaultSuffix, QStringLiteral("html"));
  }

  void htmlHighlightingColoursEmbeddedCss() {
    const QString file = Path(QStringLiteral("h.html"));
    WriteBytes(file, "<html><head><style>p { color: red; }</style></head><body><p>x</p></body></html>");
    QVERIFY(editor_->OpenFile(file, 65001));
    QsciScintilla* ed = editor_->SynEditor();
    QCOMPARE(editor_->Highlighter(), &TSynEditObjects::Instance().SynHTML);
    // The whole document is coloured before reading styles and indicators.
    ed->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L);
    QCOMPARE(ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 1UL), 1L);  // a known tag
    const long property = editor_->Text().indexOf(QStringLiteral("color"));
    // Indicator 10 is set on the CSS inside the style block and absent from the body markup.
    QVERIFY(ed->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 10UL, property) != 0);
    const long body = editor_->Text().indexOf(QStringLiteral("<body>")) + 1;
    QCOMPARE(ed->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 10UL, body), 0L);
    // Other extensions: CSS, JavaScript, none.
    QCOMPARE(TSynEditObjects::Instance().ForFileName(QStringLiteral("a.CSS")), &TSynEditObjects::Instance().SynCSS);
    QCOMPARE(TSynEditObjects::Instance().ForFileName(QStringLiteral("a.js")), &TSynEditObjects::Instance().SynJS);
    QCOMPARE(TSynEditObjects::Instance().ForFileName(QStringLiteral("a.txt")), nullptr);
  }

  // A long document with a <style> block at its end, opened and scrolled
  // to the end before any idle time has passed.
  QsciScintilla* OpenLongHtmlAtItsEnd() {
    QByteArray html = "<html><head><style>p { color: red; }</style></head><body>\n";
    // Twenty thousand filler lines push the closing style block far from the start.
    for (int i = 0; i < 20000; ++i) html += "<p>A line of text that only fills the document.</p>\n";
    html += "<style>h1 { margin: 0; }</style></body></html>\n";
    const QString file = Path(QStringLiteral("long.html"));
    WriteBytes(file, html);
    // Returns null when opening fails, and callers check this with QVERIFY.
    if (!editor_->OpenFile(file, 65001)) return nullptr;
    QsciScintilla* ed = editor_->SynEditor();
    ed->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    // grab() paints the viewport at once, so the colouring checks see what painting produced
    // without the event loop running.
    ed->viewport()->grab();
    return ed;
  }

  long IndicatorAt(QsciScintilla* ed, int indicator, const QString& what) {
    // Scintilla positions are bytes, so the last occurrence is looked up in the UTF-8 text. In the
    // long document, that is the occurrence in the closing style block.
    const long pos = editor_->Text().toUtf8().lastIndexOf(what.toUtf8());
    return ed->SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT,
                             static_cast<unsigned long>(indicator), pos);
  }

  void embeddedCssIsColouredWhenScrolledTo() {
    QsciScintilla* ed = OpenLongHtmlAtItsEnd();
    QVERIFY(ed);
    // Both the block scrolled to at the end and the first block, far above, carry indicator 10.
    QVERIFY(IndicatorAt(ed, 10, QStringLiteral("margin")) != 0);
    QVERIFY(IndicatorAt(ed, 10, QStringLiteral("color")) != 0);
    // The lexer's own colours are there too.
    const long tag = editor_->Text().toUtf8().lastIndexOf("<p>") + 1;
    QCOMPARE(ed->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(tag)),
             1L);
  }

  void editsRecolourTheEmbeddedCss() {
    QsciScintilla* ed = OpenLongHtmlAtItsEnd();
    QVERIFY(ed);
    const long margin = editor_->Text().toUtf8().lastIndexOf("margin");
    ed->SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, static_cast<unsigned long>(margin), "/* ");
    QTRY_VERIFY(IndicatorAt(ed, 9, QStringLiteral("margin")) != 0);  // now inside a comment
    QCOMPARE(IndicatorAt(ed, 10, QStringLiteral("margin")), 0L);
    // Without its start tag the block is no CSS any more.
    const long start = editor_->Text().toUtf8().lastIndexOf("<style>");
    // The last "<style>" is the closing block's start tag, 7 bytes long. Deleting it clears the
    // comment indicator there, while the first block keeps its CSS indicator.
    ed->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(start), 7L);
    QTRY_COMPARE(IndicatorAt(ed, 9, QStringLiteral("margin")), 0L);
    QVERIFY(IndicatorAt(ed, 10, QStringLiteral("color")) != 0);
  }
};

QTEST_MAIN(EditorTest)
#include "EditorTest.moc"
