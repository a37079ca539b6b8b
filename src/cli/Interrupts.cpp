#include "cli/Interrupts.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

namespace pellucid::cli {

TInterruptWatcher::TInterruptWatcher(std::function<void()> onFirst) {
  // SIGINT and SIGTERM are blocked in this thread (and so in every thread
  // started later) and taken by the watcher with sigtimedwait.
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  thread_ = std::thread([this, set, onFirst = std::move(onFirst)] {
    int count = 0;
    const timespec slice{0, 100 * 1000 * 1000};
    while (!stop_.load()) {
      const int sig = sigtimedwait(&set, nullptr, &slice);
      if (sig < 0) continue;
      if (sig == SIGTERM || ++count >= 2) _exit(130);
      static const char kMessage[] = "\npellucid-cli: stopping after the current document "
                                     "(Ctrl+C again ends at once)\n";
      (void)!write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
      onFirst();
    }
  });
}

TInterruptWatcher::~TInterruptWatcher() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace pellucid::cli
