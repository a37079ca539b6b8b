// pellucid-cli: the cleaning engine for scripts, servers and pipelines.

#include <CLI/CLI.hpp>

#include <iostream>

#include <signal.h>

#include "cli/CleanCommand.h"
#include "cli/Interrupts.h"
#include "cli/RunCommand.h"
#include "engine/Options.h"

namespace {

// What runs a batch: the log, the watchdog's limits, parallel jobs and the
// progress display.
void AddBatchOptions(CLI::App& command, pellucid::cli::BatchRequest& request) {
  // Options shared by clean and run; each subcommand binds them to its own BatchRequest.
  command.add_option("--log", request.logFile, "Write the conversion log to this file");
  // The check rejects, at parse time, a path that is not an existing file, and that is a usage
  // error.
  command.add_option("--settings", request.settingsFile,
                     "Settings file whose section Root.Converter gives the time limits "
                     "(default: settings.ini in the settings folder, when it exists)")
      ->check(CLI::ExistingFile);
  // PositiveNumber rejects zero and negative values while parsing, so the watchdog never gets
  // them.
  command.add_option("--max-stall", request.maxStallSeconds,
                     "Stop a document whose progress stands still this many seconds")
      ->check(CLI::PositiveNumber);
  // A fraction such as 0.5 stands for 30 seconds.
  command.add_option("--max-time", request.maxTimeMinutes,
                     "Stop a document after this many minutes (fractions allowed; at least "
                     "1 second)")
      ->check(CLI::PositiveNumber);
  command.add_option("--abort-wait", request.abortWaitSeconds,
                     "Seconds a stopped document may take to end before its conversion is "
                     "abandoned")
      ->check(CLI::PositiveNumber);
  // A job count outside 1..64 is a usage error.
  command.add_option("-j,--jobs", request.jobs, "Documents cleaned at the same time")
      ->check(CLI::Range(1, 64));
  // The {false} suffix makes CLI11 store false when the flag is given, so naming it turns
  // request.progress off.
  command.add_flag("--no-progress{false}", request.progress,
                   "Show no progress on standard error");
  command.add_flag("--details", request.details,
                   "After the run, print each item's statistics: sizes, times, output files, "
                   "reports");
  command.add_flag("--table", request.table,
                   "After the run, print a table of every document: sizes, ratio, status");
  // Each callback sets the verbosity directly; with neither flag the request keeps its default.
  auto* verbose = command.add_flag_callback(
      "-v,--verbose", [&request] { request.verbosity = pellucid::cli::TVerbosity::vbVerbose; });
  verbose->description(
      "Also print the notices of the cleaning, and a line per document when standard error "
      "is not a terminal");
  auto* quiet = command.add_flag_callback(
      "-q,--quiet", [&request] { request.verbosity = pellucid::cli::TVerbosity::vbQuiet; });
  quiet->description("Print nothing but errors");
  // Giving both -q and -v is a usage error, rather than the later one winning.
  quiet->excludes(verbose);
  command.add_option("--report", request.reportFile,
                     "Write a report of the run as JSON to this file: per document the input, "
                     "result, sizes, status, times and report items; the totals");
}

// What a run prints, for --help.
constexpr const char* kOutputRules =
    "\nOutput (standard error): a progress bar on a terminal; the documents that failed or "
    "raised warnings, with their errors and warnings; a line per folder and the totals. "
    "Notices of the cleaning (report items of the informational kind) appear with -v, the "
    "table of all documents with --table. -q prints errors only. A warning is raised when two "
    "documents of a run would write the same result file: the later one is not cleaned.\n"
    "Exit status: 0 when every document came out without errors and without warnings, 1 "
    "otherwise, 2 for a usage error.";

}  // namespace

