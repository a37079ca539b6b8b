// The cleaning options dialog: every control against its option (loading
// and storing), the enabling rules, single item, several items and the
// defaults, the checks on OK, templates in options.ini, Cancel, and the
// main window's Options menu.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "batch/BatchConvOpt.h"
#include "engine/Options.h"
#include "engine/ResultInfo.h"
#include "options/CommandLineOptions.h"
#include "options/IniSerializer.h"
#include "options/Settings.h"
#include "support/ScriptedBoxes.h"
#include "ui/common/QtText.h"
#include "ui/main/MainWindow.h"
#include "ui/options/ConvOptDialog.h"
#include "ui/options/TemplateEditor.h"

using namespace pellucid;
using namespace pellucid::ui;
using engine::TOpt;

namespace {

// One control and the option it edits: how to read the option as text, and
// a value that differs from the default.
struct Binding {
  // Object name of the widget, looked up with findChild in the dialog; it also names the data row
  // in the table-driven tests, so a failing row names its control.
  const char* control;
  // Renders the option as text in the same form that Shown gives for a control, so the tests
  // compare the dialog with the options by plain string equality: "1"/"0" for flags,
  // QString::number for numbers and indexes, and the text itself for strings and tag lists.
  std::function<QString(const TOpt&)> get;
  // Moves the option to a value that differs from its default; for flags it negates the current
  // value, so applying it to a fresh TOpt gives the non-default state.
  std::function<void(TOpt&)> change;
};

// The "1"/"0" text that Shown, Enter and the flag bindings share, so a checkbox and a bool option
// compare as equal strings.
QString B(bool v) { return v ? QStringLiteral("1") : QStringLiteral("0"); }

// A pointer to member lets one helper serve every bool field of TOpt; change flips the field
// rather than setting it, so the result differs from whatever value it started with.
Binding Bool(const char* control, bool TOpt::*member) {
  return {control, [member](const TOpt& o) { return B(o.*member); },
          [member](TOpt& o) { o.*member = !(o.*member); }};
}
// Binds a line edit or an editable combo to a std::string field; change assigns the captured
// literal.
Binding Text(const char* control, std::string TOpt::*member, const char* value) {
  return {control, [member](const TOpt& o) { return ToQ(o.*member); },
          [member, value](TOpt& o) { o.*member = value; }};
}
// Tag lists are read and written through their Text()/SetText() form, which is also what the line
// edit shows, e.g. "DT;ZA".
Binding List(const char* control, engine::TTagList TOpt::*member, const char* value) {
  return {control, [member](const TOpt& o) { return ToQ((o.*member).Text()); },
          [member, value](TOpt& o) { (o.*member).SetText(value); }};
}
// A checkbox bound to whether one flag is in the GlobalUserOptions set, rather than to a field of
// its own.
Binding User(const char* control, engine::TUserOption option) {
  return {control, [option](const TOpt& o) { return B(o.GlobalUserOptions.Contains(option)); },
          [option](TOpt& o) {
            // Toggles the membership, so on a fresh TOpt the flag ends up in the state opposite to
            // its default.
            if (o.GlobalUserOptions.Contains(option)) o.GlobalUserOptions.Exclude(option);
            else o.GlobalUserOptions.Include(option);
          }};
}

// Built once, on the first call, as a function-local static; a row's index in this table is the
// integer carried by the data-driven tests. Non-editable combos and the radio group compare as
// numbers (ExecuteMode, ConfirmationLevel), and editable ones compare as text (cbOutputExtension).
const std::vector<Binding>& Bindings() {
  static const std::vector<Binding> table = {
      Bool("cbBrowseResult", &TOpt::BrowseResult),
      Bool("cbOverwriteWithoutPrompt", &TOpt::OverwriteWithoutPrompt),
      Bool("cbCreateBackup", &TOpt::CreateBackup),
      Text("edBackupFolder", &TOpt::BackupFolder, "/srv/old"),
      {"seMaxIterCount", [](const TOpt& o) { return QString::number(o.MaxIterCount); },
       [](TOpt& o) { o.MaxIterCount = 7; }},
      List("edDeleteEndTags", &TOpt::DeleteEndTags, "DT;ZA"),
      List("edDeleteOuterHTML", &TOpt::DeleteOuterHTML, "IFRAME;ZB"),
      List("edDeleteTags", &TOpt::DeleteTags, "FONT;ZC"),
      List("edDeleteEmptyTags", &TOpt::DeleteEmptyTags, "I;ZD"),
      List("edReplacements", &TOpt::Replacements, "STRONG=B;ZE=Z"),
      List("edSingleTags", &TOpt::SingleTags, "BR;ZF"),
      List("edLeaveUnchanged", &TOpt::LeaveUnchanged, "PRE;ZG"),
      List("edThisIsNotHTML", &TOpt::ThisIsNotHTML, "SCRIPT;ZH"),
      List("edBlockTags", &TOpt::BlockTags, "DIV;ZI"),
      User("cbDeleteHTMLComments", engine::uoDeleteHTMLComments),
      User("cbDeleteSGMLComments", engine::uoDeleteSGMLComments),
      User("cbOptimizeNeighbouredWhiteSpace", engine::uoOptimizeNeighbouredWhiteSpace),
      User("cbDeleteUselessCRLF", engine::uoDeleteUselessCRLF),
      User("cbDeleteWastedQuotations", engine::uoDeleteWastedQuotations),
      User("cbDeleteWastedSpacesInTags", engine::uoDeleteWastedSpacesInTags),
      Bool("cbExecuteCommand", &TOpt::ExecuteCommand),
      Text("edCommandToExecute", &TOpt::CommandToExecute, "xdg-open !.!"),
      Bool("cbKeepServerCode", &TOpt::KeepServerCode),
      Text("edKeepDelimiters", &TOpt::KeepDelimiters, "{{ }};[% %]"),
      {"cbExecuteMode", [](const TOpt& o) { return QString::number(o.ExecuteMode); },
       [](TOpt& o) { o.ExecuteMode = engine::emMaximized; }},
      {"rgConfirmationLevel", [](const TOpt& o) { return QString::number(o.ConfirmationLevel); },
       [](TOpt& o) { o.ConfirmationLevel = engine::clSkipExisting; }},
      Bool("cbUseRelativePaths", &TOpt::UseRelativePaths),
      Bool("cbNoStatAnalysis", &TOpt::NoStatAnalysis),
      Bool("cbProcessSubFolders", &TOpt::ProcessSubFolders),
      Bool("cbPreserveDirStructure", &TOpt::PreserveDirStructure),
      Text("edFileMask", &TOpt::FileMask, "*.asp"),
      Text("edExcludeFiles", &TOpt::ExcludeFiles, "old*"),
      Text("cbOutputExtension", &TOpt::OutputExtension, "php"),
  };
  // Callers index into this vector by the row number from QFETCH, so the order of the table must
  // stay the same between the _data function and the test.
  return table;
}

// What a control shows, in the form of Binding::get.
QString Shown(QWidget* w) {
  // Each qobject_cast succeeds only for its own widget class, so the first matching branch decides
  // the format.
  if (auto* c = qobject_cast<QCheckBox*>(w)) return B(c->isChecked());
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* s = qobject_cast<QSpinBox*>(w)) return QString::number(s->value());
  // Matches the bindings: an editable combo is compared by its text, and a fixed list is compared
  // by its index, which has to equal the enum's numeric value.
  if (auto* c = qobject_cast<QComboBox*>(w))
    return c->isEditable() ? c->currentText() : QString::number(c->currentIndex());
  // A radio group reports the position of its checked button in findChildren order, so that order
  // has to follow the enum order of ConfirmationLevel.
  if (auto* g = qobject_cast<QGroupBox*>(w)) {
    const QList<QRadioButton*> r = g->findChildren<QRadioButton*>();
    for (int i = 0; i < r.size(); ++i)
      if (r[i]->isChecked()) return QString::number(i);
  }
  // Returned for an unknown widget kind or a group with nothing checked, so the comparison fails
  // and shows the control instead of passing.
  return QStringLiteral("?");
}

