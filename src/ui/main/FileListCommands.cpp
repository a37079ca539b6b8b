// The commands of the main window on the project's items: adding, deleting,
// moving, checking, sorting, the item options, and the list's refresh,
// enabling rules and status text.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QCoreApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QStatusBar>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "batch/BatchConvOpt.h"
#include "core/Messages.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/main/FileListView.h"
#include "ui/main/MainWindow.h"
#include "ui/batch/StatisticsView.h"
#include "ui/main/ProjectFileModel.h"
#include "ui/options/ItemOptions.h"

namespace pellucid::ui {

// Selected rows come back from the selection model in no promised order. Sorting them ascending
// lets callers use first() and last() as the topmost and bottommost selected rows, which the Move
// Up/Down checks rely on.
QList<int> TfmMain::SelectedRows() const {
  QList<int> rows;
  for (const QModelIndex& index : lvFiles_->selectionModel()->selectedRows()) rows << index.row();
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Rows outside the model are skipped, and an empty list leaves nothing selected. The current row
// is set with NoUpdate before the new selection, so setting it adds nothing. ClearAndSelect then
// replaces the whole old selection, and a current of -1 leaves the current index where it was.
void TfmMain::SelectRows(const QList<int>& rows, int current) {
  QItemSelection selection;
  for (int row : rows)
    if (row >= 0 && row < model_->rowCount())
      selection.select(model_->index(row, 0), model_->index(row, TProjectFileModel::colCount - 1));
  QItemSelectionModel* sm = lvFiles_->selectionModel();
  if (current >= 0 && current < model_->rowCount())
    sm->setCurrentIndex(model_->index(current, 0), QItemSelectionModel::NoUpdate);
  sm->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The current row wins when it is selected; otherwise the topmost selected row is used. Example:
// with rows 2 and 5 selected, current 5 gives item 5 and current 3 gives item 2. Nothing selected
// gives nullptr.
batch::TAggrConvOpt* TfmMain::SelectedItem() const {
  const QModelIndex current = lvFiles_->selectionModel()->currentIndex();
  if (current.isValid() && lvFiles_->selectionModel()->isRowSelected(current.row(), {}))
    return model_->Item(current.row());
  const QList<int> rows = SelectedRows();
  return rows.isEmpty() ? nullptr : model_->Item(rows.first());
}

QString TfmMain::StatusText() const {
  QString text;
  // Example: a project "a.pelcd" holding 3 items gives "a.pelcd: 3 items in list to process"; an
  // unnamed project shows no prefix.
  if (!project_->FileName().empty()) text = ToQ(project_->FileName()) + QStringLiteral(": ");
  if (project_->Count() == 0)
    text += QStringLiteral("Nothing to process. To add files, use \"Items->Add files...\"");
  else
    text += QStringLiteral("%1 items in list to process").arg(project_->Count());
  return text;
}

void TfmMain::RefreshList(bool clearSortIndicator, bool saved) {
  // A call made while a refresh is under way returns at once, so refreshes never nest.
  if (refreshing_) return;
  refreshing_ = true;
  if (clearSortIndicator) {
    sortColumn_ = -1;
    lvFiles_->header()->setSortIndicatorShown(false);
  }
  // A changed row count, after adds or removals, needs a full reset. With the same count, only the
  // rows' data is reported as changed, which keeps the current selection.
  if (model_->rowCount() != project_->Count()) model_->Reset();
  else model_->RowsChanged(0, project_->Count() - 1);
  lvFiles_->LayoutColumns();
  // Selecting the first row means commands that need a selection have one after a refresh.
  if (project_->Count() > 0 && !lvFiles_->selectionModel()->hasSelection()) SelectRows({0}, 0);
  UpdateCommands();
  lbStatus_->setText(StatusText());
  // Callers pass false after any edit, which marks the project unsaved.
  SetSaved(saved);
  refreshing_ = false;
}

void TfmMain::UpdateCommands() {
  const QList<int> rows = SelectedRows();
  const bool any = !rows.isEmpty();
  const bool one = rows.size() == 1;
  const bool items = project_->Count() > 0;
  // idle means no run is in progress; most commands below are disabled during a run.
  const bool idle = !running_;
  const batch::TAggrConvOpt* item = one ? model_->Item(rows.first()) : nullptr;
  bool result = false;
  // result is true when at least one selected item has been converted, which the first-resulting
  // commands need.
  for (int row : rows) {
    const batch::TAggrConvOpt* i = model_->Item(row);
    if (i && i->State == batch::kItemConverted) result = true;
  }
  auto enable = [this](const char* name, bool on) {
    if (QAction* a = Find(name)) a->setEnabled(on);
  };
  for (const char* n : {"miEnable", "miDisable", "miClearItemInfo", "miDelete", "miEditSelected",
                        "miResetSelected", "miOptimizeSelected"})
    enable(n, any && idle);
  // Because the rows are sorted, Move Up is refused when the top selected row is 0 and Move Down
  // when the bottom one is the last row. The && stops the check before first() or last() is called
  // on an empty list.
  enable("miMoveUp", any && idle && rows.first() > 0);
  enable("miMoveDown", any && idle && rows.last() < project_->Count() - 1);
  // Disabled when the single item already uses the default options holder, since there is then
  // nothing to copy.
  enable("miUseSelectedAsDefault",
         one && idle && item && item->OptionsHolder() != project_->DefaultOptionsHolder());
  for (const char* n : {"miEnableAll", "miDisableAll", "miClearItemInfoAll", "miDeleteAll",
                        "miDeleteInvalid", "miResetAll", "miOptimizeAll"})
    enable(n, items && idle);
  enable("miOpenInput", one);
  enable("miBrowseResulted", one && item && item->State == batch::kItemConverted);
  enable("miInspectResult", one && item && item->Statistics() && idle);
  enable("miCompareWithOriginal", one && item && item->Statistics() && idle);
  enable("miEditFirstResulting", result && idle);
  enable("miBrowseFirstResulting", result && idle);
  for (const char* n : {"miNewProject", "miOpenProject", "miSaveProjectAs", "miAddFiles", "miAddFolder",
                        "miEditDefault", "miSettings"})
    enable(n, idle);
  // Saving is offered only while there are unsaved changes.
  enable("miSaveProject", !saved_ && idle);
  if (reopenMenu_) reopenMenu_->setEnabled(idle);
  // The pop-up's twins follow their originals.
  for (const auto& [twin, original] : popupTwins_) twin->setEnabled(original->isEnabled());
}

void TfmMain::SelectionChanged() {
  UpdateCommands();
  ShowSelectedItemInfo();
}

// Called before items are removed or their statistics cleared. The statistics view forgets what it
// shows and then shows the selection again.
void TfmMain::ClearItemViews() {
  if (statisticsSaver_) {
    statisticsSaver_->Forget();
    ShowSelectedItemInfo();
  }
}

void TfmMain::ShowFileListMenu(const QPoint& pos) {
  // The pop-up's twin actions copy their enabled state in UpdateCommands, so that runs first to
  // match the current selection.
  UpdateCommands();
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("pmFiles"));
  for (const char* n : {"pmOptimizeSelected", "pmEnableSelected", "pmDisableSelected", "pmEditSelected"})
    menu.addAction(Find(n));
  menu.addSeparator();
  menu.addAction(Find("pmOptimizeAll"));
  menu.addSeparator();
  for (const char* n : {"pmOpenOriginal", "pmEditFirstResulted", "pmBrowseFirstResulted"})
    menu.addAction(Find(n));
  // pos is in viewport coordinates, so it is mapped from the viewport. exec blocks until the menu
  // closes, and the menu lives only on the stack.
  menu.exec(lvFiles_->viewport()->mapToGlobal(pos));
}

// folders marks every name as a folder; detectFolders checks each name on disk instead. The shared
// answer lets ConfirmAdd carry a reply from one name to the next, and a cancel reply ends the
// loop.
void TfmMain::AddNames(const QStringList& names, bool detectFolders, bool folders) {
  if (running_ || names.isEmpty()) return;
  batch::TBatchAnswer answer = batch::TBatchAnswer::baNone;
  const int first = project_->Count();
  // index gets each added name, so ConfirmAdd also sees names added earlier in this same call.
  batch::TItemNameIndex index(*project_);
  // Many names (a big folder's files chosen or dropped at once) are added
  // in slices under a progress box that keeps the window alive.
  std::unique_ptr<QProgressDialog> progress;
  constexpr qsizetype kSlice = 500;
  // The progress box appears only for more than 2000 names and is updated every 500. Example: 2001
  // names update it at 0, 500, 1000, 1500 and 2000.
  if (names.size() > 4 * kSlice) {
    progress = std::make_unique<QProgressDialog>(QStringLiteral("Adding files..."), QStringLiteral("Cancel"),
                                                 0, static_cast<int>(names.size()), this);
    progress->setObjectName(QStringLiteral("fmAddProgress"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(200);
  }
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (progress && i % kSlice == 0) {
      progress->setValue(static_cast<int>(i));
      // Handling events here lets the box paint and a Cancel click register in the middle of the
      // loop.
      QCoreApplication::processEvents();
      if (progress->wasCanceled()) break;
    }
    const QFileInfo info(names[i]);
    const std::string name = FromQ(info.absoluteFilePath());
    const bool isFolder = folders || (detectFolders && info.isDir());
    // The third argument tells ConfirmAdd whether more names follow this one.
    if (!project_->ConfirmAdd(name, answer, i + 1 < names.size(), index)) {
      if (answer == batch::TBatchAnswer::baCancel) break;
      continue;
    }
    model_->AddItem(project_->CreateItem(name, isFolder));
    index.Add(name);
  }
  progress.reset();
  // If nothing was added, the list and the saved state are left untouched.
  if (project_->Count() == first) return;
  RefreshList(true, false);
  // first is the old item count, so this selects the first item just added.
  SelectRows({first}, first);
}

void TfmMain::AddFilesDialog() {
  TFileDialogRequest request;
  request.title = QStringLiteral("Add files");
  request.filter = QtFilter(QStringLiteral(
      "(X)HTML-files (*.html;*.htm;*.xhtml)|*.html;*.htm;*.xhtml|All files (*.*)|*.*"));
  request.defaultSuffix = QStringLiteral("html");
  request.directory = QDir::currentPath();
  request.multiSelect = true;
  const QStringList names = Boxes().OpenFileNames(this, request);
  AddNames(names, false);
}

void TfmMain::AddFolderDialog() {
  const QString folder =
      Boxes().ExistingDirectory(this, QStringLiteral("Select folder to process"), QDir::currentPath());
  if (!folder.isEmpty()) AddNames({folder}, false, true);
}

void TfmMain::OpenInputOfSelected() {
  const batch::TAggrConvOpt* item = SelectedItem();
  // Exactly one item must be selected, so a multiple selection does nothing.
  if (SelectedRows().size() != 1 || !item) return;
  const QString name = ToQ(item->RI.InputFileName);
  if (!TCommonObjects::Instance().ShellOpen(name, false, this))
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sErrorOpening, {FromQ(name)})));
}

