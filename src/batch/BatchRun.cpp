#include "batch/BatchRun.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

#include "batch/ScanDirectory.h"
#include "batch/TraceLog.h"
#include "batch/WideMask.h"
#include "core/DateTime.h"
#include "core/Format.h"
#include "core/StringList.h"
#include "core/StringUtils.h"
#include "engine/ResultInfo.h"
#include "engine/Statistics.h"
#include "platform/FileSystem.h"

namespace pellucid::batch {
namespace {

using engine::TStatistics;

constexpr int kIconError = 4;
constexpr int kIconFatal = 47;

// How many documents a job may have waiting beyond the one it converts.
// The jobs take the largest waiting document first, so that a large one
// late in the list does not leave the other jobs idle at the end of a run;
// the window is wide enough to see it coming while the first documents are
// still being cleaned.
constexpr int kQueuedPerJob = 128;

// Unwinds a run's thread that was abandoned: from then on it touches nothing.
// Not a std::exception, so that no handler for failures takes it.
struct EConversionAbandoned {};

uint8_t StateFromStatus(int status, uint8_t remembered) {
  switch (status) {
    case 0: return kItemConverted;
    case 1: return kItemError;
    case 2: return kItemException;
    case 4: return kItemFatalException;
    case 5: return kItemTimeout;
    case 6: return kItemSkipped;
    default: return remembered;
  }
}

std::vector<std::string> MaskList(const std::string& text) {
  core::TStringList list;
  list.SetDelimiter(';');
  list.SetDelimitedText(text);
  std::vector<std::string> masks;
  for (const auto& item : list.Items()) masks.push_back(item.text);
  return masks;
}

// Resolves a relative folder against a base folder.
std::string Resolve(const std::string& base, const std::string& folder) {
  if (!folder.empty() && folder[0] == '/') return platform::IncludeTrailingPathDelimiter(folder);
  return platform::IncludeTrailingPathDelimiter(
      platform::ExpandFileName(platform::IncludeTrailingPathDelimiter(base) + folder));
}

}  // namespace

double TRunProgress::Percent() const {
  if (itemsToProcess <= 0) return 0;
  const double inItem =
      documentsInItem > 0 ? std::min(1.0, double(documentsDoneInItem) / documentsInItem) : 0.0;
  const double percent = (std::max(itemNumber - 1, 0) + inItem) * 100.0 / itemsToProcess;
  return std::clamp(percent, 0.0, 100.0);
}

// One step of the run in item order: a document to convert, or a marker
// that only has its finish.
struct TBatchRun::Task {
  bool convert = false;
  engine::TResultInfo ri;
  engine::TProgramOptions* options = nullptr;
  std::shared_ptr<engine::TProgramOptions> snapshot;  // what a parallel job reads
  std::unique_ptr<TStatistics> stats;
  int listPosition = -1;
  bool counted = false;      // the input existed: the converter ran
  bool logDocument = false;  // the document gets a log entry
  std::string logLine;       // a line for the log before the entry
  int status = 0;
  std::exception_ptr exception;
  std::atomic<bool> done{false};
  // The earlier document of the run that writes the same result file; this
  // one was not converted. Its finish warns the earlier one too.
  TStatistics* clashWith = nullptr;
  std::string clashNotice;
  std::shared_ptr<TConversionThread> worker;  // the job that took it
  std::function<void(Task&)> finish;
  int64_t inputSize = 0;  // for the jobs' choice, read when the task is made
  uint64_t handed = 0;    // the order in which it was handed to the jobs
};

// A started item, as its finish steps see it.
struct TBatchRun::ItemRun {
  TAggrConvOpt* item = nullptr;
  int number = 0;
  int position = 0;
  bool started = false;  // its first finish ran before the run stopped
  bool failed = false;   // a document raised: the item's state is set
  uint8_t remembered = 0;
  std::unique_ptr<TStatistics> folderStats;  // until the folder starts
  TStatistics* stats = nullptr;
  int folderStatus = 0;
  int finished = 0;
  int total = 0;
  core::TDateTime start = 0;

