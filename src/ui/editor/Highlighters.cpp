/*
 * Three highlighters (HTML, CSS, JavaScript) keep their attributes in the fixed array A, in the
 * row order of per-kind spec tables that also give each attribute's lexer styles, embedded styles
 * and defaults; the same tables feed the property-store class info and ApplyToLexer, which turns
 * attributes into QScintilla lexer styles. The CSS inside <style> blocks is tokenised here and
 * painted with editor indicators coloured from the CSS highlighter's embedded entries.
 * ColourEmbeddedCss does that in one pass; TEmbeddedCss does it in slices driven by an idle timer,
 * paints and edits, keeping slice boundaries so an edit rescans only from an earlier one.
 */
#include "ui/editor/Highlighters.h"

#include "ui/editor/Qsci.h"

#include <QEvent>
#include <QFileInfo>
#include <QFont>
#include <QTimer>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pellucid::ui {

namespace {

// The program's colour numbers of the few named colours used below.
constexpr int32_t kGray = 0x808080, kLime = 0x00FF00, kNavy = 0x800000, kMaroon = 0x000080,
                  kFuchsia = 0xFF00FF, kBlue = 0xFF0000, kRed = 0x0000FF, kTeal = 0x808000,
                  kPurple = 0x800080, kGreen = 0x008000;
const core::TFontStyles kBold{core::fsBold};
const core::TFontStyles kItalic{core::fsItalic};

// One attribute's table row: its property name, the lexer styles it colours, its embedded styles
// (JavaScript styles of the HTML lexer, or CSS indicators), and its default foreground and style.
struct AttrSpec {
  const char* name;
  std::vector<int> styles;
  std::vector<int> embedded;
  int32_t foreground = clNone;
  core::TFontStyles style{};
};

// The row order is the A index: the constructor stores row i in A[i] and InfoFor's getter i
// returns A[i]. The longest list, CSS, has 11 rows, within A's 12 slots; reordering rows changes
// which stored value lands in which attribute. The CSS embedded numbers 8 to 15 are the same
// numbers ScanCss marks with, so SetIndicatorColours' colours reach the matching tokens.
const std::vector<AttrSpec>& Specs(THighlighterKind kind) {
  static const std::vector<AttrSpec> html = {
      {"AndAttri", {10}, {}},
      {"CommentAttri", {9, 20, 29}, {}, kGray, kItalic},
      {"DocTypeAttri", {21, 22, 23, 24, 25, 27, 28, 31}, {}},
      {"IdentifierAttri", {3}, {}, kLime},
      {"KeyAttri", {1}, {}},
      {"SymbolAttri", {8, 11, 12, 13}, {}, kNavy},
      {"TextAttri", {0}, {}},
      {"UndefKeyAttri", {2, 4}, {}},
      {"ValueAttri", {5, 6, 7, 19}, {}},
  };
  // Embedded styles: the HTML lexer's JavaScript styles, and for CSS the
  // indicators of ColourEmbeddedCss (numbered from 8).
  static const std::vector<AttrSpec> css = {
      {"AtRuleAttri", {12}, {}},
      {"ColorAttri", {}, {8}, kMaroon},
      {"CommentAttri", {9}, {9}, kGray},
      {"KeyAttri", {6, 15, 17, 19}, {10}, kNavy},
      {"NumberAttri", {}, {11}, kFuchsia},
      {"SelectorAttri", {1, 2, 3, 4, 10, 16, 18}, {12}},
      {"StringAttri", {13, 14}, {13}, kBlue, kBold},
      {"SymbolAttri", {5}, {14}, kNavy, kBold},
      {"TextAttri", {0}, {}},
      {"UndefPropertyAttri", {7}, {}, kRed},
      {"ValueAttri", {8, 11}, {15}},
  };
  // The embedded numbers here are the styles ApplyToLexer paints in the HTML lexer from the
  // JavaScript highlighter.
  static const std::vector<AttrSpec> js = {
      {"CommentAttri", {1, 2, 3, 15}, {42, 43, 44}, kGray},
      {"IdentifierAttri", {11}, {46}, kTeal, kBold},
      {"KeyAttri", {5}, {47}, kPurple},
      {"NumberAttri", {4}, {45}, kRed},
      {"StringAttri", {6, 7, 12}, {48, 49, 51}, kBlue},
      {"SymbolAttri", {10}, {50}, kGreen, kBold},
      {"TextAttri", {0}, {41}},
      {"RegexAttri", {14}, {52}},
  };
  return kind == THighlighterKind::HTML ? html : kind == THighlighterKind::CSS ? css : js;
}

// Class info per kind, built once on first use, listing the attributes in row order; each getter
// casts the object to THighlighter and returns a non-const pointer to its A[i], so the attribute
// object itself is handed out.
const core::ClassInfo& InfoFor(THighlighterKind kind) {
  auto build = [](THighlighterKind k, const char* name) {
    std::vector<core::PropInfo> props;
    const auto& specs = Specs(k);
    for (size_t i = 0; i < specs.size(); ++i) {
      core::PropInfo p;
      p.name = specs[i].name;
      p.kind = core::PropKind::Object;
      p.objectClass = &THighlighterAttr::StaticClassInfo();
      p.getter = [i](const core::TPersistent& o) {
        auto& h = const_cast<THighlighter&>(static_cast<const THighlighter&>(o));
        return core::PropValue{static_cast<core::TPersistent*>(&h.A[i])};
      };
      props.push_back(std::move(p));
    }
    return core::ClassInfo(name, nullptr, std::move(props), core::ObjectKind::Plain, {});
  };
  static const core::ClassInfo html = build(THighlighterKind::HTML, "TSynHTMLSyn");
  static const core::ClassInfo css = build(THighlighterKind::CSS, "TSynCssSyn");
  static const core::ClassInfo js = build(THighlighterKind::JS, "TSynJScriptSyn");
  return kind == THighlighterKind::HTML ? html : kind == THighlighterKind::CSS ? css : js;
}

}  // namespace

