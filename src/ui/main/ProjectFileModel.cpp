/*
 * Presents the project's items to Qt views as a nine-column table whose cells are computed from
 * the items on each request. Between Freeze and Thaw, a per-row copy taken by Freeze answers the
 * display, picture, check, tooltip and user roles; only SetRowState changes it, and Thaw resets
 * the model back to the live items. AddItem, RemoveItems, MoveItems and SortItems bracket their
 * changes with Qt's insert, remove, move or layout signals, so views keep selection and current
 * row. Picture indexes are cached per item address, cleared on Reset and erased for removed items.
 */
#include "ui/main/ProjectFileModel.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "batch/BatchConvOpt.h"
#include "batch/StatisticsRows.h"
#include "core/Format.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/IconList.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

// Turns a difference into -1, 0 or 1 for Compare.
int Sign(double v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// Output size in relation to the input; 0 when either is unknown.
double SizeRatio(const engine::TStatistics* s) {
  // A missing statistics object or an input size of 0 gives 0, so such items sort as ratio 0;
  // input 200 and output 150 give 0.75.
  if (!s) return 0;
  const int64_t in = s->TotalInputSize();
  return in > 0 ? static_cast<double>(s->TotalOutputSize()) / static_cast<double>(in) : 0;
}

// Indexed by the Column enum, so both tables must keep its order and hold colCount entries.
const char* const kHeaders[] = {"Input folder", "Input file", "Output file (folder)",
                                "B",            "S",          "*",
                                "Old size",     "New size",   "Ratio"};
const int kWidths[] = {280, 150, 200, 30, 30, 30, 80, 80, 50};

// The state indexes the table directly; a state past its end gives an empty tooltip.
QString ItemStateText(uint8_t state) {
  static const char* const texts[] = {"Idle",      "Disabled",        "In progress",
                                      "Converted", "Error",           "Exception",
                                      "Fatal exception", "Unrecognised status",
                                      "Time limit exceeded", "Cancelled", "Skipped"};
  return state < std::size(texts) ? QString::fromLatin1(texts[state]) : QString();
}

}  // namespace

int TProjectFileModel::ColumnWidth(int column) {
  // Any column outside the enum gets width 0.
  return column >= 0 && column < colCount ? kWidths[column] : 0;
}

TProjectFileModel::TProjectFileModel(batch::TBatchConvOpt& project, QObject* parent)
    : QAbstractTableModel(parent), project_(project) {}

batch::TAggrConvOpt* TProjectFileModel::Item(int row) const {
  // An out-of-range row gives null, which every caller here checks before use.
  return row >= 0 && row < project_.Count() ? project_.Item(row) : nullptr;
}

int TProjectFileModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // While frozen, the count stays what it was at Freeze, whatever the project holds meanwhile.
  return frozen_ ? static_cast<int>(snapshot_.size()) : project_.Count();
}

int TProjectFileModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : colCount;
}

QString TProjectFileModel::CellText(const batch::TAggrConvOpt& item, int column) const {
  const engine::TStatistics* stats = item.Statistics();
  const engine::TProgramOptions* opt = item.Opt();
  switch (column) {
    case colInputFolder: return ToQ(item.RI.ResultFolder());
    case colInputFile:
      // A folder item shows its options' file mask (empty without options); a file item shows its
      // bare file name.
      return item.RI.IsFolder ? (opt ? ToQ(opt->FileMask) : QString()) : ToQ(item.RI.InputBareFileName());
    case colOutputFile: return ToQ(item.RI.ResultFileName());
    case colBackup: {
      // Only options of type engine::TOpt can carry the backup flag; any other kind shows N.
      const auto* o = dynamic_cast<const engine::TOpt*>(opt);
      return o && o->CreateBackup ? QStringLiteral("Y") : QStringLiteral("N");
    }
    case colSubFolders:
      // Blank for file items, since subfolders only apply to folders.
      if (!item.RI.IsFolder) return {};
      return opt && opt->ProcessSubFolders ? QStringLiteral("Y") : QStringLiteral("N");
    case colOwnOptions:
      // A star marks an item whose options holder is not the project's default one.
      return item.OptionsHolder() == project_.DefaultOptionsHolder() ? QString() : QStringLiteral("*");
    case colOldSize: return stats ? ToQ(batch::FormatByteSize(stats->TotalInputSize())) : QString();
    case colNewSize: return stats ? ToQ(batch::FormatByteSize(stats->TotalOutputSize())) : QString();
    case colRatio: return stats ? QStringLiteral("%1%").arg(stats->Ratio()) : QString();
  }
  return {};
}

