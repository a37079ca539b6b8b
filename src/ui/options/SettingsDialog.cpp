/*
 * Edits program-wide settings on two pages, a General page and a Timeouts page, switched by a list
 * kept in step with a page stack. Fill copies values from a TSettingsTargets, whose members may
 * each be null, in which case their controls are skipped. Fill runs under loading_, so the change
 * signals it fires neither mark the dialog modified nor push values out. Apply writes the controls
 * back to the same targets. ShowSettingsDialog runs Fill, the modal loop and, on OK only, Apply;
 * the beta box is the one control that writes through at once.
 */
#include "ui/options/SettingsDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "batch/HTMLFileConverter.h"
#include "options/CommandLineOptions.h"
#include "platform/Process.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

// Sets the object name and hands the widget back, so it can be built, named and stored in one
// expression.
template <typename W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  return widget;
}

QSpinBox* Spin(const char* name, int low, int high) {
  auto* spin = Named(new QSpinBox, name);
  spin->setRange(low, high);
  return spin;
}

// The caption's & mnemonic moves the focus to the buddy.
QLabel* Buddy(const char* name, const QString& caption, QWidget* buddy) {
  auto* label = Named(new QLabel(caption), name);
  label->setBuddy(buddy);
  return label;
}

// Where a file dialog starts for the text of an edit box: the text's folder
// (or the text itself when it is a folder) and the text as the name, or
// nothing when that folder does not exist.
void StartAt(const QString& text, TFileDialogRequest& request) {
  const QString trimmed = text.trimmed();
  // Example: "logs/run.txt" gives the folder "logs", while an existing folder "logs" is its own
  // folder. Empty text, or a folder that is not there, leaves the request untouched.
  const QString folder = QFileInfo(trimmed).isDir() ? trimmed : QFileInfo(trimmed).path();
  if (!trimmed.isEmpty() && QFileInfo(folder).isDir()) {
    request.directory = folder;
    request.fileName = trimmed;
  }
}

}  // namespace

// Example: "C:/Program Files/ed.exe" becomes "\"C:/Program Files/ed.exe\" !.!". A quote is
// doubled, so a"b becomes "a""b" !.!, and "ed" becomes "ed !.!". An empty name yields " !.!".
QString EditCommandForProgram(const QString& program) {
  QString name = program.trimmed();
  if (name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('\t')) ||
      name.contains(QLatin1Char('"'))) {
    name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    name = QLatin1Char('"') + name + QLatin1Char('"');
  }
  return name + QStringLiteral(" !.!");
}

