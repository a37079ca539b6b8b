// The passes as tables of documents: input, options, expected bytes.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Pellucid.h"
#include "engine/Statistics.h"

namespace pellucid::engine {
namespace {

using Setup = std::function<void(TOpt&)>;

struct Case {
  const char* name;
  std::string input;
  std::string expected;
  Setup setup = nullptr;
};

// Every call builds a fresh engine, so no options, tag table or stop state carry over from one row
// to the next. The steps run in the order every test here keeps: options, statistics, then the tag
// table, and only then the passes. The stats pointer is handed to the engine as given; the pass
// count is written only when a pointer for it is given.
std::string Clean(const std::string& input, const Setup& setup, TStatistics* stats = nullptr,
                  int* passes = nullptr) {
  TOpt opt;
  if (setup) setup(opt);
  TPellucid engine;
  engine.SetOptions(opt);
  engine.SetStatistics(stats);
  engine.BuildTagTable();
  std::string out;
  // EXPECT rather than ASSERT, so a failed run still returns whatever out holds and the row's
  // comparison shows the text.
  EXPECT_TRUE(engine.RunPasses(input, out));
  if (passes) *passes = engine.PassCount();
  return out;
}

// Each row runs under SCOPED_TRACE, so a failure message names the row. The rows do not affect one
// another because Clean builds a new engine for each.
void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.input, c.setup), c.expected);
  }
}

TEST(Passes, DefaultOptions) {
  // Worked row: in "<p>Hello <b></b>world</p>" the empty B element is removed and the P end tag is
  // dropped, which gives "<p>Hello world".
  RunTable({
      {"empty element taken back, P end tag dropped", "<p>Hello <b></b>world</p>",
       "<p>Hello world"},
      {"nested empty elements vanish", "<b><i></i></b>", ""},
      {"replacement keeps the list's case", "<strong>x</strong>", "<B>x</B>"},
      {"white-space run keeps its first character", "<span>a\r\n  b</span>",
       "<span>a\rb</span>"},
      {"blank before a line break", "<span>a \r\n b</span>", "<span>a b</span>"},
      {"white space after a block tag", "<div>\r\n  <p>x", "<div><p>x"},
      {"blank before a block end tag", "<div>x </div>", "<div>x</div>"},
      {"blank before a block start tag", "<span>x <div>y</div></span>",
       "<span>x<div>y</div></span>"},
      {"PRE keeps its white space", "<pre>  a  \r\n  b</pre>", "<pre>  a  \r\n  b</pre>"},
      {"unexpected end tag dropped", "</i>x", "x"},
      {"end tag must match the whole name", "<b>x</body>", "<b>x"},
      {"comments removed", "a<!-- c -->b", "ab"},
      {"declarations kept", "<!DOCTYPE html>x", "<!DOCTYPE html>x"},
      {"single tag", "<br/>x<img src='a.gif'>", "<br/>x<img src='a.gif'>"},
      {"spaces and quotes in tags", "<a  href = 'x' >y</a>", "<a href=x>y</a>"},
      {"quotes around a safe value", "<td  align='left'  >x", "<td align=left>x"},
      {"value with a blank keeps its quotes", "<a title=\"two words\">y</a>",
       "<a title=\"two words\">y</a>"},
      {"unsafe character keeps quotes", "<a href=\"x.html\">y</a>", "<a href=\"x.html\">y</a>"},
      {"empty value keeps quotes", "<a title=\"\">y</a>", "<a title=\"\">y</a>"},
      {"unterminated quote runs to the end", "<a title='x", "<a title='x"},
      {"script copied whole", "<script type='text/javascript'>if (a<b)  x();</script>",
       "<script type='text/javascript'>if (a<b)  x();</script>"},
      {"UTF-8 mark stays at the start", "\xEF\xBB\xBF<p>x  y", "\xEF\xBB\xBF<p>x y"},
  });
}

