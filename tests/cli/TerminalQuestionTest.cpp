/*
 * Checks TTerminalQuestion, which asks batch questions and yes/no confirmations over the given
 * streams. The third constructor argument says whether a terminal is there to ask. An answer is
 * chosen by the letter of an offered button; an unknown or unoffered letter asks again, and an
 * empty line or end of input takes the focused button. Without a terminal nothing is printed and
 * every answer is no.
 */
#include "cli/TerminalQuestion.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pellucid::cli {
namespace {

using batch::TBatchAnswer;
using batch::TBatchButton;

TEST(TerminalQuestionTest, AnswersByTheLetterOfAnOfferedButton) {
  const auto all = batch::kDefaultBatchButtons;
  const auto yesNo = batch::BatchButtons({TBatchButton::bbYes, TBatchButton::bbNo});
  struct Case {
    const char* name;
    std::string input;
    batch::TBatchButtons buttons;
    TBatchAnswer answer;
    int prompts;
  };
  // Letters used here: y yes, a yes to all, s no to all, q abort, n no; the whole word "yes" is
  // accepted too.
  const std::vector<Case> cases = {
      {"yes", "y\n", all, TBatchAnswer::baYes, 1},
      {"capital letter, blanks before", "  A\n", all, TBatchAnswer::baYesToAll, 1},
      {"no to all", "s\n", all, TBatchAnswer::baNoToAll, 1},
      {"abort", "q\n", all, TBatchAnswer::baAbort, 1},
      {"empty line takes the focused button", "\n", all, TBatchAnswer::baNo, 1},
      {"unknown letter asks again", "x\nyes\n", all, TBatchAnswer::baYes, 2},
      {"a button not offered asks again", "a\nn\n", yesNo, TBatchAnswer::baNo, 2},
      {"end of input takes the focused button", "", all, TBatchAnswer::baNo, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.input);
    std::ostringstream out;
    TTerminalQuestion question(in, out, true);
    // The question's "\r\n" breaks are shown as single spaces, which is the form the count below
    // looks for.
    EXPECT_EQ(question.AskBatchQuestion("The resulted file\r\n(a.html)\r\nalready exists.",
                                        c.buttons, TBatchButton::bbNo),
              c.answer);
    const std::string shown = out.str();
    size_t prompts = 0;
    // Each time the prompt appears counts as one asking, so re-asks show up as extra prompts.
    for (size_t p = 0; (p = shown.find("The resulted file (a.html) already exists.", p)) !=
                       std::string::npos;
         ++p)
      ++prompts;
    EXPECT_EQ(prompts, static_cast<size_t>(c.prompts)) << shown;
    // The test treats bit 2 of the button set as yes-to-all; its "[a]ll" hint must appear only
    // when that button is offered.
    EXPECT_EQ(shown.find("yes to [a]ll") != std::string::npos, (c.buttons & (1u << 2)) != 0);
  }
}

TEST(TerminalQuestionTest, WithoutATerminalNobodyIsAskedAndTheAnswerIsNo) {
  std::istringstream in("y\n");
  std::ostringstream out;
  TTerminalQuestion question(in, out, false);
  // Even with the focus on Yes and "y" waiting on the input, the answer is No.
  EXPECT_EQ(question.AskBatchQuestion("Overwrite?", batch::kDefaultBatchButtons,
                                      TBatchButton::bbYes),
            TBatchAnswer::baNo);
  EXPECT_FALSE(question.Confirm("Abort?", "Pellucid"));
  // Neither call writes anything when there is no terminal.
  EXPECT_EQ(out.str(), "");

  std::istringstream yes("y\n");
  TTerminalQuestion asked(yes, out, true);
  EXPECT_TRUE(asked.Confirm("Abort the process?", "Pellucid"));
  // The prompt puts the title before the question and offers [y/N].
  EXPECT_NE(out.str().find("Pellucid: Abort the process? [y/N]"), std::string::npos);
}

}  // namespace
}  // namespace pellucid::cli
