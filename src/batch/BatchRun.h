#pragma once

// The batch run: the project's items in list order, a file item as one
// document, a folder item as the documents its masks select, each item's
// state set from its status.
//
// Everything a run changes outside itself (item states and statistics, log
// entries, the progress) happens in "finish" steps that run on the run's
// thread in item order. With one job each document is converted and
// finished at once; with several, documents are converted by parallel jobs
// and finished in the order they were started, so that results, statistics
// and log entries are those of a run with one job.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "batch/ConversionLogger.h"
#include "batch/Watchdog.h"

namespace pellucid::batch {

enum class TRunKind { rkAllChecked, rkSelected };

// The kind of the report items that a run adds itself: a warning (two
// documents of the run would write the same result file). The cleaning's
// own items are notices (3) and errors (4 and above).
inline constexpr int kReportWarning = 2;

// How far a run has come, for a progress bar or a status line.
struct TRunProgress {
  int itemsToProcess = 0;
  int itemNumber = 0;           // 1-based number of the item in work
  int documentsInItem = 0;      // a folder's counted documents; 1 for a file item
  int documentsDoneInItem = 0;  // of those, finished
  std::string document;         // the document started last
  // The items before this one, and this one's share of its documents.
  double Percent() const;
};

enum class TBatchOutcome {
  boFinished,    // the item loop ended (all done, cancelled or failed items)
  boOpenFailed,  // the converter did not open; the failure is in the log
  boTerminated,  // a conversion ignored its stop request and was abandoned
};

class TBatchRun : public std::enable_shared_from_this<TBatchRun> {
 public:
  using ConverterFactory = std::function<std::shared_ptr<TAbstractFileConverter>()>;

  // The converter converts with one job and, with several, checks the stop
  // signals between documents; the log and the indicator may be null.
  TBatchRun(TBatchConvOpt& project, TAbstractFileConverter& converter,
            TConversionLogger* log = nullptr, TIntfProgressIndicator* progress = nullptr);
  ~TBatchRun();
  TBatchRun(const TBatchRun&) = delete;
  TBatchRun& operator=(const TBatchRun&) = delete;

  // Converts up to `jobs` documents at the same time, each job with a
  // converter of its own from `factory`; they get the limits, the log and
  // the stop signals of the run's converter.
  void SetJobs(int jobs, ConverterFactory factory);
  int Jobs() const { return jobs_; }
  // Called on the run's thread whenever a document starts or finishes.
  void SetProgressCallback(std::function<void(const TRunProgress&)> callback);
  // Objects the run uses that must live as long as its thread does (a
  // conversion thread that was abandoned may outlive its starter).
  void KeepAlive(std::shared_ptr<void> object) { keepAlive_.push_back(std::move(object)); }

  // Whether an item takes part in a run: Checked set (all) or bit 0 of Tag
  // set (selected).
  static bool TakesPart(const TAggrConvOpt& item, TRunKind kind) {
    return kind == TRunKind::rkAllChecked ? item.Checked() : (item.Tag & 1) != 0;
  }

  // The item loop over the items that take part, on the calling thread.
  void Execute(TRunKind kind);

  // Runs the whole batch on a conversion thread of its own between Open and
  // Close of the converter ("Initializing Batch Converter...", the loop,
  // "Closing Batch Converter...", the end of the progress), and waits for
  // it. After a forced termination the item in work ends with the state
  // "time limit exceeded" and the run's thread is left behind.
  static TBatchOutcome RunOnConversionThread(const std::shared_ptr<TBatchRun>& run,
                                             TRunKind kind);

  // The item in work when the run was terminated: state "time limit
  // exceeded", and statistics that say so. Only once the run's thread can
  // no longer touch the project.
  void MarkTerminated();

  int ItemsToProcess() const { return itemsToProcess_; }
  int DocumentsConverted() const { return documentsConverted_; }