TEST(Passes, OptionsChangeTheResult) {
  // Each setup starts from a default TOpt and changes only what it names, so a row's expected text
  // differs from the defaults only through those options.
  RunTable({
      {"no white-space optimisation keeps runs", "<span>a \r\n b</span>", "<span>a \r\n b</span>",
       [](TOpt& o) { o.GlobalUserOptions.Exclude(uoOptimizeNeighbouredWhiteSpace); }},
      {"comments kept without the option", "a<!-- c -->b", "a<!-- c -->b",
       [](TOpt& o) { o.GlobalUserOptions.Exclude(uoDeleteHTMLComments); }},
      {"declarations removed with the SGML option", "<!DOCTYPE html>x", "x",
       [](TOpt& o) { o.GlobalUserOptions.Include(uoDeleteSGMLComments); }},
      {"safe characters widen bare values", "<a href=\"x.html\">y</a>", "<a href=x.html>y</a>",
       [](TOpt& o) { o.SafeChars = "."; }},
      {"tags untouched without tag options", "<a  href = 'x' >y</a>", "<a  href = 'x' >y</a>",
       [](TOpt& o) {
         // With both tag reductions off, the spaces and quotes inside a tag are written exactly as
         // they came.
         o.GlobalUserOptions.Exclude(uoDeleteWastedSpacesInTags);
         o.GlobalUserOptions.Exclude(uoDeleteWastedQuotations);
       }},
      {"only quotes", "<a  href = 'x' >y</a>", "<a  href = x >y</a>",
       [](TOpt& o) { o.GlobalUserOptions.Exclude(uoDeleteWastedSpacesInTags); }},
      {"without pre-processing a quoted > ends the tag", "<a title='a>b'>c</a>",
       "<a title='a>b'>c</a>", [](TOpt& o) { o.GlobalUserOptions.Exclude(uoPreProcessStrings); }},
      {"DeleteTags keeps the content", "<div><font color=red>x</font></div>", "<div>x</div>",
       [](TOpt& o) { o.DeleteTags.SetText("FONT"); }},
      {"DeleteOuterHTML removes the element with its content",
       "a<table><tr><td>x</td></tr></table>b", "ab",
       [](TOpt& o) { o.DeleteOuterHTML.SetText("TABLE"); }},
      {"LeaveIntact inside a deleted element survives", "<table>x<div>y</div></table>z",
       "<div>y</div>z", [](TOpt& o) {
         // TABLE is removed together with its content, but the DIV inside it is listed as intact
         // and survives on its own, so "<table>x<div>y</div></table>z" gives "<div>y</div>z".
         o.DeleteOuterHTML.SetText("TABLE");
         o.LeaveIntact.SetText("DIV");
       }},
      {"take-back never removes a letter", "a <table>x<div>y</div></table>", "a<div>y</div>",
       [](TOpt& o) {
         // These are the same lists as in the row before. Here the blank after "a" is taken back
         // along with the deleted table, but the letter itself stays.
         o.DeleteOuterHTML.SetText("TABLE");
         o.LeaveIntact.SetText("DIV");
       }},
      {"an element that was not written is never taken back",
       "<u></u>xyz<table><div></table>", "xyz", [](TOpt& o) {
         // TABLE and DIV are also listed as empty tags to delete. The expected "xyz" shows the
         // empty U element removed and the text before the deleted table kept whole.
         o.DeleteOuterHTML.SetText("TABLE");
         o.LeaveIntact.SetText("DIV");
         o.DeleteEmptyTags.Add("TABLE");
         o.DeleteEmptyTags.Add("DIV");
       }},
      {"zero byte is ordinary text", std::string("a\0b<b></b>c <p>\0", 17),
       std::string("a\0bc<p>\0", 9), [](TOpt& o) { o.NoStatAnalysis = true; }},
      {"replacement to a shorter name", "<font>x</font>", "<F>x</F>",
       [](TOpt& o) { o.Replacements.SetText("FONT=F"); }},
      {"replacement longer than the name fits when the text shrinks",
       "<b>x</b>" + std::string(20, ' '), "<BOLDER>x</BOLDER> ",
       [](TOpt& o) { o.Replacements.SetText("B=BOLDER"); }},
  });
}

