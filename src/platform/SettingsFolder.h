#pragma once

// Where the program keeps its per-user files and where it runs from.

#include <string>
#include <string_view>

namespace pellucid::platform {

// The user's configuration folder: $XDG_CONFIG_HOME when it holds an
// absolute path, else ~/.config (home from $HOME, else the password
// database). No trailing '/'; empty when no home folder can be found.
std::string UserConfigFolder();

// The folder `name` under UserConfigFolder(), or $PELLUCID_SETTINGS_DIR when
// that is set and not empty, so that tests and scripts can keep the real
// settings out of their way. Without a configuration folder, the folder of
// the running program is used instead; *usedFallback (when given) tells.
// No trailing '/'.
std::string SettingsFolder(std::string_view name, bool* usedFallback = nullptr);

// The running program's file (from /proc/self/exe); empty when unknown.
std::string ExecutablePath();

}  // namespace pellucid::platform
