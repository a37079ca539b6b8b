/*
 * Builds three dialogs over the shared search settings: a two-page find/replace dialog, a
 * go-to-line dialog and a four-button replace question. The find/replace constructor copies texts,
 * histories and option sets into widgets, pairing each option with its button through FindChecks
 * and ReplaceChecks. The dialog never writes the settings itself; RunSearchReplaceDialog calls
 * Store only after OK or Replace All. The go-to-line dialog checks its entry with ParseLineEntry
 * inside accept, and writes line, column and history only when the entry is valid.
 */
#include "ui/editor/SearchDialogs.h"

#include <QBoxLayout>
#include <algorithm>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "core/Messages.h"
#include "ui/common/FormUtils.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

QStringList ToQList(const core::TStringList& list) {
  QStringList r;
  for (int i = 0; i < list.Count(); ++i) r << ToQ(list[i]);
  return r;
}

// NoInsert stops Enter from appending typed text to the items; the histories change through
// HistoryAdd when settings are written back. The edit text is set after the items so the box shows
// `current`, not the first history entry.
QComboBox* HistoryBox(const char* name, const core::TStringList& history, const std::string& current) {
  auto* box = new QComboBox;
  box->setObjectName(QLatin1String(name));
  box->setEditable(true);
  box->setInsertPolicy(QComboBox::NoInsert);
  box->addItems(ToQList(history));
  box->setEditText(ToQ(current));
  box->setMinimumWidth(260);
  return box;
}

// Only the second button is returned, because it alone stands for an option; the first stands for
// that option's absence. Both buttons have the group box as parent, so checking one unchecks the
// other.
QRadioButton* RadioPair(QBoxLayout* into, const QString& title, const QString& a, const QString& b,
                        const QString& name, bool second) {
  auto* group = new QGroupBox(title);
  auto* l = new QVBoxLayout(group);
  auto* first = new QRadioButton(a);
  auto* other = new QRadioButton(b);
  other->setObjectName(name);
  l->addWidget(first);
  l->addWidget(other);
  (second ? other : first)->setChecked(true);
  into->addWidget(group);
  return other;
}

}  // namespace

TfmSearchReplaceDlg::TfmSearchReplaceDlg(TSearchReplaceSettings& settings, bool readOnly,
                                         QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("fmSearchReplaceDlg"));
  setWindowTitle(QStringLiteral("Find/Replace Text"));
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget;
  pages_->setObjectName(QStringLiteral("pcPages"));
  pages_->addTab(BuildPage(find_, "Find", false), QStringLiteral("&1. Find"));
  pages_->addTab(BuildPage(repl_, "Replace", true), QStringLiteral("&2. Replace"));
  layout->addWidget(pages_);

  // Runs after both pages exist, because the option lists read the pages' buttons; when the set
  // lacks an option, the first radio of that pair stays checked.
  ShowOptions(FindChecks(), settings.SearchSettings.SearchOptions);
  ShowOptions(ReplaceChecks(), settings.ReplaceSettings.ReplaceOptions);
  // In read-only mode the Replace page is hidden and disabled; dropping the '&' from its caption
  // also removes its Alt+2 mnemonic.
  if (readOnly) {
    pages_->setTabText(1, QStringLiteral("2. Replace"));
    pages_->setTabEnabled(1, false);
    pages_->setTabVisible(1, false);
    pages_->widget(1)->setEnabled(false);
  }

  auto* buttons = new QDialogButtonBox;
  auto* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
  help->setObjectName(QStringLiteral("btnHelp"));
  // ActionRole keeps this button from accepting the dialog. Its handler closes with kReplaceAll, a
  // code distinct from Accepted and Rejected. The handler checks for blank text itself because it
  // bypasses accept().
  btnReplaceAll_ = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
  btnReplaceAll_->setObjectName(QStringLiteral("btnReplaceAll"));
  auto* ok = buttons->addButton(QDialogButtonBox::Ok);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  buttons->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnReplaceAll_, &QPushButton::clicked, this, [this] {
    if (SearchTextBlank()) return;
    done(kReplaceAll);
  });
  connect(pages_, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
  // An editable box takes Enter for itself: in the text boxes it acts as OK.
  for (QComboBox* box : {find_.search, repl_.search, repl_.replace})
    connect(box->lineEdit(), &QLineEdit::returnPressed, ok, &QPushButton::click);
  // PageChanged is called directly because setCurrentIndex emits currentChanged only when the
  // index changes, and a fresh tab widget already sits at 0. The size is fixed last, once both
  // pages and the buttons are laid out.
  const int mode = readOnly ? 0 : settings.Mode;
  pages_->setCurrentIndex(mode);
  PageChanged();
  setFixedSize(sizeHint());
}

