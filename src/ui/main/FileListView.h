#pragma once

// The file list's view: fixed column widths, alternating rows only while it
// has the focus, and files and folders dropped on it.

#include <QStringList>
#include <QTreeView>
#include <functional>

namespace pellucid::ui {

class TFileListView : public QTreeView {
  Q_OBJECT

 public:
  explicit TFileListView(QWidget* parent = nullptr);
  // Fixes the widths of the columns; the output column takes the rest.
  void LayoutColumns();
 Q_SIGNALS:
  // The local names of dropped files and folders, whole.
  void FilesDropped(const QStringList& names);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};

}  // namespace pellucid::ui
