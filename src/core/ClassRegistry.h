#pragma once

#include <memory>
#include <string_view>

#include "core/ClassInfo.h"

namespace pellucid::core {

// Classes registered by name, so that stored files can name the class of an
// object to create. Registration is idempotent; names are compared without
// regard to case.
void RegisterClass(const ClassInfo& cls);
const ClassInfo* FindClass(std::string_view name);
// A new instance of the named class, or null when the name is empty, unknown
// or names a class that cannot be created without arguments.
std::unique_ptr<TPersistent> CreateInstance(std::string_view name);

}  // namespace pellucid::core
