/*
 * A list view for the project's items, with whole rows selected, no editing and no tree
 * decoration. It accepts drops only when they carry local files or folders, and it passes their
 * paths on through FilesDropped. LayoutColumns gives each column a fixed width from
 * TProjectFileModel::ColumnWidth and gives the output column whatever width is left; it runs again
 * after each resize. Rows alternate in colour only while the view has the focus.
 */
#include "ui/main/FileListView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QUrl>

#include "ui/main/ProjectFileModel.h"

namespace pellucid::ui {

namespace {

// Drops non-local URLs and keeps the local ones in their order. Returns an empty list for null
// data or data without URLs, and the drag and drop handlers below refuse exactly that case.
QStringList LocalNames(const QMimeData* data) {
  QStringList names;
  if (!data || !data->hasUrls()) return names;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) names << url.toLocalFile();
  return names;
}

}  // namespace

TFileListView::TFileListView(QWidget* parent) : QTreeView(parent) {
  setObjectName(QStringLiteral("lvFiles"));
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setTextElideMode(Qt::ElideMiddle);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setContextMenuPolicy(Qt::CustomContextMenu);
  header()->setSectionsMovable(false);
  header()->setSectionsClickable(true);
  header()->setStretchLastSection(false);
  header()->setSortIndicatorShown(false);
}

// A view without a model has no header sections to size, so this returns early. Example: if the
// other columns add up to 500 and the viewport is 900 wide, the output column gets 400; if the
// viewport is 600 wide, it gets its own ColumnWidth, because 100 is smaller.
void TFileListView::LayoutColumns() {
  if (!model()) return;
  QHeaderView* h = header();
  int fixed = 0;
  for (int c = 0; c < TProjectFileModel::colCount; ++c) {
    if (c == TProjectFileModel::colOutputFile) continue;
    h->setSectionResizeMode(c, QHeaderView::Fixed);
    h->resizeSection(c, TProjectFileModel::ColumnWidth(c));
    fixed += TProjectFileModel::ColumnWidth(c);
  }
  // The output column takes what the others leave, at least 200 pixels.
  h->setSectionResizeMode(TProjectFileModel::colOutputFile, QHeaderView::Fixed);
  h->resizeSection(TProjectFileModel::colOutputFile,
                   std::max(TProjectFileModel::ColumnWidth(TProjectFileModel::colOutputFile),
                            viewport()->width() - fixed));
}

void TFileListView::dragEnterEvent(QDragEnterEvent* event) {
  if (!LocalNames(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// Each move is accepted again, by the same test as on entry, so the drop stays allowed while the
// pointer crosses rows.
void TFileListView::dragMoveEvent(QDragMoveEvent* event) {
  if (!LocalNames(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

// The names are not handed to the model. Whoever connects to FilesDropped decides how to add them.
void TFileListView::dropEvent(QDropEvent* event) {
  const QStringList names = LocalNames(event->mimeData());
  if (names.isEmpty()) return;
  event->acceptProposedAction();
  Q_EMIT FilesDropped(names);
}

void TFileListView::focusInEvent(QFocusEvent* event) {
  setAlternatingRowColors(true);
  QTreeView::focusInEvent(event);
}

void TFileListView::focusOutEvent(QFocusEvent* event) {
  setAlternatingRowColors(false);
  QTreeView::focusOutEvent(event);
}

// The base class goes first so that the viewport already has its new width when LayoutColumns
// divides it.
void TFileListView::resizeEvent(QResizeEvent* event) {
  QTreeView::resizeEvent(event);
  LayoutColumns();
}

}  // namespace pellucid::ui
