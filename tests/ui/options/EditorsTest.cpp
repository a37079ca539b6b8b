// The items editor, the template data editor, the hint pop-up's placement
// and the question before running a project's command.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "batch/ProjectCommands.h"
#include "engine/Options.h"
#include "options/IConversionLog.h"
#include "options/Settings.h"
#include "support/ScriptedBoxes.h"
#include "ui/common/QtText.h"
#include "ui/options/CommandQuestion.h"
#include "ui/options/ItemsEditor.h"
#include "ui/options/PopupWindow.h"
#include "ui/options/TemplateEditor.h"

using namespace pellucid;
using namespace pellucid::ui;

namespace {

// Stands in for the conversion log so a test can check what the command question wrote. It keeps
// the text of each added line in arrival order. The log file name is always empty, and setting it
// is ignored.
class TRecordedLog : public options::IConversionLog {
 public:
  std::string LogFileName() const override { return {}; }
  void SetLogFileName(const std::string&) override {}
  // The integer argument is dropped; only the text is recorded.
  void AddLine(const std::string& text, int) override { lines.push_back(text); }
  std::vector<std::string> lines;
};

// Returns the item texts of a list widget in row order, so a single comparison can check the
// list's contents after a button or key action.
QStringList Texts(const QListWidget* list) {
  QStringList items;
  for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
  return items;
}

}  // namespace

class EditorsTest : public QObject {
  Q_OBJECT

  std::unique_ptr<test::TScriptedBoxes> boxes_;
  // Each test gets a fresh temporary folder, which init makes the settings folder, so settings
  // written by one test never reach the next.
  std::unique_ptr<QTemporaryDir> dir_;

