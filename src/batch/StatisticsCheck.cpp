/*
 * Validates statistics that were loaded from outside a run, and compares a document's input with
 * what the run left behind. StatisticsDamage walks the record tree through Damage, checking every
 * list entry by its dynamic type and stopping at the first fault. InputChangedSinceRun compares
 * the input's size and modification time against the output records and the recorded end time.
 * RestoreFromBackup copies the backup over the input and reports the system error code.
 */
#include "batch/StatisticsCheck.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/OutputFileInfo.h"
#include "engine/Statistics.h"
#include "platform/FileSystem.h"

namespace pellucid::batch {

namespace {

// Folders hold documents, documents hold nothing: deeper nesting than this
// is damage, not data.
constexpr int kMaxDepth = 4;

// Depth counts levels below the top record, which is depth 0. A record at depth kMaxDepth that
// still has sub-items is damage, so records at depths 0 to kMaxDepth are accepted.
std::string Damage(const engine::TStatistics& statistics, int depth) {
  const int type = static_cast<int>(statistics.StatisticsType);
  // The type is compared as an integer, so values outside the enumeration are also caught.
  if (type < engine::stQuireform || type > engine::stHtmlOptimize)
    return "unknown statistics type " + std::to_string(type);
  for (int i = 0; i < statistics.ErrorMessages.Count(); ++i)
    if (!dynamic_cast<const engine::TReportItem*>(statistics.ErrorMessages[i]))
      return "report item " + std::to_string(i) + " is of the wrong kind";
  for (int i = 0; i < statistics.OutputFileNames2.Count(); ++i)
    if (!dynamic_cast<const engine::TOutputFileInfo*>(statistics.OutputFileNames2[i]))
      return "output file record " + std::to_string(i) + " is of the wrong kind";
  for (int i = 0; i < statistics.SubItems.Count(); ++i) {
    const auto* sub = dynamic_cast<const engine::TStatistics*>(statistics.SubItems[i]);
    if (!sub) return "sub-item " + std::to_string(i) + " is no statistics record";
    if (depth >= kMaxDepth) return "sub-items nested too deeply";
    std::string inner = Damage(*sub, depth + 1);
    // The inner fault is prefixed with the index, so a nested fault reads like "sub-item 2:
    // sub-item 0: report item 1 is of the wrong kind".
    if (!inner.empty()) return "sub-item " + std::to_string(i) + ": " + inner;
  }
  return {};
}

// A file's modification time as a local date-time value.
bool ModificationTime(const std::string& path, core::TDateTime& time, int64_t& size) {
  struct stat st;
  // A folder or a missing path yields no time at all.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::tm local{};
  localtime_r(&st.st_mtime, &local);
  constexpr double kUnixEpochDays = 25569.0;
  // Seconds become days past kUnixEpochDays, with the local offset added. Example: st_mtime 86400
  // with an offset of 3600 gives 25569 + 90000 / 86400 ≈ 25570.042.
  time = kUnixEpochDays + (static_cast<double>(st.st_mtime) + static_cast<double>(local.tm_gmtoff) +
                           static_cast<double>(st.st_mtim.tv_nsec) / 1e9) /
                              86400.0;
  size = st.st_size;
  return true;
}

}  // namespace

std::string StatisticsDamage(const engine::TStatistics& statistics) {
  return Damage(statistics, 0);
}

bool InputChangedSinceRun(const engine::TStatistics& statistics) {
  core::TDateTime modified = 0;
  int64_t size = 0;
  if (!ModificationTime(statistics.InputFileName, modified, size)) return false;
  for (int i = 0; i < statistics.OutputFileNames2.Count(); ++i) {
    const auto* output = dynamic_cast<const engine::TOutputFileInfo*>(statistics.OutputFileNames2[i]);
    // An output record naming the input itself means the run wrote its result over the input, so
    // any size difference means the input changed afterwards.
    if (output && platform::SameFile(output->Filename, statistics.InputFileName) &&
        output->Filesize != size)
      return true;
  }
  // File systems keep times coarser than the clock: a second of slack.
  constexpr core::TDateTime kSlack = 1.0 / 86400.0;
  const core::TDateTime end = statistics.EndTime();
  // A zero end time means no end is recorded, and that never counts as a change.
  return end != 0 && modified > end + kSlack;
}

bool RestoreFromBackup(const engine::TStatistics& statistics, int& errorCode) {
  std::error_code error;
  std::filesystem::copy_file(statistics.BackupFile, statistics.InputFileName,
                             std::filesystem::copy_options::overwrite_existing, error);
  // Zero on success; this overload reports failure through `error`.
  errorCode = error.value();
  return !error;
}

}  // namespace pellucid::batch
