#pragma once

// The editor's "File" and "Edit" menus in its window's menu bar: while the
// focus is in the editor they take the place of the window's own menus of
// those names, and the window's come back when the focus moves to another
// control of the window. Focus going to a dialog or a pop-up changes
// nothing.

#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace pellucid::ui {

class TfrmEditor;

class TEditorMenuMerger : public QObject {
  Q_OBJECT

 public:
  // `own`: the window's menus that the editor's replace while merged.
  TEditorMenuMerger(TfrmEditor* editor, QMenuBar* bar, const QList<QMenu*>& own);

  bool Merged() const { return merged_; }
  QMenu* FileMenu() const { return file_; }
  QMenu* EditMenu() const { return edit_; }

 Q_SIGNALS:
  // The editor's menus came in (true) or went (false).
  void MergedChanged(bool merged);

 private:
  void FocusChanged(QWidget* now);
  void SetMerged(bool merged);

  QPointer<TfrmEditor> editor_;
  QPointer<QMenuBar> bar_;
  QList<QPointer<QMenu>> own_;
  QMenu* file_;
  QMenu* edit_;
  bool merged_ = false;
};

}  // namespace pellucid::ui
