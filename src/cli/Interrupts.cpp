#include "cli/Interrupts.h"

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace

TInterruptWatcher::TInterruptWatcher(std::function<void()> onFirst) {
  // The stop signals are blocked in this thread (and so in every thread
  // started later) and read by the watcher from a signal descriptor; an
  // event descriptor wakes it when the run is over, so that ending waits
  // for nothing.
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  signals_ = ::signalfd(-1, &set, SFD_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC);
  thread_ = std::thread([this, onFirst = std::move(onFirst)] {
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
      if (++count >= 2) {
        // No half-written result and no temporary file stays behind.
        platform::RemovePendingFiles();
        _exit(128 + sig);
      }
      static const char kMessage[] = "\npellucid-cli: stopping after the current document "
                                     "(a second Ctrl+C or signal ends at once)\n";
      (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
      onFirst();
    }
  });
}

TInterruptWatcher::~TInterruptWatcher() {
  stop_.store(true);
  const uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  ::close(signals_);
  ::close(wake_);
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace pellucid::cli
