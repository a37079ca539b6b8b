#include "batch/BackupFiles.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/FileSystem.h"

namespace pellucid::batch {

std::vector<std::string> ListBackups(const std::string& backupFile) {
  std::vector<std::string> backups;
  if (backupFile.empty()) return backups;
  if (platform::FileExists(backupFile)) backups.push_back(backupFile);
  const std::string folder = platform::ExtractFileDir(backupFile);
  const std::string prefix = platform::ExtractFileName(backupFile) + ".~";
  std::vector<std::pair<unsigned long, std::string>> numbered;
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    // "NAME.~N~" with N a number of decimal digits only.
    if (name.size() < prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0 ||
        name.back() != '~')
      continue;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size() - 1;
    unsigned long number = 0;
    const auto [stop, failure] = std::from_chars(first, last, number);
    if (failure != std::errc() || stop != last || *first == '+') continue;
    std::error_code kind;
    if (!it->is_regular_file(kind)) continue;
    numbered.emplace_back(number, it->path().string());
  }
  std::sort(numbered.begin(), numbered.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& entry : numbered) backups.push_back(std::move(entry.second));
  return backups;
}

}  // namespace pellucid::batch
