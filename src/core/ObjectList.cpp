/*
 * Keeps the slot vector of TObjectList and frees objects only while the list owns them. Put,
 * Delete, SetCount and Clear each delete the old pointer before dropping it, but only when owning.
 */
#include "core/ObjectList.h"

namespace pellucid::core {

const ClassInfo& TObjectList::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TObjectList>("TObjectList", ObjectKind::ObjectList).Build();
  return info;
}

int TObjectList::Add(TPersistent* object) {
  items_.push_back(object);
  return Count() - 1;
}

void TObjectList::SetCount(int count) {
  if (count < 0) count = 0;
  while (Count() > count) Delete(Count() - 1);
  // Growing fills the new slots with nullptr; for example, SetCount(3) on one item adds two empty
  // slots.
  items_.resize(static_cast<size_t>(count), nullptr);
}

void TObjectList::Put(int i, TPersistent* object) {
  TPersistent*& slot = items_[static_cast<size_t>(i)];
  // Putting the object already held does nothing; otherwise an owning list would free the very
  // object it is about to store.
  if (slot == object) return;
  if (owns_) delete slot;
  slot = object;
}

void TObjectList::Delete(int i) {
  if (owns_) delete items_[static_cast<size_t>(i)];
  items_.erase(items_.begin() + i);
}

void TObjectList::Clear() {
  if (owns_)
    for (TPersistent* p : items_) delete p;
  items_.clear();
}

}  // namespace pellucid::core
