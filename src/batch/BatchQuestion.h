#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace pellucid::batch {

// The answers of the batch question box. The values are the dialog's modal
// results, which callers keep and compare.
enum class TBatchAnswer : int {
  baNone = 0,
  baYes = 6,
  baNo = 7,
  baYesToAll = 10,
  baNoToAll = 9,
  baAbort = 3,
  baCancel = 2,
};

// The buttons, numbered left to right as the dialog shows them.
enum class TBatchButton : int { bbYes, bbNo, bbYesToAll, bbNoToAll, bbAbort, bbCancel };

// A set of buttons, bit n standing for button number n.
using TBatchButtons = uint32_t;

inline constexpr TBatchButtons BatchButtons(std::initializer_list<TBatchButton> buttons) {
  TBatchButtons set = 0;
  for (TBatchButton b : buttons) set |= 1u << static_cast<int>(b);
  return set;
}

inline constexpr bool HasButton(TBatchButtons set, TBatchButton b) {
  return (set & (1u << static_cast<int>(b))) != 0;
}

// Everything but Cancel: the set of a question asked during a run.
inline constexpr TBatchButtons kDefaultBatchButtons =
    BatchButtons({TBatchButton::bbYes, TBatchButton::bbNo, TBatchButton::bbYesToAll,
                  TBatchButton::bbNoToAll, TBatchButton::bbAbort});

// The answer that a button gives.
inline constexpr TBatchAnswer AnswerOf(TBatchButton b) {
  switch (b) {
    case TBatchButton::bbYes: return TBatchAnswer::baYes;
    case TBatchButton::bbNo: return TBatchAnswer::baNo;
    case TBatchButton::bbYesToAll: return TBatchAnswer::baYesToAll;
    case TBatchButton::bbNoToAll: return TBatchAnswer::baNoToAll;
    case TBatchButton::bbAbort: return TBatchAnswer::baAbort;
    case TBatchButton::bbCancel: return TBatchAnswer::baCancel;
  }
  return TBatchAnswer::baNone;
}

// What a single yes/no question makes of a batch answer: Yes and Yes to All
// mean yes, everything else no.
inline constexpr bool IsYes(TBatchAnswer a) {
  return a == TBatchAnswer::baYes || a == TBatchAnswer::baYesToAll;
}

// A remembered answer that decides later questions of the same run without
// asking: Yes to All, No to All and Abort do; Yes and No do not.
inline constexpr bool DecidesAlone(TBatchAnswer a) {
  return a == TBatchAnswer::baYesToAll || a == TBatchAnswer::baNoToAll ||
         a == TBatchAnswer::baAbort;
}

// Questions that code without windows asks the user: the GUI shows the batch
// dialog and message boxes, the command line asks on the terminal or answers
// from its switches, tests answer from a script.
class IBatchQuestion {
 public:
  virtual ~IBatchQuestion() = default;
  // The batch dialog with the wanted buttons and the focus on `focused`;
  // returns the answer of the pressed button (never one that was not
  // offered).
  virtual TBatchAnswer AskBatchQuestion(const std::string& text, TBatchButtons buttons,
                                        TBatchButton focused) = 0;
  // A question box with Yes and No; true for Yes.
  virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
};

}  // namespace pellucid::batch
