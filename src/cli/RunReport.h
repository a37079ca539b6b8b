#pragma once

#include <cstddef>
#include <iosfwd>
#include <string_view>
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

// How much a run prints on standard error.
//   quiet:   errors only (the documents that failed and their errors)
//   normal:  the progress bar on a terminal, the documents that failed or
//            raised warnings with their errors and warnings, the totals
//   verbose: also the notices of the cleaning, and a progress line per
//            document when standard error is not a terminal
enum class TVerbosity { vbQuiet, vbNormal, vbVerbose };

// The report items of a document that the verbosity shows, one line each,
// indented: "  error: ...", "  warning: ...", "  notice: ...".
// The length of the UTF-8 character at `at`, 0 when the bytes there are
// not one.
size_t Utf8SequenceLength(std::string_view text, size_t at);
// Text for a terminal: control characters (and bytes a terminal could take
// for them) written as \xHH, so that a file name cannot move the cursor,
// clear the screen or forge a line.
std::string TerminalText(std::string_view text);

void PrintReports(const engine::TStatistics& stats, TVerbosity verbosity, std::ostream& out);

// Counts over the documents of a run.
struct TRunTotals {
  int documents = 0;
  int64_t inputSize = 0;
  int64_t outputSize = 0;
  int failed = 0;        // status other than "No errors"
  int withWarnings = 0;  // documents with at least one warning
  int Ratio() const { return inputSize ? static_cast<int>(outputSize * 100 / inputSize) : 0; }
};
TRunTotals CountTotals(const std::vector<const engine::TStatistics*>& documents);
// "Total: 3 documents, 300 -> 200 bytes (66%), 1 failed, 2 with warnings"
std::string TotalsLine(const TRunTotals& totals);

// Everything a run prints after it ended: folder reports, the documents that
// failed or raised warnings (all documents with notices when verbose), the
// statistics rows (`details`), the per-document table (`table`), a line per
// folder and the totals.
void PrintRunOutcome(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                     TVerbosity verbosity, bool details, bool table, std::ostream& out);

// The run as JSON, for scripts: per document the input, the result files,
// sizes, ratio, status, times and report items; per folder its counts and
// reports; the totals and the exit status.
std::string JsonReport(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                       int exitStatus);
// Writes JsonReport to `file`; false with `error` when it cannot.
bool WriteJsonReport(const std::string& file, const batch::TBatchConvOpt& project,
                     batch::TRunKind kind, int exitStatus, std::string& error);

}  // namespace pellucid::cli