int TProjectFileModel::IconIndex(const batch::TAggrConvOpt& item) const {
  // The first request asks TIconList and stores the answer; later ones reuse it.
  auto found = icons_.find(&item);
  if (found != icons_.end()) return found->second;
  int index = TIconList::Instance().IconIndexForFile(0, ToQ(item.RI.InputFileName));
  // A failed lookup is stored as img::Missing, so it is not retried on every repaint.
  if (index < 0) index = img::Missing;
  icons_.emplace(&item, index);
  return index;
}

QVariant TProjectFileModel::data(const QModelIndex& index, int role) const {
  if (index.column() < 0 || index.column() >= colCount) return {};
  // The frozen branch reads only the snapshot.
  if (frozen_) {
    if (index.row() < 0 || index.row() >= static_cast<int>(snapshot_.size())) return {};
    const Snapshot& row = snapshot_[static_cast<size_t>(index.row())];
    switch (role) {
      case Qt::DisplayRole: return row.text[index.column()];
      case Qt::DecorationRole:
        if (index.column() == colInputFolder) return TIconList::Instance().Icon(row.icon);
        // A state picture appears only for states above kItemUnchecked.
        if (index.column() == colInputFile && row.state > batch::kItemUnchecked)
          return TCommonObjects::Instance().Image(ItemStateImage(row.state));
        return {};
      case Qt::CheckStateRole:
        return index.column() == colInputFolder ? QVariant(row.checked ? Qt::Checked : Qt::Unchecked)
                                                : QVariant();
      case Qt::ToolTipRole:
        return index.column() == colInputFile ? ItemStateText(row.state) : QVariant();
      case Qt::UserRole: return row.state;
      default: break;
    }
    // Alignment is not held in the snapshot, so it falls through to the live branch below; every
    // other role left unhandled here gives nothing.
    if (role != Qt::TextAlignmentRole) return {};
  }
  const batch::TAggrConvOpt* item = Item(index.row());
  if (!item) return {};
  switch (role) {
    case Qt::DisplayRole: return CellText(*item, index.column());
    case Qt::ToolTipRole:
      if (index.column() == colInputFolder) return ToQ(item->RI.InputFileName);
      if (index.column() == colInputFile) return ItemStateText(item->State);
      if (index.column() == colOutputFile) return ToQ(item->RI.ResultFileName());
      return {};
    case Qt::DecorationRole:
      if (index.column() == colInputFolder) return TIconList::Instance().Icon(IconIndex(*item));
      if (index.column() == colInputFile && item->State > batch::kItemUnchecked)
        return TCommonObjects::Instance().Image(ItemStateImage(item->State));
      return {};
    case Qt::CheckStateRole:
      if (index.column() == colInputFolder) return item->Checked() ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      if (index.column() >= colBackup && index.column() <= colOwnOptions)
        return int(Qt::AlignCenter);
      if (index.column() >= colOldSize) return int(Qt::AlignRight | Qt::AlignVCenter);
      return {};
    // The raw state number, for callers that need it rather than its text.
    case Qt::UserRole: return item->State;
  }
  return {};
}

bool TProjectFileModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Check marks cannot change while frozen.
  if (frozen_) return false;
  batch::TAggrConvOpt* item = Item(index.row());
  if (!item || role != Qt::CheckStateRole || index.column() != colInputFolder) return false;
  item->SetChecked(value.toInt() == Qt::Checked);
  // Repaints the whole row before telling listeners which row was toggled.
  RowsChanged(index.row(), index.row());
  Q_EMIT CheckToggled(index.row());
  return true;
}

Qt::ItemFlags TProjectFileModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Every valid cell is enabled and selectable; only the input-folder column carries a check box.
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
  if (index.column() == colInputFolder) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TProjectFileModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= colCount) return {};
  if (role == Qt::DisplayRole) return QString::fromLatin1(kHeaders[section]);
  return {};
}

