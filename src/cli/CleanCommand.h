#pragma once

#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "cli/RunCommand.h"
#include "engine/Options.h"

namespace pellucid::cli {

// What `pellucid-cli clean` was asked to do.
struct CleanRequest {
  std::vector<std::string> inputs;  // "-" stands for standard input
  std::string output;               // file or folder; empty: derived result name
  bool inPlace = false;
  std::string templateName;
  std::vector<std::pair<std::string, std::string>> settings;  // NAME=VALUE, in order
  std::string optionsFile;   // options.ini to read; empty: the settings folder's, when present
  std::string saveTemplate;  // store the resulting options as a template of this name
  // Folders: include and exclude masks (empty: the options'), sub-folders,
  // keeping the folder structure, where results go and their extension.
  std::string mask;
  std::string exclude;
  bool recursive = false;
  bool preserveDirs = false;
  std::string outputDir;
  std::string extension;
  std::string saveProject;  // store the run's project here
  BatchRequest batch;       // log, watchdog limits, jobs, progress
};

// Builds the options of a run: the current options of the options file, the
// template (one of the file's or the built-in one), then the NAME=VALUE
// settings; stores them as a template when asked. Returns false and sets
// `error` when something is not accepted.
bool BuildOptions(const CleanRequest& request, engine::TOpt& opt, std::string& error);

// Cleans every input: standard input on its own, files and folders as the
// items of a batch run; report items and the summary go to `err`. Returns
// the process exit status: 0 when every document succeeded.
int RunClean(const CleanRequest& request, const engine::TOpt& opt, std::ostream& err);

}  // namespace pellucid::cli
