#pragma once

// The conversion log on the screen: a list model over the logger's lines
// (never a widget per line) and the view's pop-up menu. Lines logged on
// any thread are collected and appended in batches on the user-interface
// thread.

#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <functional>
#include <mutex>
#include <vector>

#include "batch/ConversionLogger.h"
#include "ui/batch/CoalescedCall.h"

class QMenu;
class QTreeView;
class QAction;

namespace pellucid::engine {
class TStatistics;
}

namespace pellucid::ui {

class TConversionLogModel : public QAbstractListModel {
  Q_OBJECT

 public:
  struct Line {
    QString text;  // time stamp, ": " and the message, as in the log file
    int icon = 0;
    const engine::TStatistics* statistics = nullptr;
  };

  using QAbstractListModel::QAbstractListModel;
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  void Append(std::vector<Line> lines);
  void Clear();
  // The statistics are gone: lines showing them no longer refer to them.
  void Forget(const engine::TStatistics* statistics);
  const Line& LineAt(int row) const { return lines_[static_cast<size_t>(row)]; }
  // Every line's text with CR LF after each, as the log file has them.
  QString Text(const QList<int>& rows = {}) const;

 private:
  std::vector<Line> lines_;
};

class TConversionLogView : public QObject, public batch::IConversionLogSink {
  Q_OBJECT

 public:
  // Attaches the logger to the tree until destroyed.
  TConversionLogView(QTreeView* tree, batch::TConversionLogger& logger);
  ~TConversionLogView() override;

  void AddLogLine(const batch::TLogLine& line) override;
  void StatisticsDestroyed(const engine::TStatistics* statistics) override;

  TConversionLogModel* Model() const { return model_; }
  QMenu* Menu() const { return menu_; }
  // Adds the lines that wait for the next repaint now.
  void FlushNow() { flush_.Run(); }
  void Clear();
  bool SaveToFile(const QString& fileName);
  void SaveToFileDialog();
  void CopySelected();
  void ViewDetails();

  // "View Details": shows a line's statistics (the Item Info page). The
  // command is disabled while it is not set or when `CanViewDetails` says
  // no (a run owns the statistics).
  std::function<void(const engine::TStatistics*)> OnViewDetails;
  std::function<bool()> CanViewDetails;

 private:
  void Flush();
  void UpdateMenu();
  const engine::TStatistics* CurrentStatistics() const;

  QTreeView* tree_;
  batch::TConversionLogger& logger_;
  TConversionLogModel* model_;
  QMenu* menu_;
  std::mutex mutex_;
  std::vector<TConversionLogModel::Line> pending_;
  TCoalescedCall flush_;
};

}  // namespace pellucid::ui
