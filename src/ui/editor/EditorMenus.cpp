/*
 * Builds the editor's own File and Edit menus from the editor's actions and swaps them into the
 * window's menu bar as focus moves. Focus inside the editor inserts them before the first
 * surviving window menu and hides the window's own menus. Focus on another control of the same
 * window reverses that. The merged_ flag keeps repeated focus events from inserting or removing
 * the menus twice.
 */
#include "ui/editor/EditorMenus.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>

#include "ui/editor/EditorFrame.h"
#include "ui/editor/KeyOwner.h"

namespace pellucid::ui {

TEditorMenuMerger::TEditorMenuMerger(TfrmEditor* editor, QMenuBar* bar, const QList<QMenu*>& own)
    : QObject(editor), editor_(editor), bar_(bar), file_(new QMenu(QStringLiteral("&File"), editor)),
      edit_(new QMenu(QStringLiteral("&Edit"), editor)) {
  for (QMenu* m : own) own_ << m;
  file_->setObjectName(QStringLiteral("miEditorFile"));
  FillMenu(file_, editor, {"miNew", "miOpen"});
  // The editor's recent-files submenu, when it has one, sits between Open and Save.
  if (QMenu* recent = editor->RecentMenu()) file_->addAction(recent->menuAction());
  FillMenu(file_, editor, {"miSave", "miSaveAs", "miSaveInEncoding", "miClose", "", "miExit"});
  edit_->setObjectName(QStringLiteral("miEditorEdit"));
  FillMenu(edit_, editor, {"miUndo", "miRedo", "", "miCut", "miCopy", "miPaste", "miDelete", "", "miSelectAll", "",
                           "miFind", "miFindNext", "miFindPrevious", "miReplace", "miGoToLine"});
  for (QMenu* m : {file_, edit_}) connect(m, &QMenu::aboutToShow, editor, &TfrmEditor::UpdateCommands);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusChanged(now); });
}

void TEditorMenuMerger::FocusChanged(QWidget* now) {
  // Focus going to another window, such as a dialog, or to no widget leaves the current state as
  // it is.
  if (!editor_ || !bar_ || !now || now->window() != bar_->window()) return;
  SetMerged(editor_->isAncestorOf(now) || now == editor_);
}

void TEditorMenuMerger::SetMerged(bool merged) {
  if (merged == merged_) return;
  merged_ = merged;
  if (merged) {
    // In the place of the first of the window's own menus.
    QAction* before = nullptr;
    for (const QPointer<QMenu>& m : own_)
      if (m && !before) before = m->menuAction();
    bar_->insertMenu(before, file_);
    bar_->insertMenu(before, edit_);
  } else {
    bar_->removeAction(file_->menuAction());
    bar_->removeAction(edit_->menuAction());
  }
  for (const QPointer<QMenu>& m : own_)
    if (m) m->menuAction()->setVisible(!merged);
  Q_EMIT MergedChanged(merged);
}

}  // namespace pellucid::ui
