#pragma once

#include <memory>
#include <vector>

#include "core/ClassInfo.h"

namespace pellucid::core {

class TCollection;

// One item of a collection. Items are made by their collection, never by
// the readers of stored files: the owner creates them before loading.
class TCollectionItem : public TPersistent {
  PELLUCID_PERSISTENT

 public:
  TCollectionItem() = default;
  TCollectionItem(const TCollectionItem&) = delete;
  TCollectionItem& operator=(const TCollectionItem&) = delete;

  TCollection* Collection() const { return collection_; }
  // Position in the collection, -1 outside one.
  int Index() const;

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
};

// An owning list of items of one class (the item class or a class derived
// from it).
class TCollection : public TPersistent {
  PELLUCID_PERSISTENT

 public:
  // Throws std::invalid_argument when the class does not derive from
  // TCollectionItem or cannot be created without arguments.
  explicit TCollection(const ClassInfo& itemClass);
  ~TCollection() override;
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;

  const ClassInfo& ItemClass() const { return *itemClass_; }
  int Count() const { return static_cast<int>(items_.size()); }
  TCollectionItem* operator[](int i) const { return items_[static_cast<size_t>(i)].get(); }
  template <typename T>
  T* At(int i) const {
    return static_cast<T*>((*this)[i]);
  }

  // Appends a new item of the item class.
  TCollectionItem* Add();
  template <typename T>
  T* AddItem() {
    return static_cast<T*>(Add());
  }
  void Delete(int i);
  void Clear();

 private:
  const ClassInfo* itemClass_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};

}  // namespace pellucid::core
