// The tag scanner over arbitrary bytes.
//
// Input: one byte of GlobalUserOptions (comments, quoted values), one byte
// choosing extra single and non-HTML names, then the document. The scanner
// must cut the document into non-empty lexemes of the eight types that
// follow each other without gap or overlap up to its end. Bit 3 of the
// second byte turns server code off, bit 4 adds template marks; a kept
// region starts with its opening mark and ends with its closing one or at
// the end of the text.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "Require.h"
#include "engine/Options.h"
#include "engine/TagScanner.h"

namespace pellucid::engine {
namespace {

bool IsTag(TLexemType t) {
  return t == ltStartTag || t == ltEndTag || t == ltSingleTag || t == ltNonHTML;
}

}  // namespace
}  // namespace pellucid::engine

using pellucid::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellucid::engine;
  if (size < 2) return 0;
  TOpt opt;
  opt.GlobalUserOptions = TUserOptions::FromMask(data[0]);
  // Short names and an empty name as single or non-HTML tags reach the odd
  // corners of the end searches.
  const uint8_t extra = data[1];
  if (extra & 1) opt.ThisIsNotHTML.SetText("a;b;p;x");
  if (extra & 2) opt.SingleTags.SetText("a;i;\"\"");
  if (extra & 4) opt.ThisIsNotHTML.SetText("\"\"");
  if (extra & 8) opt.KeepServerCode = false;
  if (extra & 16) opt.KeepDelimiters = "{{ }};{% %};${ };<# #>";
  TTagScanner scanner;
  scanner.BuildTagTable(opt);

  // Exactly as a pass sees it: the document and one terminating zero, so a
  // read beyond that is a heap overflow.
  std::vector<uint8_t> text(data + 2, data + size);
  text.push_back(0);
  const uint8_t* begin = text.data();
  const uint8_t* end = begin + text.size() - 1;
  scanner.SetText(begin, end);

  TTagStackEntry e;
  for (const uint8_t* p = begin; p < end;) {
    const uint8_t* q = scanner.NextLexeme(p, e);
    Require(q > p, "empty lexeme");
    Require(q <= end, "lexeme runs past the end of the text");
    Require(e.Start == p && e.Length == static_cast<size_t>(q - p),
            "lexeme does not start where the previous one ended");
    Require(e.LexemType <= ltKept, "unknown lexeme type");
    Require((e.LexemType == ltKept) == (e.Kept != kkNone), "kept kind without a kept lexeme");
    if (e.LexemType == ltKept) {
      const std::string_view lexeme(reinterpret_cast<const char*>(p), e.Length);
      if (e.Kept == kkServerCode) {
        Require(opt.KeepServerCode, "server code kept although KeepServerCode is off");
        Require(lexeme.size() >= 2 && lexeme[0] == '<' && (lexeme[1] == '?' || lexeme[1] == '%'),
                "server code does not start with <? or <%");
        const std::string_view close = lexeme[1] == '?' ? "?>" : "%>";
        const size_t first = lexeme.find(close, 2);
        Require(q == end ? first == std::string_view::npos || first + 2 == lexeme.size()
                         : first + 2 == lexeme.size(),
                "server code does not end at its first closing mark");
      } else if (e.Kept == kkTemplate) {
        Require(extra & 16, "template region without marks");
      } else {
        Require(lexeme.rfind("<!--", 0) == 0, "marked region does not start with a comment");
      }
    } else if (e.LexemType == ltText && *p == '<') {
      Require(e.Length == 2 && p[1] == '/' && q == end, "text lexeme other than a closing \"</\" starts with '<'");
    } else if (e.LexemType == ltText) {
      Require(!std::memchr(p, '<', e.Length), "text lexeme holds a '<'");
      if (extra & 16)
        Require(std::string_view(reinterpret_cast<const char*>(p) + 1, e.Length - 1).find("{{") ==
                    std::string_view::npos,
                "text lexeme holds an opening template mark");
    } else {
      Require(*p == '<', "markup lexeme does not start with '<'");
    }
    if (e.LexemType == ltStartTag && e.NameLength == 0) {
      // Text to a browser: it ends after its first ">" or before the next "<".
      const auto* gt = static_cast<const uint8_t*>(std::memchr(p + 1, '>', e.Length - 1));
      Require(!std::memchr(p + 1, '<', e.Length - 1), "lexeme without a name holds a second '<'");
      Require(!gt || gt == q - 1, "lexeme without a name runs past its first '>'");
      Require(gt || q == end || *q == '<', "lexeme without a name stops before a '>' or '<'");
    }
    if (IsTag(e.LexemType)) {
      Require(e.NamePos > p && e.NamePos + e.NameLength <= q, "tag name outside its lexeme");
      Require(e.Offset == static_cast<uint32_t>(e.NamePos - begin), "wrong name offset");
      for (size_t i = 0; i < e.NameLength; ++i)
        Require(kNameChars[e.NamePos[i]], "tag name holds a character that is not a name one");
    }
    p = q;
  }
  return 0;
}
