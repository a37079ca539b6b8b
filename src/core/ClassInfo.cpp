/*
 * Implements the lookups behind published properties: enumeration identifiers by ordinal and by
 * name, a class's merged property list built once in its constructor, and the generic property
 * copy used to assign one object from another.
 */
#include "core/ClassInfo.h"

#include "core/StringUtils.h"

namespace pellucid::core {

bool TPersistent::InheritsFrom(const ClassInfo& cls) const {
  return GetClassInfo().InheritsFrom(cls);
}

int EnumType::OrdinalOf(std::string_view identifier) const {
  // Linear and case-insensitive; the first match wins, and an unknown identifier gives -1.
  for (size_t i = 0; i < identifiers.size(); ++i)
    if (SameText(identifiers[i], identifier)) return static_cast<int>(i);
  return -1;
}

std::string_view EnumType::NameOf(int ordinal) const {
  // A negative or too large ordinal gives an empty view.
  if (ordinal < 0 || static_cast<size_t>(ordinal) >= identifiers.size()) return {};
  return identifiers[static_cast<size_t>(ordinal)];
}

const EnumType& BooleanType() {
  static const EnumType t{"Boolean", {"False", "True"}};
  return t;
}

ObjectKind PropInfo::GetObjectKind() const {
  return objectClass ? objectClass->Kind() : ObjectKind::Plain;
}

TPersistent* PropInfo::GetObject(const TPersistent& obj) const {
  if (kind != PropKind::Object || !getter) return nullptr;
  const PropValue v = getter(obj);
  auto p = std::get_if<TPersistent*>(&v);
  return p ? *p : nullptr;
}

ClassInfo::ClassInfo(std::string name, const ClassInfo* parent, std::vector<PropInfo> props,
                     ObjectKind kind, std::function<std::unique_ptr<TPersistent>()> factory)
    : name_(std::move(name)),
      parent_(parent),
      own_(std::move(props)),
      kind_(kind),
      factory_(std::move(factory)) {
  if (parent_) {
    // The parent's merged list comes first, so inherited properties precede own ones; all_ points
    // into own_ and into the parents' own_ vectors, which must stay unchanged for as long as this
    // ClassInfo is used.
    const auto inherited = parent_->Properties();
    all_.assign(inherited.begin(), inherited.end());
  }
  // A class may redeclare an inherited property; the redeclaration takes the
  // inherited one's place and hides it.
  for (const PropInfo& p : own_) {
    bool replaced = false;
    for (auto& q : all_) {
      // A child's "caption" replaces a parent's "Caption" at the parent's position, so the order
      // of the list is kept.
      if (SameText(q->name, p.name)) {
        q = &p;
        replaced = true;
        break;
      }
    }
    if (!replaced) all_.push_back(&p);
  }
}

const PropInfo* ClassInfo::FindProperty(std::string_view name) const {
  for (const PropInfo* p : all_)
    if (SameText(p->name, name)) return p;
  return nullptr;
}

bool ClassInfo::InheritsFrom(const ClassInfo& other) const {
  for (const ClassInfo* c = this; c; c = c->parent_)
    if (c == &other) return true;
  return false;
}

void AssignPublishedProperties(TPersistent& target, const TPersistent& source) {
  const ClassInfo& src = source.GetClassInfo();
  for (const PropInfo* tp : target.GetClassInfo().Properties()) {
    // Objects and events are never copied, and targets without a setter are skipped.
    if (!tp->Writable() || tp->kind == PropKind::Object || tp->kind == PropKind::Method) continue;
    const PropInfo* sp = src.FindProperty(tp->name);
    // Kinds must match exactly: an Integer target does not take an Int64 source of the same name.
    if (!sp || !sp->Readable() || sp->kind != tp->kind) continue;
    tp->Set(target, sp->Get(source));
  }
}

}  // namespace pellucid::core
