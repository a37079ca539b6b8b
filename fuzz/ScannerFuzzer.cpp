// The tag scanner over arbitrary bytes.
//
// Input: one byte of GlobalUserOptions (comments, quoted values), one byte
// choosing extra single and non-HTML names, then the document. The scanner
// must cut the document into non-empty lexemes of the seven types that
// follow each other without gap or overlap up to its end.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/Options.h"
#include "engine/TagScanner.h"

namespace pellucid::engine {
namespace {

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

bool IsTag(TLexemType t) {
  return t == ltStartTag || t == ltEndTag || t == ltSingleTag || t == ltNonHTML;
}

}  // namespace
}  // namespace pellucid::engine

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
    Require(e.LexemType <= ltNonHTML, "unknown lexeme type");
    if (e.LexemType == ltText && *p == '<') {
      Require(e.Length == 2 && p[1] == '/' && q == end, "text lexeme other than a closing \"</\" starts with '<'");
    } else if (e.LexemType == ltText) {
      Require(!std::memchr(p, '<', e.Length), "text lexeme holds a '<'");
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
