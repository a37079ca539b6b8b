/*
 * Describes a batch item for the class registry, builds an item for a document held in memory, and
 * keeps the checked flag and State in step. Statistics are only ever replaced whole, and each
 * exchange also clears StatisticsDamage.
 */
#include "batch/AggrConvOpt.h"

namespace pellucid::batch {

const core::ClassInfo& TAggrConvOpt::StaticClassInfo() {
  using T = TAggrConvOpt;
  // Built once, on the first call. Checked names SetChecked as its setter, so a write through this
  // description also updates State.
  static const core::ClassInfo info = core::ClassBuilder<T>("TAggrConvOpt")
                                          .Prop("Tag", &T::Tag)
                                          .Object("RI", &T::RI)
                                          .Prop("Checked", &T::Checked, &T::SetChecked)
                                          .Object("Statistics", &T::statistics_)
                                          .Build();
  return info;
}

std::unique_ptr<TAggrConvOpt> TAggrConvOpt::CreateInMemory(std::string_view document) {
  auto item = std::make_unique<TAggrConvOpt>();
  item->RI.SetResultFileName(kInMemoryResultName);
  auto statistics = std::make_unique<engine::TStatistics>();
  statistics->SetKind(false, engine::stHtmlOptimize);
  statistics->InputFileName = kInMemoryStatisticsName;
  // The single output entry records the document's byte size, cast to 32 bits, and an empty name.
  statistics->OutputFileNames2.Add(new engine::TOutputFileInfo(
      nullptr, engine::kStatusNoErrors, static_cast<int32_t>(document.size()),
      engine::oftInMemoryHTML, ""));
  item->SetStatistics(std::move(statistics));
  return item;
}

void TAggrConvOpt::SetChecked(bool checked) {
  checked_ = checked;
  // Only the unchecked and idle states switch; any other State stays as it is.
  if (checked && State == kItemUnchecked)
    State = kItemIdle;
  else if (!checked && State == kItemIdle)
    State = kItemUnchecked;
}

std::unique_ptr<engine::TStatistics> TAggrConvOpt::ExchangeStatistics(
    std::unique_ptr<engine::TStatistics> statistics) {
  // The caller takes back the previous statistics and owns them.
  std::swap(statistics_, statistics);
  StatisticsDamage.clear();
  return statistics;
}

}  // namespace pellucid::batch
