/*
 * Lists a document's backups newest first: the plain backup name when that file exists, then the
 * numbered backups found beside it, highest number first.
 */
#include "batch/BackupFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"

namespace pellucid::batch {

std::vector<std::string> ListBackups(const std::string& backupFile) {
  std::vector<std::string> backups;
  if (backupFile.empty()) return backups;
  if (platform::FileExists(backupFile)) backups.push_back(backupFile);
  std::vector<std::pair<int, std::string>> numbered;
  for (auto& entry : platform::NumberedBackups(backupFile)) {
    std::error_code kind;
    // Only regular files count; the error_code overload reports a failed check as false instead of
    // throwing.
    if (std::filesystem::is_regular_file(entry.second, kind)) numbered.push_back(std::move(entry));
  }
  // Descending by number, so ~3~, ~2~, ~1~ follow the plain backup.
  std::sort(numbered.begin(), numbered.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (auto& entry : numbered) backups.push_back(std::move(entry.second));
  return backups;
}

}  // namespace pellucid::batch