// Puts a value into a control as a user would.
void Enter(QWidget* w, const QString& value) {
  // Only the exact text "1" checks the box, and anything else unchecks it, the inverse of B.
  if (auto* c = qobject_cast<QCheckBox*>(w)) c->setChecked(value == QLatin1String("1"));
  else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(value);
  else if (auto* s = qobject_cast<QSpinBox*>(w)) s->setValue(value.toInt());
  else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // An editable combo takes free text through setEditText, and a fixed one takes the value as an
    // index, the same split that Shown makes.
    if (c->isEditable()) c->setEditText(value);
    else c->setCurrentIndex(value.toInt());
  } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
    // Picks the radio button by the same findChildren position that Shown reports, so Enter(w,
    // Shown(w)) leaves the group unchanged.
    g->findChildren<QRadioButton*>()[value.toInt()]->setChecked(true);
  }
}

// Serialises the whole option object to text with the ini serializer, so two states can be
// compared field by field in one QCOMPARE without listing fields.
QByteArray OptText(TOpt& opt) {
  options::TIniSerializer s;
  std::string stream;
  s.WriteObject(opt, stream, true, false, {}, "X");
  return QByteArray::fromStdString(stream);
}

// The control's text for an option: an empty output extension shows as
// the extension that the results get.
QString Expected(const Binding& b, const TOpt& opt) {
  // The expected text is taken from the option through the binding, and one exception is applied
  // after it.
  const QString v = b.get(opt);
  // Example: an OutputExtension of "" gives the expected combo text "html"; any other binding, or
  // a non-empty extension, is expected verbatim.
  return v.isEmpty() && b.control == QLatin1String("cbOutputExtension") ? QStringLiteral("html") : v;
}

}  // namespace

