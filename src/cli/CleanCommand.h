#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "engine/Options.h"

namespace pellucid::cli {

// What `pellucid-cli clean` was asked to do.
struct CleanRequest {
  std::vector<std::string> inputs;  // "-" stands for standard input
  std::string output;               // file or folder; empty: derived result name
  bool inPlace = false;
  std::string templateName;
  std::vector<std::pair<std::string, std::string>> settings;  // NAME=VALUE, in order
};

// Applies the template and the NAME=VALUE settings to `opt`. Returns false
// and sets `error` when a template or setting is not accepted.
bool BuildOptions(const CleanRequest& request, engine::TOpt& opt, std::string& error);

// Cleans every input; report items and one summary line per document go to
// `err`. Returns the process exit status: 0 when every document succeeded.
int RunClean(const CleanRequest& request, const engine::TOpt& opt, std::ostream& err);

}  // namespace pellucid::cli