void TfmMain::BrowseResultedOfSelected() {
  const batch::TAggrConvOpt* item = SelectedItem();
  // Only a converted item has a result file to open.
  if (SelectedRows().size() != 1 || !item || item->State != batch::kItemConverted) return;
  const QString name = ToQ(item->RI.ResultFileName());
  if (!TCommonObjects::Instance().ShellOpen(name, false, this))
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sErrorOpening, {FromQ(name)})));
}

void TfmMain::DeleteSelected() {
  if (running_) return;
  const QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  ClearItemViews();
  model_->RemoveItems(rows);
  RefreshList(false, false);
  // Selects the row where the topmost deleted item was, or the last remaining row. Example: with 5
  // items and rows 3 and 4 deleted, 3 items remain and row min(3, 2) = 2 is selected. With nothing
  // left, the result is -1 and the selection is cleared.
  const int select = std::min(rows.first(), project_->Count() - 1);
  if (select >= 0) SelectRows({select}, select);
  else lvFiles_->selectionModel()->clear();
}

void TfmMain::MoveSelected(bool up) {
  if (running_) return;
  QList<int> rows = SelectedRows();
  if (rows.isEmpty()) return;
  // A block already at the edge does not move.
  if (up ? rows.first() == 0 : rows.last() == project_->Count() - 1) return;
  // The view's selection and current row move with the items.
  model_->MoveItems(rows, up);
  // The sort indicator is cleared because a manual move breaks the sorted order.
  RefreshList(true, false);
  UpdateCommands();
}