// Text that a browser shows must come out of cleaning unchanged.
TEST(Passes, BrowserVisibleTextSurvives) {
  // Each row's input is text a browser would show as written, such as a literal "<" that is
  // followed by a quote, a blank or a digit, or the content of TITLE, TEXTAREA, XMP, IFRAME,
  // NOFRAMES, NOEMBED and PLAINTEXT. The expected output keeps those bytes.
  RunTable({
      {"< before a quote", "(rowid<'2')", "(rowid<'2')"},
      {"< before a quote inside a paragraph", "<p>a <'x' b> c", "<p>a <'x' b> c"},
      {"< before a double quote", "<p>if (a<\"x\") b; else c;</p>",
       "<p>if (a<\"x\") b; else c;"},
      {"< before a blank", "<p>a < b and c > d</p>", "<p>a < b and c > d"},
      {"script end tag must match exactly", "<script>var a=\"</scripts>\";</script><p>Hello world",
       "<script>var a=\"</scripts>\";</script><p>Hello world"},
      {"comment ended by --!>", "<p>world <!-- note --!> again</p>", "<p>world again"},
      {"bogus comment ends at its first >", "<p>a<!->b-->c", "<p>ab-->c"},
      {"TITLE content is text", "<title>a <strong>b</strong></title>",
       "<title>a <strong>b</strong></title>"},
      {"TEXTAREA content is text", "<textarea>a <!-- c --> b</textarea>",
       "<textarea>a <!-- c --> b</textarea>"},
      {"XMP content is text", "<xmp><b>  </b></xmp>", "<xmp><b>  </b></xmp>"},
      {"literal < inside a deleted element goes with it", "x<table>a<'q'>b</table>y", "xy",
       [](TOpt& o) { o.DeleteOuterHTML.SetText("TABLE"); }},
      {"< before a digit inside an element", "<b><1></b>c", "<b><1></b>c"},
      {"< before a digit with a quoted value", "<p>x<1 a='y'>z", "<p>x<1 a='y'>z"},
      {"end tag with a digit name is unexpected", "<1>x</1>", "<1>x"},
      {"< before a blank ends before the next tag", "a < b<b>x</b>", "a < b<b>x</b>"},
      {"<< before a tag", "x<<b>y</b>", "x<<b>y</b>"},
      {"XMP after a literal <", "a < b<xmp><strong>x</strong></xmp>",
       "a < b<xmp><strong>x</strong></xmp>"},
      {"PLAINTEXT is never closed", "<plaintext>a</plaintext><!-- c -->b",
       "<plaintext>a</plaintext><!-- c -->b"},
      {"PLAINTEXT after a form feed", "<p>x<Plaintext\f/>a</plaintext> <strong>y</strong>  z",
       "<p>x<Plaintext\f/>a</plaintext> <strong>y</strong>  z"},
      {"</ at the end after a paragraph", "<p>a</", "<p>a</"},
      {"</ at the end after a line feed", "<div>x\n</", "<div>x\n</"},
      {"</ at the end inside a deleted element", "a<table>b</", "a",
       [](TOpt& o) { o.DeleteOuterHTML.SetText("TABLE"); }},
      {"<!--!> starts a comment", "a<!--!>b-->c", "ac"},
      {"<!---!> starts a comment", "a<!---!>b --!>c", "ac"},
      {"apostrophe in an unquoted value", "<a b=it's>it's \"hi\"</a>",
       "<a b=it's>it's \"hi\"</a>"},
      {"quotes inside an unquoted value", "<a title=say_\"hi\">x</a> \"y\" z",
       "<a title=say_\"hi\">x</a> \"y\" z"},
      {"quoted attribute name", "<x a 'y'>", "<x a 'y'>"},
      {"quote in a tag name", "<U='>'\"0\"", "<U='>'\"0\""},
      {"quote right after a quoted value", "<a b='x''y'>", "<a b=x'y'>"},
      {"IFRAME content is text", "<iframe><!--<iframe></iframe>--></iframe>",
       "<iframe><!--<iframe></iframe>-->"},
      {"NOFRAMES content is text", "<noframes><!--</noframes>x-->y",
       "<noframes><!--</noframes>x-->y"},
      {"NOEMBED content is text", "<noembed><b></b></noembed>", "<noembed><b></b></noembed>"},
      {"a list that is set keeps what it holds", "<iframe><b></b></iframe>", "<iframe></iframe>",
       [](TOpt& o) { o.ThisIsNotHTML.SetText("SCRIPT"); }},
  });
}

