/*
 * Decides, before a run, which after-document commands of a project loaded from a file may run,
 * and whether a project that writes results outside its inputs' folders may start. One shared
 * instance keeps the commands the user entered in the options dialog this session and opens the
 * approvals store on first use. The store remembers each answer per project file and command.
 * Confirm walks the project's commands: it passes the ones entered here or approved, logs and
 * skips declined ones, and asks about the rest unless the run is unattended. ConfirmOutsideResults
 * asks once about the whole list of outside result paths.
 */
#include "ui/options/CommandQuestion.h"

#include "batch/BatchConvOpt.h"
#include "batch/ProjectCommands.h"
#include "options/IConversionLog.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

// Icon argument passed with every notice line this file adds to the conversion log.
constexpr int kLogIconNotice = 3;

}  // namespace

// A function-local static, built on the first call, so the entered-command set and the approvals
// store are shared by every caller for the life of the process.
TCommandQuestion& TCommandQuestion::Instance() {
  static TCommandQuestion instance;
  return instance;
}

void TCommandQuestion::SetApprovalsFile(const std::string& fileName) {
  approvalsFile_ = fileName;
  // Dropping the store makes the next Approvals() call open it from the new file, so answers read
  // from the old file do not carry over.
  approvals_.reset();
}

batch::TCommandApprovals& TCommandQuestion::Approvals() {
  // Built lazily from whatever approvalsFile_ holds at that moment, so SetApprovalsFile affects
  // only stores opened after it.
  if (!approvals_) approvals_ = std::make_shared<batch::TCommandApprovals>(approvalsFile_);
  return *approvals_;
}

QString TCommandQuestion::QuestionText(const std::string& command) {
  return QStringLiteral(
             "This project file runs a command after each cleaned document:\n\n%1\n\n"
             "The command was not entered on this computer. Run it?\n"
             "(Yes runs it, No cleans without it; the answer is remembered for this "
             "project file.)")
      .arg(ToQ(batch::CommandArgumentsText(command)));
}

bool TCommandQuestion::Confirm(const batch::TBatchConvOpt& project, batch::TRunKind kind,
                               bool unattended, options::IConversionLog* log, QWidget* parent,
                               std::set<std::string>& skipped) {
  // Cleared first so a reused set holds only this run's skipped commands, including on the early
  // return for a project that has no file.
  skipped.clear();
  // A project that never came from a file holds only what was entered here.
  if (project.FileName().empty()) return true;
  for (const std::string& command : batch::ProjectCommands(project, kind)) {
    // A command typed or switched on in the dialog this session runs without asking, whatever the
    // approvals store says.
    if (entered_.count(command)) continue;
    const auto answer = Approvals().Answer(project.FileName(), command);
    if (answer == batch::TCommandApprovals::caRun) continue;
    if (answer == batch::TCommandApprovals::caSkip) {
      skipped.insert(command);
      if (log)
        log->AddLine("The project's command \"" + batch::CommandArgumentsText(command) +
                         "\" is not run: it was declined for this project file.",
                     kLogIconNotice);
      continue;
    }
    // Unanswered and no one to ask: the command is skipped for this run only and nothing is
    // remembered, so a later interactive run still asks.
    if (unattended) {
      skipped.insert(command);
      if (log)
        log->AddLine("The project's command \"" + batch::CommandArgumentsText(command) +
                         "\" was not run: an unattended run cannot ask whether to run it. The "
                         "next interactive run asks.",
                     kLogIconNotice);
      continue;
    }
    // No is the default: Enter must not run a program that someone else
    // put into the project.
    switch (Boxes().MessageBox(parent, QuestionText(command), TMsgDlgType::mtConfirmation,
                               mbYesNoCancel, {}, mbNo)) {
      case TModalResult::mrYes:
        Approvals().Remember(project.FileName(), command, true);
        break;
      case TModalResult::mrNo:
        Approvals().Remember(project.FileName(), command, false);
        skipped.insert(command);
        break;
      // Cancel, or closing the box, stops the whole run. Answers already given earlier in this
      // loop stay remembered, and skipped may be partly filled.
      default:
        return false;
    }
  }
  return true;
}

bool TCommandQuestion::ConfirmOutsideResults(const batch::TBatchConvOpt& project,
                                             batch::TRunKind kind, bool unattended,
                                             options::IConversionLog* log, QWidget* parent) {
  // A project that never came from a file holds only what was entered here.
  if (project.FileName().empty()) return true;
  // Only the result paths not yet agreed to for this project file and run kind; an empty list lets
  // the run start without a question.
  const std::vector<std::string> unapproved =
      batch::UnapprovedOutsideResults(project.FileName(), project, kind);
  if (unapproved.empty()) return true;
  if (unattended) {
    if (log)
      log->AddLine("The project \"" + project.FileName() +
                       "\" was not run: it writes results outside the folders of their inputs, "
                       "which an unattended run cannot agree to. The next interactive run asks.",
                   kLogIconNotice);
    // Unlike Confirm, which skips single commands, an unattended run refuses the whole project
    // here.
    return false;
  }
  QString text = QStringLiteral("The project writes results outside the folders of their inputs:\n");
  // At most ten paths are listed. With 14 unapproved paths, ten are shown, then "... and 4 more".
  constexpr size_t kShown = 10;
  for (size_t i = 0; i < unapproved.size() && i < kShown; ++i)
    text += QStringLiteral("  ") + ToQ(unapproved[i]) + QStringLiteral("\n");
  if (unapproved.size() > kShown)
    text += QStringLiteral("  ... and %1 more\n").arg(unapproved.size() - kShown);
  text += QStringLiteral("Run it and write these files?\n(The answer is remembered for this project file.)");
  // Any answer other than Yes refuses the run and records nothing, so the same question comes
  // again next time. No is the default button.
  if (Boxes().MessageBox(parent, text, TMsgDlgType::mtConfirmation, mbYesNo, QString(), mbNo) !=
      TModalResult::mrYes)
    return false;
  // Only a Yes records agreement for this project file and run kind.
  batch::RememberOutsideResults(project.FileName(), project, kind);
  return true;
}

}  // namespace pellucid::ui