void TfmMain::SetCheckedOfSelected(bool checked) {
  if (running_) return;
  for (int row : SelectedRows()) project_->Item(row)->SetChecked(checked);
  RefreshList(false, false);
}

void TfmMain::SetCheckedOfAll(bool checked) {
  if (running_) return;
  for (int i = 0; i < project_->Count(); ++i) project_->Item(i)->SetChecked(checked);
  RefreshList(false, false);
}

void TfmMain::ClearItemInfo(bool all) {
  if (running_) return;
  bool had = false;
  ClearItemViews();
  auto clear = [&](int i) {
    batch::TAggrConvOpt* item = project_->Item(i);
    // had records whether any statistics were actually removed.
    if (item->Statistics()) had = true;
    item->SetStatistics(nullptr);
  };
  if (all)
    for (int i = 0; i < project_->Count(); ++i) clear(i);
  else
    for (int row : SelectedRows()) clear(row);
  // The project stays saved only if it was saved before and no item had statistics to lose.
  RefreshList(false, saved_ && !had);
}

void TfmMain::DeleteAll() {
  if (running_ || project_->Count() == 0) return;
  // Only Yes proceeds; No and Cancel both leave the list as it is.
  if (Boxes().MessageBox(this, QStringLiteral("Delete all items from the list ?"),
                         TMsgDlgType::mtConfirmation, mbYesNoCancel) != TModalResult::mrYes)
    return;
  ClearItemViews();
  QList<int> rows;
  for (int i = 0; i < project_->Count(); ++i) rows << i;
  model_->RemoveItems(rows);
  RefreshList(true, false);
}