// `prefix` forms the object names, e.g. "Find" gives tsFind, cbFindCaseSensitive and
// rbFindBackward. Members of `p` that a page does not build stay null: the Find page has no
// replace box and no prompt box, and FindChecks never reads them.
QWidget* TfmSearchReplaceDlg::BuildPage(Page& p, const char* prefix, bool replace) {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("ts%1").arg(QLatin1String(prefix)));
  auto* l = new QVBoxLayout(page);
  auto* form = new QGridLayout;
  const std::string& current = replace ? settings_.ReplaceSettings.SearchText
                                       : settings_.SearchSettings.SearchText();
  p.search = HistoryBox(replace ? "cbReplaceSearchText" : "cbSearchText",
                        replace ? static_cast<const core::TStringList&>(settings_.ReplaceSettings.SearchHistory)
                                : settings_.SearchSettings.SearchHistory,
                        current);
  auto* label = new QLabel(QStringLiteral("&Text to find:"));
  label->setBuddy(p.search);
  form->addWidget(label, 0, 0);
  form->addWidget(p.search, 0, 1);
  if (replace) {
    p.replace = HistoryBox("cbReplaceText", settings_.ReplaceSettings.ReplaceHistory,
                           settings_.ReplaceSettings.ReplaceText);
    auto* rl = new QLabel(QStringLiteral("&Replace with:"));
    rl->setBuddy(p.replace);
    form->addWidget(rl, 1, 0);
    form->addWidget(p.replace, 1, 1);
  }
  l->addLayout(form);
  auto* row1 = new QHBoxLayout;
  auto* options = new QGroupBox(QStringLiteral("Options"));
  auto* ol = new QVBoxLayout(options);
  const QString pre = QLatin1String(prefix);
  p.caseSensitive = new QCheckBox(QStringLiteral("&Case sensitive"));
  p.caseSensitive->setObjectName(QStringLiteral("cb%1CaseSensitive").arg(pre));
  p.wholeWords = new QCheckBox(QStringLiteral("&Whole words only"));
  p.wholeWords->setObjectName(QStringLiteral("cb%1WholeWords").arg(pre));
  p.regex = new QCheckBox(QStringLiteral("Regular e&xpressions"));
  p.regex->setObjectName(QStringLiteral("cb%1RegularExpressions").arg(pre));
  for (QCheckBox* c : {p.caseSensitive, p.wholeWords, p.regex}) ol->addWidget(c);
  if (replace) {
    p.prompt = new QCheckBox(QStringLiteral("&Prompt on replace"));
    p.prompt->setObjectName(QStringLiteral("cbPromptOnReplace"));
    ol->addWidget(p.prompt);
  }
  row1->addWidget(options);
  // The returned buttons are Backward, Selected text and Entire scope; passing false checks
  // Forward, Global and From cursor until ShowOptions applies the stored options.
  p.backward = RadioPair(row1, QStringLiteral("Direction"), QStringLiteral("Forwar&d"),
                         QStringLiteral("&Backward"), QStringLiteral("rb%1Backward").arg(pre), false);
  l->addLayout(row1);
  auto* row2 = new QHBoxLayout;
  p.selected = RadioPair(row2, QStringLiteral("Scope"), QStringLiteral("&Global"),
                         QStringLiteral("&Selected text"), QStringLiteral("rb%1Selected").arg(pre), false);
  p.entire = RadioPair(row2, QStringLiteral("Origin"), QStringLiteral("&From cursor"),
                       QStringLiteral("&Entire scope"), QStringLiteral("rb%1Entire").arg(pre), false);
  l->addLayout(row2);
  return page;
}

