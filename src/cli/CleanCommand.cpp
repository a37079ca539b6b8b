/*
 * Runs the clean command: each "-" input is cleaned on its own from standard input, and all other
 * inputs become the items of one in-memory project run as a batch. BuildOptions layers the options
 * file's current options, a template and the NAME=VALUE settings into one TOpt, which RunClean
 * then hands to both paths. CleanStream reads the whole input, runs the engine's passes and writes
 * the result to standard output or the -o file, then prints reports and a summary to `err`.
 * CleanAsProject picks each file's result name, runs the batch, merges the exit statuses and can
 * save the project with absolute paths.
 */
#include "cli/CleanCommand.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "batch/ProjectCommands.h"
#include "cli/RunCommand.h"
#include "cli/TerminalQuestion.h"
#include "core/Messages.h"
#include "core/PropertyText.h"
#include "core/StringUtils.h"
#include "engine/Pellucid.h"
#include "engine/ResultInfo.h"
#include "engine/Statistics.h"
#include "options/Settings.h"
#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"

namespace pellucid::cli {
namespace {

using engine::TOpt;
using engine::TPellucid;
using engine::TStatistics;

// The engine's questions for standard input: asked on the terminal when
// there is one; otherwise nobody can answer and the answer is no.
class TerminalQuestions : public engine::IProgressIndicator {
 public:
  // Any answer other than a confirmation counts as no, which is also what a run without a terminal
  // gets.
  int AskQuestion(const std::string& text) override {
    return question_.Confirm(text, "pellucid-cli") ? kAnswerYes : kAnswerNo;
  }

