/*
 * A list model holds the log lines, and the view object connects that model to a tree view and a
 * context menu, then registers itself as the logger's sink. AddLogLine may be called on any
 * thread. It queues the line under mutex_ and requests a coalesced flush, which on the
 * user-interface thread moves the whole pending batch into the model at most once per interval and
 * selects the newest line. A line may point to statistics; when the logger reports them destroyed,
 * both queued and shown lines drop the pointer, so View Details never reaches them. Clearing and
 * saving run the flush first, so queued lines are included.
 */
#include "ui/batch/LogView.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QStringEncoder>
#include <QTreeView>

#include "ui/common/IconList.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "platform/SafeWrite.h"

namespace pellucid::ui {

namespace {

// Lines arriving within 50 ms of one another are appended to the model in a single insert.
constexpr int kLogRepaintMs = 50;
// The icon value that means a line has no picture.
constexpr int kNoIcon = 8;

// Each action gets an object name so that UpdateMenu can look it up with findChild.
QAction* MenuAction(QMenu* menu, const char* name, const QString& caption) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QLatin1String(name));
  return action;
}

}  // namespace

int TConversionLogModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant TConversionLogModel::data(const QModelIndex& index, int role) const {
  // Rejects indexes that point past the current rows.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Line& line = lines_[static_cast<size_t>(index.row())];
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      QString text = line.text;
      // A trailing line end adds no line of its own.
      if (text.endsWith(QStringLiteral("\r\n"))) text.chop(2);
      // Rows share one height, so that a log of 100,000 lines scrolls and
      // grows without measuring every row: a message of several lines
      // shows them side by side, the tool tip one below the other.
      text.replace(QStringLiteral("\r\n"), role == Qt::DisplayRole ? QStringLiteral(" | ")
                                                                     : QStringLiteral("\n"));
      return text;
    }
    case Qt::DecorationRole:
      if (line.icon == kNoIcon) return {};
      // Icons come from the shared icon list, looked up by the line's index.
      return TIconList::Instance().Icon(line.icon);
    default:
      return {};
  }
}

// Example: 10 rows plus 3 new lines insert rows 10..12. Empty input returns early so no insert
// with last < first is announced.
void TConversionLogModel::Append(std::vector<Line> lines) {
  if (lines.empty()) return;
  const int first = rowCount();
  beginInsertRows({}, first, first + static_cast<int>(lines.size()) - 1);
  lines_.insert(lines_.end(), std::make_move_iterator(lines.begin()),
                std::make_move_iterator(lines.end()));
  endInsertRows();
}

void TConversionLogModel::Clear() {
  // A reset rather than a row removal, because every row goes at once.
  beginResetModel();
  lines_.clear();
  endResetModel();
}

// No signal is emitted, because data() never shows the statistics pointer.
void TConversionLogModel::Forget(const engine::TStatistics* statistics) {
  for (Line& line : lines_)
    if (line.statistics == statistics) line.statistics = nullptr;
}

// With no rows given, every line is included; otherwise the rows come in the given order, and any
// out of range are skipped.
QString TConversionLogModel::Text(const QList<int>& rows) const {
  QString text;
  auto add = [&](const Line& line) { text += line.text + QStringLiteral("\r\n"); };
  if (rows.isEmpty())
    for (const Line& line : lines_) add(line);
  else
    for (int row : rows)
      if (row >= 0 && row < rowCount()) add(lines_[static_cast<size_t>(row)]);
  return text;
}

// ---------------------------------------------------------------------------

TConversionLogView::TConversionLogView(QTreeView* tree, batch::TConversionLogger& logger)
    : QObject(tree),
      tree_(tree),
      logger_(logger),
      model_(new TConversionLogModel(this)),
      menu_(new QMenu(tree)),
      flush_(this, kLogRepaintMs, [this] { Flush(); }) {
  tree_->setModel(model_);
  tree_->setRootIsDecorated(false);
  tree_->setHeaderHidden(true);
  // Uniform heights hold because data() always returns a single line of text for the display.
  tree_->setUniformRowHeights(true);
  tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // A custom menu lets UpdateMenu enable the commands just before each popup.
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  menu_->setObjectName(QStringLiteral("pmLog"));
  QAction* details = MenuAction(menu_, "miViewDetails", QStringLiteral("&View Details"));
  QAction* copy = MenuAction(menu_, "miCopyLog", QStringLiteral("&Copy"));
  copy->setShortcut(QKeySequence::Copy);
  // Adding the action to the tree makes Ctrl+C work while the tree has the focus, even though the
  // menu is not open.
  copy->setShortcutContext(Qt::WidgetShortcut);
  tree_->addAction(copy);
  QAction* save = MenuAction(menu_, "miSaveLog", QStringLiteral("Save Log to File..."));
  QAction* clear = MenuAction(menu_, "miClearLog", QStringLiteral("Clear Log"));
  // View Details is the default command, and activating a row (476) runs it too.
  menu_->setDefaultAction(details);
  connect(details, &QAction::triggered, this, [this] { ViewDetails(); });
  connect(copy, &QAction::triggered, this, [this] { CopySelected(); });
  connect(save, &QAction::triggered, this, [this] { SaveToFileDialog(); });
  connect(clear, &QAction::triggered, this, [this] { Clear(); });
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    UpdateMenu();
    menu_->popup(tree_->viewport()->mapToGlobal(pos));
  });
  connect(tree_, &QTreeView::activated, this, [this] { ViewDetails(); });
  // From now on the logger calls AddLogLine and StatisticsDestroyed; the destructor detaches the
  // view again so the logger stops calling into it.
  logger_.SetSink(this);
}