  void InstallFolderStats() {
    if (folderStats) item->SetStatistics(std::move(folderStats));
  }
};

// The parallel jobs and the documents waiting for them.
struct TBatchRun::Pool {
  std::mutex mutex;
  std::condition_variable work_cv;  // jobs wait here for documents
  std::condition_variable done_cv;  // the run's thread waits here for results
  // The waiting documents as a heap whose top is the one to take next: the
  // largest, among equals the earliest. Taking one costs a few comparisons
  // under the lock, however many wait.
  std::vector<std::shared_ptr<Task>> work;
  uint64_t handed = 0;
  static bool TakenLater(const std::shared_ptr<Task>& a, const std::shared_ptr<Task>& b) {
    if (a->inputSize != b->inputSize) return a->inputSize < b->inputSize;
    return a->handed > b->handed;
  }
  void Add(std::shared_ptr<Task> task) {
    task->handed = handed++;
    work.push_back(std::move(task));
    std::push_heap(work.begin(), work.end(), TakenLater);
  }
  std::shared_ptr<Task> Take() {
    std::pop_heap(work.begin(), work.end(), TakenLater);
    std::shared_ptr<Task> task = std::move(work.back());
    work.pop_back();
    return task;
  }
  bool closing = false;
  int running = 0;
  // The document the run's thread waits for, if any: a job that finishes
  // another one wakes nobody.
  const Task* awaited = nullptr;
  std::vector<std::shared_ptr<TConversionThread>> threads;
  std::vector<std::shared_ptr<TAbstractFileConverter>> converters;
};

TBatchRun::TBatchRun(TBatchConvOpt& project, TAbstractFileConverter& converter,
                     TConversionLogger* log, TIntfProgressIndicator* progress)
    : project_(project), converter_(converter), log_(log), progress_(progress) {}

TBatchRun::~TBatchRun() { StopJobs(); }

void TBatchRun::SetJobs(int jobs, ConverterFactory factory) {
  jobs_ = std::max(jobs, 1);
  factory_ = std::move(factory);
  if (!factory_) jobs_ = 1;
}

void TBatchRun::SetProgressCallback(std::function<void(const TRunProgress&)> callback) {
  progressCallback_ = std::move(callback);
}

std::string TBatchRun::Absolute(const std::string& path) const {
  if (path.empty() || path.front() == '/' || folder_.size() < 2) return platform::ExpandFileName(path);
  return platform::ExpandFileName(folder_ + path);
}

void TBatchRun::Gate(const std::function<void()>& effect) {
  if (!TConversionThread::CommitCurrent(effect)) throw EConversionAbandoned{};
}

void TBatchRun::SetHeader(const std::string& text) {
  Gate([&] {
    if (progress_) progress_->SetHeaderText(text);
  });
}

void TBatchRun::Notify() {
  if (progressCallback_) progressCallback_(runProgress_);
}

void TBatchRun::Marker(std::function<void()> finish) {
  auto task = std::make_unique<Task>();
  task->finish = [finish = std::move(finish)](Task&) { finish(); };
  Dispatch(std::move(task));
}

void TBatchRun::DeferLog(const std::string& text, int icon) {
  Marker([this, text, icon] {
    if (!stopped_ && log_) log_->AddLine(text, icon);
  });
}

// ---------------------------------------------------------------------------

void TBatchRun::Execute(TRunKind kind) {
  itemsToProcess_ = 0;
  for (int i = 0; i < project_.Count(); ++i)
    if (TakesPart(*project_.Item(i), kind)) ++itemsToProcess_;
  documentsConverted_ = 0;
  results_.clear();
  folder_ = platform::IncludeTrailingPathDelimiter(platform::ExpandFileName("."));
  stopped_ = terminated_ = false;
  runProgress_ = TRunProgress{};
  runProgress_.itemsToProcess = itemsToProcess_;
  snapshots_.clear();
  if (const auto& signals = converter_.BatchSignals()) {
    signalNames_[0] = signals->Name(TBatchSignal::bsCancel);
    signalNames_[1] = signals->Name(TBatchSignal::bsLimit);
    signalNames_[2] = signals->Name(TBatchSignal::bsSkip);
  }
  Plan(kind);
  StartJobs();
  try {
    int number = 0;
    for (int i = 0; i < project_.Count() && !stopped_; ++i) {
      TAggrConvOpt& item = *project_.Item(i);
      if (!TakesPart(item, kind)) continue;
      ++number;
      SetHeader(core::Format("Processing %d of %d items", {number, itemsToProcess_}));
      auto run = std::make_shared<ItemRun>();
      run->item = &item;
      run->number = number;
      run->position = i;
      Marker([this, run] {
        if (stopped_) return;
        run->started = true;
        run->remembered = run->item->State;
        run->item->State = kItemInProgress;
        runProgress_.itemNumber = run->number;
        runProgress_.documentsInItem = run->item->RI.IsFolder ? 0 : 1;
        runProgress_.documentsDoneInItem = 0;
        Notify();
      });
      try {
        if (!item.Opt()) {
          Marker([this, run] {
            if (!run->started) return;
            if (!run->item->RI.IsFolder) run->item->SetStatistics(nullptr);
            run->item->State = kItemFatalException;
            stopped_ = true;
          });
        } else if (item.RI.IsFolder) {
          ExpandFolder(run, folderPlans_[&item]);
        } else {
          ProcessFileItem(run);
        }
      } catch (const EConversionAbandoned&) {
        throw;
      } catch (...) {
        // Whatever escapes an item ends the run with the item's fatal state.
        Marker([this, run] {
          if (!run->started) return;
          run->item->State = kItemFatalException;
          stopped_ = true;
        });
      }
    }
    EndOfWork();
    Drain();
  } catch (const EConversionAbandoned&) {
    StopJobs();
    throw;
  }
  StopJobs();
  if (terminated_) MarkTerminated();
  SetHeader("Closing the Converter...");
}

void TBatchRun::FinishItem(ItemRun& run, int status) {
  TAggrConvOpt& item = *run.item;
  if (status == 3) {
    item.State = run.remembered;
    TStatistics* stats = item.Statistics();
    if (!item.RI.IsFolder || (stats && stats->SubItems.Count() == 0)) item.SetStatistics(nullptr);
    stopped_ = true;
    return;
  }
  item.State = StateFromStatus(status, run.remembered);
}

void TBatchRun::ProcessFileItem(const std::shared_ptr<ItemRun>& run) {
  TAggrConvOpt& item = *run->item;
  auto task = MakeDocument(item.RI, *item.Opt(), std::string(), run->position);
  task->finish = [this, run](Task& t) {
    if (!run->started) return;
    TAggrConvOpt& item = *run->item;
    item.SetStatistics(nullptr);
    if (progress_) progress_->SetItemTimes(0, 0);
    item.RI.SetBackupFileName(t.ri.StoredBackupFileName());
    item.RI.InputFileSize = t.ri.InputFileSize;
    if (!FinishDocument(t)) {
      item.State = kItemFatalException;
      stopped_ = true;
      return;
    }
    item.SetStatistics(std::move(t.stats));
    runProgress_.documentsDoneInItem = 1;
    Notify();
    FinishItem(*run, t.status);
  };
  Dispatch(std::move(task));
}

TBatchRun::FolderPlan TBatchRun::PlanFolder(TAggrConvOpt& item) {
  FolderPlan plan;
  engine::TProgramOptions& options = *item.Opt();
  auto* opt = dynamic_cast<engine::TOpt*>(&options);
  const std::string folder = platform::ExcludeTrailingPathDelimiter(item.RI.InputFileName);
  const std::vector<std::string> include = MaskList(options.FileMask);
  const std::vector<std::string> exclude = MaskList(options.ExcludeFiles);
  const std::string backupFolder = opt ? opt->BackupFolder : options.BaseBackupFolder;

  if (!platform::DirectoryExists(folder)) {
    plan.failure = core::Format("Input folder\r\n%s\r\ndoes not exist", {folder});
    return plan;
  }
  if (!CheckMaskList(include, plan.failure) || !CheckMaskList(exclude, plan.failure)) return plan;
  plan.failure.clear();
  if (opt && opt->CreateBackup) {
    // The same folder by identity, however it is spelled.
    const std::string backupPath = backupFolder.empty() ? std::string() : Absolute(
        platform::IncludeTrailingPathDelimiter(
            backupFolder.front() == '/' ? backupFolder
                                        : platform::IncludeTrailingPathDelimiter(folder) + backupFolder));
    const auto backupId = backupPath.empty() ? std::nullopt : platform::StatFile(backupPath);
    const auto folderId = platform::StatFile(folder);
    const bool same =
        core::UpperCase(platform::ExcludeTrailingPathDelimiter(backupFolder)) ==
            core::UpperCase(folder) ||
        (backupId && folderId && backupId->dev == folderId->dev && backupId->ino == folderId->ino);
    if (!folder.empty() && same) {
      plan.failure =
          "You cannot specify the same names for input and backup folders.\r\n"
          "Please enter backup folder other than " +
          folder;
      return plan;
    }
    if (backupFolder.empty()) {
      plan.failure = "Backup folder is not specified for " + folder;
      return plan;
    }
  }
  auto onError = [this](const std::string& text) { DeferLog(text, kIconError); };
  ScanDirectoryForFilesW(
      include, folder, options.ProcessSubFolders,
      [&](const std::string& file) {
        plan.files.push_back(file);
        int status = 0;
        return !converter_.CheckBatchSignals(status);
      },
      false, exclude, onError, backupFolder);
  return plan;
}

void TBatchRun::Plan(TRunKind kind) {
  folderPlans_.clear();
  inputs_.clear();
  inputNames_.clear();
  inputStats_.clear();
  inputWarnings_.clear();
  resultIds_.clear();
  auto record = [this](const std::string& input) {
    const std::string name = Absolute(input);
    if (const auto status = platform::StatFile(name); status && !status->directory) {
      const IdKey id{status->dev, status->ino};
      inputs_.emplace(id, input);
      inputNames_.emplace(name, id);
    }
  };
  for (int i = 0; i < project_.Count(); ++i) {
    TAggrConvOpt& item = *project_.Item(i);
    if (!TakesPart(item, kind) || !item.Opt()) continue;
    if (!item.RI.IsFolder) {
      record(item.RI.InputFileName);
      continue;
    }
    FolderPlan& plan = folderPlans_[&item] = PlanFolder(item);
    for (const std::string& file : plan.files) record(file);
  }
}

void TBatchRun::ExpandFolder(const std::shared_ptr<ItemRun>& run, FolderPlan& plan) {
  TAggrConvOpt& item = *run->item;
  run->folderStats = std::make_unique<TStatistics>();
  TStatistics& stats = *run->folderStats;
  run->stats = &stats;
  stats.SetKind(true, engine::stHtmlOptimize);
  stats.InputFileName = item.RI.InputFileName;
  stats.OutputEncoding = item.RI.OutputEncoding;

  engine::TProgramOptions& options = *item.Opt();
  const std::string folder = platform::ExcludeTrailingPathDelimiter(item.RI.InputFileName);

  if (!plan.failure.empty()) {
    Marker([this, run, message = plan.failure] {
      if (!run->started) return;
      run->InstallFolderStats();
      run->stats->AddReport(message, 4);
      run->stats->ErrorCode = 1;
      if (log_) log_->LogDocument(run->stats, 1, false, run->position, run->item->RI.InputFileName);
      FinishItem(*run, 1);
    });
    return;
  }
  const int total = static_cast<int>(plan.files.size());
  stats.TotalFilesInDirectory = total;
  run->total = total;

  Marker([this, run] {
    if (!run->started) return;
    run->InstallFolderStats();
    run->start = core::Now();
    run->stats->SetStartTime(run->start);
    runProgress_.documentsInItem = run->total;
    Notify();
  });

  const std::string outputFolder =
      platform::IncludeTrailingPathDelimiter(item.RI.ResultFileName());
  const std::string prefix = platform::IncludeTrailingPathDelimiter(folder);
  for (const std::string& file : plan.files) {
    if (stopped_) break;
    engine::TResultInfo ri;
    ri.InputFileName = file;
    const std::string dir = platform::IncludeTrailingPathDelimiter(platform::ExtractFileDir(file));
    const std::string relative =
        core::StartsWith(dir, prefix) ? dir.substr(prefix.size()) : std::string();
    std::string name = platform::ExtractFileName(file);
    if (options.OutputExtension != "<as input>") {
      const std::string ext = options.OutputExtension.empty() ? "html" : options.OutputExtension;
      name = platform::ChangeFileExt(name, "." + ext);
    }
    ri.SetResultFileName(outputFolder + (options.PreserveDirStructure ? relative : "") + name);
    SetHeader(core::Format("Processing %d of %d items (file %d/%d)",
                           {run->number, itemsToProcess_, run->finished + 1, run->total}));
    auto task = MakeDocument(ri, options, relative, -1);
    task->finish = [this, run](Task& t) {
      if (!run->started || stopped_) return;
      if (!FinishDocument(t)) {
        run->item->State = kItemFatalException;
        run->failed = true;
        stopped_ = true;
        return;
      }
      ++run->finished;
      const core::TDateTime elapsed = core::Now() - run->start;
      const core::TDateTime remaining =
          (run->total - run->finished) * elapsed / std::max(run->finished, 1);
      if (progress_) progress_->SetItemTimes(elapsed, remaining);
      if (engine::MoreSevere(t.status, run->folderStatus)) run->folderStatus = t.status;
      run->stats->SubItems.Add(t.stats.release());
      runProgress_.documentsDoneInItem = run->finished;
      Notify();
      if (t.status == 3) stopped_ = true;
    };
    Dispatch(std::move(task));
  }

  Marker([this, run] {
    if (!run->started || run->failed) return;
    run->stats->ErrorCode = run->folderStatus;
    FinishItem(*run, run->folderStatus);
  });
}

// ---------------------------------------------------------------------------

std::unique_ptr<TBatchRun::Task> TBatchRun::MakeDocument(const engine::TResultInfo& source,
                                                         engine::TProgramOptions& options,
                                                         const std::string& relativeFolder,
                                                         int listPosition) {
  auto task = std::make_unique<Task>();
  task->ri = source;
  task->options = &options;
  task->listPosition = listPosition;
  task->stats = std::make_unique<TStatistics>();
  TStatistics& statistics = *task->stats;
  statistics.SetKind(false, engine::stHtmlOptimize);
  statistics.InputFileName = source.InputFileName;
  statistics.OutputEncoding = source.OutputEncoding;
  engine::TResultInfo& ri = task->ri;
  auto* opt = dynamic_cast<engine::TOpt*>(&options);
  try {
    if (opt && opt->CreateBackup) {
      if (opt->BackupFolder.empty()) {
        statistics.AddReport("Backup folder was not specified.", 4);
        task->logLine = core::Format("Backup folder was not specified for %s", {ri.InputFileName});
        statistics.ErrorCode = 1;
        task->status = 1;
        return task;
      }
      std::string base;
      if (opt->UseRelativePaths) {
        base = platform::ExtractFileDir(platform::ExpandFileName(project_.FileName()));
      } else {
        base = platform::ExtractFileDir(Absolute(ri.InputFileName));
        if (!relativeFolder.empty() && base.size() >= relativeFolder.size())
          base = platform::ExcludeTrailingPathDelimiter(
              base.substr(0, platform::IncludeTrailingPathDelimiter(base).size() -
                                 relativeFolder.size()));
      }
      std::string backup = Resolve(base, opt->BackupFolder);
      if (opt->PreserveDirStructure) backup += relativeFolder;
      backup += platform::ExtractFileName(ri.InputFileName);
      ri.SetBackupFileName(backup);
      if (!opt->UseRelativePaths) opt->BackupFile = backup;
    } else {
      ri.SetBackupFileName(std::string());
    }
    task->logDocument = true;
    // One look at the input when its document is made (the plan's look may
    // be long ago: a paused run, a vanished input): whether it is there, its
    // identity, and its size for the jobs' choice of the largest waiting
    // document.
    const std::optional<platform::FileStatus> input = platform::StatFile(Absolute(ri.InputFileName));
    if (!input || input->directory) {
      statistics.AddReport(core::Format("Input file\r\n%s\r\ndoes not exist", {ri.InputFileName}),
                           4);
      statistics.ErrorCode = 1;
      task->status = 1;
      return task;
    }
    const IdKey inputId{input->dev, input->ino};
    inputStats_[inputId] = &statistics;
    if (auto waiting = inputWarnings_.find(inputId); waiting != inputWarnings_.end()) {
      for (const std::string& text : waiting->second) statistics.AddReport(text, kReportWarning);
      inputWarnings_.erase(waiting);
    }
    auto skip = [&](const std::string& text) {
      statistics.AddReport(text, kReportWarning);
      statistics.ErrorCode = engine::kStatusSkipped;
      task->status = engine::kStatusSkipped;
      return std::move(task);
    };
    const std::string target = Absolute(ri.ResultFileName());
    const std::optional<platform::FileStatus> existing = platform::StatFile(target);
    const IdKey targetId = existing ? IdKey{existing->dev, existing->ino} : IdKey{};
    // A result that is another input of the run would replace that input:
    // this document is not cleaned, and the other one is told.
    IdKey otherId = targetId;
    if (auto named = inputNames_.find(target); named != inputNames_.end()) otherId = named->second;
    if (!(otherId == inputId) && (existing || otherId.ino != 0)) {
      if (auto other = inputs_.find(otherId); other != inputs_.end()) {
        const std::string otherText = core::Format(
            "The input file %s is also the result of %s, which was not cleaned",
            {other->second, ri.InputFileName});
        if (auto made = inputStats_.find(otherId); made != inputStats_.end()) {
          task->clashWith = made->second;
          task->clashNotice = otherText;
        } else {
          inputWarnings_[otherId].push_back(otherText);
        }
        return skip(core::Format(
            "The result file %s is also an input of this run (%s): this document was not cleaned",
            {target, other->second}));
      }
    }
    // Two documents of one run never write the same result file: the later
    // one is skipped, and both are warned.
    const auto [claim, fresh] = results_.try_emplace(target, &statistics);
    TStatistics* earlier = fresh ? nullptr : claim->second;
    if (!earlier && existing) {
      const auto [idClaim, idFresh] = resultIds_.try_emplace(targetId, &statistics);
      if (!idFresh) earlier = idClaim->second;
    }
    if (earlier) {
      task->clashWith = earlier;
      task->clashNotice = core::Format(
          "The result file %s is also the result of %s, which was not cleaned",
          {target, ri.InputFileName});
      return skip(core::Format(
          "The result file %s is also the result of %s: this document was not cleaned",
          {target, earlier->InputFileName}));
    }
    if (converter_.BatchSignals()) {
      // Assigned only when they change: parallel jobs read copies of the
      // options, and the names stay the same through a run.
      auto assign = [](std::string& field, const std::string& value) {
        if (field != value) field = value;
      };
      assign(options.Data1, signalNames_[0]);
      assign(options.Data2, signalNames_[1]);
      assign(options.Data3, signalNames_[2]);
    }
    if (jobs_ > 1 && opt) {
      // Jobs read a copy made once per options object and run: the run's
      // thread goes on writing the item's options (the backup name, which
      // the cleaning itself does not read) while jobs convert.
      std::shared_ptr<engine::TProgramOptions>& copy = snapshots_[&options];
      if (!copy) {
        auto fresh = std::make_shared<engine::TOpt>();
        fresh->Assign(*opt);
        copy = std::move(fresh);
      }
      task->snapshot = copy;
      task->options = copy.get();
    }
    task->inputSize = input->size;
    task->convert = true;
    task->counted = true;
  } catch (...) {
    statistics.ErrorCode = 4;
    task->exception = std::current_exception();
    task->logDocument = false;
  }
  return task;
}

void TBatchRun::Convert(Task& task, TAbstractFileConverter& converter,
                        const std::shared_ptr<TBatchSignals>& signals) {
  if (signals) signals->ClearForDocument();
  try {
    task.status = converter.ConvertFile(task.ri, *task.options, *task.stats);
    // The engine records its status in the statistics only when it gets to
    // the end of a document; a document that failed early must not read
    // "No errors".
    task.stats->ErrorCode = task.status;
  } catch (...) {
    TStatistics& statistics = *task.stats;
    statistics.InputFileName = task.ri.InputFileName;
    statistics.OutputEncoding = task.ri.OutputEncoding;
    statistics.ErrorCode = 4;
    try {
      throw;
    } catch (const std::exception& e) {
      statistics.AddReport(e.what(), kIconFatal);
    } catch (...) {
    }
    task.exception = std::current_exception();
  }
}

bool TBatchRun::FinishDocument(Task& task) {
  if (!task.logLine.empty() && log_) log_->AddLine(task.logLine, kIconError);
  // The earlier document finished before this one and still stands in the
  // project unless the run was stopped.
  if (task.clashWith && !stopped_) task.clashWith->AddReport(task.clashNotice, kReportWarning);
  if (task.exception) return false;
  if (task.counted) ++documentsConverted_;
  if (task.logDocument && log_)
    log_->LogDocument(task.stats.get(), task.status, false, task.listPosition,
                      task.ri.InputFileName);
  return true;
}

// ---------------------------------------------------------------------------

void TBatchRun::Dispatch(std::unique_ptr<Task> owned) {
  if (terminated_) return;
  std::shared_ptr<Task> task = std::move(owned);
  if (task->convert) {
    Gate([&] {
      runProgress_.document = task->ri.InputFileName;
      Notify();
    });
    if (!pool_) {
      Gate([&] {
        if (progress_) progress_->ResetDocumentState();
      });
      Convert(*task, converter_, converter_.BatchSignals());
      task->done = true;
    } else {
      {
        std::lock_guard lock(pool_->mutex);
        pool_->Add(task);
      }
      // Woken outside the lock, so that the job does not wake only to wait
      // for it.
      pool_->work_cv.notify_one();
    }
  }
  pending_.push_back(std::move(task));
  RetireReady(false);
  if (!pool_) return;
  auto converting = [this] {
    return std::count_if(pending_.begin(), pending_.end(),
                         [](const std::shared_ptr<Task>& t) { return t->convert; });
  };
  while (!terminated_ && converting() > jobs_ * (kQueuedPerJob + 1)) RetireReady(true);
}

void TBatchRun::RetireReady(bool wait) {
  while (!pending_.empty() && !terminated_) {
    std::shared_ptr<Task> front = pending_.front();
    if (front->convert && !front->done) {
      if (!wait || !pool_) return;
      std::unique_lock lock(pool_->mutex);
      pool_->awaited = front.get();
      while (!front->done) {
        if ((front->worker && front->worker->Abandoned()) || pool_->running == 0) break;
        pool_->done_cv.wait_for(lock, std::chrono::milliseconds(100));
      }
      pool_->awaited = nullptr;
      if (!front->done) {
        // A job was given up (or none is left): the run ends here.
        terminated_ = stopped_ = true;
        return;
      }
      wait = false;
    }
    pending_.pop_front();
    if (front->finish) Gate([&] { front->finish(*front); });
  }
}

void TBatchRun::Drain() {
  while (!pending_.empty() && !terminated_) RetireReady(true);
}

void TBatchRun::StartJobs() {
  if (jobs_ <= 1) return;  // SetJobs keeps one job without a factory
  pool_ = std::make_shared<Pool>();
  const std::shared_ptr<TBatchSignals>& shared = converter_.BatchSignals();
  for (int j = 0; j < jobs_; ++j) {
    std::shared_ptr<TAbstractFileConverter> converter = factory_();
    converter->CopyLimitsFrom(converter_);
    converter->SetConversionLog(log_);
    auto indicator = std::make_shared<TIntfProgressIndicator>();
    converter->SetProgressIndicator(indicator.get());
    auto signals = shared ? TBatchSignals::ForJob(*shared) : nullptr;
    converter->SetBatchSignals(signals);
    auto pool = pool_;
    auto self = weak_from_this().lock();  // null when the run is not shared
    TConversionLogger* log = log_;
    {
      std::lock_guard lock(pool->mutex);
      ++pool->running;
    }
    auto job = [self, pool, converter, indicator, signals, log] {
      auto leave = [&] {
        std::lock_guard lock(pool->mutex);
        --pool->running;
        pool->done_cv.notify_all();
      };
      if (!converter->Open()) {
        TConversionThread::CommitCurrent([&] {
          if (log) log->AddLine(converter->FailureMessage(), kIconFatal, false, false, true);
          leave();
        });
        return;
      }
      for (;;) {
        std::shared_ptr<Task> task;
        {
          std::unique_lock lock(pool->mutex);
          pool->work_cv.wait(lock, [&] { return pool->closing || !pool->work.empty(); });
          if (pool->work.empty()) break;
          task = pool->Take();
          task->worker = TConversionThread::Current();
        }
        Convert(*task, *converter, signals);
        const bool kept = TConversionThread::CommitCurrent([&] {
          bool awaited = false;
          {
            std::lock_guard lock(pool->mutex);
            task->done = true;
            awaited = pool->awaited == task.get();
          }
          if (awaited) pool->done_cv.notify_all();
        });
        if (!kept) return;
      }
      converter->Close();
      TConversionThread::CommitCurrent(leave);
    };
    pool_->converters.push_back(converter);
    pool_->threads.push_back(TConversionThread::Start(std::move(job)));
  }
}

void TBatchRun::EndOfWork() {
  if (!pool_) return;
  {
    std::lock_guard lock(pool_->mutex);
    pool_->closing = true;
  }
  pool_->work_cv.notify_all();
}

void TBatchRun::StopJobs() {
  if (!pool_) return;
  {
    std::lock_guard lock(pool_->mutex);
    pool_->closing = true;
    pool_->work.clear();
  }
  pool_->work_cv.notify_all();
  // A job that is converting ends with its document (its watchdog sees to
  // that); one that was given up is not waited for.
  for (size_t j = 0; j < pool_->threads.size(); ++j)
    if (!pool_->threads[j]->Wait()) {
      // Its watchdog may still be ending the conversion: wait for that.
      pool_->converters[j]->Close();
    }
  pool_.reset();
}

void TBatchRun::MarkTerminated() {
  for (int i = 0; i < project_.Count(); ++i) {
    TAggrConvOpt& item = *project_.Item(i);
    if (item.State != kItemInProgress) continue;
    item.State = kItemTimeout;
    TStatistics* stats = item.Statistics();
    if (!stats || !item.RI.IsFolder) {
      auto fresh = std::make_unique<TStatistics>();
      fresh->SetKind(item.RI.IsFolder, engine::stHtmlOptimize);
      fresh->InputFileName = item.RI.InputFileName;
      fresh->OutputEncoding = item.RI.OutputEncoding;
      stats = fresh.get();
      item.SetStatistics(std::move(fresh));
    }
    stats->AddReport(std::string(kConversionThreadAborted), kIconFatal);
    // What became of the files: a result is only ever renamed into place
    // when complete, so an abandoned document wrote nothing.
    stats->AddReport("The document was abandoned: no result was written and its input is as it was.",
                     engine::kReportError);
    if (engine::MoreSevere(engine::kStatusTimeout, stats->ErrorCode))
      stats->ErrorCode = engine::kStatusTimeout;
  }
}

TBatchOutcome TBatchRun::RunOnConversionThread(const std::shared_ptr<TBatchRun>& run,
                                               TRunKind kind) {
  auto outcome = std::make_shared<std::atomic<TBatchOutcome>>(TBatchOutcome::boFinished);
  auto thread = TConversionThread::Start([run, kind, outcome] {
    SetThreadTraceName("Working");
    TAbstractFileConverter& converter = run->converter_;
    auto logFatal = [&](const std::string& text, bool box) {
      Gate([&] {
        if (run->log_) run->log_->AddLine(text, kIconFatal, false, false, box);
      });
    };
    try {
      run->SetHeader("Initializing Batch Converter...");
      if (!converter.Open()) {
        logFatal(converter.FailureMessage(), true);
        outcome->store(TBatchOutcome::boOpenFailed);
      } else {
        try {
          run->Execute(kind);
        } catch (const std::exception& e) {
          logFatal(core::Format("Exception: %s", {std::string(e.what())}), false);
          run->SetHeader("Closing Batch Converter...");
          converter.Close();
          throw;
        }
        run->SetHeader("Closing Batch Converter...");
        converter.Close();
      }
      Gate([&] {
        if (run->progress_ && run->progress_->StartCount() > 0) run->progress_->FinishProgress();
      });
    } catch (const EConversionAbandoned&) {
      // Given up by the watchdog: the run already ended without this thread.
    }
  });
  if (!thread->Wait()) {
    // The watchdog is still ending the conversion (log line, progress);
    // closing waits for it, so that nothing it touches is freed under it.
    run->converter_.Close();
    run->MarkTerminated();
    return TBatchOutcome::boTerminated;
  }
  if (auto exception = thread->Exception()) std::rethrow_exception(exception);
  if (run->terminated_) return TBatchOutcome::boTerminated;
  return outcome->load();
}

}  // namespace pellucid::batch