 private Q_SLOTS:
  // Runs once before the first test; the template and project tests below create, save and load
  // objects of the registered classes.
  void initTestCase() {
    options::RegisterPersistentClasses();
    batch::RegisterProjectClasses();
  }
  // Runs before each test: a new temporary folder, the settings variable pointed at it, and a new
  // scripted box set. The test then fills its queues of dialog handlers, inputs, answers and file
  // choices.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("PELLUCID_SETTINGS_DIR", dir_->path().toUtf8());
    boxes_ = std::make_unique<test::TScriptedBoxes>();
  }
  // Runs after each test. The counter and last text are read before the reset because the reset
  // destroys the box set. The test then fails if a box appeared that no queued script handled, and
  // the message names the last box's text.
  void cleanup() {
    const int unexpected = boxes_->unexpected;
    const QString last = boxes_->LastText();
    boxes_.reset();
    QVERIFY2(unexpected == 0, qPrintable(QStringLiteral("unexpected box, last: ") + last));
  }

  void tagListOpensInTextOrderAndWritesBackQuoted() {
    QLineEdit edit;
    edit.setText(QStringLiteral("B; I;\"A B\""));
    QStringList opened;
    QString caption;
    boxes_->dialogs.push_back([&](QDialog* d) {
      auto* frame = d->findChild<TfrmItemsList*>();
      opened = frame->Items();
      caption = frame->DlgCaption;
      return int(QDialog::Accepted);
    });
    // After acceptance the field is rewritten with no spaces after the separators, and the item
    // that contains a space is quoted again.
    QVERIFY(EditTagList(&edit, QStringLiteral("Delete &empty tags")));
    QCOMPARE(opened, (QStringList{"B", "I", "A B"}));
    QCOMPARE(caption, QStringLiteral("Delete empty tags"));
    QCOMPARE(edit.text(), QStringLiteral("B;I;\"A B\""));

    // The editor's list is not sorted: a new item stays where it was put.
    edit.setText(QStringLiteral("P;A"));
    boxes_->dialogs.push_back([&](QDialog* d) {
      auto* frame = d->findChild<TfrmItemsList*>();
      // The answer is queued before Add is clicked because the input box that Add opens takes the
      // next queued input.
      boxes_->inputs.push_back(QStringLiteral("SPAN"));
      frame->findChild<QToolButton*>(QStringLiteral("btnAdd"))->click();
      return int(QDialog::Accepted);
    });
    QVERIFY(EditTagList(&edit, QStringLiteral("&Block tags")));
    QCOMPARE(edit.text(), QStringLiteral("P;A;SPAN"));

    // Cancel leaves the field alone.
    boxes_->dialogs.push_back([](QDialog* d) {
      // The handler empties the list, but Rejected makes EditTagList return false, so the field
      // keeps "P;A;SPAN".
      d->findChild<TfrmItemsList*>()->SetItems({});
      return int(QDialog::Rejected);
    });
    QVERIFY(!EditTagList(&edit, QStringLiteral("&Block tags")));
    QCOMPARE(edit.text(), QStringLiteral("P;A;SPAN"));
  }

  // Drives a TfrmItemsList directly, without a dialog. It checks which buttons are enabled for
  // each selection and what each button or key does to the items and the current row.
  void framesButtonsAndCommands() {
    TfrmItemsList frame;
    frame.show();
    QListWidget* list = frame.List();
    auto button = [&](const char* name) { return frame.findChild<QToolButton*>(QLatin1String(name)); };
    frame.SetItems({"A", "B", "C"});
    // With items but no selection, Delete and Edit are both disabled.
    QVERIFY(!button("btnDelete")->isEnabled() && !button("btnEdit")->isEnabled());
    // Row 0 is selected: Up is disabled because the row is first, and Down is enabled.
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    QVERIFY(button("btnDelete")->isEnabled());
    QVERIFY(!button("btnUp")->isEnabled());
    QVERIFY(button("btnDown")->isEnabled());
    QVERIFY(button("btnEdit")->isEnabled());
    // Down swaps A and B, and the current row and selection follow the moved item to row 1.
    button("btnDown")->click();
    QCOMPARE(Texts(list), (QStringList{"B", "A", "C"}));
    QCOMPARE(list->currentRow(), 1);
    QVERIFY(list->item(1)->isSelected());
    list->setCurrentRow(2, QItemSelectionModel::ClearAndSelect);
    // The last row is selected, so Down is disabled.
    QVERIFY(!button("btnDown")->isEnabled());
    // Cancelled boxes change nothing; an edit keeps the item selected.
    boxes_->inputs.push_back(QString());
    button("btnAdd")->click();
    boxes_->inputs.push_back(QString());
    button("btnEdit")->click();
    QCOMPARE(Texts(list), (QStringList{"B", "A", "C"}));
    boxes_->inputs.push_back(QStringLiteral("CODE"));
    // Space on the list edits the current item, C in row 2, as the Edit button does, and takes the
    // queued "CODE".
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(Texts(list), (QStringList{"B", "A", "CODE"}));
    QVERIFY(list->item(2)->isSelected());
    // Deleting the first selects the new first; several selected go at once.
    list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    button("btnDelete")->click();
    QCOMPARE(Texts(list), (QStringList{"A", "CODE"}));
    // Row 0 is deleted, so A moves up and becomes current at row 0.
    QCOMPARE(list->currentRow(), 0);
    list->selectAll();
    // With every row selected, Up and Edit are disabled.
    QVERIFY(!button("btnUp")->isEnabled() && !button("btnEdit")->isEnabled());
    // Keypad minus deletes all selected items at once, and Delete is then disabled because the
    // list is empty.
    QTest::keyClick(list, Qt::Key_Minus, Qt::KeypadModifier);
    QVERIFY(Texts(list).isEmpty());
    QVERIFY(!button("btnDelete")->isEnabled());

    // File-list mode: the open dialog, files not yet listed.
    frame.SetFileListMode(true);
    // In file-list mode the Edit button is hidden.
    QVERIFY(button("btnEdit")->isHidden());
    frame.SetItems({"/a.html"});
    // The open dialog returns /a.html and /b.html. /a.html is already listed, so only /b.html is
    // appended.
    boxes_->openFiles.push_back({"/a.html", "/b.html"});
    button("btnAdd")->click();
    QCOMPARE(Texts(list), (QStringList{"/a.html", "/b.html"}));
  }

  // The settings hold one stored template, "Mine", at index 1. Selecting index 0 checks Built-in,
  // so that entry is treated as built-in.
  void templateEditor() {
    options::TSettings settings;
    auto* mine = new options::TOptTemplate();
    mine->Opt()->TemplateName = "Mine";
    mine->Description = "old";
    settings.Templates().Add(mine);
    // Opened on index 1, the editor shows "Mine" and its description, and both can be edited.
    TfmTemplateDataEditor editor(settings, 1);
    editor.show();
    auto* name = editor.findChild<QComboBox*>(QStringLiteral("cbName"));
    auto* ok = editor.findChild<QPushButton*>(QStringLiteral("btnOK"));
    auto* memo = editor.findChild<QPlainTextEdit*>(QStringLiteral("meDescription"));
    auto* builtIn = editor.findChild<QCheckBox*>(QStringLiteral("cbBuiltIn"));
    QCOMPARE(name->currentText(), QStringLiteral("Mine"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("old"));
    QVERIFY(ok->isEnabled() && !memo->isReadOnly());
    name->setCurrentIndex(0);
    // Choosing the built-in entry makes the description read-only and disables OK.
    QVERIFY(builtIn->isChecked() && memo->isReadOnly() && !ok->isEnabled());
    name->setEditText(QString());
    // An empty name disables OK and unchecks Built-in.
    QVERIFY(!ok->isEnabled() && !builtIn->isChecked());
    // A built-in name typed in another case is refused.
    name->setEditText(QStringLiteral("full cleaning"));
    // OK is enabled while the name is typed; the refusal comes only on accept, which shows a box
    // (answered OK) and keeps the editor open.
    QVERIFY(ok->isEnabled());
    boxes_->answers.push_back(TModalResult::mrOk);
    editor.accept();
    QVERIFY(editor.isVisible());
    QVERIFY(boxes_->LastText().startsWith(QStringLiteral("You can't change built-in templates.")));
    // Replacing a stored one asks; No keeps the editor open, Yes hands it back.
    name->setEditText(QStringLiteral("MINE"));
    memo->setPlainText(QStringLiteral("new"));
    boxes_->answers.push_back(TModalResult::mrNo);
    editor.accept();
    QVERIFY(editor.isVisible());
    QCOMPARE(boxes_->LastText(), QStringLiteral("Are you sure you want to replace existing template?"));
    boxes_->answers.push_back(TModalResult::mrYes);
    editor.accept();
    // After Yes the dialog closes as accepted. It reports the stored template's index 1, keeps the
    // name in the newly typed case, and keeps the new description.
    QCOMPARE(editor.result(), int(QDialog::Accepted));
    QCOMPARE(editor.SelectedIndex(), 1);
    QCOMPARE(editor.TemplateName(), QStringLiteral("MINE"));
    QCOMPARE(editor.Description(), QStringLiteral("new"));
  }

  // Each row gives the point the pop-up is shown at and the rectangle expected for it.
  void popupPlacement_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRect>("expected");
    // A 1200 x 800 screen, offsets 0 and 20.
    QTest::newRow("room below and right") << QPoint(100, 100) << QRect(100, 120, 600, 400);
    // At x 1100, a width of 600 would pass the right edge of 1200. The expected rectangle is 400
    // wide and ends at x 1100, the point's x.
    QTest::newRow("near the right edge") << QPoint(1100, 100) << QRect(700, 120, 400, 400);
    // Near the bottom, the expected rectangle ends at y 680, which is 20 above the point's y of
    // 700, so it sits above the point.
    QTest::newRow("near the bottom-right corner") << QPoint(1100, 700) << QRect(700, 280, 400, 400);
    // At y 380 the pop-up starts at 400 and ends exactly at the screen bottom of 800, which still
    // counts as room below.
    QTest::newRow("low but room enough below") << QPoint(100, 380) << QRect(100, 400, 600, 400);
  }
  void popupPlacement() {
    QFETCH(QPoint, at);
    QFETCH(QRect, expected);
    // The arguments are the screen rectangle, the point, and the offsets 0 and 20, in that order.
    QCOMPARE(PopupPlacement(QRect(0, 0, 1200, 800), at, 0, 20), expected);
  }

  // A second ShowAt with the same place and text does not fire OnPopup again. OnHide also fires
  // once before the first show.
  void popupShowsOnceAndHides() {
    TPopupWindow popup;
    int shown = 0, hidden = 0;
    popup.OnPopup = [&] { ++shown; };
    popup.OnHide = [&] { ++hidden; };
    popup.ShowAt(50, 50, QStringLiteral("hint"));
    QVERIFY(popup.IsPopupVisible());
    popup.ShowAt(50, 50, QStringLiteral("hint"));
    QCOMPARE(shown, 1);
    popup.HidePopup();
    QVERIFY(!popup.IsPopupVisible());
    QCOMPARE(hidden, 2);  // once before showing, once now
    popup.SetYOffset(99);
    // A request of 99 reads back as 50.
    QCOMPARE(popup.YOffset(), 50);
  }

  // TCommandQuestion is a single shared instance. Reset and an approvals file in this test's
  // folder give it a fresh state, and it is cleared again at the end so later tests do not see its
  // answers.
  void projectCommandIsAskedOncePerFileAndSkippedWhenUnattended() {
    TCommandQuestion& q = TCommandQuestion::Instance();
    q.Reset();
    q.SetApprovalsFile(FromQ(dir_->path() + QStringLiteral("/commands.txt")));
    const std::string command = "touch \"!.!.done\"";
    // A project file that carries a command.
    const std::string file = FromQ(dir_->path() + QStringLiteral("/carried.pelcd"));
    {
      // The project is saved in its own scope and then loaded fresh, so the command reaches
      // Confirm from a project file rather than from settings typed in this session.
      batch::TBatchConvOpt project;
      auto* opt = static_cast<engine::TOpt*>(project.DefaultOptions());
      opt->ExecuteCommand = true;
      opt->CommandToExecute = command;
      project.AddItem(project.CreateItem(FromQ(dir_->path() + QStringLiteral("/a.html")), false));
      QVERIFY(project.SaveToFile(file));
    }
    batch::TBatchConvOpt project;
    project.LoadFromFile(file);
    // Collects the commands that Confirm decided not to run.
    std::set<std::string> skipped;
    TRecordedLog log;
    const auto all = batch::TRunKind::rkAllChecked;

    // Unattended: nothing is asked, the command is skipped and logged.
    QVERIFY(q.Confirm(project, all, true, &log, nullptr, skipped));
    // With the unattended flag set, Confirm still returns true, so the run goes on. The command is
    // recorded once as skipped, and one log line says why.
    QCOMPARE(skipped.count(command), size_t(1));
    QCOMPARE(log.lines.size(), size_t(1));
    QVERIFY(QString::fromStdString(log.lines[0]).contains(QStringLiteral("unattended")));
    QVERIFY(boxes_->shown.empty());

    // Interactive: asked with the command shown; Cancel stops the run.
    boxes_->answers.push_back(TModalResult::mrCancel);
    QVERIFY(!q.Confirm(project, all, false, &log, nullptr, skipped));
    // The box shows the command with its quote characters removed.
    QVERIFY(boxes_->LastText().contains(QStringLiteral("touch !.!.done")));
    // Enter must not run a program someone else put into the project.
    QCOMPARE(boxes_->shown.back().defaultButton, TMsgDlgButtons(mbNo));
    // No lets the run continue without the command, which stays skipped. Only two boxes have been
    // shown so far.
    boxes_->answers.push_back(TModalResult::mrNo);
    QVERIFY(q.Confirm(project, all, false, &log, nullptr, skipped));
    QCOMPARE(skipped.count(command), size_t(1));
    QCOMPARE(boxes_->shown.size(), size_t(2));
    // The answer is remembered, also by a new session reading the file.
    q.SetApprovalsFile(FromQ(dir_->path() + QStringLiteral("/commands.txt")));
    // Setting the same approvals file again reloads the stored answers. Confirm asks nothing, the
    // box count stays 2, and the earlier No still skips the command.
    QVERIFY(q.Confirm(project, all, false, &log, nullptr, skipped));
    QCOMPARE(skipped.count(command), size_t(1));
    QCOMPARE(boxes_->shown.size(), size_t(2));

    // Another command in the same file is asked about anew; one typed in
    // the options dialog is the user's own.
    static_cast<engine::TOpt*>(project.DefaultOptions())->CommandToExecute = "true";
    // "true" is an unknown command, so a third box appears. Yes runs it and leaves nothing
    // skipped.
    boxes_->answers.push_back(TModalResult::mrYes);
    QVERIFY(q.Confirm(project, all, false, &log, nullptr, skipped));
    QVERIFY(skipped.empty());
    QCOMPARE(boxes_->shown.size(), size_t(3));
    static_cast<engine::TOpt*>(project.DefaultOptions())->CommandToExecute = "echo typed";
    // CommandEntered marks "echo typed" as the user's own, so even an unattended Confirm runs it
    // without a box.
    q.CommandEntered("echo typed");
    QVERIFY(q.Confirm(project, all, true, &log, nullptr, skipped));
    QVERIFY(skipped.empty());
    QCOMPARE(boxes_->shown.size(), size_t(3));
    // Clears the shared instance and its approvals file so nothing carries over to the next test.
    q.Reset();
    q.SetApprovalsFile({});
  }

  // A project file names where its results go: those outside the folders
  // of their inputs are agreed to once per project file, No being the
  // default; an unattended run does not run such a project; a project this
  // program saved asks nothing.
  void resultsOutsideTheInputsFoldersAreAgreedToOnce() {
    // For this test the settings folder is a subfolder of the temporary folder; the variable is
    // unset at the end.
    qputenv("PELLUCID_SETTINGS_DIR", (dir_->path() + QStringLiteral("/settings")).toUtf8());
    TCommandQuestion& q = TCommandQuestion::Instance();
    const std::string file = FromQ(dir_->path() + QStringLiteral("/foreign.pelcd"));
    const std::string outside = FromQ(dir_->path() + QStringLiteral("/elsewhere/a.html"));
    {
      batch::TBatchConvOpt project;
      // The input lies in /site and its result in /elsewhere, outside the input's folder.
      auto item = project.CreateItem(FromQ(dir_->path() + QStringLiteral("/site/a.htm")), false);
      item->RI.SetResultFileName(outside);
      project.AddItem(std::move(item));
      QVERIFY(project.SaveToFile(file));
    }
    batch::TBatchConvOpt project;
    project.LoadFromFile(file);
    TRecordedLog log;
    const auto all = batch::TRunKind::rkAllChecked;
    // Box counts are checked relative to this starting count.
    const size_t before = boxes_->shown.size();

    // Unattended, ConfirmOutsideResults refuses without showing a box and logs a line that
    // mentions the unattended run.
    QVERIFY(!q.ConfirmOutsideResults(project, all, true, &log, nullptr));
    QCOMPARE(boxes_->shown.size(), before);
    QVERIFY(QString::fromStdString(log.lines.back()).contains(QStringLiteral("unattended")));

    // The box names the result path and has No as its default button, and answering No refuses the
    // run.
    boxes_->answers.push_back(TModalResult::mrNo);
    QVERIFY(!q.ConfirmOutsideResults(project, all, false, &log, nullptr));
    QCOMPARE(boxes_->shown.size(), before + 1);
    QVERIFY(boxes_->LastText().contains(QString::fromStdString(outside)));
    QCOMPARE(boxes_->shown.back().defaultButton, mbNo);
    boxes_->answers.push_back(TModalResult::mrYes);
    QVERIFY(q.ConfirmOutsideResults(project, all, false, &log, nullptr));
    // Agreed once: not asked again, also unattended.
    QVERIFY(q.ConfirmOutsideResults(project, all, true, &log, nullptr));
    QCOMPARE(boxes_->shown.size(), before + 2);

    // A project written by this program with such a result asks nothing.
    const std::string own = FromQ(dir_->path() + QStringLiteral("/own.pelcd"));
    QVERIFY(project.SaveToFile(own));
    // Records the outside results of the project just saved, so reloading that file asks nothing,
    // even unattended.
    batch::RememberOutsideResults(own, project, all);
    batch::TBatchConvOpt reloaded;
    reloaded.LoadFromFile(own);
    QVERIFY(q.ConfirmOutsideResults(reloaded, all, true, &log, nullptr));
    QCOMPARE(boxes_->shown.size(), before + 2);
    qunsetenv("PELLUCID_SETTINGS_DIR");
  }
};

// Creates the application, runs every private slot as a test, and returns the failure count. The
// moc include is needed because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(EditorsTest)
#include "EditorsTest.moc"
