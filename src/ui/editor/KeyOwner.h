#pragma once

// Gives a widget the keys of its own commands while it has the focus, even
// when the window has other commands on the same keys: the widget takes the
// key before the window's shortcuts see it and triggers its command.

#include <QAction>
#include <QEvent>
#include <QKeyEvent>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

namespace pellucid::ui {

class TKeyOwner : public QObject {
 public:
  explicit TKeyOwner(QObject* parent) : QObject(parent) {}
  void Add(QAction* action) { actions_ << action; }
  // A command of `owner` named `name`; one with a key is owned here.
  QAction* MakeAction(QObject* owner, const char* name, const QString& caption,
                      const QKeySequence& key) {
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
      a->setShortcut(key);
      Add(a);
    }
    return a;
  }
  void Watch(QObject* widget) { widget->installEventFilter(this); }
  // The enabled command on the key, or null.
  QAction* ActionFor(const QKeyEvent* key) const {
    const QKeySequence pressed(key->keyCombination());
    for (QAction* a : actions_)
      if (a && a->isEnabled() && !a->shortcut().isEmpty() && a->shortcut() == pressed) return a;
    return nullptr;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (QAction* a = ActionFor(key)) {
        event->accept();
        if (event->type() == QEvent::KeyPress) a->trigger();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QList<QPointer<QAction>> actions_;
};

// Adds the owner's commands to a menu by object name; "" is a separator.
inline void FillMenu(QMenu* menu, const QObject* owner, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    if (!*n) menu->addSeparator();
    else if (auto* a = owner->findChild<QAction*>(QLatin1String(n), Qt::FindDirectChildrenOnly)) menu->addAction(a);
  }
}

}  // namespace pellucid::ui
