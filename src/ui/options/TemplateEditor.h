#pragma once

// The template data editor: the name and description under which the
// current cleaning options are stored as a template.

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace pellucid::options {
class TCommonSettings;
}

namespace pellucid::ui {

class TfmTemplateDataEditor : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kHelpContext = 20;

  TfmTemplateDataEditor(options::TCommonSettings& settings, int selectedIndex,
                        QWidget* parent = nullptr);

  int SelectedIndex() const { return selected_; }
  QString TemplateName() const { return name_; }
  QString Description() const { return description_; }

  void accept() override;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void NameChanged();

  options::TCommonSettings& settings_;
  int selected_ = -1;
  QString name_;
  QString description_;
  QComboBox* cbName_;
  QCheckBox* cbBuiltIn_;
  QPlainTextEdit* meDescription_;
  QPushButton* btnOK_;
};

// Opens the editor; on OK hands back the selected index (-1 for a new
// name), the name and the description.
bool EditTemplateData(options::TCommonSettings& settings, int& selectedIndex, QString& name,
                      QString& description, QWidget* parent = nullptr);

}  // namespace pellucid::ui
