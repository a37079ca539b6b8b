#include "cli/Interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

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
  // started later) and taken by the watcher with sigtimedwait.
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this, set, onFirst = std::move(onFirst)] {
    int count = 0;
    const timespec slice{0, 100 * 1000 * 1000};
    while (!stop_.load()) {
      const int sig = sigtimedwait(&set, nullptr, &slice);
      if (sig < 0) continue;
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
  if (thread_.joinable()) thread_.join();
  const sigset_t set = StopSignals();
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace pellucid::cli
