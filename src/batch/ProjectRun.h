#pragma once

// Setting up and running a project: the stop signals, the progress
// indicator, the converter's wiring and the lifetime of everything the
// run's thread touches. The command line and the desktop program differ
// only in what they put around it (a terminal bar or a progress window,
// questions on a terminal or in boxes).

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "batch/BatchRun.h"
#include "batch/ProgressIndicator.h"

namespace pellucid::batch {

struct TProjectRunSetup {
  std::shared_ptr<TBatchConvOpt> project;
  // Configured by the caller (limits, command filter); also the watchdog.
  std::shared_ptr<TAbstractFileConverter> converter;
  std::shared_ptr<TConversionLogger> log;  // may be null
  // Questions of the cleaning (overwrite a result?); null asks none. The
  // caller keeps it alive, or puts its owner into keepAlive.
  IBatchQuestion* question = nullptr;
  std::string title;  // of the progress window; empty keeps the default
  int jobs = 1;
  TBatchRun::ConverterFactory jobConverter;  // with jobs > 1
  // Called on the run's thread whenever a document starts or finishes.
  std::function<void(const TRunProgress&)> onProgress;
  // The progress window for the set-up indicator; null (or no function)
  // runs without one. Called once the indicator is set up, so that the
  // caller can also hook into it (a stop request from the terminal).
  std::function<std::shared_ptr<IProgressView>(TIntfProgressIndicator&)> makeView;
  // Called once the run has ended, on the thread that ran it, with its
  // outcome and the exception that ended it (if one did).
  std::function<void(TBatchOutcome, std::exception_ptr)> onEnd;
  // Further objects the run's thread may touch; they live as long as it.
  std::vector<std::shared_ptr<void>> keepAlive;
};

// Sets the run up and runs the items of `kind` on a conversion thread
// (TBatchRun::RunOnConversionThread). Without a view the call returns when
// the run has ended; with one it opens the progress window and returns at
// once, and the run starts on a thread of its own once the window appears.
// Returns the run's progress indicator.
std::shared_ptr<TIntfProgressIndicator> RunProject(TProjectRunSetup setup, TRunKind kind);

}  // namespace pellucid::batch
