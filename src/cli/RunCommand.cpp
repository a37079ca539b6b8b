/*
 * Runs a saved cleaning project from the command line and reports on it. RunProject loads and
 * checks the project, marks the selected items, and gets consent for results outside their input
 * folders and for the project's commands. It then calls ExecuteBatch, which sets up the converter
 * from the settings and the request, wires log, questions, progress and signal handling into a
 * TProjectRunSetup, and waits for batch::RunProject. RunExitStatus and FinishRun turn the outcome
 * into a status and printed or JSON reports, and the statistics are saved back into the project
 * file.
 */
#include "cli/RunCommand.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <ostream>
#include <sstream>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "batch/ConversionLogger.h"
#include "batch/HTMLFileConverter.h"
#include "batch/ProjectCommands.h"
#include "batch/ProjectRun.h"
#include "core/StringUtils.h"
#include "batch/StatisticsRows.h"
#include "cli/Interrupts.h"
#include "cli/RunReport.h"
#include "cli/TerminalProgress.h"
#include "cli/TerminalQuestion.h"
#include "engine/Statistics.h"
#include "options/CommandLineOptions.h"
#include "options/IniSerializer.h"
#include "options/Settings.h"
#include "platform/FileSystem.h"

namespace pellucid::cli {
namespace {

// A limit of the command line in milliseconds: at least one second.
int64_t LimitMs(double value, double unitMs) {
  // Rounds to the nearest millisecond and raises anything shorter to one second: 0.2 with unitMs
  // 1000 gives 200.5, truncated to 200, then raised to 1000; 1.5 minutes with 60000 gives 90000.
  return std::max<int64_t>(1000, static_cast<int64_t>(value * unitMs + 0.5));
}

}  // namespace

bool ConfigureConverter(batch::TAbstractFileConverter& converter, const BatchRequest& request,
                        std::string& error) {
  // A named settings file must exist, while the default settings.ini of the settings folder is
  // used only when present; loading is strict, and any exception it throws becomes the error text.
  std::string file = request.settingsFile;
  if (!file.empty() && !platform::FileExists(file)) {
    error = "settings file \"" + file + "\" does not exist";
    return false;
  }
  if (file.empty()) {
    file = options::ProgramSettingsFolder() + "/settings.ini";
    if (!platform::FileExists(file)) file.clear();
  }
  if (!file.empty()) {
    try {
      options::TIniSerializer serializer;
      serializer.SetStrict(true);
      serializer.LoadObjectFromFile(converter, file, nullptr, "Root.Converter");
    } catch (const std::exception& e) {
      error = "cannot read the settings file \"" + file + "\": " + e.what();
      return false;
    }
  }
  // The limits are checked after the file is loaded, so a bad value fails the call even with a
  // good file; a 0 passes and leaves the value loaded from the file.
  for (double value : {request.maxStallSeconds, request.maxTimeMinutes, request.abortWaitSeconds})
    if (value < 0 || value > 1e9) {
      error = "a time limit must be a positive number";
      return false;
    }
  if (request.maxStallSeconds > 0)
    converter.PreciseLimits.maxStallingTimeMs = LimitMs(request.maxStallSeconds, 1000);
  if (request.maxTimeMinutes > 0)
    converter.PreciseLimits.maxConversionTimeMs = LimitMs(request.maxTimeMinutes, 60000);
  if (request.abortWaitSeconds > 0)
    converter.PreciseLimits.abortTimeoutMs = LimitMs(request.abortWaitSeconds, 1000);
  return true;
}

batch::TBatchOutcome ExecuteBatch(const std::shared_ptr<batch::TBatchConvOpt>& project,
                                  batch::TRunKind kind, const BatchRequest& request,
                                  std::ostream& err) {
  auto converter = std::make_shared<batch::THTMLFileConverter>();
  std::string error;
  if (!ConfigureConverter(*converter, request, error)) {
    err << "pellucid-cli: " << error << '\n';
    return batch::TBatchOutcome::boOpenFailed;
  }
  // The project's commands that are not to run are left out by every
  // converter of the run.
  auto skipped = request.skippedCommands;
  // The skipped set is copied into the lambda, so the filter does not depend on the request's
  // lifetime; the same filter goes to the main converter and to every converter jobConverter
  // makes.
  auto commandFilter = [skipped](const std::string& command) { return skipped.count(command) == 0; };
  converter->SetCommandFilter(commandFilter);
  batch::TProjectRunSetup setup;
  setup.project = project;
  setup.converter = converter;
  auto log = std::make_shared<batch::TConversionLogger>();
  if (!request.logFile.empty()) {
    // A log that cannot be written is a usage error, found before the run.
    const int fd =
        ::open(request.logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
      err << "pellucid-cli: cannot write the log \"" << TerminalText(request.logFile)
          << "\": " << platform::SystemErrorMessage(errno) << '\n';
      return batch::TBatchOutcome::boOpenFailed;
    }
    ::close(fd);
    log->SetLogFileName(request.logFile);
  }
  setup.log = log;
  // Questions of the cleaning (overwrite a result?) are asked on the
  // terminal; the time they take is not conversion time.
  auto question = std::make_shared<TTerminalQuestion>(
      std::cin, err, TTerminalQuestion::StandardStreamsAreTerminals());
  // setup.question is a plain pointer, so the shared question is also kept in keepAlive for as
  // long as the setup holds it.
  setup.question = question.get();
  setup.keepAlive.push_back(question);
  setup.jobs = request.jobs;
  setup.jobConverter = [commandFilter] {
    auto job = std::make_shared<batch::THTMLFileConverter>();
    job->SetCommandFilter(commandFilter);
    return job;
  };
  // A bar on a terminal; elsewhere a line per document only when verbose.
  std::shared_ptr<TTerminalProgress> progress;
  const bool terminal = TTerminalProgress::StandardErrorIsTerminal();
  // Quiet or no progress shows nothing; on a terminal a bar shows at any other verbosity, and
  // elsewhere only verbose gets lines.
  if (request.progress && request.verbosity != TVerbosity::vbQuiet &&
      (terminal || request.verbosity == TVerbosity::vbVerbose)) {
    progress = std::make_shared<TTerminalProgress>(err, terminal, TTerminalProgress::TerminalWidth());
    setup.keepAlive.push_back(progress);
    setup.onProgress = [progress](const batch::TRunProgress& p) { progress->Update(p); };
  }
  // Ctrl+C does what the Abort button does once confirmed: the buttons go
  // off (so the stop request outlives the next document's reset), cancel
  // and run are set.
  std::unique_ptr<TInterruptScope> interrupts;
  // makeView is where the run hands over its progress indicator, so the interrupt scope is made
  // there and its first-signal handler covers the rest of the run; it returns no view of its own.
  setup.makeView = [&interrupts](batch::TIntfProgressIndicator& indicator) {
    interrupts = std::make_unique<TInterruptScope>([&indicator] {
      indicator.AbortRequest(batch::TAbortRequest::arSet);
      indicator.AbortNotice();
    });
    return std::shared_ptr<batch::IProgressView>();
  };
  batch::TBatchOutcome outcome = batch::TBatchOutcome::boFinished;
  std::exception_ptr failure;
  setup.onEnd = [&](batch::TBatchOutcome end, std::exception_ptr e) {
    outcome = end;
    failure = e;
  };
  const auto indicator = batch::RunProject(std::move(setup), kind);
  // Interrupted is read before reset, because reset ends the scope and, when the scope made its
  // own watcher, destroys that watcher and its flag.
  const bool interrupted = interrupts && interrupts->Interrupted();
  interrupts.reset();
  if (progress) progress->Finish();
  // An exception from the run is printed and returns boTerminated at once, without the
  // pending-file removal and the abort message below.
  if (failure) {
    // Already in the log as "Exception: ..."; the run did not finish.
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      err << "pellucid-cli: " << e.what() << '\n';
    }
    return batch::TBatchOutcome::boTerminated;
  }
  if (interrupted)
    err << "pellucid-cli: the run was stopped by a signal; documents after the one in work were "
           "not cleaned\n";
  // A conversion that was abandoned may still hold a temporary file: it is
  // not left behind when the program ends.
  if (outcome == batch::TBatchOutcome::boTerminated) platform::RemovePendingFiles(true);
  // Only the first line of the abort message is printed: up to the first '\r', or the whole text
  // when it has none, since find then gives npos.
  if (outcome == batch::TBatchOutcome::boTerminated)
    err << "pellucid-cli: "
        << std::string(batch::kConversionThreadAborted.substr(
               0, batch::kConversionThreadAborted.find('\r')))
        << '\n';
  else if (outcome == batch::TBatchOutcome::boOpenFailed)
    err << "pellucid-cli: " << converter->FailureMessage() << '\n';
  return outcome;
}

