#pragma once

// Every message box, input box, file dialog and modal window of the program
// goes through one interface. The desktop program shows real dialogs; tests
// install a scripted implementation that answers at once, so that no test
// ever waits on a modal box.

#include <QString>
#include <QStringList>
#include <functional>
#include <string>

#include "batch/BatchQuestion.h"
#include "batch/ConversionLogger.h"
#include "options/IMessageBoxes.h"

class QColor;
class QDialog;
class QFont;
class QWidget;

namespace pellucid::ui {

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };

// Buttons of a message box, combined as a bit set.
enum TMsgDlgBtn : unsigned { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8 };
using TMsgDlgButtons = unsigned;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;

// The button that closed a box; the values are the usual modal results.
enum class TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7 };

// A file dialog's wishes. Filters are Qt filters ("Text (*.txt);;All files (*)").
struct TFileDialogRequest {
  QString title;
  QString filter;
  QString defaultSuffix;  // without the dot
  QString directory;      // the folder to start in
  QString fileName;       // the name to start with
  bool multiSelect = false;
};

class IMessageBoxes : public options::IMessageBoxes {
 public:
  // A message box; `caption` empty gives the program's title; `defaultButton`
  // (one of `buttons`, 0: the toolkit's choice) is the one Enter presses.
  // Returns the pressed button (mrCancel, or mrNo without Cancel, when
  // closed).
  virtual TModalResult MessageBox(QWidget* parent, const QString& text, TMsgDlgType type,
                                  TMsgDlgButtons buttons, const QString& caption = {},
                                  TMsgDlgButtons defaultButton = 0) = 0;
  // Empty when cancelled.
  virtual QStringList OpenFileNames(QWidget* parent, const TFileDialogRequest& request) = 0;
  virtual QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) = 0;
  virtual QString ExistingDirectory(QWidget* parent, const QString& title,
                                    const QString& directory) = 0;
  // An input box; false when cancelled (value unchanged).
  virtual bool InputText(QWidget* parent, const QString& caption, const QString& prompt,
                         QString& value) = 0;
  virtual bool ChooseFont(QWidget* parent, QFont& font) = 0;
  virtual bool ChooseColor(QWidget* parent, QColor& color) = 0;
  // Runs a modal window of the program; returns its result code
  // (QDialog::Accepted or Rejected).
  virtual int Exec(QDialog* dialog) = 0;
  // The batch question with the offered buttons (Yes, No, Yes to All, No
  // to All, Abort, Cancel); never answers with a button not offered.
  virtual batch::TBatchAnswer BatchQuestion(QWidget* parent, const QString& text,
                                            batch::TBatchButtons buttons,
                                            batch::TBatchButton focused) = 0;

  // The options layer's error box.
  void ShowError(const std::string& text) override;

  // Shortcuts for the four kinds.
  void Error(QWidget* parent, const QString& text);
  void Information(QWidget* parent, const QString& text);
  bool Confirm(QWidget* parent, const QString& text);
};

// Real dialogs.
class TQtMessageBoxes : public IMessageBoxes {
 public:
  TModalResult MessageBox(QWidget* parent, const QString& text, TMsgDlgType type,
                          TMsgDlgButtons buttons, const QString& caption = {},
                          TMsgDlgButtons defaultButton = 0) override;
  QStringList OpenFileNames(QWidget* parent, const TFileDialogRequest& request) override;
  QString SaveFileName(QWidget* parent, const TFileDialogRequest& request) override;
  QString ExistingDirectory(QWidget* parent, const QString& title,
                            const QString& directory) override;
  bool InputText(QWidget* parent, const QString& caption, const QString& prompt,
                 QString& value) override;
  bool ChooseFont(QWidget* parent, QFont& font) override;
  bool ChooseColor(QWidget* parent, QColor& color) override;
  int Exec(QDialog* dialog) override;
  batch::TBatchAnswer BatchQuestion(QWidget* parent, const QString& text,
                                    batch::TBatchButtons buttons,
                                    batch::TBatchButton focused) override;
};

// The questions of code without windows (duplicates when adding, the
// overwrite question of a run) asked through Boxes(). A call from another
// thread is carried out on the user-interface thread, and the caller waits.
class TBoxesBatchQuestion : public batch::IBatchQuestion {
 public:
  explicit TBoxesBatchQuestion(QWidget* parent = nullptr) : parent_(parent) {}
  batch::TBatchAnswer AskBatchQuestion(const std::string& text, batch::TBatchButtons buttons,
                                       batch::TBatchButton focused) override;
  bool Confirm(const std::string& text, const std::string& caption) override;

 private:
  QWidget* parent_;
};

// The message boxes that log lines ask for, shown through Boxes() on the
// user-interface thread (the calling thread waits until it is closed).
class TBoxesLogMessage : public batch::ILogMessageBox {
 public:
  explicit TBoxesLogMessage(QWidget* parent = nullptr) : parent_(parent) {}
  void ShowLogMessage(const std::string& text, batch::TLogMessageKind kind) override;

 private:
  QWidget* parent_;
};

// Runs `call` on the user-interface thread and waits for it; at once when
// already there.
void RunOnUiThread(const std::function<void()>& call);

// The implementation in use: the Qt one unless another was installed.
IMessageBoxes& Boxes();
// Installs an implementation (not owned); null goes back to the Qt one.
void SetBoxes(IMessageBoxes* boxes);

// Turns a filter of the form "Text files (*.txt)|*.txt|All files (*.*)|*.*"
// into Qt's form; "*.*" becomes "*".
QString QtFilter(const QString& pipeFilter);

}  // namespace pellucid::ui
