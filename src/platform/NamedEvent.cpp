/*
 * Keeps manual-reset events and a process-wide registry that maps names to weak pointers. Create
 * sweeps expired names, then returns the live event of that name or registers a new one, while
 * Open only looks names up. Set and Reset change the state under the event's mutex, and Wait and
 * WaitFor check the atomic flag first before counting themselves as waiters and blocking on the
 * condition variable.
 */
#include "platform/NamedEvent.h"

#include <map>

namespace pellucid::platform {

namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::string, std::weak_ptr<NamedEvent>> events;
};

// Never destroyed: events may still be created or opened from threads that
// outlive static destruction.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

NamedEvent::NamedEvent(bool initiallySet) : set_(initiallySet) {}

NamedEvent::NamedEvent(std::string name, bool initiallySet)
    : name_(std::move(name)), set_(initiallySet) {}

std::shared_ptr<NamedEvent> NamedEvent::Create(const std::string& name, bool initiallySet,
                                               bool* existed) {
  if (existed) *existed = false;
  if (name.empty()) return std::make_shared<NamedEvent>(initiallySet);
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // Each Create drops the entries of events whose last owner is gone, so dead names do not pile up
  // in the map.
  for (auto it = r.events.begin(); it != r.events.end();)
    it = it->second.expired() ? r.events.erase(it) : std::next(it);
  if (auto found = r.events.find(name); found != r.events.end()) {
    // The last owner may have let go since the sweep above.
    if (auto event = found->second.lock()) {
      if (existed) *existed = true;
      return event;
    }
  }
  std::shared_ptr<NamedEvent> event(new NamedEvent(name, initiallySet));
  // Replaces an entry whose event expired after the sweep; insert alone would keep the dead one.
  r.events.insert_or_assign(name, event);
  return event;
}

std::shared_ptr<NamedEvent> NamedEvent::Open(const std::string& name) {
  if (name.empty()) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto found = r.events.find(name);
  // An entry that outlived its event yields null through lock().
  return found == r.events.end() ? nullptr : found->second.lock();
}

void NamedEvent::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
  }
  // Notified after the lock is released; set_ is already true when a woken waiter checks it.
  cv_.notify_all();
}

void NamedEvent::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool NamedEvent::IsSet() const { return set_.load(std::memory_order_acquire); }

void NamedEvent::Wait() const {
  if (set_.load(std::memory_order_acquire)) return;
  std::unique_lock lock(mutex_);
  ++waiters_;
  // The predicate keeps a waiter blocked through spurious wakeups and through a Reset that comes
  // before it wakes.
  cv_.wait(lock, [this] { return set_.load(); });
  --waiters_;
}

bool NamedEvent::WaitFor(std::chrono::milliseconds timeout) const {
  if (set_.load(std::memory_order_acquire)) return true;
  std::unique_lock lock(mutex_);
  ++waiters_;
  bool set = cv_.wait_for(lock, timeout, [this] { return set_.load(); });
  --waiters_;
  return set;
}

int NamedEvent::WaiterCount() const {
  std::lock_guard lock(mutex_);
  return waiters_;
}

}  // namespace pellucid::platform