 private:
  TTerminalQuestion question_{std::cin, std::cerr, TTerminalQuestion::StandardStreamsAreTerminals()};
};

// Drops trailing line ends, then turns each CRLF into LF plus `indent`; the search resumes past
// the inserted text. Example: "a\r\nb\r\n" with indent "  " becomes "a\r\nb", then "a\n  b", and
// the next search from position 4 finds nothing.
std::string ForTerminal(std::string text, const std::string& indent = "") {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  for (size_t p = 0; (p = text.find("\r\n", p)) != std::string::npos; p += 1 + indent.size())
    text.replace(p, 2, "\n" + indent);
  return text;
}

void PrintSummary(const std::string& name, const TStatistics& stats, int passes,
                  std::ostream& err) {
  err << name << ": " << stats.TotalInputSize() << " -> " << stats.TotalOutputSize()
      << " bytes (" << stats.Ratio() << "%), ";
  // A negative pass count leaves the pass part out; exactly one pass prints "1 pass".
  if (passes >= 0) err << passes << (passes == 1 ? " pass, " : " passes, ");
  err << engine::StatusText(stats.ErrorCode) << '\n';
}

// Standard input to standard output: nothing but the cleaned bytes goes to
// standard output.
// With -o FILE the cleaned bytes go to that file instead.
int CleanStream(TPellucid& engine, TVerbosity verbosity, const std::string& outputFile,
                std::ostream& err) {
  TStatistics stats;
  stats.SetKind(false, engine::stHtmlOptimize);
  std::string input, error;
  // The whole input is read before the engine starts, so a read failure returns 1 before anything
  // reaches standard output.
  if (!platform::ReadStream(STDIN_FILENO, input, &error)) {
    err << "pellucid-cli: cannot read standard input: " << error << '\n';
    return 1;
  }
  stats.InputFileName = "-";
  stats.InputFileSize = static_cast<int64_t>(input.size());
  // The engine records into this local `stats`; the tag table is built and the stop flag cleared
  // before the passes run.
  engine.SetStatistics(&stats);
  engine.BuildTagTable();
  engine.SetStop(false);
  std::string output;
  int status = 0;
  try {
    // When RunPasses returns false, nothing is written and the status is 1.
    if (engine.RunPasses(input, output)) {
      // The status starts as the engine's own and becomes 1 only when writing fails.
      status = engine.Status();
      if (!outputFile.empty()) {
        if (!platform::WriteFileSafely(outputFile, output, &error)) {
          err << "pellucid-cli: cannot write \"" << TerminalText(outputFile) << "\": " << error
              << '\n';
          status = 1;
        } else {
          // The output file is recorded in the statistics only after a successful write.
          stats.AddOutputFile(outputFile, static_cast<int64_t>(output.size()), true);
        }
      } else if (!platform::WriteStream(STDOUT_FILENO, output.data(), output.size(), &error)) {
        err << "pellucid-cli: cannot write standard output: " << error << '\n';
        status = 1;
      } else {
        stats.AddOutputFile("-", static_cast<int64_t>(output.size()), true);
      }
    } else {
      status = 1;
    }
  } catch (const std::exception& e) {
    // An exception becomes a report at level 4 and status 2; the reports and summary are still
    // printed.
    stats.AddReport(e.what(), 4);
    status = 2;
  }
  stats.ErrorCode = status;
  // Reports and summary are collected first so they pass through TerminalText and reach `err` in
  // one write.
  std::ostringstream text;
  PrintReports(stats, verbosity, text);
  if (verbosity != TVerbosity::vbQuiet) PrintSummary("-", stats, engine.PassCount(), text);
  err << TerminalText(text.str()) << std::flush;
  // Statuses 1 and 2 both end as exit status 1.
  return status == 0 ? 0 : 1;
}

// A folder item of the project: its masks select the documents.
std::unique_ptr<batch::TAggrConvOpt> FolderItem(batch::TBatchConvOpt& project,
                                                const CleanRequest& request, const TOpt& opt,
                                                const std::string& folder) {
  // The folder's name is stored without its trailing delimiter.
  auto item = project.CreateItem(platform::ExcludeTrailingPathDelimiter(folder), true);
  // The folder's switches are its own; the files share the project's options.
  item->SetOptionsHolder(batch::MakeOptionsHolder(project.CreateOptions()));
  auto& itemOpt = static_cast<TOpt&>(*item->Opt());
  itemOpt.Assign(opt);
  // Request values override the copied options only when given; the flags below can switch a
  // behaviour on but never off.
  if (!request.mask.empty()) itemOpt.FileMask = request.mask;
  if (!request.exclude.empty()) itemOpt.ExcludeFiles = request.exclude;
  if (request.recursive) itemOpt.ProcessSubFolders = true;
  if (request.preserveDirs) itemOpt.PreserveDirStructure = true;
  if (!request.extension.empty()) itemOpt.OutputExtension = request.extension;
  // For folders, --output-dir takes precedence over -o.
  const std::string out = !request.outputDir.empty() ? request.outputDir : request.output;
  if (!out.empty()) item->RI.SetResultFileName(platform::ExcludeTrailingPathDelimiter(out));
  return item;
}

// The files and folders of a clean request as a project in memory, run as
// a batch: each document gets its reports, then the summary table follows.
int CleanAsProject(const CleanRequest& request, const TOpt& opt,
                   const std::vector<std::string>& inputs, std::ostream& err) {
  options::RegisterPersistentClasses();
  batch::RegisterProjectClasses();
  auto project = std::make_shared<batch::TBatchConvOpt>();
  project->DefaultOptions()->Assign(opt);
  // Files go into --output-dir as the documents of folders do, unless -o
  // names where they go.
  const std::string output = request.output.empty() && !request.outputDir.empty()
                                 ? platform::IncludeTrailingPathDelimiter(request.outputDir)
                                 : request.output;
  // The output is treated as a folder when there are several inputs, it ends in '/', or it already
  // exists as a folder. Example: inputs a.html and b.html with -o out give each file out/ plus the
  // file name of its derived result name.
  const bool outputIsFolder =
      !output.empty() &&
      (inputs.size() > 1 || output.back() == '/' || platform::DirectoryExists(output));
  for (const std::string& input : inputs) {
    if (platform::DirectoryExists(input)) {
      project->AddItem(FolderItem(*project, request, opt, input));
      continue;
    }
    auto item = project->CreateItem(input, false);
    std::string result;
    // In-place cleaning overrides any output given.
    if (request.inPlace)
      result = input;
    else if (output.empty())
      result = item->RI.ResultFileName();
    else if (outputIsFolder)
      result = platform::IncludeTrailingPathDelimiter(output) +
               platform::ExtractFileName(item->RI.ResultFileName());
    else
      result = output;
    item->RI.SetResultFileName(result);
    project->AddItem(std::move(item));
  }

  const batch::TBatchOutcome outcome =
      ExecuteBatch(project, batch::TRunKind::rkAllChecked, request.batch, err);
  // When the project cannot be opened, the run ends with 2 and FinishRun is skipped.
  if (outcome == batch::TBatchOutcome::boOpenFailed) return 2;
  int exitStatus = RunExitStatus(*project, batch::TRunKind::rkAllChecked, outcome);
  // FinishRun's status can only raise the one already reached.
  exitStatus = std::max(
      exitStatus, FinishRun(*project, batch::TRunKind::rkAllChecked, request.batch, exitStatus, err));
  if (!request.saveProject.empty()) {
    // Names given relative to the current folder would read as relative to
    // the project's folder once it is loaded again.
    for (int i = 0; i < project->Count(); ++i) {
      batch::TAggrConvOpt& item = *project->Item(i);
      item.RI.ToAbsolutePaths();
      if (TStatistics* stats = item.Statistics()) stats->ToAbsolutePaths();
    }
    bool saved = false;
    // The expanded path serves both the save and RememberOutsideResults.
    const std::string savedPath = platform::ExpandFileName(request.saveProject);
    try {
      saved = project->SaveToFile(savedPath);
    } catch (const std::exception& e) {
      err << "pellucid-cli: " << e.what() << '\n';
    }
    // A throwing save and a false result both end with this message and status 1.
    if (!saved) {
      err << "pellucid-cli: cannot save the project \"" << TerminalText(request.saveProject) << "\"\n";
      exitStatus = 1;
    } else {
      // This program wrote the project: its results are where it was told.
      batch::RememberOutsideResults(savedPath, *project, batch::TRunKind::rkAllChecked);
    }
  }
  return exitStatus;
}

}  // namespace

bool BuildOptions(const CleanRequest& request, TOpt& opt, std::string& error) {
  options::RegisterPersistentClasses();
  std::string file = request.optionsFile;
  // A missing options file is an error only when no template is to be saved, since saving creates
  // the file.
  if (!file.empty() && !platform::FileExists(file) && request.saveTemplate.empty()) {
    error = "options file \"" + file + "\" does not exist";
    return false;
  }
  if (file.empty()) file = options::DefaultOptionsFileName();
  options::TSettings settings;
  // Load and save errors land in `error`, which is checked right after loading.
  auto report = [&error](const std::string& message) { error = message; };
  if (platform::FileExists(file)) {
    options::LoadOptionsFile(settings, file, options::kOptionsSection, report);
    if (!error.empty()) return false;
    opt.Assign(*settings.Opt());
  }
  if (!request.templateName.empty()) {
    // "full" in any case names the built-in full cleaning template.
    const std::string name = core::SameText(request.templateName, "full")
                                 ? std::string(engine::kFullCleaningTemplateName)
                                 : request.templateName;
    const int index = options::FindTemplate(settings, name);
    if (index < 0) {
      // The list names "full" and the file's own templates; other built-in ones are left out.
      error = "unknown template \"" + request.templateName + "\" (known: full";
      for (int i = 0; i < settings.Templates().Count(); ++i)
        if (!settings.Template(i)->BuiltIn()) error += ", " + settings.Template(i)->Name();
      error += ")";
      return false;
    }
    opt.Assign(*settings.Template(index)->Opt());
  }
  // Settings apply in the given order, so a later value for the same name wins.
  for (const auto& [name, value] : request.settings) {
    try {
      core::SetPropertyText(opt, name, value);
    } catch (const core::EPropertyError& e) {
      error = e.what();
      return false;
    }
    // Template marks are refused here rather than ignored while cleaning.
    std::vector<std::string> problems;
    if (core::SameText(name, "KeepDelimiters") &&
        !engine::ParseKeepDelimiters(value, nullptr, &problems)) {
      // Only the first problem found is reported.
      error = "--set KeepDelimiters: " + problems.front();
      return false;
    }
  }
  if (!request.saveTemplate.empty()) {
    const int index = options::FindTemplate(settings, request.saveTemplate);
    // A built-in template cannot be overwritten.
    if (index >= 0 && settings.Template(index)->BuiltIn()) {
      error = ForTerminal(std::string(core::MessageText(core::msg::sNoBuiltInTemplatesChange)));
      return false;
    }
    // A template of the same name is replaced; otherwise a new one is appended to the settings.
    options::TOptTemplate* target = index >= 0 ? settings.Template(index) : nullptr;
    if (!target) {
      target = new options::TOptTemplate();
      settings.Templates().Add(target);
    }
    target->Opt()->Assign(opt);
    // The name is set after Assign so that copying `opt` does not overwrite it.
    target->Opt()->TemplateName = request.saveTemplate;
    // The whole settings, read from `file` above, are written back to that same file.
    if (!options::SaveOptionsFile(settings, file, options::kOptionsSection, true, report))
      return false;
  }
  return true;
}

// Each "-" gets its own engine and question object, while every file and folder is gathered into a
// single project run after all standard-input documents, whatever the input order.
int RunClean(const CleanRequest& request, const TOpt& opt, std::ostream& err) {
  int exitStatus = 0;
  std::vector<std::string> files;
  for (const std::string& input : request.inputs) {
    if (input != "-") {
      files.push_back(input);
      continue;
    }
    TerminalQuestions questions;
    TPellucid engine;
    engine.SetOptions(opt);
    engine.SetProgressIndicator(&questions);
    // Standard input contributes at most 1 to the exit status.
    if (CleanStream(engine, request.batch.verbosity, request.output, err) != 0) exitStatus = 1;
  }
  if (!files.empty()) {
    const int status = CleanAsProject(request, opt, files, err);
    // Taking the maximum keeps a 2 from the project run.
    exitStatus = std::max(exitStatus, status);
  }
  return exitStatus;
}

}  // namespace pellucid::cli
