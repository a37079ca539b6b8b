#pragma once

#include <functional>
#include <memory>
#include <string>

#include "batch/Watchdog.h"
#include "engine/Pellucid.h"

namespace pellucid::batch {

// The converter that cleans documents: one cleaning engine, the watchdog's
// measurement around each document, the user's command afterwards.
class THTMLFileConverter : public TAbstractFileConverter {
  PELLUCID_PERSISTENT

 public:
  explicit THTMLFileConverter(platform::IClock& clock = platform::SystemClock());
  ~THTMLFileConverter() override;

  void TerminateConversion() override;
  bool Open() override;
  int ConvertFile(engine::TResultInfo& result, engine::TProgramOptions& options,
                  engine::TStatistics& statistics) override;
  void Close() override;

  engine::TPellucid& Engine() { return *engine_; }

  // Decides whether a document's command may run (false: it is not
  // started). Without a filter every command runs. Set between runs.
  void SetCommandFilter(std::function<bool(const std::string& command)> filter) {
    commandFilter_ = std::move(filter);
  }

 private:
  void RunCommand(const std::string& resultFile, const engine::TOpt& opt,
                  engine::TStatistics& statistics);

  // Shared with a conversion thread that may outlive a forced termination.
  std::shared_ptr<engine::TPellucid> engine_;
  // The options the engine holds, with its tag table built from them: a run
  // does not change the cleaning options of an options object, so the
  // documents that share one are not given a fresh copy each. Forgotten
  // when the converter opens.
  const engine::TOpt* preparedFor_ = nullptr;
  std::function<bool(const std::string& command)> commandFilter_;
};

}  // namespace pellucid::batch
