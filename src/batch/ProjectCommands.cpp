/*
 * Collects what a project's items would run after cleaning or write outside their input folders,
 * and keeps the user's answers about them in a tab-separated text file. ProjectCommands and
 * OutsideResults walk only the items that take part in the given run kind. TCommandApprovals reads
 * its file once, in the constructor, into a map keyed by project file and command, and Remember
 * rewrites the whole file from that map after each change. Outside results reuse the same class
 * with a file of their own, where an agreed result is stored as a "run" answer.
 */
#include "batch/ProjectCommands.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "core/StringUtils.h"
#include "platform/FileSystem.h"
#include "platform/Process.h"
#include "platform/SafeWrite.h"
#include "platform/SettingsFolder.h"

namespace pellucid::batch {

namespace {

// Doubling backslashes keeps the round trip with Unescape exact: a literal backslash followed by
// "t" is written as three characters, which Unescape reads back as a backslash and a t rather than
// a tab.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // A lone trailing backslash is kept as it is. After a backslash, any character other than t, n
    // or r stands for itself, so two backslashes give one.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

}  // namespace

std::vector<std::string> ProjectCommands(const TBatchConvOpt& project, TRunKind kind) {
  std::vector<std::string> commands;
  for (int i = 0; i < project.Count(); ++i) {
    const TAggrConvOpt* item = project.Item(i);
    if (!TBatchRun::TakesPart(*item, kind)) continue;
    const auto* opt = dynamic_cast<const engine::TOpt*>(item->Opt());
    // Items whose option is not an engine::TOpt, whose ExecuteCommand is off, or whose command is
    // blank after trimming are passed over.
    if (!opt || !opt->ExecuteCommand || core::Trim(opt->CommandToExecute).empty()) continue;
    // The linear search keeps the first-seen item order. Duplicates compare by exact text, so two
    // commands that differ only in surrounding blanks are both listed.
    if (std::find(commands.begin(), commands.end(), opt->CommandToExecute) == commands.end())
      commands.push_back(opt->CommandToExecute);
  }
  return commands;
}

std::string CommandArgumentsText(const std::string& command) {
  std::string text;
  for (const std::string& arg : platform::SplitCommandLine(command)) {
    if (!text.empty()) text += ' ';
    // An empty argument is quoted so that it still shows as "". So is any argument holding a byte
    // up to 32 (blanks and control characters) or a quote; for example a"b becomes "a""b".
    const bool quote = arg.empty() || std::any_of(arg.begin(), arg.end(), [](char c) {
                         return static_cast<unsigned char>(c) <= 32 || c == '"';
                       });
    if (!quote) {
      text += arg;
      continue;
    }
    text += '"';
    for (char c : arg) text += c == '"' ? std::string("\"\"") : std::string(1, c);
    text += '"';
  }
  return text;
}

TCommandApprovals::TCommandApprovals(std::string fileName) : fileName_(std::move(fileName)) {
  if (fileName_.empty()) fileName_ = platform::SettingsFolder("Pellucid") + "/commands.txt";
  // A missing or unreadable file leaves answers_ empty, so every Answer then returns caUnknown.
  Load();
}

TCommandApprovals::TAnswer TCommandApprovals::Answer(const std::string& projectFile,
                                                     const std::string& command) const {
  const auto it = answers_.find({projectFile, command});
  if (it == answers_.end()) return caUnknown;
  return it->second ? caRun : caSkip;
}

bool TCommandApprovals::Remember(const std::string& projectFile, const std::string& command,
                                 bool run) {
  // This overwrites an earlier answer for the same pair, and the map keeps the answer even when
  // Save fails.
  answers_[{projectFile, command}] = run;
  return Save();
}

void TCommandApprovals::Load() {
  std::ifstream in(fileName_, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const size_t a = line.find('\t');
    // The second tab is looked for only after a first one, and a line with fewer than two tabs is
    // skipped. For "skip\tp\tcmd", a is 4 and b is 6, giving project "p" and command "cmd";
    // everything after the second tab is the command.
    const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
    if (b == std::string::npos) continue;
    const std::string answer = line.substr(0, a);
    // Lines with any other first field are dropped here and are left out by the next Save.
    if (answer != "run" && answer != "skip") continue;
    answers_[{Unescape(std::string_view(line).substr(a + 1, b - a - 1)),
              Unescape(std::string_view(line).substr(b + 1))}] = answer == "run";
  }
}

bool TCommandApprovals::Save() const {
  std::ostringstream text;
  // Iterating the std::map writes the lines sorted by project file, then by command.
  for (const auto& [key, run] : answers_)
    text << (run ? "run" : "skip") << '\t' << Escape(key.first) << '\t' << Escape(key.second)
         << '\n';
  std::error_code ignored;
  // A failure to create the folder is ignored; the result of WriteFileSafely alone reports whether
  // the answers were stored.
  std::filesystem::create_directories(std::filesystem::path(fileName_).parent_path(), ignored);
  return platform::WriteFileSafely(fileName_, text.str(), nullptr);
}

namespace {

// True when `path` is `folder` or lies in it or below it.
bool Within(const std::string& folder, const std::string& path) {
  // Both sides are made absolute and given a trailing delimiter, so /a/b/c lies within /a/b but
  // /a/bc does not. A path equal to the folder also counts as within it.
  const std::string base = platform::IncludeTrailingPathDelimiter(platform::ExpandFileName(folder));
  return core::StartsWith(platform::IncludeTrailingPathDelimiter(platform::ExpandFileName(path)),
                          base);
}

}  // namespace

std::vector<std::string> OutsideResults(const TBatchConvOpt& project, TRunKind kind) {
  std::vector<std::string> outside;
  for (int i = 0; i < project.Count(); ++i) {
    const TAggrConvOpt& item = *project.Item(i);
    if (!TBatchRun::TakesPart(item, kind)) continue;
    const std::string input = item.RI.InputFileName;
    const std::string result = item.RI.ResultFileName();
    // For a folder item the input itself is the folder; for a file item it is the file's
    // directory.
    const std::string inputFolder =
        item.RI.IsFolder ? input : platform::ExtractFileDir(platform::ExpandFileName(input));
    // Items without a result name are never reported.
    if (!result.empty() && !Within(inputFolder, result))
      outside.push_back(platform::ExpandFileName(result));
  }
  return outside;
}

std::string ResultApprovalsFile() { return platform::SettingsFolder("Pellucid") + "/results.txt"; }

std::vector<std::string> UnapprovedOutsideResults(const std::string& projectFile,
                                                  const TBatchConvOpt& project, TRunKind kind) {
  std::vector<std::string> unapproved;
  const std::vector<std::string> outside = OutsideResults(project, kind);
  if (outside.empty()) return unapproved;
  // The approvals file is read only when some result lies outside its input folder.
  const TCommandApprovals approvals(ResultApprovalsFile());
  for (const std::string& result : outside)
    if (approvals.Answer(projectFile, result) != TCommandApprovals::caRun)
      unapproved.push_back(result);
  return unapproved;
}

void RememberOutsideResults(const std::string& projectFile, const TBatchConvOpt& project,
                            TRunKind kind) {
  const std::vector<std::string> unapproved = UnapprovedOutsideResults(projectFile, project, kind);
  if (unapproved.empty()) return;
  TCommandApprovals approvals(ResultApprovalsFile());
  // Each Remember rewrites the file, so n unapproved results write it n times.
  for (const std::string& result : unapproved) approvals.Remember(projectFile, result, true);
}

}  // namespace pellucid::batch
