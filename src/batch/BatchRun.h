#pragma once

// The batch run: the project's items in list order, a file item as one
// document, a folder item as the documents its masks select, each item's
// state set from its status. Runs on the calling (conversion) thread.

#include <memory>
#include <string>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "batch/ConversionLogger.h"
#include "batch/Watchdog.h"

namespace pellucid::batch {

enum class TRunKind { rkAllChecked, rkSelected };

class TBatchRun {
 public:
  TBatchRun(TBatchConvOpt& project, TAbstractFileConverter& converter,
            TConversionLogger* log = nullptr, TIntfProgressIndicator* progress = nullptr);

  // The item loop: items with Checked set (all) or with bit 0 of Tag set
  // (selected).
  void Execute(TRunKind kind);

  int ItemsToProcess() const { return itemsToProcess_; }
  int DocumentsConverted() const { return documentsConverted_; }

  // One document: backup name, conversion, log entry. Returns the status;
  // `statistics` receives the document's statistics.
  int ProcessDocument(engine::TResultInfo& ri, engine::TProgramOptions& options,
                      const std::string& relativeFolder, int listPosition,
                      std::unique_ptr<engine::TStatistics>& statistics);

 private:
  int ExpandFolder(TAggrConvOpt& item, int itemNumber, int listPosition);
  void Log(const std::string& text, int icon);
  void SetHeader(const std::string& text);

  TBatchConvOpt& project_;
  TAbstractFileConverter& converter_;
  TConversionLogger* log_;
  TIntfProgressIndicator* progress_;
  int itemsToProcess_ = 0;
  int documentsConverted_ = 0;
};

}  // namespace pellucid::batch
