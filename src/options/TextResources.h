#pragma once

// Texts compiled into the program and found by name, as resources are.

#include <optional>
#include <string_view>

namespace pellucid::options {

// The text of the named resource (name compared without regard to case);
// none when the program has no such text. Known: "OptionsDesc".
std::optional<std::string_view> FindTextResource(std::string_view name);

}  // namespace pellucid::options
