/*
 * Runs the cleaning engine on one document at a time, inside the base converter's open, convert
 * and close cycle. The engine is held by shared_ptr and gets this converter as its batch-signal
 * receiver. ConvertFile loads the document's options into the engine only when they are not the
 * ones it already holds, wraps the engine run in start and end notices, and fills the statistics.
 * On status 0 it also runs the user's command and opens the result. TerminateConversion and Close
 * set the engine's stop flag so that a running ProcessFile can end.
 */
#include "batch/HTMLFileConverter.h"

#include "core/DateTime.h"
#include "core/Messages.h"
#include "engine/ResultInfo.h"
#include "engine/Statistics.h"
#include "platform/Process.h"

namespace pellucid::batch {

const core::ClassInfo& THTMLFileConverter::StaticClassInfo() {
  static const core::ClassInfo info =
      core::ClassBuilder<THTMLFileConverter, TAbstractFileConverter>("THTMLFileConverter").Build();
  return info;
}

THTMLFileConverter::THTMLFileConverter(platform::IClock& clock)
    : TAbstractFileConverter(clock), engine_(std::make_shared<engine::TPellucid>()) {
  CheckUnaccessibility = false;
  engine_->SetBatchSignals(this);
}

// The watchdog is stopped before the members are destroyed.
THTMLFileConverter::~THTMLFileConverter() { StopWatchdog(); }

bool THTMLFileConverter::Open() {
  if (!TAbstractFileConverter::Open()) return false;
  if (TIntfProgressIndicator* progress = ProgressIndicator())
    progress->SetHeaderText("Initializing Pellucid...");
  // A stop set by an earlier Close or termination is cleared, so it does not end the first
  // document of this run.
  engine_->SetStop(false);
  preparedFor_ = nullptr;
  return true;
}

int THTMLFileConverter::ConvertFile(engine::TResultInfo& result,
                                    engine::TProgramOptions& options,
                                    engine::TStatistics& statistics) {
  const core::TDateTime start = core::Now();
  statistics.SetStartTime(start);
  // The class is checked before the cast below; options of another class throw after the start
  // time has been recorded.
  if (!options.InheritsFrom(engine::TOpt::StaticClassInfo()))
    throw engine::EAssertionFailed("the options of a document are not cleaning options",
                                   __FILE__, __LINE__);
  const auto& opt = static_cast<const engine::TOpt&>(options);
  // The engine stays alive for this call even if the converter is torn down
  // after a forced termination.
  std::shared_ptr<engine::TPellucid> engine = engine_;
  engine->SetStatistics(&statistics);
  // Pointer comparison: documents that share one options object pay for SetOptions and
  // BuildTagTable once per open, and any other object rebuilds the table.
  if (preparedFor_ != &opt) {
    engine->SetOptions(opt);
    engine->BuildTagTable();
    preparedFor_ = &opt;
  }
  engine->SetProgressIndicator(&ProgressInterface());
  if (TIntfProgressIndicator* progress = ProgressIndicator()) progress->ResetDocumentState();
  engine->SetStop(false);
  SendStartConversion();
  statistics.BackupFile.clear();
  // finish runs on both the normal and the throwing path, so every start notice is followed by an
  // end notice and the statistics get both times; the start time is written again after the engine
  // run.
  auto finish = [&] {
    statistics.SetStartTime(start);
    statistics.SetEndTime(core::Now());
    SendEndConversion();
    result.InputFileSize = statistics.InputFileSize;
  };
  try {
    engine->ProcessFile(result.InputFileName, result.ResultFileName(), result.BackupFileName());
  } catch (...) {
    finish();
    throw;
  }
  finish();
  const int status = engine->Status();
  // Only status 0 runs the command and opens the result; any status is returned as the engine gave
  // it.
  if (status == 0) {
    const std::string resultFile = result.ResultFileName();
    // The command runs only when ExecuteCommand is on, the command is not empty and, if a filter
    // is set, the filter approves it.
    if (opt.ExecuteCommand && !opt.CommandToExecute.empty() &&
        (!commandFilter_ || commandFilter_(opt.CommandToExecute)))
      RunCommand(resultFile, opt, statistics);
    if (opt.BrowseResult) {
      int code = 0;
      // A failed open is added to the statistics as a report carrying the shell's code, and the
      // returned status stays 0.
      if (!platform::ShellOpen(resultFile, code))
        statistics.AddReport(
            core::FormatMessage(core::msg::sUnableExecCommand, {resultFile, "\"open\"", code}), 3);
    }
  }
  return status;
}

void THTMLFileConverter::RunCommand(const std::string& resultFile, const engine::TOpt& opt,
                                    engine::TStatistics& statistics) {
  // code starts as the statistics' error code, goes to the template call, and the same variable
  // goes into the failure report.
  int code = statistics.ErrorCode;
  // Minimized maps to 1, maximized to 2, and any other mode to 0.
  const int mode = opt.ExecuteMode == engine::emMinimized   ? 1
                   : opt.ExecuteMode == engine::emMaximized ? 2
                                                            : 0;
  if (!platform::RunCommandTemplate(mode, opt.CommandToExecute, resultFile, code))
    statistics.AddReport(core::FormatMessage(core::msg::sUnableExecCommand,
                                             {resultFile, opt.CommandToExecute, code}),
                         3);
}

void THTMLFileConverter::TerminateConversion() {
  // Threads are never killed: the stuck conversion is abandoned, and when it
  // finally returns it leaves without effect.
  if (const auto& thread = ConversionThread()) thread->Abandon();
  // Set after the thread is abandoned, so an engine that is still running ends at its next check;
  // ConvertFile's own shared_ptr copy keeps the engine alive meanwhile.
  engine_->SetStop(true);
  TAbstractFileConverter::TerminateConversion();
}

void THTMLFileConverter::Close() {
  TAbstractFileConverter::Close();
  // The base Close runs first, then the stop flag is set.
  engine_->SetStop(true);
}

}  // namespace pellucid::batch