// Each slot gets a fresh temporary directory, settings and scripted boxes from init(); cleanup()
// fails the slot if a box appeared that no test scripted.
class ConvOptTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<test::TScriptedBoxes> boxes_;
  // The settings whose current options the dialog edits; Opt() below returns the object inside it.
  std::unique_ptr<options::TSettings> settings_;
  // The in/out record passed to the dialog; tests read changed, resultNameEdited and pageIndex
  // from it after accept.
  TConvOptData data_;
  // A single-file item whose input file lies in the temporary directory.
  engine::TResultInfo item_;

  // The dialog is given settings_, and after accept the tests find the edits in this same object.
  TOpt& Opt() { return static_cast<TOpt&>(*settings_->Opt()); }
  // The file that the dialog writes templates to, kept inside the per-test temporary directory.
  QString OptionsFile() const { return dir_->path() + QStringLiteral("/options.ini"); }

  // Refills data_ on each call but leaves pageIndex as the test set it; the dialog is shown so
  // that visibility, enabling and key events behave as they would for a user.
  std::unique_ptr<TConvOpt> Dialog(engine::TResultInfo* item, TConvOptMode mode = TConvOptMode::cmOK) {
    data_.settings = settings_.get();
    data_.resultInfo = item;
    data_.optionsFileName = FromQ(OptionsFile());
    auto d = std::make_unique<TConvOpt>(data_, mode);
    d->show();
    return d;
  }
  // Looks a control up by object name anywhere under the dialog.
  template <typename T = QWidget>
  static T* Child(QWidget* d, const char* name) {
    T* w = d->findChild<T*>(QLatin1String(name));
    // Warns and returns null when the name is missing; callers dereference the result directly, so
    // a renamed control stops the test at this warning.
    if (!w) qWarning("no control %s", name);
    return w;
  }

 private Q_SLOTS:
  // Registers the persistent classes once, before any serialisation or settings load runs.
  void initTestCase() { options::RegisterPersistentClasses(); }

  // Runs before every slot, so no state carries over between tests.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // The settings directory variable is set before TSettings is constructed, so the settings
    // object sees the per-test path.
    qputenv("PELLUCID_SETTINGS_DIR", dir_->path().toUtf8());
    boxes_ = std::make_unique<test::TScriptedBoxes>();
    settings_ = std::make_unique<options::TSettings>();
    data_ = TConvOptData();
    item_ = engine::TResultInfo();
    // Only the name is set; the test needs no page.htm on disk.
    item_.InputFileName = FromQ(dir_->path() + QStringLiteral("/page.htm"));
  }

  // The counters are copied out before reset() because resetting destroys the scripted boxes they
  // live in.
  void cleanup() {
    const int unexpected = boxes_->unexpected;
    const QString last = boxes_->LastText();
    boxes_.reset();
    // Fails the slot if any box came up without a scripted answer, and quotes the last text shown.
    QVERIFY2(unexpected == 0, qPrintable(QStringLiteral("unexpected box, last: ") + last));
  }

  // One row per binding, named after its control.
  void eachControlShowsItsOption_data() {
    QTest::addColumn<int>("row");
    for (size_t i = 0; i < Bindings().size(); ++i) QTest::newRow(Bindings()[i].control) << int(i);
  }
  // Changes one option away from its default, then checks that every control shows exactly its own
  // option; a control wired to the wrong field fails on the row of the field it actually shows.
  void eachControlShowsItsOption() {
    QFETCH(int, row);
    Bindings()[size_t(row)].change(Opt());
    // A null item with cmOKToAll is the several-items case, in which the directory options are
    // enabled as well.
    auto d = Dialog(nullptr, TConvOptMode::cmOKToAll);
    // Every control shows its own option: one bound to another shows that
    // one's (unchanged) value.
    for (const Binding& b : Bindings())
      QCOMPARE(Shown(Child(d.get(), b.control)), Expected(b, Opt()));
  }

  // Uses the same rows as the showing test, so the loading and storing directions cover the same
  // controls.
  void eachControlStoresItsOption_data() { eachControlShowsItsOption_data(); }
  // The reverse direction: one control is edited like a user would, OK is pressed, and all options
  // must then equal a copy that has only that one change.
  void eachControlStoresItsOption() {
    QFETCH(int, row);
    const Binding& changed = Bindings()[size_t(row)];
    TOpt wanted;
    // wanted starts as a copy of the current options, so only the binding under test differs.
    wanted.Assign(Opt());
    changed.change(wanted);
    auto d = Dialog(nullptr, TConvOptMode::cmOKToAll);
    // get(wanted) is in the text form that Enter understands for every kind of control.
    Enter(Child(d.get(), changed.control), changed.get(wanted));
    d->accept();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    // Accepting with an edit has to set the changed flag for the caller.
    QVERIFY(data_.changed);
    for (const Binding& b : Bindings()) QCOMPARE(b.get(Opt()), b.get(wanted));
  }

  // Options that the dialog does not show, set beforehand: DefaultAction is written back as
  // {taDeleteNeighbouredWhiteSpace, taLeaveIntact}, uoReplaceNumericEntities is dropped, and
  // uoPreProcessStrings stays as it was.
  void writingBackNormalisesActionsAndUserOptions() {
    Opt().DefaultAction = engine::TTagActions{engine::taDeleteTag, engine::taDeleteIfEmpty, engine::taLeaveIntact};
    Opt().GlobalUserOptions.Include(engine::uoReplaceNumericEntities);
    Opt().GlobalUserOptions.Exclude(engine::uoPreProcessStrings);
    auto d = Dialog(nullptr, TConvOptMode::cmOKToAll);
    // One real edit gives the accept something to store.
    Child<QCheckBox>(d.get(), "cbBrowseResult")->setChecked(true);
    d->accept();
    QCOMPARE(Opt().DefaultAction, (engine::TTagActions{engine::taDeleteNeighbouredWhiteSpace, engine::taLeaveIntact}));
    QVERIFY(!Opt().GlobalUserOptions.Contains(engine::uoReplaceNumericEntities));
    QVERIFY(!Opt().GlobalUserOptions.Contains(engine::uoPreProcessStrings));  // not shown: kept
  }

  // Each rule is checked both ways: ticking the box enables its follower, and clearing it disables
  // the follower again.
  void enablingRules() {
    auto d = Dialog(nullptr, TConvOptMode::cmOKToAll);
    struct Rule {
      const char* box;
      const char* follower;
    };
    // cbExecuteCommand appears twice because it governs both the command text and the execute
    // mode.
    const Rule rules[] = {{"cbCreateBackup", "edBackupFolder"},
                          {"cbOptimizeNeighbouredWhiteSpace", "cbDeleteUselessCRLF"},
                          {"cbExecuteCommand", "edCommandToExecute"},
                          {"cbExecuteCommand", "cbExecuteMode"},
                          {"cbProcessSubFolders", "cbPreserveDirStructure"}};
    for (const Rule& r : rules) {
      auto* box = Child<QCheckBox>(d.get(), r.box);
      box->setChecked(true);
      QVERIFY2(Child(d.get(), r.follower)->isEnabled(), r.follower);
      box->setChecked(false);
      QVERIFY2(!Child(d.get(), r.follower)->isEnabled(), r.follower);
    }
    // The overwrite rule works the other way round.
    auto* overwrite = Child<QCheckBox>(d.get(), "cbOverwriteWithoutPrompt");
    // Overwriting without a prompt leaves no confirmation level to choose, so the group is
    // disabled while the box is ticked.
    overwrite->setChecked(true);
    QVERIFY(!Child(d.get(), "rgConfirmationLevel")->isEnabled());
    overwrite->setChecked(false);
    QVERIFY(Child(d.get(), "rgConfirmationLevel")->isEnabled());
  }

  // The dialog's three kinds of item: one file, several items (a null item) and a folder.
  void singleFileItemSeveralItemsAndFolder() {
    {  // one file: its result name, no directory options, a star on the first change
      // The default mode is cmOK.
      auto d = Dialog(&item_);
      auto* name = Child<QLineEdit>(d.get(), "edResultName");
      QCOMPARE(name->text(), ToQ(item_.ResultFileName()));
      QVERIFY(name->isEnabled() && !name->isReadOnly());
      QVERIFY(!Child(d.get(), "edFileMask")->isEnabled());
      QVERIFY(!Child(d.get(), "cbOutputExtension")->isEnabled());
      QCOMPARE(d->windowTitle(), QStringLiteral("HTML Optimization Options"));
      Child<QCheckBox>(d.get(), "cbNoStatAnalysis")->setChecked(true);
      QCOMPARE(d->windowTitle(), QStringLiteral("HTML Optimization Options *"));
      // The directory options of a file item stay as they were.
      Opt().FileMask = "*.keep";
      d->accept();
      QCOMPARE(Opt().FileMask, std::string("*.keep"));
      QVERIFY(Opt().NoStatAnalysis);
    }
    {  // several items: no name to edit, a star from the start
      // With several items the title carries the modified star from the start.
      auto d = Dialog(nullptr);
      auto* name = Child<QLineEdit>(d.get(), "edResultName");
      QCOMPARE(name->text(), TConvOpt::MultipleItemsText());
      QVERIFY(name->isReadOnly() && !name->isEnabled());
      QVERIFY(!Child(d.get(), "btnResultName")->isEnabled());
      QVERIFY(Child(d.get(), "edFileMask")->isEnabled());
      QVERIFY(d->windowTitle().endsWith(QStringLiteral(" *")));
    }
    {  // a folder item: directory options and a folder browser
      engine::TResultInfo folder;
      folder.InputFileName = FromQ(dir_->path());
      folder.IsFolder = true;
      auto d = Dialog(&folder);
      QVERIFY(Child(d.get(), "edFileMask")->isEnabled());
      // The queued folder is what the scripted browser returns when the name button is clicked.
      boxes_->directories.push_back(dir_->path() + QStringLiteral("/out"));
      Child<QToolButton>(d.get(), "btnResultName")->click();
      d->accept();
      QVERIFY(data_.resultNameEdited);
      QCOMPARE(ToQ(folder.ResultFileName()), dir_->path() + QStringLiteral("/out"));
    }
  }

  // A file name typed without an extension is stored with ".html" added, e.g. <dir>/clean becomes
  // <dir>/clean.html.
  void resultNameGetsHtmlExtension() {
    auto d = Dialog(&item_);
    // Typed with a key event before the text is replaced, so the name is also edited by keyboard
    // input and not only by setText.
    QTest::keyClicks(Child<QLineEdit>(d.get(), "edResultName"), QStringLiteral("x"));
    Child<QLineEdit>(d.get(), "edResultName")->setText(dir_->path() + QStringLiteral("/clean"));
    d->accept();
    QVERIFY(data_.resultNameEdited);
    QVERIFY(data_.changed);
    QCOMPARE(ToQ(item_.ResultFileName()), dir_->path() + QStringLiteral("/clean.html"));
  }

  // Each row gives a result name, a replacement list, the error text expected and the page the
  // dialog has to switch to.
  void checksOnOkKeepTheDialogOpen_data() {
    QTest::addColumn<QString>("resultName");
    QTest::addColumn<QString>("replacements");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("page");
    QTest::newRow("empty name") << QString() << QStringLiteral("STRONG=B")
                                << QStringLiteral("Please enter name for output file") << int(TConvOpt::pgGeneral);
    QTest::newRow("a folder") << QStringLiteral("<dir>") << QStringLiteral("STRONG=B")
                              << QStringLiteral("Please enter name for output file") << int(TConvOpt::pgGeneral);
    // "B=STRONG" is pair #2 and replaces B with the longer STRONG, which breaks the rule that a
    // replacement is not longer than the tag it replaces.
    QTest::newRow("longer replacement in text order")
        << QStringLiteral("<dir>/a.html") << QStringLiteral("STRONG=B;B=STRONG")
        << QStringLiteral("Each replacement tag should not be longer than replaced one\nThe first violation of this rule is at pair #2\nLength(STRONG) > Length(B).\nPlease correct this before proceeding.\n")
        << int(TConvOpt::pgReplacements);
  }
  // The dialog starts on the Actions page, so the check on CurrentPage proves that the failing
  // check switched pages.
  void checksOnOkKeepTheDialogOpen() {
    QFETCH(QString, resultName);
    QFETCH(QString, replacements);
    QFETCH(QString, message);
    QFETCH(int, page);
    auto d = Dialog(&item_);
    // "<dir>" in the row is replaced by the temporary path, giving an existing folder or a file
    // inside it.
    Child<QLineEdit>(d.get(), "edResultName")->setText(resultName.replace(QStringLiteral("<dir>"), dir_->path()));
    Child<QLineEdit>(d.get(), "edReplacements")->setText(replacements);
    d->ShowPage(TConvOpt::pgActions);
    // Answers the error box that the failing check shows.
    boxes_->answers.push_back(TModalResult::mrOk);
    d->accept();
    // A failed check leaves the dialog open instead of closing it.
    QVERIFY(d->isVisible());
    QCOMPARE(boxes_->LastText(), message);
    QCOMPARE(boxes_->shown.back().type, TMsgDlgType::mtError);
    QCOMPARE(d->CurrentPage(), page);
    // Nothing is stored when a check fails: the replacements keep their default.
    QCOMPARE(Opt().Replacements.Text(), TOpt().Replacements.Text());
  }

  // A pair needs two marks separated by a blank, and a mark may be at most 8 bytes long.
  void badTemplateMarksKeepTheDialogOpen_data() {
    QTest::addColumn<QString>("marks");
    QTest::addColumn<QString>("message");
    QTest::newRow("one mark") << QStringLiteral("{{ }};{%")
                              << QStringLiteral("Keep template regions: the pair \"{%\" needs an opening and a closing mark separated by a blank.\nPlease correct this before proceeding.");
    QTest::newRow("too long") << QStringLiteral("<<<<<<<<<< >>")
                              << QStringLiteral("Keep template regions: the mark \"<<<<<<<<<<\" is longer than 8 bytes.\nPlease correct this before proceeding.");
  }
  void badTemplateMarksKeepTheDialogOpen() {
    QFETCH(QString, marks);
    QFETCH(QString, message);
    auto d = Dialog(nullptr, TConvOptMode::cmOKToAll);
    Child<QLineEdit>(d.get(), "edKeepDelimiters")->setText(marks);
    boxes_->answers.push_back(TModalResult::mrOk);
    d->accept();
    QVERIFY(d->isVisible());
    QCOMPARE(boxes_->LastText(), message);
    QCOMPARE(d->CurrentPage(), int(TConvOpt::pgActions));
    // The failing accept stored nothing, so the field keeps its empty value.
    QVERIFY(Opt().KeepDelimiters.empty());
    // Sound pairs pass.
    Child<QLineEdit>(d.get(), "edKeepDelimiters")->setText(QStringLiteral("{{ }}; {% %}"));
    d->accept();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(Opt().KeepDelimiters, std::string("{{ }}; {% %}"));
  }

  // Every control and the result name are changed before the reject, and afterwards the serialised
  // options and the item's result name must match what they were before.
  void cancelChangesNothing() {
    const QByteArray before = OptText(Opt());
    const std::string name = item_.ResultFileName();
    auto d = Dialog(&item_);
    for (const Binding& b : Bindings()) {
      // A fresh TOpt each time, so every control receives its non-default value.
      TOpt other;
      b.change(other);
      Enter(Child(d.get(), b.control), b.get(other));
    }
    Child<QLineEdit>(d.get(), "edResultName")->setText(QStringLiteral("/elsewhere.html"));
    d->reject();
    QCOMPARE(OptText(Opt()), before);
    QCOMPARE(item_.ResultFileName(), name);
  }

  // A user template is added after the built-in entry at index 0, which makes it index 1 in the
  // combo.
  void pickingATemplateFillsAndAChangeClearsIt() {
    auto* mine = new options::TOptTemplate();
    mine->Description = "Mine";
    static_cast<TOpt*>(mine->Opt())->DeleteTags.SetText("CENTER");
    mine->Opt()->TemplateName = "Mine";
    settings_->Templates().Add(mine);
    auto d = Dialog(nullptr, TConvOptMode::cmOKToAll);
    auto* list = Child<QComboBox>(d.get(), "cbTemplate");
    // The current options were not loaded from a template, so nothing is selected and Delete is
    // disabled.
    QCOMPARE(list->currentIndex(), -1);
    QVERIFY(!Child(d.get(), "btnDeleteTemplate")->isEnabled());
    list->setCurrentIndex(1);
    QCOMPARE(Child<QLineEdit>(d.get(), "edDeleteTags")->text(), QStringLiteral("CENTER"));
    QCOMPARE(Child<QLabel>(d.get(), "lbTemplateDescription")->text(), QStringLiteral("Mine"));
    QVERIFY(Child(d.get(), "btnDeleteTemplate")->isEnabled());
    // Index 0 is the built-in "FULL CLEANING" entry; selecting it loads its options, which include
    // deleting SGML comments.
    list->setCurrentIndex(0);  // built in: cannot be deleted
    QVERIFY(!Child(d.get(), "btnDeleteTemplate")->isEnabled());
    QVERIFY(Child<QCheckBox>(d.get(), "cbDeleteSGMLComments")->isChecked());
    d->accept();
    // Accepting records the chosen template's name in the options.
    QCOMPARE(Opt().TemplateName, std::string("FULL CLEANING"));
    QVERIFY(Opt().GlobalUserOptions.Contains(engine::uoDeleteSGMLComments));

    auto again = Dialog(nullptr, TConvOptMode::cmOKToAll);
    // Reopening selects the template named in the options again.
    QCOMPARE(Child<QComboBox>(again.get(), "cbTemplate")->currentIndex(), 0);
    Child<QCheckBox>(again.get(), "cbBrowseResult")->setChecked(true);
    // Any edit after picking a template clears the selection, and accepting then stores an empty
    // template name.
    QCOMPARE(Child<QComboBox>(again.get(), "cbTemplate")->currentIndex(), -1);
    again->accept();
    QCOMPARE(Opt().TemplateName, std::string());
  }

  // The dialog's "save template" has to produce the same options.ini bytes as the command line's
  // --save-template run on a copy of that file.
  void templatesSavedAndDeletedAsTheCommandLineWritesThem() {
    // The command-line program is found relative to the directory of the GUI executable.
    const QString cli = QFileInfo(QStringLiteral(PELLUCID_GUI)).absolutePath() + QStringLiteral("/../src/cli/pellucid-cli");
    QVERIFY2(QFileInfo::exists(cli), "pellucid-cli is built with the program");
    // Current options that differ from the defaults, in options.ini.
    Opt().DeleteTags.SetText("FONT");
    Opt().MaxIterCount = 3;
    QVERIFY(options::SaveOptionsFile(*settings_, FromQ(OptionsFile())));
    const QString reference = dir_->path() + QStringLiteral("/reference.ini");
    // The command line adds its template to this copy, which then serves as the expected file.
    QVERIFY(QFile::copy(OptionsFile(), reference));
    QProcess p;
    p.start(cli, {QStringLiteral("clean"), QStringLiteral("--options"), reference,
                  QStringLiteral("--save-template"), QStringLiteral("Small pages")});
    // Waits up to 30 seconds for the command line to finish.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);

    // The same through the dialog: the options' own page, "Save current
    // settings as...", a new name.
    auto d = Dialog(&item_);
    // Scripts the template editor that the save button opens: it types the new name and accepts.
    boxes_->dialogs.push_back([](QDialog* editor) {
      auto* name = editor->findChild<QComboBox*>(QStringLiteral("cbName"));
      name->setEditText(QStringLiteral("Small pages"));
      editor->accept();
      return editor->result();
    });
    Child<QPushButton>(d.get(), "btnSaveTemplate")->click();
    // Exactly one modal dialog appeared, and it was the template editor.
    QCOMPARE(boxes_->dialogNames, QStringList{QStringLiteral("fmTemplateDataEditor")});
    QFile a(OptionsFile()), b(reference);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    QCOMPARE(a.readAll(), b.readAll());
    QCOMPARE(Child<QComboBox>(d.get(), "cbTemplate")->currentText(), QStringLiteral("Small pages"));

    // Deleting it asks first and leaves the count at 0.
    boxes_->answers.push_back(TModalResult::mrYes);
    Child<QPushButton>(d.get(), "btnDeleteTemplate")->click();
    QCOMPARE(boxes_->LastText(), QStringLiteral("Are you sure you want to delete template \"Small pages\" ?"));
    // Only one entry is left in the combo after the deletion.
    QCOMPARE(Child<QComboBox>(d.get(), "cbTemplate")->count(), 1);
    options::TSettings loaded;
    options::LoadOptionsFile(loaded, FromQ(OptionsFile()));
    // The reloaded list holds one entry while the file itself records a stored count of 0.
    QCOMPARE(loaded.Templates().Count(), 1);
    QFile again(OptionsFile());
    QVERIFY(again.open(QIODevice::ReadOnly));
    const QByteArray bytes = again.readAll();
    // The file is decoded as UTF-16 code units, two bytes each, before it is searched.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
    QVERIFY(text.contains(QStringLiteral("StoredTemplatesCount=0")));
    // The current options in the file were kept throughout.
    QCOMPARE(static_cast<TOpt*>(loaded.Opt())->DeleteTags.Text(), std::string("FONT"));
  }

  // Ctrl+Tab and Ctrl+Shift+Backtab move between pages with wrap-around, and the page the dialog
  // closes on is written back to pageIndex; the buttons shown and the pages reachable follow the
  // mode.
  void pagesFollowModeKeysAndHelp() {
    data_.pageIndex = TConvOpt::pgBatch;
    auto d = Dialog(nullptr, TConvOptMode::cmOKToAll);
    d->activateWindow();
    // Key clicks reach the dialog's shortcuts only once its window is active.
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    QCOMPARE(d->CurrentPage(), int(TConvOpt::pgBatch));
    QVERIFY(Child(d.get(), "btnOKToAll")->isVisible());
    QVERIFY(!Child(d.get(), "btnOK")->isVisible());
    // From Batch, Ctrl+Tab goes to MSWord, and a second Ctrl+Tab goes on to General.
    QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(d->CurrentPage(), int(TConvOpt::pgMSWord));
    QTest::keyClick(d.get(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(d->CurrentPage(), int(TConvOpt::pgGeneral));  // wraps
    QTest::keyClick(d.get(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(d->CurrentPage(), int(TConvOpt::pgMSWord));
    d->accept();
    QCOMPARE(data_.pageIndex, int(TConvOpt::pgMSWord));

    data_.pageIndex = TConvOpt::pgBatch;
    // In convert mode the dialog opens on General even though pageIndex asks for Batch.
    auto convert = Dialog(nullptr, TConvOptMode::cmConvert);
    convert->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(convert.get()));
    QCOMPARE(convert->CurrentPage(), int(TConvOpt::pgGeneral));
    QVERIFY(Child(convert.get(), "btnConvert")->isVisible());
    QVERIFY(!Child(convert.get(), "btnBatch")->isVisible());
    convert->ShowPage(TConvOpt::pgActions);
    QTest::keyClick(convert.get(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(convert->CurrentPage(), int(TConvOpt::pgMSWord));  // the Batch page is skipped
  }

  // Drives the dialog from the main window: editing the selected items gives them their own
  // options, editing the defaults changes only items that share them, and Cancel keeps an item's
  // options as they were.
  void mainWindowEditsSelectedItemsAndDefaults() {
    // The main window gets a settings directory inside the temporary one, and the scripted boxes,
    // so that its dialogs can be answered here.
    options::TCommandLineOptions stOpt({"pellucid"}, FromQ(dir_->path() + QStringLiteral("/settings")), ".pelcd",
                                       boxes_.get());
    TfmMain w(stOpt);
    w.Start();
    QCoreApplication::processEvents();
    QStringList files;
    for (const char* n : {"a.html", "b.html", "c.html"}) {
      files << dir_->path() + QLatin1Char('/') + QLatin1String(n);
      QFile f(files.back());
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("<p>x</p>");
    }
    // Three small HTML files are created on disk and added to the project.
    w.AddNames(files, false);
    w.SelectRows({0, 1}, 1);
    // Scripts the options dialog that "edit selected" opens.
    boxes_->dialogs.push_back([](QDialog* d) {
      d->findChild<QLineEdit*>(QStringLiteral("edDeleteTags"))->setText(QStringLiteral("FONT"));
      d->accept();
      return d->result();
    });
    w.Find("miEditSelected")->trigger();
    QCOMPARE(boxes_->dialogNames.last(), QStringLiteral("ConvOpt"));
    batch::TBatchConvOpt& p = w.Project();
    // Both selected items end up with one shared options holder, separate from the project
    // defaults.
    QVERIFY(p.Item(0)->OptionsHolder() == p.Item(1)->OptionsHolder());
    QVERIFY(p.Item(0)->OptionsHolder() != p.DefaultOptionsHolder());
    QCOMPARE(static_cast<TOpt*>(p.Item(0)->Opt())->DeleteTags.Text(), std::string("FONT"));
    // The unselected item keeps pointing at the defaults.
    QVERIFY(p.Item(2)->OptionsHolder() == p.DefaultOptionsHolder());
    // Editing options marks the project as unsaved.
    QVERIFY(!w.IsSaved());

    boxes_->dialogs.push_back([](QDialog* d) {
      d->findChild<QCheckBox*>(QStringLiteral("cbCreateBackup"))->setChecked(false);
      d->accept();
      return d->result();
    });
    w.Find("miEditDefault")->trigger();
    QVERIFY(!static_cast<TOpt*>(p.DefaultOptions())->CreateBackup);
    // Item 0 has its own options since the first edit, so a change to the defaults does not reach
    // it.
    QVERIFY(static_cast<TOpt*>(p.Item(0)->Opt())->CreateBackup);

    // A template saved on the way: the items still get what the dialog shows.
    w.SelectRows({1}, 1);
    // Captures this because the save button opens the template editor while the options dialog is
    // still modal, so the editor's callback has to be queued from inside this one.
    boxes_->dialogs.push_back([this](QDialog* d) {
      d->findChild<QLineEdit*>(QStringLiteral("edDeleteOuterHTML"))->setText(QStringLiteral("PRE"));
      boxes_->dialogs.push_back([](QDialog* editor) {
        editor->findChild<QComboBox*>(QStringLiteral("cbName"))->setEditText(QStringLiteral("Walk"));
        editor->accept();
        return editor->result();
      });
      d->findChild<QPushButton*>(QStringLiteral("btnSaveTemplate"))->click();
      d->accept();
      return d->result();
    });
    w.Find("miEditSelected")->trigger();
    QCOMPARE(static_cast<TOpt*>(p.Item(1)->Opt())->DeleteOuterHTML.Text(), std::string("PRE"));
    // The item receives both the edited field and the name of the template saved in passing.
    QCOMPARE(p.Item(1)->Opt()->TemplateName, std::string("Walk"));

    // Cancel leaves the items' options as they were.
    const auto holder = p.Item(2)->OptionsHolder();
    w.SelectRows({2}, 2);
    boxes_->dialogs.push_back([](QDialog* d) {
      d->findChild<QLineEdit*>(QStringLiteral("edDeleteTags"))->setText(QStringLiteral("B"));
      d->reject();
      return d->result();
    });
    w.Find("miEditSelected")->trigger();
    // A rejected dialog leaves the item on the same options holder.
    QVERIFY(p.Item(2)->OptionsHolder() == holder);
    // The project is unsaved, so closing asks about saving; the scripted No lets the window close.
    boxes_->answers.push_back(TModalResult::mrNo);  // the save query at close
    w.close();
  }
};

// Generates main(), which creates the application object and runs every slot of ConvOptTest.
QTEST_MAIN(ConvOptTest)
#include "ConvOptTest.moc"