std::vector<const engine::TStatistics*> RunDocuments(const batch::TBatchConvOpt& project) {
  std::vector<const engine::TStatistics*> documents;
  for (int i = 0; i < project.Count(); ++i) {
    const batch::TAggrConvOpt& item = *project.Item(i);
    const engine::TStatistics* stats = item.Statistics();
    // Items with no statistics or a State below kItemConverted add nothing; a folder item adds
    // each of its SubItems in stored order in place of itself.
    if (!stats || item.State < batch::kItemConverted) continue;
    if (!stats->IsFolder) {
      documents.push_back(stats);
      continue;
    }
    for (int k = 0; k < stats->SubItems.Count(); ++k)
      documents.push_back(stats->SubItems.At<engine::TStatistics>(k));
  }
  return documents;
}

namespace {

// Depth first, each row and then its children one level deeper at two spaces per level; CR LF
// inside a row become single spaces so each row stays on one line.
void PrintRows(const std::vector<batch::TestRec>& rows, int depth, std::ostream& out) {
  for (const batch::TestRec& row : rows) {
    std::string text = batch::RowDisplayText(row);
    for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, " ");
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << text << '\n';
    PrintRows(row.children, depth + 1, out);
  }
}

}  // namespace

void PrintStatisticsRows(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                         std::ostream& out) {
  const batch::TStatisticsRows rows;
  for (int i = 0; i < project.Count(); ++i) {
    const batch::TAggrConvOpt& item = *project.Item(i);
    if (batch::TBatchRun::TakesPart(item, kind))
      PrintRows(rows.ItemRows(item.RI.InputFileName, item.Statistics(), item.StatisticsDamage), 0, out);
  }
}

