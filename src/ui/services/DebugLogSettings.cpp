/*
 * Builds a dialog over the batch trace-log switches. The constructor reads the current output
 * flags and file names from the batch layer. accept writes the flags back and, when file output is
 * on, opens the named file and sets the second name. Each of the two file rows has a browse button
 * that fills its edit from a save dialog and a view button that opens the named file with the
 * shell. Only the first row is shown, and the write-to-file box enables that row together with the
 * rewrite box.
 */
#include "ui/services/DebugLogSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "batch/TraceLog.h"
#include "core/Messages.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

TfmDebugLogSettings::TfmDebugLogSettings(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmDebugLogSettings"));
  setWindowTitle(QStringLiteral("Debug Log Settings"));
  auto* layout = new QVBoxLayout(this);
  cbEnableOutputDebugString_ = new QCheckBox(QStringLiteral("Enable &OutputDebugString function"), this);
  cbEnableOutputDebugString_->setObjectName(QStringLiteral("cbEnableOutputDebugString"));
  cbWriteDebugLogToFile_ = new QCheckBox(QStringLiteral("&Write debug log to file"), this);
  cbWriteDebugLogToFile_->setObjectName(QStringLiteral("cbWriteDebugLogToFile"));
  cbRewriteOldEntries_ = new QCheckBox(QStringLiteral("&Rewrite old entries"), this);
  cbRewriteOldEntries_->setObjectName(QStringLiteral("cbRewriteOldEntries"));
  layout->addWidget(cbEnableOutputDebugString_);
  layout->addWidget(cbWriteDebugLogToFile_);
  layout->addWidget(cbRewriteOldEntries_);

  auto* grid = new QGridLayout;
  const char* labels[2] = {"Debu&g log file name (for GUI batch converter EXE)",
                           "&Debug log file name (for MS Word COM Add-in DLL)"};
  const char* editNames[2] = {"edDebugLogFile", "edDebugLogFile2"};
  const char* viewCaptions[2] = {"Vi&ew...", "&View..."};
  QList<QWidget*> fileControls;
  // Both rows are built alike; the lambdas capture row by value, so each button acts on its own
  // edit.
  for (int row = 0; row < 2; ++row) {
    auto* label = new QLabel(QLatin1String(labels[row]), this);
    edits_[row] = new QLineEdit(this);
    edits_[row]->setObjectName(QLatin1String(editNames[row]));
    edits_[row]->setMinimumWidth(360);
    label->setBuddy(edits_[row]);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    browse->setObjectName(QStringLiteral("btnBrowse%1").arg(row + 1));
    browse->setAutoDefault(false);
    auto* view = new QPushButton(QLatin1String(viewCaptions[row]), this);
    view->setObjectName(QStringLiteral("btnView%1").arg(row + 1));
    view->setAutoDefault(false);
    grid->addWidget(label, row * 2, 0, 1, 3);
    grid->addWidget(edits_[row], row * 2 + 1, 0);
    grid->addWidget(browse, row * 2 + 1, 1);
    grid->addWidget(view, row * 2 + 1, 2);
    connect(browse, &QPushButton::clicked, this, [this, row] { Browse(row); });
    connect(view, &QPushButton::clicked, this, [this, row] { View(row); });
    // Only row 0's widgets go into the list that the write-to-file box enables.
    if (row == 0) {
      fileControls = {label, edits_[row], browse, view};
    } else {
      // This program has no companion add-in: its row stays hidden.
      for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(edits_[row]),
                         static_cast<QWidget*>(browse), static_cast<QWidget*>(view)})
        w->setVisible(false);
    }
  }
  layout->addLayout(grid);
  // Appended before the lambda below copies the list by value; a later append would not reach it.
  fileControls.append(cbRewriteOldEntries_);
  auto linked = [fileControls](bool on) {
    for (QWidget* w : fileControls) w->setEnabled(on);
  };
  connect(cbWriteDebugLogToFile_, &QCheckBox::toggled, this, linked);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
  ok->setObjectName(QStringLiteral("btnOK"));
  QFont bold = ok->font();
  bold.setBold(true);
  ok->setFont(bold);
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("btnHelp"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto help = [this] { TCommonObjects::Instance().HelpRequest(kHelpContext, this); };
  connect(buttons, &QDialogButtonBox::helpRequested, this, help);
  // The platform's help key opens the same help topic as the Help button.
  connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, help);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // Initial values come from the live trace settings, not from stored options.
  cbEnableOutputDebugString_->setChecked(batch::GetDebuggerOutput());
  cbWriteDebugLogToFile_->setChecked(batch::GetTraceFileOutput());
  cbRewriteOldEntries_->setChecked(batch::GetRewriteTrace());
  edits_[0]->setText(ToQ(batch::GetTraceFileName()));
  edits_[1]->setText(ToQ(batch::GetSecondTraceFileName()));
  // setChecked above fires toggled only when the state changes; this call sets the enabled state
  // when the box stayed unchecked too.
  linked(cbWriteDebugLogToFile_->isChecked());
}

void TfmDebugLogSettings::accept() {
  // The three flags apply whatever happens to the names; the names are touched only with file
  // output on.
  batch::SetDebuggerOutput(cbEnableOutputDebugString_->isChecked());
  batch::SetTraceFileOutput(cbWriteDebugLogToFile_->isChecked());
  batch::SetRewriteTrace(cbRewriteOldEntries_->isChecked());
  if (cbWriteDebugLogToFile_->isChecked()) {
    const std::string name = FromQ(edits_[0]->text());
    // A failure shows an error but neither stops the second name being set nor keeps the dialog
    // open.
    if (!batch::OpenTraceFile(name))
      Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sUnableToSetDebugLogName, {name})));
    const std::string second = FromQ(edits_[1]->text());
    if (!batch::SetSecondTraceFileName(second))
      Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sUnableToSetDebugLogName2, {second})));
  }
  QDialog::accept();
}

void TfmDebugLogSettings::Browse(int row) {
  // Trimmed so that surrounding spaces do not defeat the directory checks.
  const QString name = edits_[row]->text().trimmed();
  TFileDialogRequest request;
  request.title = QStringLiteral("Select file to save debug log to");
  request.defaultSuffix = QStringLiteral("txt");
  request.filter = QtFilter(QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
  request.fileName = QStringLiteral("debuglog.txt");
  const QFileInfo info(name);
  // For a directory the text itself is the start folder; otherwise the file's folder is used. For
  // example, "C:/logs/run.txt" with C:/logs existing starts in C:/logs with run.txt filled in,
  // while empty text or a missing folder keeps the default debuglog.txt.
  const QString folder = info.isDir() ? name : info.absolutePath();
  if (!name.isEmpty() && QFileInfo(folder).isDir()) {
    request.directory = folder;
    if (!info.isDir()) request.fileName = info.fileName();
  }
  const QString chosen = Boxes().SaveFileName(this, request).trimmed();
  // A cancelled dialog returns empty text, which leaves the edit unchanged.
  if (!chosen.isEmpty()) edits_[row]->setText(chosen);
}

void TfmDebugLogSettings::View(int row) {
  const QString name = edits_[row]->text().trimmed();
  // isFile is false both for a missing path and for a directory, and both get the not-exists
  // message.
  if (!QFileInfo(name).isFile()) {
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sDebugLogNotExists, {FromQ(name)})));
    return;
  }
  if (!TCommonObjects::Instance().ShellOpen(name, false, this))
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sErrorOpening, {FromQ(name)})));
}

}  // namespace pellucid::ui
