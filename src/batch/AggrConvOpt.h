#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "batch/ProgramOptionsWrapper.h"
#include "core/ClassInfo.h"
#include "engine/ResultInfo.h"
#include "engine/Statistics.h"

namespace pellucid::batch {

// Processing states of an item, shown as its picture in the file list.
inline constexpr uint8_t kItemIdle = 0;
inline constexpr uint8_t kItemUnchecked = 1;
inline constexpr uint8_t kItemInProgress = 2;
inline constexpr uint8_t kItemConverted = 3;
inline constexpr uint8_t kItemError = 4;
inline constexpr uint8_t kItemException = 5;
inline constexpr uint8_t kItemFatalException = 6;
inline constexpr uint8_t kItemUnrecognisedStatus = 7;
inline constexpr uint8_t kItemTimeout = 8;
inline constexpr uint8_t kItemCancelled = 9;
inline constexpr uint8_t kItemSkipped = 10;

inline constexpr const char* kInMemoryResultName = "<in-memory>";
inline constexpr const char* kInMemoryStatisticsName = "<Current document>";

// One file or folder of a project: its result record, its options (own or
// shared), whether runs over the checked items take it, and the statistics
// of its last run.
class TAggrConvOpt : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TAggrConvOpt() = default;
  ~TAggrConvOpt() override = default;
  TAggrConvOpt(const TAggrConvOpt&) = delete;
  TAggrConvOpt& operator=(const TAggrConvOpt&) = delete;

  // An item for a document that belongs to no project item: no input name,
  // the result "<in-memory>", and statistics of "<Current document>" with one
  // in-memory output of the document's size. It has no options.
  static std::unique_ptr<TAggrConvOpt> CreateInMemory(std::string_view document);

  bool Checked() const { return checked_; }
  // Checking turns an unchecked item idle and unchecking an idle one
  // unchecked; the states a run gave stay.
  void SetChecked(bool checked);

  const TOptionsHolder& OptionsHolder() const { return options_; }
  void SetOptionsHolder(TOptionsHolder holder) { options_ = std::move(holder); }
  // The held options, or null without a holder.
  engine::TProgramOptions* Opt() const { return options_ ? options_->GetOptions() : nullptr; }

  engine::TStatistics* Statistics() const { return statistics_.get(); }
  // Puts new statistics (or none) in place and hands back the previous ones,
  // which a log line may still show.
  std::unique_ptr<engine::TStatistics> ExchangeStatistics(
      std::unique_ptr<engine::TStatistics> statistics);
  void SetStatistics(std::unique_ptr<engine::TStatistics> statistics) {
    ExchangeStatistics(std::move(statistics));
  }

  // Selection marks of the file list (bit 0 selected, bit 1 focused).
  int32_t Tag = 0;
  engine::TResultInfo RI;
  // What is wrong with statistics read from a project file (empty when they
  // are sound); new statistics clear it.
  std::string StatisticsDamage;
  uint8_t State = kItemIdle;

 private:
  bool checked_ = true;
  TOptionsHolder options_;
  std::unique_ptr<engine::TStatistics> statistics_;
};

}  // namespace pellucid::batch
