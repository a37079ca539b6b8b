#pragma once

// The question box for questions that may repeat over many files: besides
// Yes and No it offers Yes to All, No to All, Abort and Cancel, so that the
// caller can remember a blanket answer.

#include <QDialog>
#include <QRect>

#include "batch/BatchQuestion.h"

class QLabel;
class QPushButton;

namespace pellucid::ui {

class TfmBatchDialog : public QDialog {
  Q_OBJECT

 public:
  // Gap between two buttons of the row.
  static constexpr int kButtonGap = 7;

  explicit TfmBatchDialog(QWidget* parent = nullptr);

  // Keeps only the wanted buttons (closing the gaps, the dialog narrower by
  // each removed button's width and the gap) and focuses `focused`.
  void SetButtons(batch::TBatchButtons wanted, batch::TBatchButton focused);
  batch::TBatchButtons Buttons() const { return present_; }
  QPushButton* Button(batch::TBatchButton button) const;
  void SetMessage(const QString& text);
  // The message with every line that names an existing file or folder
  // shortened as a path to the label's width.
  void SetMessageWithPaths(const QString& text);
  QString Message() const;
  // The replace confirmation next to the caret: horizontally at the caret
  // (kept inside the area), above the caret line when it lies in the lower
  // third of the area, else below it.
  void PlaceNear(const QRect& area, int caretX, const QString& found, int caretLineBottom,
                 int caretLineTop);
  // The answer of the pressed button (baNone while none was pressed).
  batch::TBatchAnswer Answer() const { return answer_; }

  // Shows the dialog modally (through the message box interface) and
  // returns the answer; never one that was not offered.
  static batch::TBatchAnswer Ask(QWidget* parent, const QString& text, batch::TBatchButtons wanted,
                                 batch::TBatchButton focused);

 protected:
  void reject() override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void Layout();

  QLabel* icon_ = nullptr;
  QLabel* message_ = nullptr;
  QPushButton* buttons_[6] = {};
  batch::TBatchButtons present_ = 0x3f;
  batch::TBatchButton focused_ = batch::TBatchButton::bbNo;
  batch::TBatchAnswer answer_ = batch::TBatchAnswer::baNone;
};

}  // namespace pellucid::ui
