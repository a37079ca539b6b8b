#pragma once

// A call on the user-interface thread that any thread may request: requests
// that come while one is waiting join it, and two calls are at least an
// interval apart, so that a flood of reports costs one repaint per interval.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <atomic>
#include <functional>

namespace pellucid::ui {

class TCoalescedCall {
 public:
  TCoalescedCall(QObject* context, int intervalMs, std::function<void()> call)
      : context_(context), interval_(intervalMs), call_(std::move(call)) {
    last_.start();
  }

  // Any thread.
  void Request() {
    if (requested_.exchange(true)) return;
    QMetaObject::invokeMethod(context_, [this] {
      const qint64 wait = interval_ - last_.elapsed();
      if (wait > 0)
        QTimer::singleShot(static_cast<int>(wait), context_, [this] { Run(); });
      else
        Run();
    }, Qt::QueuedConnection);
  }

  // User-interface thread: at once, whatever is requested.
  void Run() {
    requested_.store(false);
    last_.restart();
    call_();
  }

 private:
  QObject* context_;
  int interval_;
  std::function<void()> call_;
  std::atomic<bool> requested_{false};
  QElapsedTimer last_;
};

}  // namespace pellucid::ui