int RunExitStatus(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                  batch::TBatchOutcome outcome) {
  // Any outcome other than boFinished gives 1 at once; otherwise a participating item not in
  // kItemConverted, or a run document with a nonzero ErrorCode, also gives 1.
  if (outcome != batch::TBatchOutcome::boFinished) return 1;
  for (int i = 0; i < project.Count(); ++i) {
    const batch::TAggrConvOpt& item = *project.Item(i);
    if (batch::TBatchRun::TakesPart(item, kind) && item.State != batch::kItemConverted) return 1;
  }
  for (const engine::TStatistics* document : RunDocuments(project))
    if (document->ErrorCode != 0) return 1;
  return 0;
}

void PrintSummaryTable(const std::vector<const engine::TStatistics*>& documents,
                       std::ostream& out) {
  // An empty run prints no table; the name column is as wide as the longest file name or the total
  // label, e.g. "Total: 3 documents" is 18 characters.
  if (documents.empty()) return;
  const std::string totalLabel = "Total: " + std::to_string(documents.size()) +
                                 (documents.size() == 1 ? " document" : " documents");
  size_t width = totalLabel.size();
  for (const auto* d : documents) width = std::max(width, d->InputFileName.size());
  auto row = [&](const std::string& name, const std::string& in, const std::string& outSize,
                 const std::string& ratio, const std::string& status) {
    out << std::left << std::setw(static_cast<int>(width)) << name << std::right << "  "
        << std::setw(12) << in << "  " << std::setw(12) << outSize << "  " << std::setw(5)
        << ratio << "  " << status << '\n';
  };
  row("Document", "Old size", "New size", "Ratio", "Status");
  int64_t totalIn = 0, totalOut = 0;
  for (const auto* d : documents) {
    row(d->InputFileName, std::to_string(d->TotalInputSize()), std::to_string(d->TotalOutputSize()),
        std::to_string(d->Ratio()) + "%", std::string(engine::StatusText(d->ErrorCode)));
    totalIn += d->TotalInputSize();
    totalOut += d->TotalOutputSize();
  }
  // Truncated integer percentage, 0 when there was no input: 1500 of 2000 bytes gives 150000 /
  // 2000 = 75%.
  const int64_t ratio = totalIn ? totalOut * 100 / totalIn : 0;
  row(totalLabel, std::to_string(totalIn), std::to_string(totalOut), std::to_string(ratio) + "%",
      "");
}

int FinishRun(const batch::TBatchConvOpt& project, batch::TRunKind kind,
              const BatchRequest& request, int exitStatus, std::ostream& err) {
  // Made in memory and written at once: standard error writes every piece
  // it is given on its own.
  std::ostringstream out;
  PrintRunOutcome(project, kind, request.verbosity, request.details, request.table, out);
  err << TerminalText(out.str()) << std::flush;
  // The report records the run's exit status, which does not include a failure to write the report
  // itself.
  if (request.reportFile.empty()) return 0;
  std::string error;
  if (WriteJsonReport(request.reportFile, project, kind, exitStatus, error)) return 0;
  err << "pellucid-cli: " << error << '\n';
  return 1;
}