// Emits no model signal: the copy shows exactly what the live rows showed at this moment. Calling
// IconIndex also fills the picture cache.
void TProjectFileModel::Freeze() {
  snapshot_.clear();
  snapshot_.reserve(static_cast<size_t>(project_.Count()));
  for (int i = 0; i < project_.Count(); ++i) {
    const batch::TAggrConvOpt& item = *project_.Item(i);
    Snapshot row;
    for (int c = 0; c < colCount; ++c) row.text[c] = CellText(item, c);
    row.checked = item.Checked();
    row.state = item.State;
    row.icon = IconIndex(item);
    snapshot_.push_back(std::move(row));
  }
  frozen_ = true;
}

void TProjectFileModel::Thaw() {
  // A full reset, since states, statistics and counts may have changed under the copy during the
  // run.
  beginResetModel();
  frozen_ = false;
  snapshot_.clear();
  endResetModel();
}

void TProjectFileModel::SetRowState(int row, uint8_t state) {
  // While frozen, only the copy changes; the item's own State is left to the run.
  if (frozen_) {
    if (row < 0 || row >= static_cast<int>(snapshot_.size())) return;
    snapshot_[static_cast<size_t>(row)].state = state;
  } else if (batch::TAggrConvOpt* item = Item(row)) {
    item->State = state;
  }
  RowsChanged(row, row);
}

void TProjectFileModel::Reset() {
  beginResetModel();
  // Items may have been freed and their addresses reused.
  icons_.clear();
  endResetModel();
}

int TProjectFileModel::AddItem(std::unique_ptr<batch::TAggrConvOpt> item) {
  // The new row equals the count before insertion: with 5 items the item lands in row 5.
  const int row = project_.Count();
  beginInsertRows({}, row, row);
  project_.AddItem(std::move(item));
  endInsertRows();
  return row;
}

void TProjectFileModel::RemoveItems(QList<int> rows) {
  // Sorting and removing duplicates lets the loop below find runs. Rows {7,3,2,4,3} become
  // {2,3,4,7}, removed as 7..7 and then 2..4.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // From the end, a run of neighbouring rows at a time.
  for (qsizetype i = rows.size() - 1; i >= 0;) {
    const int last = rows[i];
    while (i > 0 && rows[i - 1] == rows[i] - 1) --i;
    const int first = rows[i--];
    // Removing from the end keeps lower row numbers valid; a run reaching outside the list is
    // skipped whole.
    if (first < 0 || last >= project_.Count()) continue;
    beginRemoveRows({}, first, last);
    for (int row = last; row >= first; --row) {
      icons_.erase(project_.Item(row));
      project_.Items().Delete(row);
    }
    endRemoveRows();
  }
}

QList<int> TProjectFileModel::MoveItems(QList<int> rows, bool up) {
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  // The whole move is refused when any row is out of range or the block touches the edge it would
  // move past; the rows come back sorted and unchanged.
  if (rows.isEmpty() || rows.first() < 0 || rows.last() >= project_.Count() ||
      (up ? rows.first() == 0 : rows.last() == project_.Count() - 1))
    return rows;
  core::TObjectList& list = project_.Items();
  // Put frees what an owning list held: the items change places with
  // ownership off.
  const bool owns = list.OwnsObjects();
  list.SetOwnsObjects(false);
  auto swap = [&](int a, int b) {
    core::TPersistent* x = list[a];
    list.Put(a, list[b]);
    list.Put(b, x);
  };
  if (up) {
    // Ascending order keeps a block together: rows {3,4} moved up become {2,3}, with the old row 2
    // ending at row 4.
    for (int& row : rows) {
      // Row `row` goes before row - 1.
      beginMoveRows({}, row, row, {}, row - 1);
      swap(row, row - 1);
      endMoveRows();
      --row;
    }
  } else {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      // Row *it goes after row *it + 1.
      beginMoveRows({}, *it, *it, {}, *it + 2);
      swap(*it, *it + 1);
      endMoveRows();
      ++*it;
    }
  }
  // Restores the list's ownership once the items hold their new places.
  list.SetOwnsObjects(owns);
  return rows;
}

bool TProjectFileModel::SetItemsOptions(const QList<int>& rows, const batch::TOptionsHolder& holder) {
  // The project decides whether anything changed; only then are the given rows repainted.
  if (!project_.SetItemsOptions(std::vector<int>(rows.begin(), rows.end()), holder)) return false;
  for (int row : rows) RowsChanged(row, row);
  return true;
}

