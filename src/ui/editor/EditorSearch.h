#pragma once

// Finding and replacing in the editor control, plain or with regular
// expressions, forward or backward, in the whole text or the selection.

#include <QRect>
#include <QString>
#include <functional>

#include "ui/editor/SearchReplaceSettings.h"

class QsciScintilla;

namespace pellucid::ui {

struct TSearchRequest {
  QString text;
  QString replacement;
  bool caseSensitive = false;
  bool wholeWords = false;
  bool regularExpressions = false;
  bool onlySelection = false;
  bool moveBack = false;
  bool entireScope = false;
  bool replace = false;
  bool replaceAll = false;
  bool prompt = false;
};

TSearchRequest FromSearchOptions(const QString& text, TSearchOptions options);
TSearchRequest FromReplaceOptions(const QString& text, const QString& replacement,
                                  TReplaceOptions options);

enum class TReplaceAnswer { Yes, No, All, Cancel };
// Asked for each match while prompting: the found text and its byte range.
using TReplacePrompt = std::function<TReplaceAnswer(const QString& found, int start, int end)>;

// Runs the search (and replace); returns the number of matches found (and
// replaced, or skipped by the prompt). The last match is left selected.
int RunEditorSearch(QsciScintilla& editor, const TSearchRequest& request,
                    const TReplacePrompt& prompt = {});

// Where the replace question goes: centred on the editor when at least as
// wide, else at the match's left edge but not past the editor's right edge;
// 4 pixels below the match's line, or above it when the line lies below the
// editor's upper two thirds. All rectangles in the same (global) frame.
QPoint ReplacePromptPosition(const QRect& editor, const QRect& matchLine, const QSize& dialog);

}  // namespace pellucid::ui
