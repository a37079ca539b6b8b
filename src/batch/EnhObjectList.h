#pragma once

#include <functional>

#include "core/ObjectList.h"

namespace pellucid::batch {

// An owning object list that can sort itself without disturbing the order of
// equal elements, so that sorting the file list by one column after another
// keeps the earlier order within ties.
class TEnhObjectList : public core::TObjectList {
  PELLUCID_PERSISTENT

 public:
  // Positive when b belongs before a.
  using TCompare = std::function<int(core::TPersistent* a, core::TPersistent* b)>;

  explicit TEnhObjectList(bool ownsObjects = true) : TObjectList(ownsObjects) {}

  // A stable top-down merge sort. When the compare throws, the list keeps
  // its previous order and its ownership setting.
  void MergeSort(const TCompare& compare);
};

}  // namespace pellucid::batch
