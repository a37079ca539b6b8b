#pragma once

#include <iosfwd>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/RunReport.h"

namespace pellucid::engine {
class TStatistics;
}  // namespace pellucid::engine

namespace pellucid::batch {
class TAbstractFileConverter;
class TBatchConvOpt;
enum class TRunKind;
enum class TBatchOutcome;
}  // namespace pellucid::batch

namespace pellucid::cli {

// How a batch runs on the command line.
struct BatchRequest {
  std::string logFile;       // the conversion log goes there too
  std::string settingsFile;  // "Root.Converter" limits; empty: settings.ini of the settings folder
  // Limits given on the command line; 0 keeps the setting. Seconds, except
  // the conversion time in minutes; each one is at least 1 second.
  double maxStallSeconds = 0;
  double maxTimeMinutes = 0;
  double abortWaitSeconds = 0;
  int jobs = 1;
  bool progress = true;  // the progress bar (or, verbose, lines) on standard error
  bool details = false;  // each item's statistics rows after the run
  bool table = false;    // the per-document table after the run
  TVerbosity verbosity = TVerbosity::vbNormal;
  std::string reportFile;  // the run as JSON
  // Project runs: whether the project's own commands may run, and whether
  // its results may lie outside the folders of their inputs.
  bool allowCommands = false;
  bool allowOutsideResults = false;
  // The commands that are not run (the converter leaves them out).
  std::set<std::string> skippedCommands;
};

// Reads the watchdog limits of section "Root.Converter" of a settings file,
// then applies those of the request. False with `error` when the file cannot
// be read or a limit is not accepted.
bool ConfigureConverter(batch::TAbstractFileConverter& converter, const BatchRequest& request,
                        std::string& error);

// Runs a project's items on a conversion thread with the cleaning converter
// and its watchdog, showing the progress on standard error; Ctrl+C asks the
// run to stop. The project is shared with that thread, which a forced
// termination leaves behind. Returns the outcome; a settings problem is
// reported to `err` and ends with boOpenFailed.
batch::TBatchOutcome ExecuteBatch(const std::shared_ptr<batch::TBatchConvOpt>& project,
                                  batch::TRunKind kind, const BatchRequest& request,
                                  std::ostream& err);

// The documents of a run in item order (a folder's documents in its place).
std::vector<const engine::TStatistics*> RunDocuments(const batch::TBatchConvOpt& project);

// The exit status of a run: 0 when it finished, every item that took part
// was converted and every document came out without errors; else 1.
int RunExitStatus(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                  batch::TBatchOutcome outcome);

// The statistics rows of every item that took part, as an indented tree.
void PrintStatisticsRows(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                         std::ostream& out);

// The table after a run: document, old size, new size, ratio, status, and
// the totals.
void PrintSummaryTable(const std::vector<const engine::TStatistics*>& documents,
                       std::ostream& out);

// After a run: prints its outcome as the request asks (PrintRunOutcome) and
// writes the JSON report when one was asked for. Returns 1 when the report
// could not be written, else 0.
int FinishRun(const batch::TBatchConvOpt& project, batch::TRunKind kind,
              const BatchRequest& request, int exitStatus, std::ostream& err);

// Runs a saved project: all checked items, or the items at the given
// 1-based positions. Prints the summary and saves the statistics back into
// the project. Returns the exit status: 0 when every item succeeded.
int RunProject(const std::string& projectFile, const std::vector<int>& selected,
               const BatchRequest& request, std::ostream& err);

}  // namespace pellucid::cli
