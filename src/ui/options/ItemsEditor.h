#pragma once

// The items editor: a reusable frame that edits a list of names (tag names
// or, in file-list mode, files) in a list box with add, delete, move and
// edit buttons, and the dialog that edits one tag-list field with it.

#include <QDialog>
#include <QStringList>
#include <QWidget>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace pellucid::ui {

// A tag-list text split into its items in the order of the text (the
// parsing rules of a tag list, without its sorting), and items joined back
// into one text with the quoting of a tag list.
QStringList SplitTagListText(const QString& text);
QString JoinTagListItems(const QStringList& items);

class TfrmItemsList : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmItemsList(QWidget* parent = nullptr);

  // "Add" picks files with the open dialog; the edit button is hidden.
  bool FileListMode() const { return fileListMode_; }
  void SetFileListMode(bool on);
  // Caption and prompt of the input box that adds and edits items.
  QString DlgCaption;
  QString DlgPrompt;
  // Handed to the open dialog in file-list mode (Qt filter form).
  QString Filter;
  QString DefaultExt;

  QStringList Items() const;
  void SetItems(const QStringList& items);
  void SetCaption(const QString& caption);

  // The buttons' actions, public for the dialog's keys and for tests.
  void AddItem();
  void EditItem();
  void DeleteItems();
  void MoveItem(bool up);
  void UpdateButtons();

  QListWidget* List() const { return lbItems_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool fileListMode_ = false;
  QGroupBox* group_ = nullptr;
  QListWidget* lbItems_ = nullptr;
  QToolButton* btnAdd_ = nullptr;
  QToolButton* btnDelete_ = nullptr;
  QToolButton* btnUp_ = nullptr;
  QToolButton* btnDown_ = nullptr;
  QToolButton* btnEdit_ = nullptr;
};

// The dialog "Items Editor" around one frame.
class TfmItemsEditor2 : public QDialog {
  Q_OBJECT

 public:
  explicit TfmItemsEditor2(QWidget* parent = nullptr);
  TfrmItemsList* Frame() const { return frame_; }

 private:
  TfrmItemsList* frame_;
};

// Opens the items editor on the text of `edit` with the field's label as
// caption and writes the edited list back into it; true on OK.
bool EditTagList(QLineEdit* edit, const QString& labelCaption);

// The same for a list of template mark pairs ("{{ }};{% %}"): one item per
// pair, the items joined with ";".
QStringList SplitDelimiterPairs(const QString& text);
bool EditDelimiterPairs(QLineEdit* edit, const QString& labelCaption);

}  // namespace pellucid::ui