 private:
  struct Task;
  struct ItemRun;
  struct Pool;
  // What a folder item will clean, known before the first document of the
  // run is cleaned.
  struct FolderPlan {
    std::string failure;             // the item fails with this message
    std::vector<std::string> files;  // the documents its masks select
  };
  // A file's identity (device, inode) as one key.
  struct IdKey {
    uint64_t dev = 0;
    uint64_t ino = 0;
    bool operator==(const IdKey&) const = default;
  };
  struct IdHash {
    size_t operator()(const IdKey& k) const { return std::hash<uint64_t>()(k.ino * 31 + k.dev); }
  };

  // Every input of the run, before anything is written: the folders are
  // scanned here, and each input's identity is recorded, so that no result
  // of the run can replace another of its inputs.
  void Plan(TRunKind kind);
  FolderPlan PlanFolder(TAggrConvOpt& item);

  void ProcessFileItem(const std::shared_ptr<ItemRun>& run);
  void ExpandFolder(const std::shared_ptr<ItemRun>& run, FolderPlan& plan);
  // The first half of a document: backup name, signals, the conversion.
  std::unique_ptr<Task> MakeDocument(const engine::TResultInfo& ri,
                                     engine::TProgramOptions& options,
                                     const std::string& relativeFolder, int listPosition);
  static void Convert(Task& task, TAbstractFileConverter& converter,
                      const std::shared_ptr<TBatchSignals>& signals);
  // The second half, in order: the count and the log entry. False when the
  // conversion raised (the item's finish then ends the run).
  bool FinishDocument(Task& task);
  void FinishItem(ItemRun& run, int status);

  void Dispatch(std::unique_ptr<Task> task);
  void Marker(std::function<void()> finish);
  void DeferLog(const std::string& text, int icon);
  void RetireReady(bool wait);
  void Drain();
  void StartJobs();
  // Tells the jobs that no more documents come: each closes its converter as
  // soon as the waiting ones are taken, while the others still clean.
  void EndOfWork();
  void StopJobs();

  // Runs an effect of the run unless its thread was abandoned; then the
  // thread unwinds without touching anything more.
  static void Gate(const std::function<void()>& effect);
  // A path made absolute against the current folder of the run, taken once
  // when the run starts (a run does not change it).
  std::string Absolute(const std::string& path) const;
  void SetHeader(const std::string& text);
  void Notify();

  TBatchConvOpt& project_;
  TAbstractFileConverter& converter_;
  TConversionLogger* log_;
  TIntfProgressIndicator* progress_;
  std::vector<std::shared_ptr<void>> keepAlive_;
  std::function<void(const TRunProgress&)> progressCallback_;
  int jobs_ = 1;
  ConverterFactory factory_;
  std::shared_ptr<Pool> pool_;

  std::map<engine::TProgramOptions*, std::shared_ptr<engine::TProgramOptions>> snapshots_;
  // Result files of the run so far (absolute names) and the statistics of
  // the document that writes each.
  std::unordered_map<std::string, engine::TStatistics*> results_;
  // The same by identity, for results that exist already (another name of
  // one file).
  std::unordered_map<IdKey, engine::TStatistics*, IdHash> resultIds_;
  // Every input of the run by identity, with its name; the statistics of
  // those whose document was made, and the warnings for those still to come
  // (another document's result named them).
  std::unordered_map<IdKey, std::string, IdHash> inputs_;
  // The same by absolute name: an input cleaned in place earlier in the
  // run is a new file under its old name.
  std::unordered_map<std::string, IdKey> inputNames_;
  std::unordered_map<IdKey, engine::TStatistics*, IdHash> inputStats_;
  std::unordered_map<IdKey, std::vector<std::string>, IdHash> inputWarnings_;
  std::map<const TAggrConvOpt*, FolderPlan> folderPlans_;
  std::string folder_;
  // The names of the cancel, limit and skip signals, for the options'
  // Data1 to Data3; taken once per run.
  std::string signalNames_[3];
  std::deque<std::shared_ptr<Task>> pending_;  // started, not yet finished, in order
  bool stopped_ = false;                       // a finish ended the run
  bool terminated_ = false;                    // a job was abandoned
  int itemsToProcess_ = 0;
  int documentsConverted_ = 0;
  TRunProgress runProgress_;
};

}  // namespace pellucid::batch