// Every usage error found here ends with status 2; otherwise the status is whatever RunProject or
// RunClean returns.
int main(int argc, char** argv) {
  // Before anything else: from here on a stop signal is taken by the
  // watcher, whatever the program is doing.
  pellucid::cli::TInterruptWatcher interrupts;
  // A file-size limit makes a write fail (and be reported) instead of
  // killing the program in the middle of it.
  signal(SIGXFSZ, SIG_IGN);
  using pellucid::cli::CleanRequest;
  CLI::App app{"Pellucid: cleans up and compacts HTML documents", "pellucid-cli"};
  app.set_version_flag("--version", std::string("pellucid-cli ") + PELLUCID_VERSION);
  // Exactly one subcommand, clean or run, must be named; none at all is a usage error.
  app.require_subcommand(1);
  app.footer(kOutputRules);

  CleanRequest request;
  std::vector<std::string> settings;
  CLI::App* clean = app.add_subcommand(
      "clean",
      "Clean HTML files. Without -o a result goes to the input's name with the extension "
      ".html; when that is the input itself, it is cleaned in place and the original is "
      "moved to the backup folder. \"-\" reads standard input and writes the result to "
      "standard output.");
  clean->add_option("files", request.inputs, "Files to clean, or - for standard input");
  clean->add_option("-o,--output", request.output,
                    "Result file, or folder for the results (a folder when several files are "
                    "given, when it exists or ends with /)");
  clean->add_flag("--in-place", request.inPlace,
                  "Clean over the input; the original goes to the backup folder when "
                  "CreateBackup is set");
  clean->add_option("--options", request.optionsFile,
                    "Options file to read the current options and templates from (default: "
                    "options.ini in the settings folder, when it exists)");
  clean->add_option("-t,--template", request.templateName,
                    "Start from a template of the options file, or full (the built-in "
                    "\"FULL CLEANING\")");
  clean->add_option("--save-template", request.saveTemplate,
                    "Store the resulting options as a template of this name in the options file");
  clean->add_option("--mask", request.mask,
                    "Folders: the files to clean, masks separated by ; (default *.html;*.htm;...)");
  clean->add_option("--exclude", request.exclude, "Folders: masks of files to leave out");
  clean->add_flag("-r,--recursive", request.recursive, "Folders: include sub-folders");
  clean->add_flag("--preserve-dirs", request.preserveDirs,
                  "Folders: keep the sub-folder structure under the output folder");
  clean->add_option("--output-dir", request.outputDir, "Folders: where the results go");
  clean->add_option("--ext", request.extension,
                    "Folders: extension of the results (default html; <as input> keeps it)");
  clean->add_option("--save-project", request.saveProject,
                    "Folders: save the run as a project file with its statistics");
  // take_all keeps the values of every -s given, and allow_extra_args(false) limits each -s to one
  // value, so the words after it count as files.
  clean->add_option("-s,--set", settings,
                    "Set a cleaning option by its name: NAME=VALUE, e.g. DeleteOuterHTML=TABLE, "
                    "MaxIterCount=1, GlobalUserOptions=uoDeleteHTMLComments,uoPreProcessStrings, "
                    "KeepServerCode=False (server code <? ?> and <% %> is kept byte for byte "
                    "unless this is False), 'KeepDelimiters={{ }};{% %}' (template regions "
                    "kept byte for byte: pairs of marks of up to 8 bytes, separated by ;, the "
                    "two marks of a pair by a blank)")
      ->take_all()
      ->allow_extra_args(false);
  // Naming both -o and --in-place is a usage error.
  clean->get_option("--output")->excludes(clean->get_option("--in-place"));

  std::string projectFile;
  std::vector<int> selected;
  CLI::App* run = app.add_subcommand("run", "Run a saved project (.pelcd) and save its statistics back");
  run->add_option("project", projectFile, "Project file")->required();
  // With the comma delimiter, "--selected 1,3" gives the positions {1, 3}.
  run->add_option("--selected", selected, "Run only the items at these positions (1-based)")
      ->delimiter(',');
  pellucid::cli::BatchRequest runRequest;
  run->add_flag("--allow-commands", runRequest.allowCommands,
                "Run the command the project names for after each cleaned document (without it, "
                "the run asks on a terminal and otherwise goes on without the command)");
  run->add_flag("--allow-outside-results", runRequest.allowOutsideResults,
                "Accept results outside the folders of their inputs in a project this program "
                "did not write (without it such a project is refused)");
  // Clean binds the shared options to request.batch, run binds them to runRequest.
  AddBatchOptions(*clean, request.batch);
  AddBatchOptions(*run, runRequest);

  try {
    // parse throws CLI::ParseError for usage errors, and also for --help and --version, which
    // app.exit turns into 0.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end well; every usage error ends with 2.
    return app.exit(e) == 0 ? 0 : 2;
  }

  // A run returns here, before --set and BuildOptions, which belong to clean only.
  if (*run) return pellucid::cli::RunProject(projectFile, selected, runRequest, std::cerr);

  for (const std::string& s : settings) {
    // Splitting at the first '=' lets a value hold '=': "A=B=C" sets A to "B=C". A text without
    // '=', or one starting with it such as "=X", is a usage error, while "Name=" passes with an
    // empty value.
    const size_t eq = s.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << "pellucid-cli: --set expects NAME=VALUE, got \"" << s << "\"\n";
      return 2;
    }
    request.settings.emplace_back(s.substr(0, eq), s.substr(eq + 1));
  }
  pellucid::engine::TOpt opt;
  std::string error;
  // Options are built before the file check, so a bad --set or template is reported even when no
  // files are given.
  if (!pellucid::cli::BuildOptions(request, opt, error)) {
    std::cerr << "pellucid-cli: " << error << '\n';
    return 2;
  }
  if (request.inputs.empty()) {
    // With no files, a request that only saves a template is complete once the options are built,
    // and ends with 0.
    if (!request.saveTemplate.empty()) return 0;
    std::cerr << "pellucid-cli: no files to clean\nRun with --help for more information.\n";
    return 2;
  }
  // Messages go to standard error, which leaves standard output free for a result written to "-".
  return pellucid::cli::RunClean(request, opt, std::cerr);
}