TSettingsDlg::TSettingsDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("SettingsDlg"));
  caption_ = QStringLiteral("Pellucid Settings");
  setWindowTitle(caption_);

  nav_ = Named(new QListWidget, "nbSettings");
  nav_->addItems({QStringLiteral("General"), QStringLiteral("Timeouts")});
  nav_->setFixedWidth(110);
  pages_ = Named(new QStackedWidget, "pcSettings");
  pages_->addWidget(GeneralPage());
  pages_->addWidget(TimeoutsPage());
  // The list and the stack follow each other. A row of -1, sent when the list has no current item,
  // is ignored. The page check stops the two handlers from setting each other again.
  connect(nav_, &QListWidget::currentRowChanged, this, [this](int row) {
    if (row >= 0) pages_->setCurrentIndex(row);
  });
  connect(pages_, &QStackedWidget::currentChanged, this, [this](int page) {
    if (nav_->currentRow() != page) nav_->setCurrentRow(page);
  });

  auto* help = Named(new QPushButton(QStringLiteral("Help")), "btnHelp");
  btnAbout_ = Named(new QPushButton(QStringLiteral("About")), "btnAbout");
  auto* ok = Named(new QPushButton(QStringLiteral("OK")), "btnOK");
  ok->setDefault(true);
  QFont bold = ok->font();
  bold.setBold(true);
  ok->setFont(bold);
  connect(help, &QPushButton::clicked, this, [this] { Help(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnAbout_, &QPushButton::clicked, this, [this] {
    if (auto& about = TCommonObjects::Instance().OnAbout) about(this);
  });
  // Fixed at construction: the button works only if an OnAbout handler is already set.
  btnAbout_->setEnabled(static_cast<bool>(TCommonObjects::Instance().OnAbout));

  auto* top = new QHBoxLayout;
  top->addWidget(nav_);
  top->addWidget(pages_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch();
  buttons->addWidget(btnAbout_);
  buttons->addWidget(ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);
  // The dialog takes the size of its layout and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  nav_->setCurrentRow(0);
}

QWidget* TSettingsDlg::GeneralPage() {
  auto* page = Named(new QWidget, "tsGeneral");
  auto* grid = new QGridLayout(page);
  int row = 0;
  // Each call puts one box on its own row across all three columns and advances the shared row
  // counter. Toggling the box marks the dialog modified.
  auto check = [&](QCheckBox*& box, const char* name, const QString& caption) {
    box = Named(new QCheckBox(caption), name);
    grid->addWidget(box, row++, 0, 1, 3);
    connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
  };
  check(cbAllowOnlyOneInstance_, "cbAllowOnlyOneInstance",
        QStringLiteral("Allow only &one program instance (recommended)"));
  check(cbRememberLastUsedPropertyPage_, "cbRememberLastUsedPropertyPage",
        QStringLiteral("&Remember last used property page in dialogs"));
  check(cbShowToolbarHints_, "cbShowToolbarHints", QStringLiteral("Show &hints on buttons in toolbar"));
  check(cbSaveProjectOnExitWithoutPrompt_, "cbSaveProjectOnExitWithoutPrompt",
        QStringLiteral("&Save project on exit without confirmation prompt"));

  // A label row, then a row with the edit over two columns and a "..." button that calls the given
  // browse member.
  auto edit = [&](QLineEdit*& ed, const char* name, const char* label, const QString& caption,
                  const char* browseName, void (TSettingsDlg::*browse)()) {
    ed = Named(new QLineEdit, name);
    ed->setMinimumWidth(320);
    grid->addWidget(Buddy(label, caption, ed), row++, 0, 1, 3);
    grid->addWidget(ed, row, 0, 1, 2);
    auto* button = Named(new QPushButton(QStringLiteral("...")), browseName);
    button->setFixedWidth(32);
    grid->addWidget(button, row++, 2);
    connect(ed, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(button, &QPushButton::clicked, this, browse);
  };
  edit(edLogFile_, "edLogFile", "lbLogFile", QStringLiteral("Optimization &Log File"), "btnBrowseLogFile",
       &TSettingsDlg::BrowseLogFile);
  edit(edCmdLine_, "edCmdLine", "lbCmdLine", QStringLiteral("&Command line to edit HTML (!.! - resulted file)"),
       "btnBrowseCmdLine", &TSettingsDlg::BrowseEditProgram);

  check(cbCheckForUpdates_, "cbCheckForUpdates", QStringLiteral("Check for &updates automatically"));
  // Besides marking the dialog modified through the check helper, the box also turns the interval
  // and beta controls on or off.
  connect(cbCheckForUpdates_, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
  seUpdatesInterval_ = Spin("seUpdatesInterval", 1, 30);
  lbUpdatesInterval_ = Buddy("lbUpdatesInterval", QStringLiteral("&Interval, days (1..30)"), seUpdatesInterval_);
  grid->addWidget(lbUpdatesInterval_, row, 0);
  grid->addWidget(seUpdatesInterval_, row++, 1);
  connect(seUpdatesInterval_, &QSpinBox::valueChanged, this, [this] { Changed(); });
  check(cbCheckBeta_, "cbCheckBeta", QStringLiteral("Check beta"));
  // Unlike every other control, this writes to the update settings before OK. So Cancel does not
  // undo it, and Fill's own setChecked is kept out by loading_.
  connect(cbCheckBeta_, &QCheckBox::toggled, this, [this](bool on) {
    // Takes effect at once, so that "Check Now" uses it.
    if (!loading_ && targets_.updates) targets_.updates->SetCheckForBeta(on);
  });
  grid->addWidget(new QLabel(QStringLiteral("Last check:")), row, 0);
  lbLastCheck_ = Named(new QLabel, "lbLastCheck");
  grid->addWidget(lbLastCheck_, row, 1);
  btnCheckForUpdates_ = Named(new QPushButton(QStringLiteral("Check &Now")), "btnCheckForUpdates");
  grid->addWidget(btnCheckForUpdates_, row++, 2);
  // CheckNow may change the last check date, so the label is read again after it returns.
  connect(btnCheckForUpdates_, &QPushButton::clicked, this, [this] {
    if (!targets_.updates) return;
    targets_.updates->CheckNow(this);
    lbLastCheck_->setText(targets_.updates->LastUpdateDate().toString(QStringLiteral("dd.MM.yy")));
  });
  // Takes up the spare height so that the rows stay at the top.
  grid->setRowStretch(row, 1);
  return page;
}

QWidget* TSettingsDlg::TimeoutsPage() {
  auto* page = Named(new QWidget, "tsTimeouts");
  auto* grid = new QGridLayout(page);
  int row = 0;
  // On this page a box also turns its spin box and label on or off, and marks the timeouts
  // changed.
  auto check = [&](QCheckBox*& box, const char* name, const QString& caption) {
    box = Named(new QCheckBox(caption), name);
    grid->addWidget(box, row++, 0, 1, 2);
    connect(box, &QCheckBox::toggled, this, [this] {
      UpdateEnabled();
      TimeoutChanged();
    });
  };
  // All three spin boxes take 10..60. The label pointer is optional, because the abort wait's
  // label is never turned off.
  auto spin = [&](QSpinBox*& se, QLabel** label, const char* name, const char* labelName,
                  const QString& caption) {
    se = Spin(name, 10, 60);
    QLabel* l = Buddy(labelName, caption, se);
    l->setWordWrap(true);
    if (label) *label = l;
    grid->addWidget(l, row, 0);
    grid->addWidget(se, row++, 1);
    connect(se, &QSpinBox::valueChanged, this, [this] { TimeoutChanged(); });
  };
  check(cbUseStallingCriteria_, "cbUseStallingCriteria",
        QStringLiteral("&End optimization process after progress stalling"));
  spin(seStallingValue_, &lbStallingValue_, "seStallingValue", "lbStallingValue",
       QStringLiteral("M&ax progress stalling time, s (10..60)"));
  check(cbUseMaxConversionTime_, "cbUseMaxConversionTime",
        QStringLiteral("End optimization if single ru&n lasts too long"));
  spin(seMaxConversionTime_, &lbMaxConversionTime_, "seMaxConversionTime", "lbMaxConversionTime",
       QStringLiteral("Max single optimization run &time, min (10..60)"));
  spin(seAbortWait_, nullptr, "seAbortWait", "lbAbortWait",
       QStringLiteral("&How long to wait after an Abort Request to end the process before "
                      "terminating, s (10..60)"));
  btnResetTimeouts_ = Named(new QPushButton(QStringLiteral("&Reset to default")), "btnResetTimeouts");
  grid->addWidget(btnResetTimeouts_, row++, 1);
  connect(btnResetTimeouts_, &QPushButton::clicked, this, [this] { ResetTimeouts(); });
  grid->setRowStretch(row, 1);
  grid->setColumnMinimumWidth(0, 300);
  return page;
}

void TSettingsDlg::FillTimeouts(const batch::TAbstractFileConverter& c) {
  cbUseStallingCriteria_->setChecked(c.CheckStalling);
  seStallingValue_->setValue(c.MaxStallingTime);
  cbUseMaxConversionTime_->setChecked(c.CheckMaxConversionTime);
  seMaxConversionTime_->setValue(c.MaxConversionTime);
  seAbortWait_->setValue(c.TimeoutAfterAbortRequest);
}

// targets_ is stored first so that UpdateEnabled and the beta handler see the new targets.
// loading_ stays set until the end so the signals from the set calls leave modified_ and the reset
// button alone.
void TSettingsDlg::Fill(const TSettingsTargets& targets) {
  targets_ = targets;
  loading_ = true;
  if (const options::TCommandLineOptions* o = targets.stOpt) {
    cbAllowOnlyOneInstance_->setChecked(o->AllowOnlyOneInstance);
    cbRememberLastUsedPropertyPage_->setChecked(o->SaveLastUsedPage);
    cbShowToolbarHints_->setChecked(o->ShowToolbarHints());
    cbSaveProjectOnExitWithoutPrompt_->setChecked(o->AutoSaveProjectOnExit);
    edLogFile_->setText(ToQ(o->LogFile()));
  }
  if (targets.statistics) edCmdLine_->setText(ToQ(targets.statistics->EditCommand));
  if (IUpdateSettings* u = targets.updates) {
    cbCheckForUpdates_->setChecked(u->AutoUpdate());
    cbCheckBeta_->setChecked(u->CheckForBeta());
    seUpdatesInterval_->setValue(u->AutoUpdateInterval());
    lbLastCheck_->setText(u->LastUpdateDate().toString(QStringLiteral("dd.MM.yy")));
  }
  if (targets.converter) FillTimeouts(*targets.converter);
  // The saved page is used only when the options exist, ask for it and hold an index. Example: a
  // stored 5 is clamped to 1, the last page.
  int page = 0;
  if (targets.stOpt && targets.stOpt->SaveLastUsedPage && targets.lastSettingsPageIndex)
    page = std::clamp(*targets.lastSettingsPageIndex, 0, kPageCount - 1);
  SetActivePage(page);
  // Needed even after the set calls: setChecked with an unchanged value sends no toggled signal,
  // so the enabled states would not follow.
  UpdateEnabled();
  loading_ = false;
}

void TSettingsDlg::Apply() {
  if (options::TCommandLineOptions* o = targets_.stOpt) {
    o->AllowOnlyOneInstance = cbAllowOnlyOneInstance_->isChecked();
    o->SaveLastUsedPage = cbRememberLastUsedPropertyPage_->isChecked();
    o->AutoSaveProjectOnExit = cbSaveProjectOnExitWithoutPrompt_->isChecked();
    o->SetShowToolbarHints(cbShowToolbarHints_->isChecked());
    o->SetLogFile(FromQ(edLogFile_->text()));
  }
  if (targets_.statistics) targets_.statistics->EditCommand = FromQ(edCmdLine_->text());
  if (IUpdateSettings* u = targets_.updates) {
    u->SetAutoUpdate(cbCheckForUpdates_->isChecked());
    u->SetCheckForBeta(cbCheckBeta_->isChecked());
    u->SetAutoUpdateInterval(seUpdatesInterval_->value());
  }
  if (batch::TAbstractFileConverter* c = targets_.converter) {
    c->CheckStalling = cbUseStallingCriteria_->isChecked();
    c->MaxStallingTime = seStallingValue_->value();
    c->CheckMaxConversionTime = cbUseMaxConversionTime_->isChecked();
    c->MaxConversionTime = seMaxConversionTime_->value();
    c->TimeoutAfterAbortRequest = seAbortWait_->value();
  }
  // Reads SaveLastUsedPage after it was just set from the box above, so the box's new state
  // decides whether the page is kept or reset to 0.
  if (targets_.lastSettingsPageIndex)
    *targets_.lastSettingsPageIndex =
        targets_.stOpt && targets_.stOpt->SaveLastUsedPage ? ActivePage() : 0;
}

// Cancel or closing returns false with the targets unchanged, apart from the beta setting written
// earlier.
bool TSettingsDlg::ShowSettingsDialog(const TSettingsTargets& targets, QWidget* parent) {
  TSettingsDlg dialog(parent);
  dialog.Fill(targets);
  if (Boxes().Exec(&dialog) != QDialog::Accepted) return false;
  dialog.Apply();
  return true;
}

int TSettingsDlg::ActivePage() const { return pages_->currentIndex(); }

void TSettingsDlg::SetActivePage(int page) {
  pages_->setCurrentIndex(page);
  nav_->setCurrentRow(page);
}

void TSettingsDlg::Changed() {
  if (loading_) return;
  // The " *" mark is added to the title once, on the first change.
  if (!modified_) setWindowTitle(caption_ + QStringLiteral(" *"));
  modified_ = true;
}

void TSettingsDlg::TimeoutChanged() {
  if (loading_) return;
  // The reset button is turned off only by ResetTimeouts, and any later timeout edit turns it on
  // again.
  btnResetTimeouts_->setEnabled(true);
  Changed();
}

// Without an update checker, all update controls are off. The interval and beta controls also need
// automatic checking. Each time-limit spin box follows its box, while the abort wait stays on.
void TSettingsDlg::UpdateEnabled() {
  const bool updates = targets_.updates != nullptr;
  cbCheckForUpdates_->setEnabled(updates);
  btnCheckForUpdates_->setEnabled(updates);
  const bool automatic = updates && cbCheckForUpdates_->isChecked();
  seUpdatesInterval_->setEnabled(automatic);
  lbUpdatesInterval_->setEnabled(automatic);
  cbCheckBeta_->setEnabled(automatic);
  seStallingValue_->setEnabled(cbUseStallingCriteria_->isChecked());
  lbStallingValue_->setEnabled(cbUseStallingCriteria_->isChecked());
  seMaxConversionTime_->setEnabled(cbUseMaxConversionTime_->isChecked());
  lbMaxConversionTime_->setEnabled(cbUseMaxConversionTime_->isChecked());
}

void TSettingsDlg::ResetTimeouts() {
  // A default-made converter supplies the default time limits.
  const batch::THTMLFileConverter defaults;
  FillTimeouts(defaults);
  // Called directly because FillTimeouts sends no signals when the values already equal the
  // defaults.
  Changed();
  // Must come after FillTimeouts: its value signals go through TimeoutChanged, which would turn
  // the button back on.
  btnResetTimeouts_->setEnabled(false);
}

void TSettingsDlg::BrowseLogFile() {
  TFileDialogRequest request;
  request.title = QStringLiteral("Select file to save conversion log to");
  request.filter = QtFilter(QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
  request.defaultSuffix = QStringLiteral("txt");
  StartAt(edLogFile_->text(), request);
  // A cancelled dialog gives an empty name, which leaves the edit as it was.
  const QString name = Boxes().SaveFileName(this, request).trimmed();
  if (!name.isEmpty()) edLogFile_->setText(name);
}

void TSettingsDlg::BrowseEditProgram() {
  TFileDialogRequest request;
  request.title = QStringLiteral("Select the program you want to use to edit HTML");
  // Programs here carry no extension: every file is offered.
  request.filter = QStringLiteral("All files (*)");
  QString current = edCmdLine_->text();
  // Example: "\"C:/Program Files/ed.exe\" !.!" loses its placeholder, and its first argument is
  // the bare path "C:/Program Files/ed.exe", which becomes the start folder.
  current.remove(QStringLiteral("!.!"));
  current = current.trimmed();
  // A quoted program (as this dialog writes it) starts where it is.
  if (current.startsWith(QLatin1Char('"'))) {
    const auto args = platform::SplitCommandLine(FromQ(current));
    if (!args.empty()) current = ToQ(args.front());
  }
  StartAt(current, request);
  const QStringList chosen = Boxes().OpenFileNames(this, request);
  // Only the first chosen file is used, and it is written as a full edit command.
  if (!chosen.isEmpty() && !chosen.front().trimmed().isEmpty())
    edCmdLine_->setText(EditCommandForProgram(chosen.front()));
}

void TSettingsDlg::Help() {
  // ActivePage is always 0 or 1 here, a valid index into kHelpContexts.
  TCommonObjects::Instance().HelpRequest(kHelpContexts[ActivePage()], this);
}

void TSettingsDlg::keyPressEvent(QKeyEvent* event) {
  const auto mods = event->modifiers();
  if (event->key() == Qt::Key_F1) {
    Help();
    return;
  }
  if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
      (mods & Qt::ControlModifier)) {
    const bool back = event->key() == Qt::Key_Backtab || (mods & Qt::ShiftModifier);
    // Adding kPageCount-1 steps back without a negative remainder. Example: page 0 backwards gives
    // (0+1)%2 = 1.
    SetActivePage((ActivePage() + (back ? kPageCount - 1 : 1)) % kPageCount);
    return;
  }
  if ((mods & Qt::ControlModifier) && (mods & Qt::AltModifier) &&
      (event->key() == Qt::Key_D || event->key() == Qt::Key_L)) {
    // Ctrl+Alt+D or Ctrl+Alt+L is swallowed even when no debug handler is set.
    if (auto& debug = TCommonObjects::Instance().OnDebugLogOptions) debug(this);
    return;
  }
  // Other keys, such as Esc and Enter, keep the dialog's normal handling.
  QDialog::keyPressEvent(event);
}

}  // namespace pellucid::ui
