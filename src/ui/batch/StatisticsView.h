#pragma once

// The Item Info page: one project item's statistics as a tree (a model
// over the statistics rows of the batch layer) with the commands on a
// row's file, and the external edit command stored with the settings.

#include <QAbstractItemModel>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "batch/StatisticsRows.h"
#include "core/ClassInfo.h"

class QAction;
class QMenu;
class QTreeView;

namespace pellucid::batch {
class TAggrConvOpt;
}

namespace pellucid::ui {

// The desktop's default program for plain text with the file placeholder,
// else "xdg-open !.!".
std::string DefaultEditCommand();

// What settings.ini keeps of the statistics view ("Root.StatisticsSaver").
class TStatisticsSaverOptions : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TStatisticsSaverOptions() : EditCommand(DefaultEditCommand()) {}
  std::string EditCommand;
};

class TStatisticsModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  using QAbstractItemModel::QAbstractItemModel;

  void SetRows(std::vector<batch::TestRec> rows);
  // The rows stay, without their statistics (a run is replacing them).
  void DetachStatistics();
  const std::vector<batch::TestRec>& Rows() const { return rows_; }
  // The row of an index, null for the root.
  const batch::TestRec* Row(const QModelIndex& index) const;
  // The statistics a row belongs to: those of its nearest ancestor (or
  // itself) that carries statistics, else those of the first top row.
  const engine::TStatistics* RowStatistics(const QModelIndex& index) const;
  const engine::TStatistics* TopStatistics() const;
  // The index of the last top row's newest child (the newest document of a
  // folder), else of the top row.
  QModelIndex NewestIndex() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Node {
    const batch::TestRec* rec;
    int parent;  // node number, -1 at the top
    int row;
    std::vector<int> children;
    // Looked up once: the text with " (not found)", the icon index.
    mutable bool looked = false;
    mutable QString text;
    mutable int icon = -1;
  };
  void AddNodes(const std::vector<batch::TestRec>& rows, int parent);
  void LookUp(const Node& node) const;

  std::vector<batch::TestRec> rows_;
  std::vector<Node> nodes_;
  std::vector<int> top_;
};

class TStatisticsSaver : public QObject {
  Q_OBJECT

 public:
  // A row's file for the built-in browser or editor: file name, encoding,
  // the row's statistics, the top row's statistics.
  using TFileHandler = std::function<void(const std::string& fileName, uint32_t encoding,
                                          const engine::TStatistics* row,
                                          const engine::TStatistics* top)>;

  explicit TStatisticsSaver(TStatisticsSaverOptions& options, QObject* parent = nullptr);

  // Attaching the same tree again does nothing.
  void AttachTree(QTreeView* tree, bool showBrowseAndEdit, bool showRestore);
  QTreeView* Tree() const { return tree_; }
  TStatisticsModel* Model() const { return model_; }
  QMenu* Menu() const { return menu_; }

  // The item's rows (statistics, damage or "not performed"); the same item
  // again does nothing unless forgotten.
  void ShowItem(const batch::TAggrConvOpt* item);
  // A document's statistics on their own (the log's View Details).
  void ShowStatistics(const engine::TStatistics* statistics);
  // One line of text ("(Nothing selected)").
  void ShowText(const QString& text);
  void Forget();
  // A run takes the statistics over: the rows stay on the screen, the
  // commands that need statistics are off until the next ShowItem.
  void DetachStatistics();
  const batch::TAggrConvOpt* ShownItem() const { return shown_; }

  // The built-in browser and editor; their commands stay disabled while
  // these are not set.
  TFileHandler OnBrowseFile;
  TFileHandler OnBrowseImage;
  TFileHandler OnEditFileIfNotAlready;
  // Compares the shown item's original with its cleaned document; the
  // command stays disabled while this is not set.
  std::function<void(const batch::TAggrConvOpt& item)> OnCompareWithOriginal;

  // Enables the menu's commands for the current row.
  void UpdateMenu();
  QAction* Action(const char* name) const;
  // The commands on the current row.
  void Open();
  void OpenContainingFolder();
  void EditExternal();
  void OpenBuiltInBrowser();
  void EditBuiltIn();
  void CompareWithOriginal();
  void Restore();

 private:
  QModelIndex Current() const;
  void Expand(const QModelIndex& select);

  TStatisticsSaverOptions& options_;
  batch::TStatisticsRows rowsMaker_;
  TStatisticsModel* model_;
  QTreeView* tree_ = nullptr;
  QMenu* menu_ = nullptr;
  bool showBrowseAndEdit_ = false;
  bool showRestore_ = false;
  const batch::TAggrConvOpt* shown_ = nullptr;
};

}  // namespace pellucid::ui
