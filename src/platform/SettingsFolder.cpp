/*
 * Works out the per-user folders: a configuration base from $XDG_CONFIG_HOME or the home folder, a
 * named settings folder beneath it unless an environment override is set, and the running
 * program's path. When no home folder can be found, the program's folder becomes the base instead.
 */
#include "platform/SettingsFolder.h"

#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

#include "platform/FileSystem.h"

namespace pellucid::platform {
namespace {

std::string Env(const char* name) {
  const char* v = getenv(name);
  return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (!home.empty()) return home;
  // getpwuid_r fills this fixed 16384-byte buffer; a nonzero return or no matching entry gives an
  // empty string.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  return {};
}

}  // namespace

std::string UserConfigFolder() {
  // Relative values are invalid by the XDG rules and must be ignored.
  std::string config = Env("XDG_CONFIG_HOME");
  // A value such as "/cfg/" comes back as "/cfg", matching the no-trailing-delimiter form of the
  // other branch.
  if (!config.empty() && config.front() == '/') return ExcludeTrailingPathDelimiter(config);
  std::string home = HomeFolder();
  if (home.empty()) return {};
  return IncludeTrailingPathDelimiter(home) + ".config";
}

std::string SettingsFolder(std::string_view name, bool* usedFallback) {
  if (usedFallback) *usedFallback = false;
  std::string overridden = Env("PELLUCID_SETTINGS_DIR");
  if (!overridden.empty()) return ExcludeTrailingPathDelimiter(overridden);
  std::string base = UserConfigFolder();
  if (base.empty()) {
    if (usedFallback) *usedFallback = true;
    base = ExtractFileDir(ExecutablePath());
  }
  return IncludeTrailingPathDelimiter(base) + std::string(name);
}

std::string ExecutablePath() {
  std::vector<char> buffer(4096);
  for (;;) {
    // readlink does not add a terminating zero, and a result that fills the whole buffer may be
    // cut short. So the buffer doubles (4096, 8192, ...) until the length is below its size.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace pellucid::platform
