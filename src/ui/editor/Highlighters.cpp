#include "ui/editor/Highlighters.h"

#include "ui/editor/Qsci.h"

#include <QFileInfo>
#include <QFont>

namespace pellucid::ui {

namespace {

// The program's colour numbers of the few named colours used below.
constexpr int32_t kGray = 0x808080, kLime = 0x00FF00, kNavy = 0x800000, kMaroon = 0x000080,
                  kFuchsia = 0xFF00FF, kBlue = 0xFF0000, kRed = 0x0000FF, kTeal = 0x808000,
                  kPurple = 0x800080, kGreen = 0x008000;
const core::TFontStyles kBold{core::fsBold};
const core::TFontStyles kItalic{core::fsItalic};

struct AttrSpec {
  const char* name;
  std::vector<int> styles;
  std::vector<int> embedded;
  int32_t foreground = clNone;
  core::TFontStyles style{};
};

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
  if (color == clNone || color == clDefault || color < 0) return fallback;
  return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

int32_t FromQColor(const QColor& c) {
  if (!c.isValid()) return clNone;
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
  for (size_t i = 0; i < attributes_.size(); ++i) A[i] = source.A[i];
}

void THighlighter::ApplyToLexer(const QFont& font, const QColor& text, const QColor& paper) {
  QsciLexer& lexer = *lexer_;
  lexer.setDefaultFont(font);
  lexer.setDefaultPaper(paper);
  lexer.setFont(font, -1);
  lexer.setPaper(paper, -1);
  auto apply = [&](int style, const THighlighterAttr& a) {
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
  const QString ext = QFileInfo(fileName).suffix().toLower();
  if (ext == QLatin1String("css")) return &SynCSS;
  if (ext == QLatin1String("js")) return &SynJS;
  if (ext == QLatin1String("html") || ext == QLatin1String("htm") || ext == QLatin1String("xhtml"))
    return &SynHTML;
  return nullptr;
}

void ColourEmbeddedCss(QsciScintilla& e, THighlighter& css) {
  using Sci = QsciScintillaBase;
  const long length = e.SendScintilla(Sci::SCI_GETLENGTH);
  for (int ind = 8; ind <= 15; ++ind) {
    e.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(ind));
    e.SendScintilla(Sci::SCI_INDICATORCLEARRANGE, 0UL, length);
  }
  // Indicator colours from the attributes.
  for (const auto& attr : css.Attributes())
    for (int ind : attr.embeddedStyles) {
      e.SendScintilla(Sci::SCI_INDICSETSTYLE, static_cast<unsigned long>(ind), Sci::INDIC_TEXTFORE);
      const int32_t fg = attr.attr->Foreground == clNone ? 0 : attr.attr->Foreground;
      e.SendScintilla(Sci::SCI_INDICSETFORE, static_cast<unsigned long>(ind), static_cast<long>(fg));
    }
  const auto* text = reinterpret_cast<const char*>(e.SendScintilla(Sci::SCI_GETCHARACTERPOINTER));
  if (!text) return;
  const std::string_view doc(text, static_cast<size_t>(length));
  auto mark = [&](int ind, size_t from, size_t to) {
    if (to <= from) return;
    e.SendScintilla(Sci::SCI_SETINDICATORCURRENT, static_cast<unsigned long>(ind));
    e.SendScintilla(Sci::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(from),
                    static_cast<long>(to - from));
  };
  auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); };
  auto findCi = [&](std::string_view what, size_t from) {
    for (size_t i = from; i + what.size() <= doc.size(); ++i) {
      size_t k = 0;
      while (k < what.size() && lower(doc[i + k]) == what[k]) ++k;
      if (k == what.size()) return i;
    }
    return std::string_view::npos;
  };
  size_t pos = 0;
  while ((pos = findCi("<style", pos)) != std::string_view::npos) {
    const size_t open = doc.find('>', pos);
    if (open == std::string_view::npos) break;
    size_t close = findCi("</style", open);
    if (close == std::string_view::npos) close = doc.size();
    bool inBlock = false, inValue = false;
    for (size_t i = open + 1; i < close;) {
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
        if (c == '{') inBlock = true, inValue = false;
        else if (c == '}') inBlock = false, inValue = false;
        else if (c == ':' && inBlock) inValue = true;
        else if (c == ';') inValue = false;
        mark(14, i, i + 1);
        ++i;
      } else if (c == '#' && inValue) {
        size_t end = i + 1;
        while (end < close && std::isxdigit(static_cast<unsigned char>(doc[end]))) ++end;
        mark(8, i, end);
        i = end;
      } else if (inValue && (std::isdigit(static_cast<unsigned char>(c)) || c == '.')) {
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
        mark(!inBlock ? 12 : inValue ? 15 : 10, i, end);
        i = end;
      }
    }
    pos = close;
  }
}

}  // namespace pellucid::ui