// Index 1 is Replace, the only page where Replace All applies. Focusing the page's search box and
// selecting its text lets typing overwrite the old search at once.
void TfmSearchReplaceDlg::PageChanged() {
  const bool replace = pages_->currentIndex() == 1;
  btnReplaceAll_->setEnabled(replace);
  QComboBox* box = replace ? repl_.search : find_.search;
  box->setFocus();
  box->lineEdit()->selectAll();
}

// Only an empty string counts as blank, so a search made of spaces passes. On blank it shows the
// error and returns true, and the caller then leaves the dialog open.
bool TfmSearchReplaceDlg::SearchTextBlank() {
  const bool replace = pages_->currentIndex() == 1;
  if (!(replace ? repl_.search : find_.search)->currentText().isEmpty()) return false;
  Boxes().Error(this, DisplayText(core::MessageText(core::msg::sBlankSearchString)));
  return true;
}

// OK ends here, and so does Enter in the text boxes, which clicks OK; a blank search keeps the
// dialog open.
void TfmSearchReplaceDlg::accept() {
  if (SearchTextBlank()) return;
  QDialog::accept();
}

std::vector<std::pair<QAbstractButton*, TSearchOption>> TfmSearchReplaceDlg::FindChecks() const {
  return {{find_.caseSensitive, soCaseSensitive}, {find_.wholeWords, soWholeWords},
          {find_.regex, soRegularExpressions},    {find_.selected, soOnlySelection},
          {find_.backward, soMoveBack},           {find_.entire, soEntireScope}};
}

// No button maps to roReplaceAll, so ReadOptions never sets it; Store adds it when the dialog was
// closed with Replace All.
std::vector<std::pair<QAbstractButton*, TReplaceOption>> TfmSearchReplaceDlg::ReplaceChecks() const {
  return {{repl_.caseSensitive, roCaseSensitive}, {repl_.wholeWords, roWholeWords},
          {repl_.regex, roRegularExpressions},    {repl_.prompt, roPromptOnReplace},
          {repl_.selected, roOnlySelection},      {repl_.backward, roMoveBack},
          {repl_.entire, roEntireScope}};
}

// Only the page that is current on closing is written back; edits on the other page are dropped.
// Each text goes through its setter with history on, so the Find path also fires
// OnSearchTextChanged.
void TfmSearchReplaceDlg::Store(bool replaceAll) {
  settings_.Mode = pages_->currentIndex();
  if (settings_.Mode == 0) {
    settings_.SearchSettings.SearchOptions = ReadOptions<TSearchOptions>(FindChecks());
    settings_.SearchSettings.SetSearchText(FromQ(find_.search->currentText()), true);
  } else {
    auto o = ReadOptions<TReplaceOptions>(ReplaceChecks());
    if (replaceAll) o.Include(roReplaceAll);
    settings_.ReplaceSettings.ReplaceOptions = o;
    settings_.ReplaceSettings.SetReplaceText(FromQ(repl_.replace->currentText()), true);
    settings_.ReplaceSettings.SetSearchText(FromQ(repl_.search->currentText()), true);
  }
}

// Cancel, Escape and any other code return false before Store, so the settings stay untouched.
bool RunSearchReplaceDialog(QWidget* parent, TSearchReplaceSettings& settings, bool readOnly) {
  TfmSearchReplaceDlg dialog(settings, readOnly, parent);
  const int result = Boxes().Exec(&dialog);
  if (result != QDialog::Accepted && result != TfmSearchReplaceDlg::kReplaceAll) return false;
  dialog.Store(result == TfmSearchReplaceDlg::kReplaceAll);
  return true;
}

