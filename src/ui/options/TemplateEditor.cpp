/*
 * Lets the user pick an existing template or type a new name, and edit the description that goes
 * with it. The name box lists the templates in their stored order. NameChanged turns the text into
 * an index and shows the template's built-in state and description; it also turns OK on or off.
 * accept refuses built-in templates and asks before replacing an existing one; only then are the
 * index, name and description stored. EditTemplateData wraps the dialog and writes its results to
 * the caller's variables on OK only.
 */
#include "ui/options/TemplateEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/Messages.h"
#include "options/Settings.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

TfmTemplateDataEditor::TfmTemplateDataEditor(options::TCommonSettings& settings,
                                             int selectedIndex, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setObjectName(QStringLiteral("fmTemplateDataEditor"));
  setWindowTitle(QStringLiteral("Template data editor"));

  cbName_ = new QComboBox(this);
  cbName_->setObjectName(QStringLiteral("cbName"));
  cbName_->setEditable(true);
  // A typed name is not added as an item, so the item indexes keep matching the template indexes
  // that NameChanged relies on.
  cbName_->setInsertPolicy(QComboBox::NoInsert);
  for (int i = 0; i < settings_.Templates().Count(); ++i)
    cbName_->addItem(ToQ(settings_.Template(i)->Name()));
  cbBuiltIn_ = new QCheckBox(QStringLiteral("Built-In"), this);
  cbBuiltIn_->setObjectName(QStringLiteral("cbBuiltIn"));
  // Shows the template's state only; it cannot be changed.
  cbBuiltIn_->setEnabled(false);
  meDescription_ = new QPlainTextEdit(this);
  meDescription_->setObjectName(QStringLiteral("meDescription"));
  meDescription_->setTabChangesFocus(true);

  auto* buttons = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  btnOK_ = buttons->button(QDialogButtonBox::Ok);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  btnOK_->setText(QStringLiteral("&OK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  buttons->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("btnHelp"));
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmTemplateDataEditor::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this,
          [this] { TCommonObjects::Instance().HelpRequest(kHelpContext, this); });

  auto* form = new QFormLayout;
  auto* nameLabel = new QLabel(QStringLiteral("Template &name:"), this);
  nameLabel->setBuddy(cbName_);
  form->addRow(nameLabel, cbName_);
  form->addRow(QString(), cbBuiltIn_);
  auto* descriptionLabel = new QLabel(QStringLiteral("&Description:"), this);
  descriptionLabel->setBuddy(meDescription_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(descriptionLabel);
  layout->addWidget(meDescription_, 1);
  layout->addWidget(buttons);
  resize(420, 300);

  // An index outside the list leaves no item selected and the name box empty, so OK starts out
  // off.
  const bool valid = selectedIndex >= 0 && selectedIndex < cbName_->count();
  cbName_->setCurrentIndex(valid ? selectedIndex : -1);
  if (!valid) cbName_->setEditText(QString());
  // Typing and picking from the list both lead to NameChanged; the call below sets the first
  // state.
  connect(cbName_, &QComboBox::editTextChanged, this, [this] { NameChanged(); });
  connect(cbName_, &QComboBox::currentIndexChanged, this, [this] { NameChanged(); });
  NameChanged();
}

void TfmTemplateDataEditor::NameChanged() {
  // The name box's item: the template whose name was picked or typed.
  selected_ = cbName_->findText(cbName_->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
  const options::TOptTemplate* chosen = selected_ >= 0 ? settings_.Template(selected_) : nullptr;
  QPalette palette = meDescription_->palette();
  // For a new name the description keeps whatever it holds, and OK needs a non-empty name.
  if (!chosen) {
    cbBuiltIn_->setChecked(false);
    meDescription_->setReadOnly(false);
    palette.setColor(QPalette::Base, this->palette().color(QPalette::Base));
    btnOK_->setEnabled(!cbName_->currentText().isEmpty());
  } else {
    cbBuiltIn_->setChecked(chosen->BuiltIn());
    meDescription_->setPlainText(ToQ(chosen->Description));
    meDescription_->setReadOnly(chosen->BuiltIn());
    // A built-in template's description gets the button colour, so it looks read-only.
    palette.setColor(QPalette::Base, this->palette().color(
                                         chosen->BuiltIn() ? QPalette::Button : QPalette::Base));
    btnOK_->setEnabled(!chosen->BuiltIn());
  }
  meDescription_->setPalette(palette);
}

void TfmTemplateDataEditor::accept() {
  const QString name = cbName_->currentText();
  const int found = options::FindTemplate(settings_, FromQ(name));
  if (found >= 0) {
    // The error keeps the dialog open, so the user can pick another name.
    if (settings_.Template(found)->BuiltIn()) {
      Boxes().Error(this, DisplayText(core::MessageText(core::msg::sNoBuiltInTemplatesChange)));
      return;
    }
    // Any answer but Yes, Cancel included, keeps the dialog open with nothing stored.
    if (Boxes().MessageBox(this, DisplayText(core::MessageText(core::msg::sReplaceTemplatePrompt)),
                           TMsgDlgType::mtConfirmation, mbYesNoCancel) != TModalResult::mrYes)
      return;
  }
  // -1 for a new name, or the index of the template to be replaced.
  selected_ = found;
  name_ = name;
  description_ = meDescription_->toPlainText();
  QDialog::accept();
}

void TfmTemplateDataEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    TCommonObjects::Instance().HelpRequest(kHelpContext, this);
    return;
  }
  QDialog::keyPressEvent(event);
}

// selectedIndex, name and description are read on entry and written only when the dialog is
// accepted.
bool EditTemplateData(options::TCommonSettings& settings, int& selectedIndex, QString& name,
                      QString& description, QWidget* parent) {
  TfmTemplateDataEditor editor(settings, selectedIndex, parent);
  if (Boxes().Exec(&editor) != QDialog::Accepted) return false;
  selectedIndex = editor.SelectedIndex();
  name = editor.TemplateName();
  description = editor.Description();
  return true;
}

}  // namespace pellucid::ui
