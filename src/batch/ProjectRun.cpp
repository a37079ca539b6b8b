/*
 * Wires a project run together and starts it, either on the calling thread or on a detached thread
 * once the progress window is up. RunProject shares one TBatchSignals between the indicator and
 * the converter, makes the converter the indicator's watchdog, and hands every shared object to
 * the run's KeepAlive, so that a detached thread can outlive the caller's references. Finish is
 * the common end path for both ways of running.
 */
#include "batch/ProjectRun.h"

#include <algorithm>
#include <thread>

#include "batch/BatchSignals.h"
#include "batch/TraceLog.h"

namespace pellucid::batch {
namespace {

void Finish(const std::shared_ptr<TBatchRun>& run, TRunKind kind,
            const std::function<void(TBatchOutcome, std::exception_ptr)>& onEnd) {
  TBatchOutcome outcome = TBatchOutcome::boFinished;
  std::exception_ptr failure;
  // Only std::exception is caught, and the outcome then stays boFinished, so onEnd has to check
  // the exception_ptr to tell a failure apart.
  try {
    outcome = TBatchRun::RunOnConversionThread(run, kind);
  } catch (const std::exception& e) {
    Trace(std::string("Run ended with an exception: ") + e.what());
    failure = std::current_exception();
  }
  if (onEnd) onEnd(outcome, failure);
}

}  // namespace

std::shared_ptr<TIntfProgressIndicator> RunProject(TProjectRunSetup setup, TRunKind kind) {
  auto signals = std::make_shared<TBatchSignals>();
  auto indicator = std::make_shared<TIntfProgressIndicator>();
  TAbstractFileConverter& converter = *setup.converter;
  indicator->SetBatchSignals(signals);
  indicator->SetQuestion(setup.question);
  // Time spent in a question is not conversion time.
  indicator->SetWatchdog(&converter);
  if (!setup.title.empty()) indicator->SetTitle(setup.title);
  converter.SetBatchSignals(signals);
  converter.SetProgressIndicator(indicator.get());
  converter.SetConversionLog(setup.log.get());

  auto run = std::make_shared<TBatchRun>(*setup.project, converter, setup.log.get(),
                                         indicator.get());
  run->KeepAlive(setup.project);
  run->KeepAlive(setup.converter);
  run->KeepAlive(setup.log);
  run->KeepAlive(indicator);
  run->KeepAlive(signals);
  for (auto& object : setup.keepAlive) run->KeepAlive(std::move(object));
  if (setup.jobs > 1) run->SetJobs(setup.jobs, setup.jobConverter);
  // The progress window's overall figure follows the documents done.
  run->SetProgressCallback([progress = indicator.get(), onProgress = std::move(setup.onProgress)](
                               const TRunProgress& p) {
    // Clamping to 1 keeps the share finite for an item that reports no documents.
    const int documents = std::max(p.documentsInItem, 1);
    // With 4 items of 5 documents each, a document spans 100 / 4 / 5 = 5 percent; with no items
    // the share is 0.
    progress->SetRunShare(p.Percent(),
                          p.itemsToProcess > 0 ? 100.0 / p.itemsToProcess / documents : 0.0);
    if (onProgress) onProgress(p);
  });

  std::shared_ptr<IProgressView> view = setup.makeView ? setup.makeView(*indicator) : nullptr;
  // Without a view, the run takes place on this thread, and onEnd has run before the indicator is
  // returned.
  if (!view) {
    Finish(run, kind, setup.onEnd);
    return indicator;
  }
  indicator->SetView(view.get());
  run->KeepAlive(view);
  // The conversion thread starts once the window is on the screen.
  indicator->SetStartCallback([run, kind, onEnd = std::move(setup.onEnd)] {
    Trace("Starting conversion thread");
    std::thread([run, kind, onEnd] { Finish(run, kind, onEnd); }).detach();
    return true;
  });
  indicator->StartProgress(false);
  return indicator;
}

}  // namespace pellucid::batch
