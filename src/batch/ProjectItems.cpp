// Changes of a project's items that the desktop program's list makes.

#include "batch/BatchConvOpt.h"

namespace pellucid::batch {

bool TBatchConvOpt::SetItemsOptions(const std::vector<int>& positions, const TOptionsHolder& holder) {
  bool changed = false;
  for (int position : positions) {
    if (position < 0 || position >= Count()) continue;
    TAggrConvOpt* item = Item(position);
    if (item->OptionsHolder() == holder) continue;
    item->SetOptionsHolder(holder);
    changed = true;
  }
  return changed;
}

}  // namespace pellucid::batch
