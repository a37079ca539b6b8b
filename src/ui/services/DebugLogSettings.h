#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace pellucid::ui {

// Switches the trace log on and off while the program runs, names its
// file and opens it. The choices are not stored.
class TfmDebugLogSettings : public QDialog {
 public:
  static constexpr int kHelpContext = 21;
  explicit TfmDebugLogSettings(QWidget* parent = nullptr);

  void accept() override;
  // The row's "..." and "View..." buttons (0: this program's file, 1: the
  // companion's, hidden).
  void Browse(int row);
  void View(int row);

 private:
  QCheckBox* cbEnableOutputDebugString_;
  QCheckBox* cbWriteDebugLogToFile_;
  QCheckBox* cbRewriteOldEntries_;
  QLineEdit* edits_[2];
};

}  // namespace pellucid::ui
