/*
 * Asks the batch's questions on a terminal. AskBatchQuestion lists the offered buttons from
 * kChoices with their keys and reads one line per try, asking again until it gets the key of an
 * offered button, an empty line or end of input. Confirm asks a yes/no question whose default is
 * No. Both hold a mutex so that questions from several jobs do not interleave, and both answer
 * without reading when the streams are not interactive.
 */
#include "cli/TerminalQuestion.h"

#include <unistd.h>

#include <cctype>
#include <istream>
#include <ostream>

namespace pellucid::cli {
namespace {

using batch::TBatchAnswer;
using batch::TBatchButton;

struct Choice {
  TBatchButton button;
  char key;
  const char* label;
  TBatchAnswer answer;
};

constexpr Choice kChoices[] = {
    {TBatchButton::bbYes, 'y', "[y]es", TBatchAnswer::baYes},
    {TBatchButton::bbNo, 'n', "[n]o", TBatchAnswer::baNo},
    {TBatchButton::bbYesToAll, 'a', "yes to [a]ll", TBatchAnswer::baYesToAll},
    {TBatchButton::bbNoToAll, 's', "no to all ([s]kip)", TBatchAnswer::baNoToAll},
    {TBatchButton::bbAbort, 'q', "abort ([q]uit)", TBatchAnswer::baAbort},
    {TBatchButton::bbCancel, 'c', "[c]ancel", TBatchAnswer::baCancel},
};

bool Offered(batch::TBatchButtons buttons, TBatchButton b) {
  // Bit n of the mask stands for the button of ordinal n.
  return (buttons >> static_cast<int>(b)) & 1u;
}

std::string OneLine(std::string text) {
  // Only CR LF pairs are joined into a blank; a lone LF stays in the text.
  for (size_t p; (p = text.find("\r\n")) != std::string::npos;) text.replace(p, 2, " ");
  return text;
}

}  // namespace

TTerminalQuestion::TTerminalQuestion(std::istream& in, std::ostream& out, bool interactive)
    : in_(in), out_(out), interactive_(interactive) {}

bool TTerminalQuestion::StandardStreamsAreTerminals() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDERR_FILENO) == 1;
}

TBatchAnswer TTerminalQuestion::AskBatchQuestion(const std::string& text,
                                                 batch::TBatchButtons buttons,
                                                 TBatchButton focused) {
  // The focused button answers an empty line, as Enter presses it.
  TBatchAnswer fallback = TBatchAnswer::baNo;
  for (const Choice& c : kChoices)
    if (c.button == focused && Offered(buttons, c.button)) fallback = c.answer;
  // Without a terminal, a focused Yes becomes No; any other focused answer stands.
  if (!interactive_) return fallback == TBatchAnswer::baYes ? TBatchAnswer::baNo : fallback;
  std::lock_guard lock(mutex_);
  for (;;) {
    // A progress line may stand where the question goes.
    out_ << "\r\x1b[K" << OneLine(text) << "\n  ";
    bool first = true;
    for (const Choice& c : kChoices) {
      if (!Offered(buttons, c.button)) continue;
      out_ << (first ? "" : ", ") << c.label;
      first = false;
    }
    out_ << "? " << std::flush;
    std::string line;
    // End of input, such as a closed pipe, gives the focused answer instead of asking forever.
    if (!std::getline(in_, line)) return fallback;
    size_t at = 0;
    while (at < line.size() && std::isspace(static_cast<unsigned char>(line[at]))) ++at;
    if (at == line.size()) return fallback;
    // Only the first non-blank character counts: "  Abort" gives 'a', which means yes to all when
    // that button is offered; a key of a button that is not offered, or an unknown key, asks
    // again.
    const char key = static_cast<char>(std::tolower(static_cast<unsigned char>(line[at])));
    for (const Choice& c : kChoices)
      if (c.key == key && Offered(buttons, c.button)) return c.answer;
  }
}

bool TTerminalQuestion::Confirm(const std::string& text, const std::string& caption) {
  if (!interactive_) return false;
  std::lock_guard lock(mutex_);
  out_ << "\r\x1b[K" << caption << ": " << OneLine(text) << " [y/N] " << std::flush;
  std::string line;
  if (!std::getline(in_, line)) return false;
  // Blanks are not skipped here, so " y" counts as No.
  return !line.empty() && (line[0] == 'y' || line[0] == 'Y');
}

}  // namespace pellucid::cli