QColor ToQColor(int32_t color, const QColor& fallback) {
  // clNone, clDefault and any negative number give the fallback. Example: 0x0000FF has low byte
  // 0xFF and gives QColor(255, 0, 0); 0x808000 gives (0, 128, 128).
  if (color == clNone || color == clDefault || color < 0) return fallback;
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int32_t FromQColor(const QColor& c) {
  if (!c.isValid()) return clNone;
  // An invalid QColor maps back to clNone, so a cleared colour returns to meaning the editor's
  // own.
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

const core::ClassInfo& THighlighterAttr::StaticClassInfo() {
  using T = THighlighterAttr;
  static const core::ClassInfo info = core::ClassBuilder<T>("TSynHighlighterAttributes")
                                          .Prop("Background", &T::Background)
                                          .Prop("Foreground", &T::Foreground)
                                          .Prop("Style", &T::Style)
                                          .Build();
  return info;
}

THighlighter::THighlighter(THighlighterKind kind) : kind_(kind) {
  const auto& specs = Specs(kind);
  for (size_t i = 0; i < specs.size(); ++i) {
    // The attributes_ entries point into this object's A, which is why copying a THighlighter is
    // deleted; slots past the kind's row count keep default attributes.
    A[i] = THighlighterAttr(specs[i].foreground, specs[i].style);
    attributes_.push_back({specs[i].name, &A[i], specs[i].styles, specs[i].embedded});
  }
  switch (kind) {
    case THighlighterKind::HTML: lexer_ = std::make_unique<QsciLexerHTML>(); break;
    case THighlighterKind::CSS: lexer_ = std::make_unique<QsciLexerCSS>(); break;
    case THighlighterKind::JS: lexer_ = std::make_unique<QsciLexerJavaScript>(); break;
  }
}

THighlighter::~THighlighter() = default;

const core::ClassInfo& THighlighter::GetClassInfo() const { return InfoFor(kind_); }

QString THighlighter::LanguageName() const {
  switch (kind_) {
    case THighlighterKind::HTML: return QStringLiteral("HTML");
    case THighlighterKind::CSS: return QStringLiteral("Cascading Style Sheet");
    case THighlighterKind::JS: return QStringLiteral("JavaScript");
  }
  return {};
}

QString THighlighter::FileFilter() const {
  switch (kind_) {
    case THighlighterKind::HTML:
      return QStringLiteral("HTML Documents (*.html;*.htm;*.xhtml)|*.html;*.htm;*.xhtml");
    case THighlighterKind::CSS: return QStringLiteral("Cascading Stylesheets (*.css)|*.css");
    case THighlighterKind::JS: return QStringLiteral("JavaScript files (*.js)|*.js");
  }
  return {};
}

std::string THighlighter::SectionName() const {
  switch (kind_) {
    case THighlighterKind::HTML: return "SynHTML";
    case THighlighterKind::CSS: return "SynCSS";
    case THighlighterKind::JS: return "SynJS";
  }
  return {};
}

THighlighterAttr* THighlighter::Find(const std::string& name) {
  for (auto& a : attributes_)
    if (name == a.name) return a.attr;
  return nullptr;
}

void THighlighter::AssignAttributes(const THighlighter& source) {
  // Copies by position over this highlighter's attribute count, so the source must be of the same
  // kind for the rows to line up.
  for (size_t i = 0; i < attributes_.size(); ++i) A[i] = source.A[i];
}

void THighlighter::ApplyToLexer(const QFont& font, const QColor& text, const QColor& paper) {
  QsciLexer& lexer = *lexer_;
  lexer.setDefaultFont(font);
  lexer.setDefaultPaper(paper);
  // Style -1 sets every style first, so styles no attribute lists still get the editor's font and
  // paper.
  lexer.setFont(font, -1);
  lexer.setPaper(paper, -1);
  auto apply = [&](int style, const THighlighterAttr& a) {
    // An attribute without a foreground keeps the lexer's own colour for that style, or the
    // editor's text colour when the lexer has none; a missing background falls back to the paper.
    // The four font flags always come from Style, replacing the lexer's defaults.
    const QColor base = lexer.defaultColor(style);
    lexer.setColor(ToQColor(a.Foreground, base.isValid() ? base : text), style);
    lexer.setPaper(ToQColor(a.Background, paper), style);
    QFont f = font;
    f.setBold(a.Style.Contains(core::fsBold));
    f.setItalic(a.Style.Contains(core::fsItalic));
    f.setUnderline(a.Style.Contains(core::fsUnderline));
    f.setStrikeOut(a.Style.Contains(core::fsStrikeOut));
    lexer.setFont(f, style);
  };
  for (const auto& attr : attributes_)
    for (int style : attr.styles) apply(style, *attr.attr);
  // The HTML lexer's script styles follow the JavaScript highlighter.
  if (kind_ == THighlighterKind::HTML)
    for (const auto& attr : TSynEditObjects::Instance().SynJS.Attributes())
      for (int style : attr.embeddedStyles) apply(style, *attr.attr);
}

TSynEditObjects& TSynEditObjects::Instance() {
  static TSynEditObjects objects;
  return objects;
}

THighlighter* TSynEditObjects::ForFileName(const QString& fileName) {
  // Only the last suffix counts, lower-cased: "Index.HTM" gives SynHTML, "a.min.js" gives SynJS,
  // and no or another extension gives null.
  const QString ext = QFileInfo(fileName).suffix().toLower();
  if (ext == QLatin1String("css")) return &SynCSS;
  if (ext == QLatin1String("js")) return &SynJS;
  if (ext == QLatin1String("html") || ext == QLatin1String("htm") || ext == QLatin1String("xhtml"))
    return &SynHTML;
  return nullptr;
}

namespace {

using Sci = QsciScintillaBase;

// The indicators of the embedded CSS (the CSS highlighter's embedded styles).
constexpr int kFirstCssIndicator = 8, kLastCssIndicator = 15;
// Bytes scanned in one idle slice: a few milliseconds of work.
constexpr long kSliceBytes = 64 * 1024;
// How far before an edit a scan restarts: a "<style" that the edit
// completes begins at most this far before it.
constexpr long kEditMargin = 8;

long Send(QsciScintilla& e, unsigned msg, unsigned long w = 0, long l = 0) {
  return e.SendScintilla(msg, w, l);
}

struct TMark {
  int indicator;
  size_t from, to;
};

// ASCII-only lower casing; bytes outside A to Z, UTF-8 bytes included, pass unchanged.
char Lower(char c) {
  return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
}

// The first place in [from, lastStart) where `what` (lower case, starting
// with '<') begins, ignoring case.
size_t FindCi(std::string_view doc, std::string_view what, size_t from, size_t lastStart) {
  // memchr jumps from '<' to '<'; only the match's start is bounded by lastStart, while the rest
  // of `what` may be read up to the document end. A '<' that doesn't match resumes the search one
  // byte later.
  lastStart = std::min(lastStart, doc.size());
  while (from < lastStart) {
    const void* hit = std::memchr(doc.data() + from, '<', lastStart - from);
    if (!hit) break;
    const size_t i = static_cast<size_t>(static_cast<const char*>(hit) - doc.data());
    size_t k = 1;
    while (k < what.size() && i + k < doc.size() && Lower(doc[i + k]) == what[k]) ++k;
    if (k == what.size()) return i;
    from = i + 1;
  }
  return std::string_view::npos;
}

// Tokenises the CSS of <style> blocks from `s` until at least `limit`,
// stopping at a token's end; the coloured ranges go to `marks`.
void ScanCss(std::string_view doc, TEmbeddedCss::TScan& s, size_t limit,
             std::vector<TMark>& marks) {
  limit = std::min(limit, doc.size());
  auto mark = [&](int indicator, size_t from, size_t to) {
    if (to > from) marks.push_back({indicator, from, to});
  };
  // Outside a block it looks for the next "<style" starting before limit; with none, the scan
  // stands at limit and a later call goes on from there.
  auto pos = static_cast<size_t>(s.pos);
  while (pos < limit) {
    if (!s.inStyle) {
      const size_t start = FindCi(doc, "<style", pos, limit);
      if (start == std::string_view::npos) {
        pos = limit;
        break;
      }
      const size_t open = doc.find('>', start);
      // A "<style" whose '>' never comes ends the scan at the document end.
      if (open == std::string_view::npos) {
        pos = doc.size();
        break;
      }
      pos = open + 1;
      s.inStyle = true;
      // After the tag's '>' the CSS context starts fresh: no rule block, no value.
      s.inBlock = s.inValue = false;
      continue;
    }
    // The closing tag is sought to the document end, not just to limit, so tokens stop at
    // "</style" and never run past it.
    size_t close = FindCi(doc, "</style", pos, doc.size());
    if (close == std::string_view::npos) close = doc.size();
    size_t i = pos;
    // A token started before limit runs to its own end, so pos may stop a little past limit but
    // never inside a token.
    while (i < close && i < limit) {
      const char c = doc[i];
      if (c == '/' && i + 1 < close && doc[i + 1] == '*') {
        size_t end = doc.find("*/", i + 2);
        end = end == std::string_view::npos || end > close ? close : end + 2;
        mark(9, i, end);
        i = end;
      } else if (c == '"' || c == '\'') {
        size_t end = i + 1;
        while (end < close && doc[end] != c && doc[end] != '\n') ++end;
        end = std::min(close, end + 1);
        mark(13, i, end);
        i = end;
      } else if (c == '{' || c == '}' || c == ':' || c == ';' || c == ',' || c == '>') {
        // '{' enters a rule block, '}' leaves it, ':' inside a block starts a value and ';' ends
        // it; the punctuation itself is marked as a symbol (14).
        if (c == '{')
          s.inBlock = true, s.inValue = false;
        else if (c == '}')
          s.inBlock = false, s.inValue = false;
        else if (c == ':' && s.inBlock)
          s.inValue = true;
        else if (c == ';')
          s.inValue = false;
        mark(14, i, i + 1);
        ++i;
      } else if (c == '#' && s.inValue) {
        size_t end = i + 1;
        while (end < close && std::isxdigit(static_cast<unsigned char>(doc[end]))) ++end;
        mark(8, i, end);
        i = end;
      } else if (s.inValue && (std::isdigit(static_cast<unsigned char>(c)) || c == '.')) {
        size_t end = i + 1;
        while (end < close && (std::isalnum(static_cast<unsigned char>(doc[end])) || doc[end] == '.' ||
                               doc[end] == '%'))
          ++end;
        mark(11, i, end);
        i = end;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else {
        size_t end = i + 1;
        while (end < close && !std::isspace(static_cast<unsigned char>(doc[end])) &&
               std::string_view("{}:;,\"'/").find(doc[end]) == std::string_view::npos)
          ++end;
        // Other words are selectors (12) outside a block, values (15) after a colon, else property
        // names (10). Example: "p{color:red}" marks p as 12, color as 10 and red as 15.
        mark(!s.inBlock ? 12 : s.inValue ? 15 : 10, i, end);
        i = end;
      }
    }
    pos = i;
    // Reaching the closing tag leaves style mode; the next round searches for another "<style"
    // from there.
    if (i >= close) s.inStyle = false;
  }
  // The position and context saved in `s` let the next call resume in the middle of a block.
  s.pos = static_cast<long>(pos);
}

// The pointer is the editor's contiguous text buffer; the view is only good until the text next
// changes.
std::string_view DocumentText(QsciScintilla& e) {
  const long length = Send(e, Sci::SCI_GETLENGTH);
  const auto* text = reinterpret_cast<const char*>(Send(e, Sci::SCI_GETCHARACTERPOINTER));
  return text ? std::string_view(text, static_cast<size_t>(length)) : std::string_view();
}

// Takes the embedded CSS colours off [from, from + length).
void ClearCss(QsciScintilla& e, long from, long length) {
  for (int ind = kFirstCssIndicator; ind <= kLastCssIndicator; ++ind) {
    Send(e, Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(ind));
    Send(e, Sci::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(from), length);
  }
}

// Scans on from `s` to `limit` and puts the result over what the scanned
// range showed before.
void ColourRange(QsciScintilla& e, TEmbeddedCss::TScan& s, long limit) {
  const std::string_view doc = DocumentText(e);
  const long from = s.pos;
  std::vector<TMark> marks;
  // max(limit, from) keeps the scan from being asked to go backwards; the clear covers exactly the
  // range just scanned, so stale colours there go while indicators beyond it stay.
  ScanCss(doc, s, static_cast<size_t>(std::max(limit, from)), marks);
  ClearCss(e, from, s.pos - from);
  int current = -1;
  // Marks come in text order; the current indicator is switched only when it changes.
  for (const TMark& m : marks) {
    if (m.indicator != current)
      Send(e, Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(current = m.indicator));
    Send(e, Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(m.from),
         static_cast<long>(m.to - m.from));
  }
}

void SetIndicatorColours(QsciScintilla& e, THighlighter& css) {
  for (const auto& attr : css.Attributes())
    for (int ind : attr.embeddedStyles) {
      // INDIC_TEXTFORE recolours the text itself; a clNone foreground is sent as colour number 0.
      Send(e, Sci::SCI_INDICSETSTYLE, static_cast<unsigned long>(ind), Sci::INDIC_TEXTFORE);
      const int32_t fg = attr.attr->Foreground == clNone ? 0 : attr.attr->Foreground;
      Send(e, Sci::SCI_INDICSETFORE, static_cast<unsigned long>(ind), static_cast<long>(fg));
    }
}

}  // namespace

void ColourEmbeddedCss(QsciScintilla& e, THighlighter& css) {
  SetIndicatorColours(e, css);
  // A fresh TScan starts at 0 outside any style block, and the limit is the whole length, so one
  // call scans the whole document.
  TEmbeddedCss::TScan scan;
  ColourRange(e, scan, Send(e, Sci::SCI_GETLENGTH));
}

// The object is a child of the editor and goes with it. The zero-interval single-shot timer fires
// once the event loop is idle; each firing colours one slice past the scan position and restarts
// the timer until Done.
TEmbeddedCss::TEmbeddedCss(QsciScintilla& editor) : QObject(&editor), editor_(editor) {
  idle_ = new QTimer(this);
  idle_->setSingleShot(true);
  idle_->setInterval(0);
  connect(idle_, &QTimer::timeout, this, [this] {
    ColourTo(scan_.pos + kSliceBytes);
    Schedule();
  });
  // Only insertions and deletions lead to a rescan; other modification types are ignored.
  connect(&editor_, &QsciScintillaBase::SCN_MODIFIED, this, [this](int position, int type) {
    if (type & (Sci::SC_MOD_INSERTTEXT | Sci::SC_MOD_DELETETEXT)) Edited(position);
  });
  editor_.viewport()->installEventFilter(this);
}

TEmbeddedCss::~TEmbeddedCss() = default;

void TEmbeddedCss::SetHighlighter(THighlighter* css) {
  // The same highlighter again only refreshes colours and keeps the scan; a new one restarts at 0
  // with that start as the first boundary, which Edited never removes.
  const bool same = css == css_;
  css_ = css;
  // Null stops the timer, forgets the scan and removes every embedded colour.
  if (!css_) {
    idle_->stop();
    scan_ = {};
    boundaries_.clear();
    ClearCss(editor_, 0, Send(editor_, Sci::SCI_GETLENGTH));
    return;
  }
  ApplyColours();
  if (same) return;
  scan_ = {};
  boundaries_ = {scan_};
  Schedule();
}

void TEmbeddedCss::ApplyColours() {
  if (!css_) return;
  SetIndicatorColours(editor_, *css_);
  editor_.viewport()->update();
}

bool TEmbeddedCss::Done() const {
  return !css_ || scan_.pos >= Send(editor_, Sci::SCI_GETLENGTH);
}

void TEmbeddedCss::ColourTo(long position) {
  if (!css_) return;
  // Clamped to the text length so the loop ends. A boundary is recorded at each slice start beyond
  // the last one, and each slice covers up to kSliceBytes plus the token crossing its end; from 0
  // to 150000 this gives boundaries near 0, 65536 and 131072.
  position = std::min(position, Send(editor_, Sci::SCI_GETLENGTH));
  while (scan_.pos < position) {
    if (boundaries_.empty() || boundaries_.back().pos < scan_.pos) boundaries_.push_back(scan_);
    ColourRange(editor_, scan_, std::min(position, scan_.pos + kSliceBytes));
  }
}

void TEmbeddedCss::ColourShown() {
  if (!css_ || Done()) return;
  // Display lines below the first shown one; while lines wait for their
  // wrapping each counts as one, which only reaches further.
  const long first = Send(editor_, Sci::SCI_GETFIRSTVISIBLELINE);
  const long last =
      Send(editor_, Sci::SCI_DOCLINEFROMVISIBLE,
           static_cast<unsigned long>(first + Send(editor_, Sci::SCI_LINESONSCREEN) + 1));
  // Colouring reaches the end of the document line holding the display line just past the screen,
  // so a partly shown last line is covered.
  ColourTo(Send(editor_, Sci::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(last)));
}

void TEmbeddedCss::Edited(long position) {
  if (!css_) return;
  // Only an edit at or before the scan position touches scanned text; a later one just waits for
  // the scan to reach it.
  if (position <= scan_.pos) {
    // Everything before the last boundary well ahead of the edit stays.
    const long keep = std::max(0L, position - kEditMargin);
    while (boundaries_.size() > 1 && boundaries_.back().pos > keep) boundaries_.pop_back();
    scan_ = boundaries_.empty() ? TScan{} : boundaries_.back();
  }
  Schedule();
}

void TEmbeddedCss::Schedule() {
  // Starts the timer only when work remains and none is pending, so a burst of edits queues a
  // single slice.
  if (!Done() && !idle_->isActive()) idle_->start();
}

bool TEmbeddedCss::eventFilter(QObject* watched, QEvent* event) {
  // Colouring happens before the paint goes on; the event is passed through, never swallowed.
  if (event->type() == QEvent::Paint) ColourShown();
  return QObject::eventFilter(watched, event);
}

}  // namespace pellucid::ui