void TProjectFileModel::RowsChanged(int first, int last) {
  // Clamps to the current count, frozen or not: with 10 rows, RowsChanged(-3, 20) signals rows
  // 0..9, and an empty model signals nothing.
  const int count = rowCount();
  if (count == 0) return;
  first = std::max(first, 0);
  last = std::min(last, count - 1);
  if (first <= last) Q_EMIT dataChanged(index(first, 0), index(last, colCount - 1));
}

int TProjectFileModel::Compare(const batch::TAggrConvOpt& a, const batch::TAggrConvOpt& b,
                               int column, bool descending) const {
  // Name columns negate the locale comparison while the numeric columns take a minus b, so with
  // descending false names sort A to Z but a larger size sorts first.
  int v = 0;
  const engine::TStatistics* sa = a.Statistics();
  const engine::TStatistics* sb = b.Statistics();
  auto backup = [](const batch::TAggrConvOpt& i) {
    const auto* o = dynamic_cast<const engine::TOpt*>(i.Opt());
    return o && o->CreateBackup ? 1 : 0;
  };
  auto subFolders = [](const batch::TAggrConvOpt& i) {
    return i.RI.IsFolder && i.Opt() && i.Opt()->ProcessSubFolders ? 1 : 0;
  };
  switch (column) {
    case colInputFolder:
      v = -QString::localeAwareCompare(ToQ(a.RI.InputFileName), ToQ(b.RI.InputFileName));
      break;
    case colInputFile:
    case colOutputFile:
      v = -QString::localeAwareCompare(CellText(a, column), CellText(b, column));
      break;
    case colBackup: v = backup(a) - backup(b); break;
    case colSubFolders: v = subFolders(a) - subFolders(b); break;
    // Two distinct non-default holders compare equal and keep their order in the stable sort; with
    // descending false, a default holder sorts before an item with its own options.
    case colOwnOptions: {
      const bool aDefault = a.OptionsHolder() == project_.DefaultOptionsHolder();
      const bool bDefault = b.OptionsHolder() == project_.DefaultOptionsHolder();
      if (a.OptionsHolder() == b.OptionsHolder()) v = 0;
      else if (aDefault) v = 1;
      else if (bDefault) v = -1;
      break;
    }
    case colOldSize:
      // Items without statistics count as size 0.
      v = Sign(static_cast<double>((sa ? sa->TotalInputSize() : 0) - (sb ? sb->TotalInputSize() : 0)));
      break;
    case colNewSize:
      // When only one item has statistics, it ranks apart only if its output size is above 0;
      // otherwise the two compare equal.
      if (sa && sb) v = Sign(static_cast<double>(sa->TotalOutputSize() - sb->TotalOutputSize()));
      else if (sa && sa->TotalOutputSize() > 0) v = 1;
      else if (sb && sb->TotalOutputSize() > 0) v = -1;
      break;
    case colRatio: v = Sign(SizeRatio(sa) - SizeRatio(sb)); break;
    default:
      // Reached for colCount or any column outside the enum.
      throw std::invalid_argument(core::Format("Invalid sorting index (%d)", {column}));
  }
  return descending ? v : -v;
}

void TProjectFileModel::SortItems(int column, bool descending) {
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Records the item behind each persistent index before the sort, so views can be pointed back at
  // the same items.
  const QModelIndexList before = persistentIndexList();
  std::vector<const batch::TAggrConvOpt*> items;
  for (const QModelIndex& index : before) items.push_back(Item(index.row()));
  try {
    project_.Items().MergeSort([&](core::TPersistent* a, core::TPersistent* b) {
      return Compare(static_cast<const batch::TAggrConvOpt&>(*a),
                     static_cast<const batch::TAggrConvOpt&>(*b), column, descending);
    });
  } catch (...) {
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    throw;
  }
  // Views keep their selection and current row on the same items.
  std::unordered_map<const batch::TAggrConvOpt*, int> rowOf;
  // Maps each item to its row after sorting.
  for (int i = 0; i < project_.Count(); ++i) rowOf.emplace(project_.Item(i), i);
  QModelIndexList after;
  for (size_t i = 0; i < items.size(); ++i) {
    const auto found = rowOf.find(items[i]);
    // An index whose item was null before the sort becomes invalid; the others keep their column
    // on the item's new row.
    after << (found == rowOf.end() ? QModelIndex()
                                   : index(found->second, before[static_cast<qsizetype>(i)].column()));
  }
  changePersistentIndexList(before, after);
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace pellucid::ui
