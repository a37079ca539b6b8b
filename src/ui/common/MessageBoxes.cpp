/*
 * Holds the Qt implementation of the dialog interface and the helpers every window uses. Error,
 * Information, Confirm and ShowError all go through the virtual MessageBox, so an implementation
 * installed with SetBoxes sees every box. Boxes() returns that installed object, or a static Qt
 * one. The batch-question and log-message adapters turn UTF-8 core text into display text and run
 * the box on the user-interface thread through RunOnUiThread. QtFilter rewrites pipe-separated
 * filters into Qt's double-semicolon form.
 */
#include "ui/common/MessageBoxes.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include "ui/common/FormUtils.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

// This pointer is not owned. While it is null, Boxes() hands out its static Qt instance.
IMessageBoxes* g_installed = nullptr;

// An empty caption becomes the application's display name, or the fixed program name when that
// name is empty too.
QString Caption(const QString& caption) {
  if (!caption.isEmpty()) return caption;
  QString title = QApplication::applicationDisplayName();
  return title.isEmpty() ? QStringLiteral("Pellucid") : title;
}

}  // namespace

void IMessageBoxes::ShowError(const std::string& text) {
  MessageBox(nullptr, DisplayText(text), TMsgDlgType::mtError, mbOK);
}

void IMessageBoxes::Error(QWidget* parent, const QString& text) {
  MessageBox(parent, text, TMsgDlgType::mtError, mbOK);
}

void IMessageBoxes::Information(QWidget* parent, const QString& text) {
  MessageBox(parent, text, TMsgDlgType::mtInformation, mbOK);
}

bool IMessageBoxes::Confirm(QWidget* parent, const QString& text) {
  return MessageBox(parent, text, TMsgDlgType::mtConfirmation, mbYesNo) == TModalResult::mrYes;
}

TModalResult TQtMessageBoxes::MessageBox(QWidget* parent, const QString& text, TMsgDlgType type,
                                         TMsgDlgButtons buttons, const QString& caption,
                                         TMsgDlgButtons defaultButton) {
  QMessageBox box(parent);
  box.setObjectName(QStringLiteral("messageBox"));
  // The array is indexed by the enum's order: mtWarning gives Warning, mtError gives Critical,
  // mtInformation gives Information and mtConfirmation gives Question. A new message type needs a
  // matching entry here.
  static const QMessageBox::Icon icons[] = {QMessageBox::Warning, QMessageBox::Critical,
                                            QMessageBox::Information, QMessageBox::Question};
  box.setIcon(icons[static_cast<int>(type)]);
  QString shown = text;
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  box.setText(shown);
  box.setWindowTitle(Caption(caption));
  QMessageBox::StandardButtons standard;
  if (buttons & mbYes) standard |= QMessageBox::Yes;
  if (buttons & mbNo) standard |= QMessageBox::No;
  if (buttons & mbOK) standard |= QMessageBox::Ok;
  if (buttons & mbCancel) standard |= QMessageBox::Cancel;
  // An empty button set still gets OK, so every box can be closed with a button.
  if (!standard) standard = QMessageBox::Ok;
  box.setStandardButtons(standard);
  // A default is set only when it is also among the offered buttons. The checks run in the order
  // Yes, No, OK, Cancel, and the first match wins.
  if (defaultButton & buttons & mbYes) box.setDefaultButton(QMessageBox::Yes);
  else if (defaultButton & buttons & mbNo) box.setDefaultButton(QMessageBox::No);
  else if (defaultButton & buttons & mbOK) box.setDefaultButton(QMessageBox::Ok);
  else if (defaultButton & buttons & mbCancel) box.setDefaultButton(QMessageBox::Cancel);
  // A short question keeps its whole caption: the box sizes itself from its
  // layout, so the caption's width goes in as a spacer.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(CaptionWidth(box.windowTitle()), 0, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  // Any result other than Yes, No or OK means Cancel or a closed box. That maps to mrCancel when
  // Cancel was offered or No was not; otherwise it maps to mrNo. For example, closing a Yes/No box
  // gives mrNo, and closing an OK box gives mrCancel.
  switch (box.exec()) {
    case QMessageBox::Yes: return TModalResult::mrYes;
    case QMessageBox::No: return TModalResult::mrNo;
    case QMessageBox::Ok: return TModalResult::mrOk;
    default: return (buttons & mbCancel) || !(buttons & mbNo) ? TModalResult::mrCancel
                                                             : TModalResult::mrNo;
  }
}

