#pragma once

// What the program says about itself (help header, About window, system
// information); the build fills it in through compile definitions.

#include <string_view>

#ifndef PELLUCID_VERSION
#define PELLUCID_VERSION "0.0.0"
#endif
#ifndef PELLUCID_BUILD_NUMBER
#define PELLUCID_BUILD_NUMBER "0"
#endif
#ifndef PELLUCID_BUILD_DATE
#define PELLUCID_BUILD_DATE ""
#endif
#ifndef PELLUCID_COPYRIGHT
#define PELLUCID_COPYRIGHT ""
#endif

namespace pellucid::core {

inline constexpr std::string_view kProductName = "Pellucid";
inline constexpr std::string_view kProductVersion = PELLUCID_VERSION;
inline constexpr std::string_view kBuildNumber = PELLUCID_BUILD_NUMBER;
inline constexpr std::string_view kBuildDate = PELLUCID_BUILD_DATE;
inline constexpr std::string_view kLegalCopyright = PELLUCID_COPYRIGHT;

}  // namespace pellucid::core