// Quotation marks that open no value are written as they stand, however the
// tag's white space and quotes are reduced.
TEST(Passes, StrayQuotationMarksInTags) {
  // Builds a setup that turns both tag reductions off and then turns back on only the one passed
  // in, so a row shows one reduction alone.
  const auto only = [](TUserOption keep) {
    return [keep](TOpt& o) {
      o.GlobalUserOptions.Exclude(uoDeleteWastedSpacesInTags);
      o.GlobalUserOptions.Exclude(uoDeleteWastedQuotations);
      o.GlobalUserOptions.Include(keep);
    };
  };
  // In every row the stray mark, such as the apostrophe in "it's" or the quoted 'd' that opens no
  // value, is written as it stands. Only the blanks and the quotes around real values are reduced.
  RunTable({
      {"stray marks and a quoted value", "<a  b=it's  c = 'x' 'd'>y</a>",
       "<a b=it's c=x 'd'>y</a>"},
      {"blank after = before a stray mark", "<U= 'x' >y", "<U='x'>y"},
      {"end tag", "<a>y</a  b'c'  d='e'>", "<a>y</a b'c' d=e>"},
      {"only quotes", "<a  b=it's  c = 'x'>y</a>", "<a  b=it's  c = x>y</a>",
       only(uoDeleteWastedQuotations)},
      {"only spaces", "<a  b=it's  c = 'x'>y</a>", "<a b=it's c='x'>y</a>",
       only(uoDeleteWastedSpacesInTags)},
      {"without quoted values every mark counts", "<a b=it's c='x'>y</a>",
       "<a b=it's c='x'>y</a>",
       [](TOpt& o) { o.GlobalUserOptions.Exclude(uoPreProcessStrings); }},
  });
}

// Collapsing white space in text against the plain rule: a white-space
// character is written only when the character before it was not white
// space. Texts of every length and mix, so that runs meet at every offset.
TEST(Passes, WhiteSpaceCollapsingMatchesThePlainRule) {
  // The blank appears twice, so it is drawn twice as often. The byte above 0x7F is ordinary text
  // under the plain rule below, because only blank, tab, LF and CR count as white space.
  const char alphabet[] = {'a', ' ', '\t', '\n', '\r', 'b', '\xE9', ' '};
  // A fixed seed makes every run draw the same 400 texts, so a failure can be repeated.
  uint32_t seed = 12345;
  for (int round = 0; round < 400; ++round) {
    std::string text;
    // Lengths cycle through 1..53, so each length is drawn about seven or eight times.
    const size_t length = 1 + round % 53;
    for (size_t i = 0; i < length; ++i) {
      // This is a linear congruential step that wraps modulo 2^32 through uint32_t. The upper bits
      // are used (>> 16) because the low bits of such a generator repeat with short periods.
      seed = seed * 1103515245u + 12345u;
      text.push_back(alphabet[(seed >> 16) % sizeof alphabet]);
    }
    // Plain rule, traced on "a \r\n b": a is written; the blank is written because a is not white
    // space; CR, LF and the second blank each follow white space and are skipped; b is written.
    // The result is "a b".
    std::string expected;
    bool prevWs = false;
    for (char c : text) {
      const bool ws = c == ' ' || c == '\t' || c == '\n' || c == '\r';
      if (!(ws && prevWs)) expected.push_back(c);
      prevWs = ws;
    }
    // The text is printed with escapes, so control characters are visible in a failure.
    SCOPED_TRACE(testing::PrintToString(text));
    // A single pass is compared against the rule, so any merging that only a later pass could do
    // would show up as a mismatch.
    EXPECT_EQ(Clean("<span>" + text + "</span>", [](TOpt& o) { o.MaxIterCount = 1; }),
              "<span>" + expected + "</span>");
  }
}

