/*
 * Holds the class descriptions for collection items and collections, and the owning list that
 * builds its items from one item class. TCollection keeps each item in a unique_ptr and sets the
 * item's back-pointer, which Index and Collection() then read.
 */
#include "core/Collection.h"

#include <stdexcept>

namespace pellucid::core {

const ClassInfo& TCollectionItem::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TCollectionItem>("TCollectionItem").Build();
  return info;
}

int TCollectionItem::Index() const {
  if (!collection_) return -1;
  // Linear search by address, so Index costs O(Count()) on each call.
  for (int i = 0; i < collection_->Count(); ++i)
    if ((*collection_)[i] == this) return i;
  return -1;
}

const ClassInfo& TCollection::StaticClassInfo() {
  static const ClassInfo info =
      ClassBuilder<TCollection>("TCollection", ObjectKind::Collection).Build();
  return info;
}

TCollection::TCollection(const ClassInfo& itemClass) : itemClass_(&itemClass) {
  // Both rules are checked up front, so Add only has to guard against Create producing an object
  // of another type.
  if (!itemClass.InheritsFrom(TCollectionItem::StaticClassInfo()) || !itemClass.CanCreate())
    throw std::invalid_argument("Class " + itemClass.Name() + " cannot be a collection item");
}

TCollection::~TCollection() {
  Clear();
}

TCollectionItem* TCollection::Add() {
  std::unique_ptr<TPersistent> created = itemClass_->Create();
  auto* item = dynamic_cast<TCollectionItem*>(created.get());
  // On failure, created still owns the object and destroys it during the throw.
  if (!item)
    throw std::invalid_argument("Class " + itemClass_->Name() + " made no collection item");
  created.release();
  // The back-pointer is set before the item is handed out, so Collection() and Index() work at
  // once.
  item->collection_ = this;
  items_.emplace_back(item);
  return item;
}

void TCollection::Delete(int i) {
  // i must be in [0, Count()); erase destroys the item and shifts later indices down by one.
  items_.erase(items_.begin() + i);
}

void TCollection::Clear() {
  items_.clear();
}

}  // namespace pellucid::core
