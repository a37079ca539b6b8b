#pragma once

// Waiting for a file to change without a fixed time: the test blocks on the
// file system's own notices for a folder and looks again after each one.

#include <errno.h>
#include <limits.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace pellucid::test {

// Returns once `ready()` holds, looking again whenever something in
// `folder` is created, written, closed, renamed or changes its attributes;
// false when `gaveUp()` holds first (a program that ended, say), which is
// looked at on the same notices.
inline bool WaitForFolderEvent(const std::string& folder, const std::function<bool()>& ready,
                               const std::function<bool()>& gaveUp = nullptr) {
  const int fd = inotify_init1(IN_CLOEXEC);
  if (fd < 0) return false;
  const int watch = inotify_add_watch(fd, folder.c_str(),
                                      IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO |
                                          IN_ATTRIB);
  bool result = false;
  if (watch >= 0) {
    // Watching before the first look: nothing that happens after it is missed.
    alignas(inotify_event) char buffer[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
    for (;;) {
      if (ready()) {
        result = true;
        break;
      }
      if (gaveUp && gaveUp()) break;
      if (::read(fd, buffer, sizeof buffer) < 0 && errno != EINTR) break;
    }
  }
  ::close(fd);
  return result;
}

// Waits until `path` exists and `ready()` (when given) holds.
inline bool WaitForFile(const std::string& path, const std::function<bool()>& ready = nullptr) {
  return WaitForFolderEvent(std::filesystem::path(path).parent_path().string(), [&] {
    return std::filesystem::exists(path) && (!ready || ready());
  });
}

}  // namespace pellucid::test