TConversionLogView::~TConversionLogView() { logger_.SetSink(nullptr); }

void TConversionLogView::AddLogLine(const batch::TLogLine& line) {
  {
    std::lock_guard lock(mutex_);
    // Only the copy into pending_ happens under the lock; the model is never touched here, because
    // this may run on any thread.
    pending_.push_back({ToQ(line.text), line.icon, line.statistics});
  }
  flush_.Request();
}

void TConversionLogView::StatisticsDestroyed(const engine::TStatistics* statistics) {
  {
    std::lock_guard lock(mutex_);
    // Queued lines are cleared at once under the lock; the model itself is only changed on the
    // user-interface thread, so that part is handed there.
    for (auto& line : pending_)
      if (line.statistics == statistics) line.statistics = nullptr;
  }
  RunOnUiThread([this, statistics] { model_->Forget(statistics); });
}

void TConversionLogView::Flush() {
  std::vector<TConversionLogModel::Line> lines;
  {
    std::lock_guard lock(mutex_);
    // The swap takes the whole batch and frees the lock at once, so loggers are not held up while
    // the model inserts rows.
    lines.swap(pending_);
  }
  if (lines.empty()) return;
  model_->Append(std::move(lines));
  // The newest line is shown and selected.
  const QModelIndex last = model_->index(model_->rowCount() - 1, 0);
  tree_->setCurrentIndex(last);
  tree_->scrollTo(last);
}

void TConversionLogView::Clear() {
  // Flushing first keeps queued lines from reappearing after the log was cleared.
  flush_.Run();
  model_->Clear();
}

bool TConversionLogView::SaveToFile(const QString& fileName) {
  // Flushing first makes the file contain every line logged so far.
  flush_.Run();
  // UTF-16 (little-endian) with its byte-order mark, as the system
  // report is saved.
  QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
  const QByteArray bytes = encoder.encode(model_->Text());
  std::string error;
  if (!platform::WriteFileSafely(FromQ(fileName),
                                 std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                                 &error)) {
    // On failure the user sees the file name and the write's error text, and the method returns
    // false.
    Boxes().Error(tree_, QStringLiteral("Error saving the log to \"%1\": %2")
                             .arg(fileName, ToQ(error)));
    return false;
  }
  return true;
}

void TConversionLogView::SaveToFileDialog() {
  TFileDialogRequest request;
  request.title = QStringLiteral("Select file to save conversion log to");
  request.filter = QtFilter(QStringLiteral("Text files (*.txt)|*.txt|All files (*.*)|*.*"));
  request.defaultSuffix = QStringLiteral("txt");
  const QString name = Boxes().SaveFileName(tree_, request);
  // An empty name means the user cancelled the file dialog.
  if (!name.isEmpty()) SaveToFile(name);
}

void TConversionLogView::CopySelected() {
  QList<int> rows;
  for (const QModelIndex& index : tree_->selectionModel()->selectedRows()) rows << index.row();
  // Sorting keeps copied lines in log order, whatever order they were selected in.
  std::sort(rows.begin(), rows.end());
  // When no row is selected, the current row is copied.
  if (rows.isEmpty() && tree_->currentIndex().isValid()) rows << tree_->currentIndex().row();
  if (rows.isEmpty()) return;
  QString text = model_->Text(rows);
  // The clipboard gets LF line ends rather than the log's CR LF.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QApplication::clipboard()->setText(text);
}

const engine::TStatistics* TConversionLogView::CurrentStatistics() const {
  const QModelIndex current = tree_->currentIndex();
  if (!current.isValid()) return nullptr;
  return model_->LineAt(current.row()).statistics;
}

void TConversionLogView::UpdateMenu() {
  // Details need a handler and, when CanViewDetails is set, its consent, plus a current line that
  // still has statistics; the other commands need only a non-empty log.
  const bool allowed = OnViewDetails && (!CanViewDetails || CanViewDetails());
  menu_->findChild<QAction*>(QStringLiteral("miViewDetails"))
      ->setEnabled(allowed && CurrentStatistics() != nullptr);
  const bool any = model_->rowCount() > 0;
  menu_->findChild<QAction*>(QStringLiteral("miCopyLog"))->setEnabled(any);
  menu_->findChild<QAction*>(QStringLiteral("miSaveLog"))->setEnabled(any);
  menu_->findChild<QAction*>(QStringLiteral("miClearLog"))->setEnabled(any);
}

void TConversionLogView::ViewDetails() {
  // The same check is repeated here because row activation reaches this method without going
  // through the menu.
  if (!OnViewDetails || (CanViewDetails && !CanViewDetails())) return;
  if (const engine::TStatistics* statistics = CurrentStatistics()) OnViewDetails(statistics);
}

}  // namespace pellucid::ui