QStringList TQtMessageBoxes::OpenFileNames(QWidget* parent, const TFileDialogRequest& request) {
  QFileDialog dialog(parent, request.title, request.directory, request.filter);
  dialog.setObjectName(QStringLiteral("openDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.multiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  // Cancelling gives an empty list, which callers treat as "nothing chosen".
  return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList{};
}

QString TQtMessageBoxes::SaveFileName(QWidget* parent, const TFileDialogRequest& request) {
  QFileDialog dialog(parent, request.title, request.directory, request.filter);
  dialog.setObjectName(QStringLiteral("saveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setDefaultSuffix(request.defaultSuffix);
  if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
  // Cancelling or accepting without a selection both give an empty string. Only the first selected
  // name is returned.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString TQtMessageBoxes::ExistingDirectory(QWidget* parent, const QString& title,
                                           const QString& directory) {
  return QFileDialog::getExistingDirectory(parent, title, directory);
}

bool TQtMessageBoxes::InputText(QWidget* parent, const QString& caption, const QString& prompt,
                                QString& value) {
  // A dialog of its own: the stock input dialog fixes its width to its
  // contents, which may cut the caption.
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("inputDialog"));
  dialog.setWindowTitle(Caption(caption));
  auto* layout = new QVBoxLayout(&dialog);
  auto* label = new QLabel(prompt);
  auto* edit = new QLineEdit(value);
  edit->setObjectName(QStringLiteral("edValue"));
  label->setBuddy(edit);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(label);
  layout->addWidget(edit);
  layout->addWidget(buttons);
  // The minimum width is the larger of the layout's own width and the caption's width, so the
  // title bar is not cut.
  dialog.setMinimumWidth(std::max(dialog.sizeHint().width(), CaptionWidth(dialog.windowTitle())));
  // On cancel the function returns before value is written, so the caller's text stays as it was.
  if (dialog.exec() != QDialog::Accepted) return false;
  value = edit->text();
  return true;
}

bool TQtMessageBoxes::ChooseFont(QWidget* parent, QFont& font) {
  bool ok = false;
  QFont chosen = QFontDialog::getFont(&ok, font, parent);
  // The font is overwritten only when the dialog was accepted.
  if (ok) font = chosen;
  return ok;
}

bool TQtMessageBoxes::ChooseColor(QWidget* parent, QColor& color) {
  QColor chosen = QColorDialog::getColor(color, parent);
  // QColorDialog::getColor returns an invalid colour when cancelled, and the caller's colour is
  // then left alone.
  if (!chosen.isValid()) return false;
  color = chosen;
  return true;
}

int TQtMessageBoxes::Exec(QDialog* dialog) { return dialog->exec(); }

// TQtMessageBoxes::BatchQuestion is defined beside its dialog
// (ui/batch/BatchDialog.cpp).

void RunOnUiThread(const std::function<void()>& call) {
  QCoreApplication* app = QCoreApplication::instance();
  // With no application object, or when already on its thread, the call runs directly. A blocking
  // queued call from the user-interface thread to itself would wait forever. From any other thread
  // the caller blocks until the call has returned, so lambdas may capture the caller's locals by
  // reference.
  if (!app || QThread::currentThread() == app->thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(app, call, Qt::BlockingQueuedConnection);
}

batch::TBatchAnswer TBoxesBatchQuestion::AskBatchQuestion(const std::string& text,
                                                          batch::TBatchButtons buttons,
                                                          batch::TBatchButton focused) {
  batch::TBatchAnswer answer = batch::TBatchAnswer::baNone;
  // The answer is captured by reference and read only after RunOnUiThread has waited for the box
  // to close.
  RunOnUiThread([&] { answer = Boxes().BatchQuestion(parent_, DisplayText(text), buttons, focused); });
  return answer;
}

void TBoxesLogMessage::ShowLogMessage(const std::string& text, batch::TLogMessageKind kind) {
  RunOnUiThread([&] {
    // Error log lines get an error box; every other kind gets an information box.
    if (kind == batch::TLogMessageKind::lmError)
      Boxes().Error(parent_, DisplayText(text));
    else
      Boxes().Information(parent_, DisplayText(text));
  });
}

bool TBoxesBatchQuestion::Confirm(const std::string& text, const std::string& caption) {
  bool yes = false;
  RunOnUiThread([&] {
    // No is the default: Enter pressed by habit must not stop a run.
    yes = Boxes().MessageBox(parent_, DisplayText(text), TMsgDlgType::mtConfirmation, mbYesNo,
                             ToQ(caption), mbNo) == TModalResult::mrYes;
  });
  return yes;
}

IMessageBoxes& Boxes() {
  // This static Qt instance lives for the whole program. Installing an implementation only hides
  // it and never destroys it.
  static TQtMessageBoxes qt;
  return g_installed ? *g_installed : qt;
}

void SetBoxes(IMessageBoxes* boxes) { g_installed = boxes; }

// Pipe parts are read in pairs of description and patterns. "Text files (*.txt)|*.txt|All files
// (*.*)|*.*" becomes "Text files (*.txt);;All files (*)". A lone trailing part without patterns is
// dropped.
QString QtFilter(const QString& pipeFilter) {
  const QStringList parts = pipeFilter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i];
    QString patterns = parts[i + 1];
    // Semicolons between patterns become spaces, so "*.htm;*.html" becomes "*.htm *.html".
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
    const qsizetype open = description.lastIndexOf(QLatin1Char('('));
    // The description's own parenthesised list is cut at the last '(' and rebuilt from the
    // patterns. A description that starts with '(' is kept whole.
    if (open > 0) description = description.left(open).trimmed();
    filters << QStringLiteral("%1 (%2)").arg(description, patterns);
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace pellucid::ui
