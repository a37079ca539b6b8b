#pragma once

// The project's items as the rows of the file list: nine columns, the
// check mark of each item, its processing state, and the sort orders of the
// column headers. Rows are produced from the items on demand; nothing per
// row is kept but a picture index found once per item.

#include <QAbstractTableModel>
#include <QList>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "batch/ProgramOptionsWrapper.h"

namespace pellucid::batch {
class TAggrConvOpt;
class TBatchConvOpt;
}  // namespace pellucid::batch

namespace pellucid::ui {

class TProjectFileModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    colInputFolder,
    colInputFile,
    colOutputFile,
    colBackup,
    colSubFolders,
    colOwnOptions,
    colOldSize,
    colNewSize,
    colRatio,
    colCount
  };
  // Fixed widths of the columns; the output column takes the rest.
  static int ColumnWidth(int column);

  explicit TProjectFileModel(batch::TBatchConvOpt& project, QObject* parent = nullptr);

  batch::TBatchConvOpt& Project() const { return project_; }
  batch::TAggrConvOpt* Item(int row) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

  // The list changed as a whole (a project loaded or cleared).
  void Reset();
  // The list's own changes: views keep their rows, selection and current
  // row through them.
  // Adds an item as the last row; its row.
  int AddItem(std::unique_ptr<batch::TAggrConvOpt> item);
  // Removes the items of the given rows (any order, duplicates ignored).
  void RemoveItems(QList<int> rows);
  // Moves the items of the given rows one row up or down; the rows they
  // have afterwards. Nothing moves when the first (last) row is among them.
  QList<int> MoveItems(QList<int> rows, bool up);
  // Gives the items of the given rows one set of options; false when none
  // changed.
  bool SetItemsOptions(const QList<int>& rows, const batch::TOptionsHolder& holder);
  // Rows first..last changed (state, statistics, options).
  void RowsChanged(int first, int last);

  // The comparison of two items for a column (positive: b belongs before
  // a); raises std::invalid_argument "Invalid sorting index (%d)" for an
  // unknown column.
  int Compare(const batch::TAggrConvOpt& a, const batch::TAggrConvOpt& b, int column,
              bool descending) const;
  // Sorts the project's items (stable) by a column.
  void SortItems(int column, bool descending);

  // While a run owns the items, the rows are shown from a copy taken when
  // it started; only the states that the run reports change.
  void Freeze();
  void Thaw();
  bool Frozen() const { return frozen_; }
  void SetRowState(int row, uint8_t state);

 Q_SIGNALS:
  // An item's check mark was toggled by the user.
  void CheckToggled(int row);

 private:
  QString CellText(const batch::TAggrConvOpt& item, int column) const;
  int IconIndex(const batch::TAggrConvOpt& item) const;

  struct Snapshot {
    QString text[9];
    bool checked = false;
    uint8_t state = 0;
    int icon = -1;
  };

  batch::TBatchConvOpt& project_;
  bool frozen_ = false;
  std::vector<Snapshot> snapshot_;
  // Picture of each item's input, found once (the file system is asked
  // when a row is first shown, not on every repaint).
  mutable std::unordered_map<const batch::TAggrConvOpt*, int> icons_;
};

}  // namespace pellucid::ui
