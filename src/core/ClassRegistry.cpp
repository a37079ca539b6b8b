/*
 * Keeps one process-wide list of class descriptions, guarded by a mutex, so that a class name read
 * back from a file can be turned into its description and then into a new object. RegisterClass
 * adds a description, FindClass searches the list by name with SameText, and CreateInstance chains
 * FindClass with the class's Create.
 */
#include "core/ClassRegistry.h"

#include <mutex>
#include <vector>

#include "core/StringUtils.h"

namespace pellucid::core {
namespace {

struct Registry {
  std::mutex mutex;
  std::vector<const ClassInfo*> classes;
};

// A function-local static is built on first use, so registration from other files' static
// initialisers never meets an unconstructed registry.
Registry& TheRegistry() {
  static Registry r;
  return r;
}

}  // namespace

void RegisterClass(const ClassInfo& cls) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // Duplicates are detected by address, not name: two distinct descriptions with the same name are
  // both kept.
  for (const ClassInfo* c : r.classes)
    if (c == &cls) return;
  r.classes.push_back(&cls);
}

const ClassInfo* FindClass(std::string_view name) {
  if (name.empty()) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // Linear scan in registration order, so the first registered class with a matching name wins.
  for (const ClassInfo* c : r.classes)
    if (SameText(c->Name(), name)) return c;
  return nullptr;
}

std::unique_ptr<TPersistent> CreateInstance(std::string_view name) {
  const ClassInfo* cls = FindClass(name);
  return cls ? cls->Create() : nullptr;
}

}  // namespace pellucid::core
