#pragma once

// The encoding selection dialog used when the editor saves a file in
// another encoding.

#include <QDialog>
#include <cstdint>

class QComboBox;
class QLabel;

namespace pellucid::ui {

class TfmEncodingSelection : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 19;
  explicit TfmEncodingSelection(QWidget* parent = nullptr);
  // Selects the number's entry (0 is the ANSI code page); none when absent.
  void Select(uint32_t number);
  // The selected entry's number; false when nothing is selected.
  bool Selected(uint32_t& number) const;
  QComboBox* List() const { return cbEncoding_; }
  QLabel* NameLabel() const { return lbName_; }

 private:
  void ShowName();
  QComboBox* cbEncoding_;
  QLabel* lbName_;
};

// Runs the dialog; true with `number` changed on OK.
bool SelectEncoding(QWidget* parent, uint32_t& number);

}  // namespace pellucid::ui
