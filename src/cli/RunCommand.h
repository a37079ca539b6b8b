#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace pellucid::engine {
class TStatistics;
}  // namespace pellucid::engine

namespace pellucid::batch {
class TBatchConvOpt;
enum class TRunKind;
}  // namespace pellucid::batch

namespace pellucid::cli {

// Runs a project's items on this thread with the cleaning converter; Ctrl+C
// asks the run to stop. With `logFile`, the conversion log goes there too.
void ExecuteBatch(batch::TBatchConvOpt& project, batch::TRunKind kind, const std::string& logFile);

// The table after a run: document, old size, new size, ratio, status, and
// the totals.
void PrintSummaryTable(const std::vector<const engine::TStatistics*>& documents,
                       std::ostream& out);

// Runs a saved project: all checked items, or the items at the given
// 1-based positions. Prints one line per item and saves the statistics back
// into the project. Returns the exit status: 0 when every item succeeded.
// With `logFile`, the conversion log is written there too.
int RunProject(const std::string& projectFile, const std::vector<int>& selected,
               const std::string& logFile, std::ostream& err);

}  // namespace pellucid::cli
