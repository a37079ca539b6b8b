#pragma once

#include <iosfwd>
#include <mutex>
#include <string>

#include "batch/BatchQuestion.h"

namespace pellucid::cli {

// The batch questions on a terminal: the question on standard error, the
// answer from standard input, one letter per offered button. Without a
// terminal on both, nobody can answer: the answer is No.
class TTerminalQuestion : public batch::IBatchQuestion {
 public:
  TTerminalQuestion(std::istream& in, std::ostream& out, bool interactive);

  batch::TBatchAnswer AskBatchQuestion(const std::string& text, batch::TBatchButtons buttons,
                                       batch::TBatchButton focused) override;
  bool Confirm(const std::string& text, const std::string& caption) override;

  // Standard input and standard error are both terminals.
  static bool StandardStreamsAreTerminals();

 private:
  std::mutex mutex_;
  std::istream& in_;
  std::ostream& out_;
  bool interactive_;
};

}  // namespace pellucid::cli
