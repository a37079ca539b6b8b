#pragma once

// The fuzz targets' invariant check: a violated invariant ends the run the
// way a sanitizer finding does, so that the fuzzer keeps the input.

#include <cstdio>
#include <cstdlib>

namespace pellucid {

inline void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

}  // namespace pellucid
