#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <atomic>
#include <mutex>
#include <string>

namespace pellucid::platform {

// A manual-reset event: once set it releases every waiter, present and
// future, until it is reset.
//
// Named events live in a process-wide registry so that code which knows only
// the name (for example from an options object) can open the same event.
// The registry does not own them: a name disappears with the last owner of
// its event.
class NamedEvent {
 public:
  // An event that no registry lookup finds.
  explicit NamedEvent(bool initiallySet = false);
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Creates the named event, or returns the existing one of that name, whose
  // state is then left as it is. `existed` (when given) tells which case it
  // was. An empty name creates an unnamed event.
  static std::shared_ptr<NamedEvent> Create(const std::string& name, bool initiallySet,
                                            bool* existed = nullptr);
  // The existing event of that name, or null.
  static std::shared_ptr<NamedEvent> Open(const std::string& name);

  const std::string& Name() const { return name_; }

  void Set();
  void Reset();
  bool IsSet() const;
  void Wait() const;
  // True when the event was set within the timeout.
  bool WaitFor(std::chrono::milliseconds timeout) const;

  // How many threads wait for the event right now; lets a caller (a test)
  // know that another thread stands still on it.
  int WaiterCount() const;

 private:
  NamedEvent(std::string name, bool initiallySet);

  const std::string name_;
  mutable std::mutex mutex_;
  mutable std::condition_variable cv_;
  // Written under the mutex; read without it by IsSet and the fast path of
  // Wait (checked for every lexeme of a batch document).
  std::atomic<bool> set_;
  mutable int waiters_ = 0;
};

}  // namespace pellucid::platform
