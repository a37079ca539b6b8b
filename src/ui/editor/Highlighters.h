#pragma once

// The shared highlighters of the editors: HTML (with the CSS of <style>
// blocks and the JavaScript of <script> blocks), CSS and JavaScript. Each
// has stored attributes (colours and style) that drive the lexer's styles;
// colours are stored as the program's colour numbers (0x00BBGGRR, clNone
// for "the editor's own").

#include <QColor>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassInfo.h"
#include "core/Font.h"

class QsciLexer;
class QsciScintilla;
class QFont;
class QTimer;

namespace pellucid::ui {

inline constexpr int32_t clNone = 0x1FFFFFFF;
inline constexpr int32_t clDefault = 0x20000000;

QColor ToQColor(int32_t color, const QColor& fallback = {});
int32_t FromQColor(const QColor& color);

class THighlighterAttr : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  THighlighterAttr() = default;
  THighlighterAttr(int32_t foreground, core::TFontStyles style)
      : Foreground(foreground), Style(style) {}
  int32_t Background = clNone;
  int32_t Foreground = clNone;
  core::TFontStyles Style;
  bool operator==(const THighlighterAttr& o) const {
    return Background == o.Background && Foreground == o.Foreground && Style == o.Style;
  }
};

enum class THighlighterKind { HTML, CSS, JS };

// One highlighter: its stored attributes and the lexer they drive.
class THighlighter : public core::TPersistent {
 public:
  const core::ClassInfo& GetClassInfo() const override;

  explicit THighlighter(THighlighterKind kind = THighlighterKind::HTML);
  ~THighlighter() override;
  THighlighter(const THighlighter&) = delete;
  THighlighter& operator=(const THighlighter&) = delete;

  THighlighterKind Kind() const { return kind_; }
  QString LanguageName() const;
  // "HTML Documents (*.html;*.htm;*.xhtml)|*.html;*.htm;*.xhtml" and so on.
  QString FileFilter() const;
  // The stored section's name: "SynHTML", "SynCSS", "SynJS".
  std::string SectionName() const;

  struct Attribute {
    const char* name;  // "CommentAttri"
    THighlighterAttr* attr;
    std::vector<int> styles;          // the lexer's styles it colours
    std::vector<int> embeddedStyles;  // the same kind inside HTML
  };
  std::vector<Attribute>& Attributes() { return attributes_; }
  THighlighterAttr* Find(const std::string& name);

  // Copies the attributes (a copy for the settings dialog and back).
  void AssignAttributes(const THighlighter& source);
  // Gives the lexer the attributes over the editor's font and colours.
  void ApplyToLexer(const QFont& font, const QColor& text, const QColor& paper);
  QsciLexer* Lexer() const { return lexer_.get(); }

  // The persistent attributes (published for the property store).
  THighlighterAttr A[12];

 private:
  THighlighterKind kind_;
  std::vector<Attribute> attributes_;
  std::unique_ptr<QsciLexer> lexer_;
};

// The editor objects of the program: the three highlighters, shared by
// every editor.
struct TSynEditObjects {
  THighlighter SynHTML{THighlighterKind::HTML};
  THighlighter SynCSS{THighlighterKind::CSS};
  THighlighter SynJS{THighlighterKind::JS};
  static TSynEditObjects& Instance();
  std::vector<THighlighter*> All() { return {&SynHTML, &SynCSS, &SynJS}; }
  // The highlighter for a file extension (".css", ".js", ".html" ...), or null.
  THighlighter* ForFileName(const QString& fileName);
};

// Colours the CSS of <style> blocks in an HTML editor with indicators of
// the CSS highlighter's colours (the HTML lexer leaves them plain), all of
// the text at once.
void ColourEmbeddedCss(QsciScintilla& editor, THighlighter& css);

// The same colouring kept up to date in an editor without blocking it: the
// text is scanned in slices, up to the last line on screen before each
// paint and the rest on idle time; an edit rescans from the last slice
// boundary before it.
class TEmbeddedCss : public QObject {
 public:
  explicit TEmbeddedCss(QsciScintilla& editor);
  ~TEmbeddedCss() override;
  // Starts colouring with the highlighter's colours; null stops and clears.
  void SetHighlighter(THighlighter* css);
  // Gives the indicators the highlighter's current colours.
  void ApplyColours();
  // Colours at once up to the end of what is on screen.
  void ColourShown();

  // Where a scan stands: its position and the CSS context there.
  struct TScan {
    long pos = 0;
    bool inStyle = false, inBlock = false, inValue = false;
  };

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Colours at once up to `position` (bytes).
  void ColourTo(long position);
  bool Done() const;
  void Edited(long position);
  void Schedule();

  QsciScintilla& editor_;
  THighlighter* css_ = nullptr;
  TScan scan_;
  std::vector<TScan> boundaries_;  // slice starts, in order; an edit goes back to one
  QTimer* idle_;
};

}  // namespace pellucid::ui
