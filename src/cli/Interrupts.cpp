#include "cli/Interrupts.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/FileSystem.h"

namespace pellucid::cli {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

std::atomic<TInterruptWatcher*> g_instance{nullptr};

[[noreturn]] void EndAtOnce(int sig) {
  // No half-written result and no temporary file stays behind, and no
  // thread can start another one now.
  platform::RemovePendingFiles(true);
  _exit(128 + sig);
}

}  // namespace

TInterruptWatcher::TInterruptWatcher() {
  // The stop signals are blocked in this thread (and so in every thread
  // started later) and read by the watcher from a signal descriptor; an
  // event descriptor wakes it when the program is done with it.
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC);
  TInterruptWatcher* none = nullptr;
  g_instance.compare_exchange_strong(none, this);
  thread_ = std::thread([this] {
    int count = 0;
    pollfd fds[2] = {{signals_, POLLIN, 0}, {wake_, POLLIN, 0}};
    while (!stop_.load()) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents) return;
      signalfd_siginfo info{};
      if (::read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      const int sig = static_cast<int>(info.ssi_signo);
      std::function<void()> onFirst;
      {
        std::lock_guard lock(mutex_);
        onFirst = onFirst_;
      }
      if (++count >= 2 || !onFirst) EndAtOnce(sig);
      static const char kMessage[] =
          "\npellucid-cli: stopping: the document in work is left as it was and the run ends "
          "(a second Ctrl+C or signal ends at once)\n";
      (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
      interrupted_.store(true);
      onFirst();
    }
  });
}

TInterruptWatcher::~TInterruptWatcher() {
  TInterruptWatcher* self = this;
  g_instance.compare_exchange_strong(self, nullptr);
  stop_.store(true);
  const uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  ::close(signals_);
  ::close(wake_);
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

TInterruptWatcher* TInterruptWatcher::Instance() { return g_instance.load(); }

void TInterruptWatcher::SetFirstHandler(std::function<void()> onFirst) {
  std::lock_guard lock(mutex_);
  onFirst_ = std::move(onFirst);
}

TInterruptScope::TInterruptScope(std::function<void()> onFirst) {
  watcher_ = TInterruptWatcher::Instance();
  if (!watcher_) {
    own_ = std::make_unique<TInterruptWatcher>();
    watcher_ = own_.get();
  }
  watcher_->SetFirstHandler(std::move(onFirst));
}

TInterruptScope::~TInterruptScope() {
  if (!own_) watcher_->SetFirstHandler(nullptr);
}

}  // namespace pellucid::cli
