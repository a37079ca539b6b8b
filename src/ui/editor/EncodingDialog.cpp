/*
 * Lets the user pick an output encoding from a combo box whose items carry their code-page numbers
 * as data, with a framed label under it showing the selected encoding's name. SelectEncoding
 * preselects the caller's number, runs the dialog and, on OK, reads the chosen number back through
 * Selected, so the label and the result both follow the combo's current index.
 */
#include "ui/editor/EncodingDialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>

#include "batch/EncodingTexts.h"
#include "platform/CodePage.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

TfmEncodingSelection::TfmEncodingSelection(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmEncodingSelection"));
  setWindowTitle(QStringLiteral("Select encoding"));
  auto* layout = new QVBoxLayout(this);
  cbEncoding_ = new QComboBox;
  cbEncoding_->setObjectName(QStringLiteral("cbEncoding"));
  // Each item's data is the number that Select looks up and Selected returns.
  for (const auto& entry : batch::EncodingComboItems(false))
    cbEncoding_->addItem(ToQ(entry.text), QVariant::fromValue<uint>(entry.number));
  auto* label = new QLabel(QStringLiteral("Output &Encoding"));
  label->setBuddy(cbEncoding_);
  lbName_ = new QLabel;
  lbName_->setObjectName(QStringLiteral("lbEncodingName"));
  lbName_->setFrameShape(QFrame::StyledPanel);
  lbName_->setMinimumWidth(380);
  layout->addWidget(label);
  layout->addWidget(cbEncoding_);
  layout->addWidget(lbName_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                       QDialogButtonBox::Help);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Ok)->setDefault(true);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::helpRequested, this,
          [this] { TCommonObjects::Instance().HelpRequest(kHelpContext, this); });
  connect(cbEncoding_, &QComboBox::currentIndexChanged, this, [this] { ShowName(); });
  // Starts on the first entry so the name label is not blank on opening; Select may move away from
  // it afterwards.
  if (cbEncoding_->count() > 0) cbEncoding_->setCurrentIndex(0);
  ShowName();
}

void TfmEncodingSelection::ShowName() {
  uint32_t number = 0;
  lbName_->setText(Selected(number) ? ToQ(batch::EncodingNameText(number)) : QString());
}

void TfmEncodingSelection::Select(uint32_t number) {
  if (number == 0) number = platform::SystemAnsiCodePage();
  // findData gives -1 for a number not in the list, which clears the selection; Selected then
  // reports false and ShowName empties the label.
  cbEncoding_->setCurrentIndex(cbEncoding_->findData(QVariant::fromValue<uint>(number)));
  ShowName();
}

bool TfmEncodingSelection::Selected(uint32_t& number) const {
  if (cbEncoding_->currentIndex() < 0) return false;
  number = cbEncoding_->currentData().toUInt();
  return true;
}

bool SelectEncoding(QWidget* parent, uint32_t& number) {
  TfmEncodingSelection dialog(parent);
  dialog.Select(number);
  // Any outcome but Accepted leaves `number` as the caller passed it.
  if (Boxes().Exec(&dialog) != QDialog::Accepted) return false;
  return dialog.Selected(number);
}

}  // namespace pellucid::ui
