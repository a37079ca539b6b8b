#pragma once

// The question before a run of a project whose file carries a command to
// run after each document: the command is shown and the user decides once
// per project file and command whether it runs. Commands typed into the
// options dialog during this session count as the user's own.

#include <QString>
#include <memory>
#include <set>
#include <string>

class QWidget;

namespace pellucid::batch {
class TBatchConvOpt;
class TCommandApprovals;
enum class TRunKind;
}  // namespace pellucid::batch
namespace pellucid::options {
class IConversionLog;
}

namespace pellucid::ui {

class TCommandQuestion {
 public:
  static TCommandQuestion& Instance();

  // A command the user typed or switched on in the options dialog.
  void CommandEntered(const std::string& command) { entered_.insert(command); }

  // Before a run: asks about each command of the items taking part that
  // was neither answered for this project file nor typed here, and fills
  // `skipped` with the commands that must not run this time. An unattended
  // run asks nothing, skips unanswered commands and says so in the log.
  // False when the user cancelled the run.
  bool Confirm(const batch::TBatchConvOpt& project, batch::TRunKind kind, bool unattended,
               options::IConversionLog* log, QWidget* parent, std::set<std::string>& skipped);

  // Before a run of a project file: its results outside the folders of
  // their inputs that were not agreed to yet are listed and agreed to once
  // (No is the default). An unattended run does not run such a project and
  // says so in the log. False when the run must not start.
  bool ConfirmOutsideResults(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                             bool unattended, options::IConversionLog* log, QWidget* parent);

  // Where the answers are kept (tests); empty: the settings folder's file.
  void SetApprovalsFile(const std::string& fileName);
  void Reset() { entered_.clear(); }

  static QString QuestionText(const std::string& command);

 private:
  TCommandQuestion() = default;
  batch::TCommandApprovals& Approvals();

  std::set<std::string> entered_;
  std::string approvalsFile_;
  std::shared_ptr<batch::TCommandApprovals> approvals_;
};

}  // namespace pellucid::ui
