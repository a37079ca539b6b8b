/*
 * Edits a semicolon-separated list held in a line edit as a list of separate items. The text is
 * split into items and shown in a TfrmItemsList inside the TfmItemsEditor2 dialog. EditListField
 * writes the joined items back only on OK, using either the tag list rules or the plain delimiter
 * pair rules. The frame keeps its buttons in step with the selection through UpdateButtons, which
 * runs after each add, edit, delete, move, selection change and other key release. In file list
 * mode the frame adds files from an open dialog instead of asking for text.
 */
#include "ui/options/ItemsEditor.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/StringList.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

// A tag list's delimiter and quoting without its sorting and duplicate rule.
core::TStringList PlainTagList() {
  // Both the split and the join build on this list, so they share the ';' delimiter, and repeated
  // items are kept.
  core::TStringList list;
  list.SetDelimiter(';');
  list.SetDuplicates(core::dupAccept);
  return list;
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& tip, int picture,
                        const QString& text = {}) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setToolTip(tip);
  if (picture >= 0) b->setIcon(TCommonObjects::Instance().Image(picture));
  if (!text.isEmpty()) b->setText(text);
  return b;
}

}  // namespace

QStringList SplitTagListText(const QString& text) {
  core::TStringList list = PlainTagList();
  // The text is parsed with the list's delimiter and quoting rules, and each resulting string
  // becomes one item, in order.
  list.SetDelimitedText(FromQ(text));
  QStringList items;
  for (int i = 0; i < list.Count(); ++i) items << ToQ(list[i]);
  return items;
}

QString JoinTagListItems(const QStringList& items) {
  core::TStringList list = PlainTagList();
  // Uses the same list rules as SplitTagListText to build the text.
  for (const QString& item : items) list.Add(FromQ(item));
  return ToQ(list.DelimitedText());
}

TfrmItemsList::TfrmItemsList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmItemsList"));
  group_ = new QGroupBox(QStringLiteral("Here you may edit the list of items"), this);
  group_->setObjectName(QStringLiteral("gbItems"));
  lbItems_ = new QListWidget(group_);
  lbItems_->setObjectName(QStringLiteral("lbItems"));
  lbItems_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Key releases on the list go through eventFilter for the keypad and Space shortcuts.
  lbItems_->installEventFilter(this);

  btnAdd_ = ToolButton(group_, "btnAdd", QStringLiteral("Add"), img::AddFiles);
  btnDelete_ = ToolButton(group_, "btnDelete", QStringLiteral("Delete"), img::Delete);
  btnUp_ = ToolButton(group_, "btnUp", QStringLiteral("Move up"), img::MoveUp);
  btnDown_ = ToolButton(group_, "btnDown", QStringLiteral("Move down"), img::MoveDown);
  btnEdit_ = ToolButton(group_, "btnEdit", QStringLiteral("Edit"), -1, QStringLiteral("..."));

  auto* buttons = new QVBoxLayout;
  for (QToolButton* b : {btnAdd_, btnDelete_, btnUp_, btnDown_, btnEdit_}) buttons->addWidget(b);
  buttons->addStretch();
  auto* inner = new QHBoxLayout(group_);
  inner->addWidget(lbItems_, 1);
  inner->addLayout(buttons);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(group_);

  connect(btnAdd_, &QToolButton::clicked, this, [this] { AddItem(); });
  connect(btnDelete_, &QToolButton::clicked, this, [this] { DeleteItems(); });
  connect(btnUp_, &QToolButton::clicked, this, [this] { MoveItem(true); });
  connect(btnDown_, &QToolButton::clicked, this, [this] { MoveItem(false); });
  connect(btnEdit_, &QToolButton::clicked, this, [this] { EditItem(); });
  connect(lbItems_, &QListWidget::itemDoubleClicked, this, [this] { EditItem(); });
  connect(lbItems_, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
  // Sets the starting state: with no items, every button but Add is disabled.
  UpdateButtons();
}

void TfrmItemsList::SetFileListMode(bool on) {
  fileListMode_ = on;
  // Files are only added through the open dialog, so the Edit button is hidden; EditItem can still
  // run on double-click and Space.
  btnEdit_->setVisible(!on);
}

QStringList TfrmItemsList::Items() const {
  QStringList items;
  for (int i = 0; i < lbItems_->count(); ++i) items << lbItems_->item(i)->text();
  return items;
}

void TfrmItemsList::SetItems(const QStringList& items) {
  lbItems_->clear();
  lbItems_->addItems(items);
  UpdateButtons();
}

void TfrmItemsList::SetCaption(const QString& caption) { group_->setTitle(caption); }

void TfrmItemsList::UpdateButtons() {
  const QList<QListWidgetItem*> selected = lbItems_->selectedItems();
  const int count = lbItems_->count();
  const bool one = selected.size() == 1;
  const int row = one ? lbItems_->row(selected.front()) : -1;
  btnDelete_->setEnabled(!selected.isEmpty());
  // Up needs a single selected row with a row above it, and Down needs one with a row below it.
  // With three items and row 2 selected, Up is enabled and Down is not.
  btnUp_->setEnabled(one && count > 1 && row > 0);
  btnDown_->setEnabled(one && count >= 2 && row < count - 1);
  btnEdit_->setEnabled(one);
}

void TfrmItemsList::AddItem() {
  if (fileListMode_) {
    TFileDialogRequest request;
    request.filter = Filter;
    request.defaultSuffix = DefaultExt;
    request.multiSelect = true;
    // Items() is read again for each chosen file, so a file already in the list is skipped.
    for (const QString& file : Boxes().OpenFileNames(this, request))
      if (!Items().contains(file)) lbItems_->addItem(file);
  } else {
    QString value;
    // A cancelled or empty input adds nothing; the same text may still be added more than once.
    if (Boxes().InputText(this, DlgCaption, DlgPrompt, value) && !value.isEmpty())
      lbItems_->addItem(value);
  }
  UpdateButtons();
}

