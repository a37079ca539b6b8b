/*
 * Turns find and replace option sets into one request and runs it on the Scintilla control through
 * its target messages: each match is found by setting the search flags and a target range.
 * Replacements are made one by one inside an undo group. An unprompted, forward, plain Replace All
 * instead goes through one combined edit. Positions are byte offsets into the control's UTF-8
 * text. The last match is left selected. The file also places the replace prompt beside the match.
 */
#include "ui/editor/EditorSearch.h"

#include "ui/editor/Qsci.h"

#include <QByteArray>

#include <utility>
#include <vector>

namespace pellucid::ui {

TSearchRequest FromSearchOptions(const QString& text, TSearchOptions o) {
  TSearchRequest r;
  r.text = text;
  r.caseSensitive = o.Contains(soCaseSensitive);
  r.wholeWords = o.Contains(soWholeWords);
  r.regularExpressions = o.Contains(soRegularExpressions);
  r.onlySelection = o.Contains(soOnlySelection);
  r.moveBack = o.Contains(soMoveBack);
  r.entireScope = o.Contains(soEntireScope);
  return r;
}

TSearchRequest FromReplaceOptions(const QString& text, const QString& replacement,
                                  TReplaceOptions o) {
  TSearchRequest r;
  r.text = text;
  r.replacement = replacement;
  r.caseSensitive = o.Contains(roCaseSensitive);
  r.wholeWords = o.Contains(roWholeWords);
  r.regularExpressions = o.Contains(roRegularExpressions);
  r.onlySelection = o.Contains(roOnlySelection);
  r.moveBack = o.Contains(roMoveBack);
  r.entireScope = o.Contains(roEntireScope);
  r.prompt = o.Contains(roPromptOnReplace);
  // Replace requests always set replace; replaceAll then decides whether the run continues past
  // the first match.
  r.replace = true;
  r.replaceAll = o.Contains(roReplaceAll);
  return r;
}

namespace {

using Sci = QsciScintillaBase;

long Send(QsciScintilla& e, unsigned msg, unsigned long w = 0, long l = 0) {
  return e.SendScintilla(msg, w, l);
}

// Searches [from, to) (backward when from > to); the match's range or -1.
long Find(QsciScintilla& e, const QByteArray& what, int flags, long from, long to, long* end) {
  // SCI_SEARCHINTARGET reads its flags and range from the control's state, so all three are set
  // before every search.
  Send(e, Sci::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
  Send(e, Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(from));
  Send(e, Sci::SCI_SETTARGETEND, static_cast<unsigned long>(to));
  const long pos = e.SendScintilla(Sci::SCI_SEARCHINTARGET, static_cast<unsigned long>(what.size()),
                                   what.constData());
  if (pos < 0) return -1;
  *end = Send(e, Sci::SCI_GETTARGETEND);
  return pos;
}

// Replace All without questions: the matches are found first and the
// range from the first to the last is replaced by one edit, which is one
// undo step and one restyling instead of one per match.
int ReplaceAllAtOnce(QsciScintilla& e, const QByteArray& what, const QByteArray& replacement,
                     int flags, long from, long to) {
  std::vector<std::pair<long, long>> matches;
  for (long pos = from; pos <= to;) {
    long end = 0;
    const long start = Find(e, what, flags, pos, to, &end);
    if (start < 0) break;
    matches.emplace_back(start, end);
    // An empty match steps one byte on, or the same spot would be found forever; e.g. a match at
    // 10..10 continues from 11.
    pos = end == start ? end + 1 : end;
  }
  if (matches.empty()) return 0;
  const long first = matches.front().first;
  const long last = matches.back().second;
  // The text between matches is copied from the control's own buffer, so this has to happen before
  // the edit below changes it.
  const auto* text = reinterpret_cast<const char*>(Send(e, Sci::SCI_GETCHARACTERPOINTER));
  QByteArray result;
  result.reserve(static_cast<qsizetype>(last - first) +
                 static_cast<qsizetype>(matches.size()) * replacement.size());
  long copied = first;
  for (const auto& [start, end] : matches) {
    result.append(text + copied, static_cast<qsizetype>(start - copied));
    result.append(replacement);
    copied = end;
  }
  // Position just past the final replacement in the new text: first 5 with a result of 12 bytes
  // gives 17, and the selection spans the replacement's length back from there.
  const long lastStart = first + static_cast<long>(result.size());
  e.beginUndoAction();
  Send(e, Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(first));
  Send(e, Sci::SCI_SETTARGETEND, static_cast<unsigned long>(last));
  e.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(result.size()), result.constData());
  e.endUndoAction();
  // The last replacement is selected, as the one-by-one loop leaves it.
  e.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(lastStart - replacement.size()), lastStart);
  return static_cast<int>(matches.size());
}

}  // namespace