bool ParseLineEntry(const QString& input, int firstLine, int lineCount, int& line, int& column,
                    QString& error) {
  const QString text = input.trimmed();
  if (text.isEmpty()) {
    error = DisplayText(core::MessageText(core::msg::sEnterLineNumber));
    return false;
  }
  const qsizetype comma = text.indexOf(QLatin1Char(','));
  bool okLine = false, okColumn = true;
  line = (comma < 0 ? text : text.left(comma)).trimmed().toInt(&okLine);
  column = comma < 0 ? 0 : text.mid(comma + 1).trimmed().toInt(&okColumn);
  if (!okLine || !okColumn || column < 0) {
    error = DisplayText(core::MessageText(core::msg::sEnterLineFull));
    return false;
  }
  const int last = lineCount + firstLine - 1;
  if (line < firstLine || line > last) {
    error = DisplayText(core::FormatMessage(core::msg::sEnterLineRange, {firstLine, last}));
    return false;
  }
  return true;
}

// The edit text shows the column only when CurPos is nonzero: CurLine 5 with CurPos 0 gives "5",
// and with CurPos 3 gives "5, 3". The width is raised to the title's CaptionWidth when that is
// wider.
TfmGoToLineNumber::TfmGoToLineNumber(TLineNumberSettings& settings, int firstLine, int lineCount,
                                     QWidget* parent)
    : QDialog(parent), settings_(settings), firstLine_(firstLine), lineCount_(lineCount) {
  setObjectName(QStringLiteral("fmGoToLineNumber"));
  setWindowTitle(QStringLiteral("Go To Line Number..."));
  auto* layout = new QVBoxLayout(this);
  cbLine_ = HistoryBox("cbLineNumber", settings.LineHistory, {});
  QString current = QString::number(settings.CurLine);
  if (settings.CurPos != 0) current += QStringLiteral(", %1").arg(settings.CurPos);
  cbLine_->setEditText(current);
  auto* label = new QLabel(QStringLiteral("&Enter new line number:"));
  label->setBuddy(cbLine_);
  layout->addWidget(label);
  layout->addWidget(cbLine_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  cbLine_->lineEdit()->selectAll();
  setFixedSize(std::max(sizeHint().width(), CaptionWidth(windowTitle())), sizeHint().height());
}

// An invalid entry shows the parser's message and keeps the dialog open. The history entry is
// rebuilt in one form, so "12,5" and " 12 , 5" both become "12, 5" and HistoryAdd merges them.
void TfmGoToLineNumber::accept() {
  int line = 0, column = 0;
  QString error;
  if (!ParseLineEntry(cbLine_->currentText(), firstLine_, lineCount_, line, column, error)) {
    Boxes().Error(this, error);
    return;
  }
  settings_.CurLine = line;
  settings_.CurPos = column;
  QString entry = QString::number(line);
  if (column != 0) entry += QStringLiteral(", %1").arg(column);
  HistoryAdd(FromQ(entry), settings_.LineHistory, settings_.MaxHistoryDepth);
  QDialog::accept();
}

// Each button closes with its own code. kCancel is 0, the same as QDialog::Rejected, so Escape or
// closing the window also reads as Cancel. Yes is the default button, so Enter means Yes.
TReplacePromptDlg::TReplacePromptDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmReplacePrompt"));
  setWindowTitle(QStringLiteral("Confirm"));
  auto* layout = new QVBoxLayout(this);
  label_ = new QLabel;
  label_->setObjectName(QStringLiteral("lbQuestion"));
  layout->addWidget(label_);
  auto* row = new QHBoxLayout;
  struct B {
    const char* name;
    const char* caption;
    int code;
  };
  for (const B& b : {B{"btnYes", "&Yes", kYes}, B{"btnNo", "&No", kNo}, B{"btnYesToAll", "Yes to &All", kAll},
                     B{"btnCancel", "&Cancel", kCancel}}) {
    auto* button = new QPushButton(QLatin1String(b.caption));
    button->setObjectName(QLatin1String(b.name));
    if (b.code == kYes) button->setDefault(true);
    const int code = b.code;
    connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
    row->addWidget(button);
  }
  layout->addLayout(row);
}

// adjustSize lets the dialog grow to fit a long found text.
void TReplacePromptDlg::SetFound(const QString& found) {
  label_->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(found));
  adjustSize();
}

}  // namespace pellucid::ui
