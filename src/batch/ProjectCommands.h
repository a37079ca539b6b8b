#pragma once

// The commands a project runs after each cleaned document. A project file
// can carry such a command that nobody on this computer entered, so the
// desktop program asks once per project file and command before running
// it, and remembers the answer here.

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pellucid::batch {

class TBatchConvOpt;
enum class TRunKind;

// The distinct commands (in item order) that the items taking part in a
// run would start: options with ExecuteCommand set and a command that is
// not blank.
std::vector<std::string> ProjectCommands(const TBatchConvOpt& project, TRunKind kind);

// The command as the program would start it: its arguments, each in double
// quotes when it holds a blank or a quote (inner quotes doubled).
std::string CommandArgumentsText(const std::string& command);

// A project file also names where its results go. The results of the items
// taking part that lie outside the folders of their inputs (a file item's
// folder, a folder item's own folder), as absolute names: before the first
// run of a project file this program did not write, they are shown and
// agreed to.
std::vector<std::string> OutsideResults(const TBatchConvOpt& project, TRunKind kind);
// Where the agreed outside results are kept: "results.txt" in the settings
// folder, in the form of the command answers (project file, result).
std::string ResultApprovalsFile();
// The outside results that are not agreed to yet for this project file.
std::vector<std::string> UnapprovedOutsideResults(const std::string& projectFile,
                                                  const TBatchConvOpt& project, TRunKind kind);
// Records the outside results of a project file this program wrote, or
// whose results the user agreed to.
void RememberOutsideResults(const std::string& projectFile, const TBatchConvOpt& project,
                            TRunKind kind);

// Answers about project commands, kept in one file of the settings folder:
// a line per answer, "run" or "skip", the project file and the command,
// separated by tabs (tabs, line ends and backslashes escaped).
class TCommandApprovals {
 public:
  enum TAnswer { caUnknown, caRun, caSkip };

  // An empty name means "commands.txt" in the settings folder.
  explicit TCommandApprovals(std::string fileName = {});

  TAnswer Answer(const std::string& projectFile, const std::string& command) const;
  // Records the answer and writes the file; false when it could not be
  // written (the answer still holds for this session).
  bool Remember(const std::string& projectFile, const std::string& command, bool run);
  const std::string& FileName() const { return fileName_; }

 private:
  void Load();
  bool Save() const;

  std::string fileName_;
  std::map<std::pair<std::string, std::string>, bool> answers_;
};

}  // namespace pellucid::batch
