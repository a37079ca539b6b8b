#pragma once

// Answers every box and dialog of the program from a script, at once, and
// records what was asked. A box that the script does not answer gets Cancel
// (or an empty answer) and is counted as unexpected, so that a test can
// fail on it instead of hanging.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

#include "ui/common/MessageBoxes.h"

namespace pellucid::ui::test {

class TScriptedBoxes : public IMessageBoxes {
 public:
  struct Shown {
    TMsgDlgType type;
    QString text;
    TMsgDlgButtons buttons;
    TMsgDlgButtons defaultButton = 0;
  };

  TScriptedBoxes() { SetBoxes(this); }
  ~TScriptedBoxes() override {
    if (&Boxes() == this) SetBoxes(nullptr);
  }

  // Queued answers, taken in order.
  std::deque<TModalResult> answers;
  std::deque<QStringList> openFiles;
  std::deque<QString> saveFiles;
  std::deque<QString> directories;
  std::deque<QString> inputs;  // an empty string cancels
  // Called instead of exec() for a modal window; returns its result. With
  // none queued the window is rejected.
  std::deque<std::function<int(QDialog*)>> dialogs;
  std::deque<batch::TBatchAnswer> batchAnswers;

  std::vector<Shown> shown;
  std::vector<TFileDialogRequest> fileRequests;
  QStringList dialogNames;
  int unexpected = 0;

  QString LastText() const { return shown.empty() ? QString() : shown.back().text; }

  TModalResult MessageBox(QWidget*, const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                          const QString& = {}, TMsgDlgButtons defaultButton = 0) override {
    shown.push_back({type, text, buttons, defaultButton});
    if (answers.empty()) {
      ++unexpected;
      return (buttons & mbCancel) ? TModalResult::mrCancel
             : (buttons & mbNo)   ? TModalResult::mrNo
                                  : TModalResult::mrOk;
    }
    TModalResult r = answers.front();
    answers.pop_front();
    return r;
  }
  QStringList OpenFileNames(QWidget*, const TFileDialogRequest& request) override {
    fileRequests.push_back(request);
    return Take(openFiles);
  }
  QString SaveFileName(QWidget*, const TFileDialogRequest& request) override {
    fileRequests.push_back(request);
    return Take(saveFiles);
  }
  QString ExistingDirectory(QWidget*, const QString&, const QString&) override {
    return Take(directories);
  }
  bool InputText(QWidget*, const QString&, const QString&, QString& value) override {
    QString answer = Take(inputs);
    if (answer.isEmpty()) return false;
    value = answer;
    return true;
  }
  bool ChooseFont(QWidget*, QFont&) override { return false; }
  bool ChooseColor(QWidget*, QColor&) override { return false; }
  batch::TBatchAnswer BatchQuestion(QWidget*, const QString& text, batch::TBatchButtons buttons,
                                    batch::TBatchButton) override {
    shown.push_back({TMsgDlgType::mtConfirmation, text, 0});
    if (batchAnswers.empty()) {
      ++unexpected;
      return batch::HasButton(buttons, batch::TBatchButton::bbCancel) ? batch::TBatchAnswer::baCancel
                                                                      : batch::TBatchAnswer::baNo;
    }
    batch::TBatchAnswer a = batchAnswers.front();
    batchAnswers.pop_front();
    return a;
  }
  int Exec(QDialog* dialog) override {
    dialogNames << dialog->objectName();
    if (dialogs.empty()) {
      ++unexpected;
      return QDialog::Rejected;
    }
    auto handler = std::move(dialogs.front());
    dialogs.pop_front();
    return handler(dialog);
  }

 private:
  template <typename T>
  T Take(std::deque<T>& queue) {
    if (queue.empty()) {
      ++unexpected;
      return T{};
    }
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
  }
};

}  // namespace pellucid::ui::test