int RunEditorSearch(QsciScintilla& e, const TSearchRequest& r, const TReplacePrompt& prompt) {
  const QByteArray what = r.text.toUtf8();
  // An empty search string finds nothing and changes nothing.
  if (what.isEmpty()) return 0;
  int flags = 0;
  if (r.caseSensitive) flags |= Sci::SCFIND_MATCHCASE;
  if (r.wholeWords) flags |= Sci::SCFIND_WHOLEWORD;
  if (r.regularExpressions) flags |= Sci::SCFIND_REGEXP | Sci::SCFIND_CXX11REGEX;

  const long selStart = Send(e, Sci::SCI_GETSELECTIONSTART);
  const long selEnd = Send(e, Sci::SCI_GETSELECTIONEND);
  // Only-selection with an empty selection falls back to the whole text.
  const bool inSelection = r.onlySelection && selStart != selEnd;
  long rangeStart = inSelection ? selStart : 0;
  long rangeEnd = inSelection ? selEnd : Send(e, Sci::SCI_GETLENGTH);
  long pos;
  // Otherwise the search starts from the selection's far side in the direction of travel, so a
  // match already selected is not found again.
  if (r.entireScope || inSelection) pos = r.moveBack ? rangeEnd : rangeStart;
  else pos = r.moveBack ? selStart : selEnd;

  const QByteArray replacement = r.replacement.toUtf8();
  // Regular-expression replacements can differ per match and backward runs move positions, so only
  // the remaining case takes the batched path.
  if (r.replace && r.replaceAll && !r.prompt && !r.regularExpressions && !r.moveBack)
    return ReplaceAllAtOnce(e, what, replacement, flags, pos, rangeEnd);
  int count = 0;
  bool all = !r.prompt;
  long lastStart = -1, lastEnd = -1;
  if (r.replace) e.beginUndoAction();
  for (;;) {
    long end = 0;
    const long start =
        r.moveBack ? Find(e, what, flags, pos, rangeStart, &end) : Find(e, what, flags, pos, rangeEnd, &end);
    if (start < 0) break;
    ++count;
    lastStart = start;
    lastEnd = end;
    if (!r.replace) break;
    bool doReplace = true;
    if (!all && prompt) {
      const auto* text = reinterpret_cast<const char*>(Send(e, Sci::SCI_GETCHARACTERPOINTER));
      const QString foundText = QString::fromUtf8(text + start, end - start);
      // A match already equal to the replacement is counted but neither asked about nor replaced.
      if (foundText != r.replacement) {
        e.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(start), end);
        switch (prompt(foundText, static_cast<int>(start), static_cast<int>(end))) {
          case TReplaceAnswer::Yes: break;
          case TReplaceAnswer::No: doReplace = false; break;
          case TReplaceAnswer::All: all = true; break;
          // Cancel still closes the undo group, and the count includes this match.
          case TReplaceAnswer::Cancel: e.endUndoAction(); return count;
        }
      } else {
        doReplace = false;
      }
    }
    long newEnd = end;
    if (doReplace) {
      Send(e, Sci::SCI_SETTARGETSTART, static_cast<unsigned long>(start));
      Send(e, Sci::SCI_SETTARGETEND, static_cast<unsigned long>(end));
      const long length =
          r.regularExpressions
              ? e.SendScintilla(Sci::SCI_REPLACETARGETRE, static_cast<unsigned long>(replacement.size()),
                                replacement.constData())
              : e.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<unsigned long>(replacement.size()),
                                replacement.constData());
      newEnd = start + length;
      // The range end moves by the change in length, so later searches cover the same text;
      // replacing 3 bytes with 5 moves it 2 on.
      rangeEnd += length - (end - start);
      lastEnd = newEnd;
    }
    if (!r.replaceAll) break;
    if (r.moveBack) {
      pos = start;
      // A backward run continues from the match's start; a match right at the range start leaves
      // nothing before it.
      if (start == rangeStart) break;
    } else {
      pos = newEnd == start ? newEnd + 1 : newEnd;  // an empty match moves on
      if (pos > rangeEnd) break;
    }
  }
  if (r.replace) e.endUndoAction();
  if (count > 0 && lastStart >= 0) {
    // Going back, the anchor is the match end, so the caret lands at its start.
    if (r.moveBack) e.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(lastEnd), lastStart);
    else e.SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(lastStart), lastEnd);
  }
  return count;
}

QPoint ReplacePromptPosition(const QRect& editor, const QRect& matchLine, const QSize& dialog) {
  int x;
  // Example: editor spanning x 0..799, dialog 300 wide, match at x 600 gives min(600, 800 - 300) =
  // 500. In y, with the editor at top 0 and height 600, a match line with top 450 lies past 400
  // and the dialog goes above it.
  if (dialog.width() >= editor.width()) x = editor.left() + (editor.width() - dialog.width()) / 2;
  else x = std::min(matchLine.left(), editor.right() + 1 - dialog.width());
  const bool lower = matchLine.top() > editor.top() + editor.height() * 2 / 3;
  const int y = lower ? matchLine.top() - 4 - dialog.height() : matchLine.bottom() + 1 + 4;
  return {x, y};
}

}  // namespace pellucid::ui