TEST(Passes, PassLimit) {
  const std::string doc = "<p>Hello <b></b> world</p>";
  int passes = 0;
  // With one pass, removing the empty B leaves the blank before it and the blank after it side by
  // side, so "Hello  world" keeps two blanks.
  EXPECT_EQ(Clean(doc, [](TOpt& o) { o.MaxIterCount = 1; }, nullptr, &passes),
            "<p>Hello  world");
  EXPECT_EQ(passes, 1);
  // Without a limit, the second pass merges those blanks and the third finds nothing to change,
  // which makes three passes.
  EXPECT_EQ(Clean(doc, nullptr, nullptr, &passes), "<p>Hello world");
  EXPECT_EQ(passes, 3);  // the last pass changes nothing
  // A document that the first pass leaves unchanged needs only that one pass.
  EXPECT_EQ(Clean("<p>plain", nullptr, nullptr, &passes), "<p>plain");
  EXPECT_EQ(passes, 1);
}

TEST(Passes, UnexpectedEndTagIsReported) {
  TStatistics stats;
  EXPECT_EQ(Clean("</i>", nullptr, &stats), "");
  ASSERT_GE(stats.ErrorMessages.Count(), 1);
  auto* item = stats.ErrorMessages.At<TReportItem>(0);
  // The offset is that of the tag name's first character. In "</i>" the i is at index 2.
  EXPECT_EQ(item->ShortDescription, "Unexpected end tag:Offset: 2 (0x2), Tag: i\r\n");
  EXPECT_EQ(item->ReportKind(), 3);

  TStatistics nested;
  // Offsets traced: "<div>" covers 0-4, "<b>" covers 5-7, the twenty x's cover 8-27 and "</i>"
  // starts at 28, so i is at 30, b at 6 and div at 1. The report lists the unexpected tag first
  // and then the open elements, innermost first.
  Clean("<div><b>" + std::string(20, 'x') + "</i>", nullptr, &nested);
  ASSERT_GE(nested.ErrorMessages.Count(), 1);
  EXPECT_EQ(nested.ErrorMessages.At<TReportItem>(0)->ShortDescription,
            "Unexpected end tag:"
            "Offset: 30 (0x1E), Tag: i\r\n"
            "Offset: 6 (0x6), Tag: b\r\n"
            "Offset: 1 (0x1), Tag: div\r\n");
}

// A pass must never write past its buffer, whatever the replacements.
TEST(Passes, GrowingOutputIsAnExceptionOfTheDocument) {
  TOpt opt;
  // Each B name grows by 199 bytes, so the output becomes far larger than the input.
  opt.Replacements.SetText("B=" + std::string(200, 'Q'));
  TPellucid engine;
  engine.SetOptions(opt);
  engine.BuildTagTable();
  std::string out;
  // The passes throw EAssertionFailed instead of writing past the end of their buffer.
  EXPECT_THROW(engine.RunPasses("<b>x</b><b>y</b>", out), EAssertionFailed);

  // A single pass into a buffer exactly as large as its input.
  ByteBuffer target;
  // The target has room for nine bytes. Replacing B with 200 letters in the eight-byte input needs
  // far more, so the single pass must throw as well.
  target.Allocate(9);
  const std::string in = "<b>x</b>";
  EXPECT_THROW(engine.OptimizePass(reinterpret_cast<const uint8_t*>(in.c_str()), in.size(), target),
               EAssertionFailed);
}

}  // namespace
}  // namespace pellucid::engine