void TfrmItemsList::EditItem() {
  const QList<QListWidgetItem*> selected = lbItems_->selectedItems();
  if (selected.size() != 1) return;
  QListWidgetItem* item = selected.front();
  QString value = item->text();
  // On cancel the text stays; the item is reselected either way.
  if (Boxes().InputText(this, DlgCaption, DlgPrompt, value)) item->setText(value);
  item->setSelected(true);
  UpdateButtons();
}

void TfrmItemsList::DeleteItems() {
  const QList<QListWidgetItem*> selected = lbItems_->selectedItems();
  if (selected.isEmpty()) return;
  // Finds the smallest selected row, then selects the row before it, clamped to the list. Deleting
  // rows 3 and 5 of six leaves four items and selects row 2; deleting row 0 selects the new row 0.
  int first = lbItems_->count();
  for (QListWidgetItem* item : selected) first = std::min(first, lbItems_->row(item));
  // Deleting a QListWidgetItem also removes it from its list widget.
  qDeleteAll(selected);
  if (lbItems_->count() > 0) {
    const int next = std::clamp(first - 1, 0, lbItems_->count() - 1);
    lbItems_->setCurrentRow(next, QItemSelectionModel::ClearAndSelect);
  }
  UpdateButtons();
}

void TfrmItemsList::MoveItem(bool up) {
  const QList<QListWidgetItem*> selected = lbItems_->selectedItems();
  if (selected.size() != 1) return;
  const int row = lbItems_->row(selected.front());
  const int target = up ? row - 1 : row + 1;
  if (target < 0 || target >= lbItems_->count()) return;
  // takeItem detaches the item without deleting it, so insertItem can put the same object back at
  // the target row. ClearAndSelect leaves it as the only selection, so repeated clicks keep moving
  // it.
  QListWidgetItem* item = lbItems_->takeItem(row);
  lbItems_->insertItem(target, item);
  lbItems_->setCurrentRow(target, QItemSelectionModel::ClearAndSelect);
  UpdateButtons();
}

bool TfrmItemsList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lbItems_ && event->type() == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Keypad keys carry KeypadModifier, which is masked out so the plain-key test still passes for
    // them; Space with Shift or Ctrl is not handled here.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods == Qt::NoModifier) {
      const bool keypad = key->modifiers() & Qt::KeypadModifier;
      if (keypad && key->key() == Qt::Key_Minus) {
        if (!lbItems_->selectedItems().isEmpty()) DeleteItems();
        // Keypad minus is consumed even when nothing is selected.
        return true;
      }
      if (keypad && key->key() == Qt::Key_Plus) {
        AddItem();
        return true;
      }
      if (key->key() == Qt::Key_Space) {
        EditItem();
        return true;
      }
    }
    // Other releases, such as arrow keys that moved the selection, refresh the buttons and then go
    // on to the list.
    UpdateButtons();
  }
  return QWidget::eventFilter(watched, event);
}

// Holds one TfrmItemsList above OK and Cancel; callers fill and read the list through Frame().
TfmItemsEditor2::TfmItemsEditor2(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmItemsEditor2"));
  setWindowTitle(QStringLiteral("Items Editor"));
  frame_ = new TfrmItemsList(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->setObjectName(QStringLiteral("bbItemsEditor"));
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(frame_, 1);
  layout->addWidget(buttons);
  resize(420, 360);
}

namespace {

// The items editor on the text of `edit`, split and joined by the given
// rules; true on OK.
template <typename Split, typename Join>
bool EditListField(QLineEdit* edit, const QString& labelCaption, Split split, Join join) {
  TfmItemsEditor2 dialog(edit ? edit->window() : nullptr);
  TfrmItemsList* frame = dialog.Frame();
  frame->SetItems(split(edit->text()));
  frame->SetCaption(labelCaption);
  QString caption = labelCaption;
  // Only the first '&', the accelerator mark, is dropped for the input box title, so '&Files'
  // becomes 'Files'; the prompt keeps the caption as given.
  const int amp = caption.indexOf(QLatin1Char('&'));
  if (amp >= 0) caption.remove(amp, 1);
  frame->DlgCaption = caption;
  frame->DlgPrompt = labelCaption;
  // On cancel the edit's text is left as it was.
  if (Boxes().Exec(&dialog) != QDialog::Accepted) return false;
  edit->setText(join(frame->Items()));
  return true;
}

}  // namespace

bool EditTagList(QLineEdit* edit, const QString& labelCaption) {
  return EditListField(edit, labelCaption, SplitTagListText, JoinTagListItems);
}

QStringList SplitDelimiterPairs(const QString& text) {
  QStringList pairs;
  // Each piece is trimmed and its inner runs of whitespace are cut to one space, and empty pieces
  // are dropped, so ' ( ) ;; [ ] ' gives '( )' and '[ ]'.
  for (const QString& pair : text.split(QLatin1Char(';'))) {
    const QString p = pair.simplified();
    if (!p.isEmpty()) pairs.push_back(p);
  }
  return pairs;
}

bool EditDelimiterPairs(QLineEdit* edit, const QString& labelCaption) {
  // Items are joined with a bare ';', so the example above comes back as '( );[ ]'.
  return EditListField(edit, labelCaption, SplitDelimiterPairs,
                       [](const QStringList& items) { return items.join(QLatin1Char(';')); });
}

}  // namespace pellucid::ui
