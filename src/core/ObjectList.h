#pragma once

#include <memory>
#include <vector>

#include "core/ClassInfo.h"

namespace pellucid::core {

// A list of object slots (a slot may be empty) that owns its objects unless
// told otherwise.
class TObjectList : public TPersistent {
  PELLUCID_PERSISTENT

 public:
  explicit TObjectList(bool ownsObjects = true) : owns_(ownsObjects) {}
  ~TObjectList() override { Clear(); }
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  TPersistent* operator[](int i) const { return items_[static_cast<size_t>(i)]; }
  template <typename T>
  T* At(int i) const {
    return static_cast<T*>(items_[static_cast<size_t>(i)]);
  }
  bool OwnsObjects() const { return owns_; }
  void SetOwnsObjects(bool owns) { owns_ = owns; }

  // Takes ownership when the list owns its objects.
  int Add(TPersistent* object);
  int Add(std::unique_ptr<TPersistent> object) { return Add(object.release()); }
  // Sets the number of slots; new slots are empty, dropped ones are freed.
  void SetCount(int count);
  // Puts an object into a slot, freeing what an owning list held there.
  void Put(int i, TPersistent* object);
  void Delete(int i);
  void Clear();

 private:
  std::vector<TPersistent*> items_;
  bool owns_;
};

}  // namespace pellucid::core