int RunProject(const std::string& projectName, const std::vector<int>& selected,
               const BatchRequest& request, std::ostream& err) {
  // Loading makes the project's folder the current one: the name must not
  // depend on the folder it was given in.
  const std::string projectFile = platform::ExpandFileName(projectName);
  options::RegisterPersistentClasses();
  batch::RegisterProjectClasses();
  // Exit status 2 covers every problem found before the run: missing, unreadable or damaged
  // project, bad item position, refused outside results or a batch that could not open.
  if (!platform::FileExists(projectFile)) {
    err << "pellucid-cli: project file \"" << projectFile << "\" does not exist\n";
    return 2;
  }
  auto project = std::make_shared<batch::TBatchConvOpt>();
  try {
    project->LoadFromFile(projectFile);
  } catch (const std::exception& e) {
    err << "pellucid-cli: cannot read project \"" << projectFile << "\": " << e.what() << '\n';
    return 2;
  }
  // A damaged project is not run, so that its statistics are not saved
  // over what is left of it.
  if (project->DeclaredItemCount() != project->Count()) {
    err << "pellucid-cli: project \"" << projectFile
        << "\" is damaged: it names " << project->DeclaredItemCount() << " items but stores "
        << project->Count() << '\n';
    return 2;
  }
  // Positions are 1-based; each selected item gets the low bit of its Tag set, cleared again
  // before saving, and any selection makes the run kind rkSelected.
  for (int position : selected) {
    if (position < 1 || position > project->Count()) {
      err << "pellucid-cli: the project has no item " << position << '\n';
      return 2;
    }
    project->Item(position - 1)->Tag |= 1;
  }
  const auto kind = selected.empty() ? batch::TRunKind::rkAllChecked : batch::TRunKind::rkSelected;

  // A project file names where its results go and what runs after each
  // document: both are shown and agreed to before anything runs.
  const std::vector<std::string> unapproved =
      batch::UnapprovedOutsideResults(projectFile, *project, kind);
  if (!unapproved.empty()) {
    std::ostringstream text;
    text << "pellucid-cli: the project \"" << projectFile
         << "\" writes results outside the folders of their inputs:\n";
    for (const std::string& result : unapproved) text << "  " << result << '\n';
    // Without --allow-outside-results the list is printed and the run refused; with it the list is
    // still shown and the places are remembered before the run.
    if (!request.allowOutsideResults) {
      text << "Run it with --allow-outside-results if these are the places you want.\n";
      err << TerminalText(text.str()) << std::flush;
      return 2;
    }
    err << TerminalText(text.str()) << std::flush;
    batch::RememberOutsideResults(projectFile, *project, kind);
  }
  // Skipped commands go into a copy, so FinishRun below still gets the caller's request.
  BatchRequest runRequest = request;
  {
    std::ostringstream text;
    TTerminalQuestion question(std::cin, err, TTerminalQuestion::StandardStreamsAreTerminals());
    // A command runs with --allow-commands or when a terminal user confirms it; with neither it is
    // skipped. Lines gathered so far are flushed before each question so they appear above its
    // prompt.
    for (const std::string& command : batch::ProjectCommands(*project, kind)) {
      const std::string shown = batch::CommandArgumentsText(command);
      bool run = request.allowCommands;
      if (!run && TTerminalQuestion::StandardStreamsAreTerminals()) {
        err << TerminalText(text.str()) << std::flush;
        text.str("");
        run = question.Confirm(TerminalText("The project runs this command after each cleaned "
                                            "document:\n  " + shown + "\nRun it?"),
                               "pellucid-cli");
      }
      if (run) {
        text << "Command run after each cleaned document: " << shown << '\n';
      } else {
        runRequest.skippedCommands.insert(command);
        text << "The project's command is not run (--allow-commands runs it): " << shown << '\n';
      }
    }
    err << TerminalText(text.str()) << std::flush;
  }
  const batch::TBatchOutcome outcome = ExecuteBatch(project, kind, runRequest, err);
  if (outcome == batch::TBatchOutcome::boOpenFailed) return 2;

  int exitStatus = RunExitStatus(*project, kind, outcome);
  // The larger status wins, so a report that cannot be written turns a clean run into 1 but never
  // lowers a failure.
  exitStatus = std::max(exitStatus, FinishRun(*project, kind, request, exitStatus, err));
  // The selection marks are not part of the project.
  for (int position : selected) project->Item(position - 1)->Tag &= ~1;
  // A throw or a false return from SaveToFile both give 1; only after a successful save are the
  // outside results remembered, for all checked items.
  bool saved = false;
  try {
    saved = project->SaveToFile(projectFile);
  } catch (const std::exception& e) {
    err << "pellucid-cli: " << e.what() << '\n';
  }
  if (!saved) {
    err << "pellucid-cli: cannot save the statistics into \"" << TerminalText(projectFile) << "\"\n";
    exitStatus = 1;
  } else {
    batch::RememberOutsideResults(projectFile, *project, batch::TRunKind::rkAllChecked);
  }
  return exitStatus;
}

}  // namespace pellucid::cli