void TfmMain::DeleteInvalid() {
  if (running_ || project_->Count() == 0) return;
  if (Boxes().MessageBox(this, QStringLiteral("Delete all invalid items from the list ?"),
                         TMsgDlgType::mtConfirmation, mbYesNoCancel) != TModalResult::mrYes)
    return;
  ClearItemViews();
  QList<int> invalid;
  for (int i = 0; i < project_->Count(); ++i) {
    const batch::TAggrConvOpt* item = project_->Item(i);
    const QFileInfo input(ToQ(item->RI.InputFileName));
    // A folder item is invalid when its path is not a directory, and a file item when its path is
    // not a regular file; a missing path fails both checks.
    if (item->RI.IsFolder ? !input.isDir() : !input.isFile()) invalid << i;
  }
  model_->RemoveItems(invalid);
  RefreshList(true, false);
}

void TfmMain::ResetSelectedToDefault() {
  if (running_) return;
  model_->SetItemsOptions(SelectedRows(), project_->DefaultOptionsHolder());
  RefreshList(false, false);
}

void TfmMain::ResetAllToDefault() {
  if (running_) return;
  QList<int> all;
  for (int i = 0; i < project_->Count(); ++i) all << i;
  // The list is refreshed, and the project marked unsaved, only when SetItemsOptions returns true.
  if (model_->SetItemsOptions(all, project_->DefaultOptionsHolder())) RefreshList(false, false);
}

void TfmMain::UseSelectedAsDefault() {
  if (running_ || SelectedRows().size() != 1) return;
  batch::TAggrConvOpt* item = SelectedItem();
  // Mirrors the enabling rule for miUseSelectedAsDefault: nothing happens for an item without
  // options or one already on the default holder.
  if (!item || !item->Opt() || item->OptionsHolder() == project_->DefaultOptionsHolder()) return;
  // The item's options are copied into the defaults before the item is switched to the default
  // holder, so the item keeps the same values.
  project_->DefaultOptions()->Assign(*item->Opt());
  item->SetOptionsHolder(project_->DefaultOptionsHolder());
  RefreshList(false, false);
}

void TfmMain::EditSelectedOptions() {
  if (running_ || SelectedRows().isEmpty()) return;
  // The focused row is passed along with the selection so the dialog can start on it.
  const int focused = lvFiles_->selectionModel()->currentIndex().row();
  if (EditItemsOptions(*project_, *optionSettings_, SelectedRows(), focused, stOpt_, this))
    RefreshList(false, false);
  // Back to the items the dialog was about, so that their commands apply.
  lvFiles_->setFocus();
}

void TfmMain::EditDefaultOptions() {
  if (running_) return;
  if (EditProjectDefaults(*project_, *optionSettings_, stOpt_, this)) RefreshList(false, false);
}

// Bit 1 of Tag marks a selected item and bit 2 the current one. All tags are cleared first so that
// marks from an earlier call do not survive. RestoreSelection reads the marks back after the rows
// have been reordered.
void TfmMain::RecordSelection() {
  const QModelIndex current = lvFiles_->selectionModel()->currentIndex();
  for (int i = 0; i < project_->Count(); ++i) project_->Item(i)->Tag = 0;
  for (int row : SelectedRows()) project_->Item(row)->Tag |= 1;
  if (current.isValid() && current.row() < project_->Count()) project_->Item(current.row())->Tag |= 2;
}

void TfmMain::RestoreSelection() {
  QList<int> rows;
  int current = -1;
  // If no item has bit 2, current stays -1 and SelectRows leaves the current index alone.
  for (int i = 0; i < project_->Count(); ++i) {
    if (project_->Item(i)->Tag & 1) rows << i;
    if (project_->Item(i)->Tag & 2) current = i;
  }
  SelectRows(rows, current);
}

void TfmMain::SortByColumn(int column) {
  if (running_ || column < 0 || column >= TProjectFileModel::colCount) return;
  // Clicking the sorted column again flips the direction. A new column keeps the previous
  // direction, since sortDescending_ is not reset. Example: ascending by column 1, then a click on
  // 1 gives descending, then a click on 2 gives descending by 2.
  if (column == sortColumn_) sortDescending_ = !sortDescending_;
  else sortColumn_ = column;
  // The view's selection and current row follow the items.
  try {
    model_->SortItems(column, sortDescending_);
  } catch (const std::exception& e) {
    Boxes().Error(this, DisplayText(e.what()));
  }
  lvFiles_->header()->setSortIndicatorShown(true);
  lvFiles_->header()->setSortIndicator(column, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
  // With fewer than 2 items the order cannot have changed, so the saved state is kept; otherwise
  // the project is marked unsaved.
  RefreshList(false, saved_ && project_->Count() < 2);
}

}  // namespace pellucid::ui
