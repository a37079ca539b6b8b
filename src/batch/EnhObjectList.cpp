#include "batch/EnhObjectList.h"

#include <vector>

namespace pellucid::batch {

const core::ClassInfo& TEnhObjectList::StaticClassInfo() {
  static const core::ClassInfo info =
      core::ClassBuilder<TEnhObjectList, core::TObjectList>("TEnhObjectList").Build();
  return info;
}

namespace {

using Slots = std::vector<core::TPersistent*>;

// Sorts [lo, hi) of `a`, using the same range of `tmp` as scratch space.
void SortRun(Slots& a, Slots& tmp, size_t lo, size_t hi, const TEnhObjectList::TCompare& compare) {
  if (hi - lo < 2) return;
  const size_t mid = lo + (hi - lo) / 2;
  SortRun(a, tmp, lo, mid, compare);
  SortRun(a, tmp, mid, hi, compare);
  size_t l = lo, r = mid, out = lo;
  while (l < mid && r < hi) {
    // Only a strictly positive result lets the right element overtake: ties
    // keep their order.
    if (compare(a[l], a[r]) > 0)
      tmp[out++] = a[r++];
    else
      tmp[out++] = a[l++];
  }
  while (l < mid) tmp[out++] = a[l++];
  while (r < hi) tmp[out++] = a[r++];
  for (size_t i = lo; i < hi; ++i) a[i] = tmp[i];
}

}  // namespace

void TEnhObjectList::MergeSort(const TCompare& compare) {
  const int n = Count();
  if (n < 2) return;
  // Sorted in a copy, so that a compare that throws leaves the list as it
  // was; only the final moves touch the slots.
  Slots sorted(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) sorted[static_cast<size_t>(i)] = (*this)[i];
  Slots tmp(sorted.size());
  SortRun(sorted, tmp, 0, sorted.size(), compare);

  // Put would free the object it displaces in an owning list.
  const bool owns = OwnsObjects();
  SetOwnsObjects(false);
  struct Restore {
    TEnhObjectList& list;
    bool owns;
    ~Restore() { list.SetOwnsObjects(owns); }
  } restore{*this, owns};
  for (int i = 0; i < n; ++i) Put(i, sorted[static_cast<size_t>(i)]);
}

}  // namespace pellucid::batch
