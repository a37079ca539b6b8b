// Server code, template regions and marked regions: copied byte for byte
// wherever they stand, with the HTML around them cleaned as before.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Pellucid.h"
#include "engine/Statistics.h"

namespace pellucid::engine {
namespace {

// Selects which options Clean starts from: TOpt's defaults or MakeFullCleaningOptions.
enum class Preset { kDefault, kFull };

// Cleans the input once with a fresh engine and returns the output. KeepServerCode and
// KeepDelimiters are set after the preset, so they hold under both presets. stats may be null when
// no report is wanted. A false return from RunPasses is recorded as a failure, but the output is
// still returned.
std::string Clean(const std::string& input, Preset preset, bool keepServerCode = true,
                  const std::string& delimiters = {}, TStatistics* stats = nullptr) {
  TOpt opt;
  if (preset == Preset::kFull) MakeFullCleaningOptions(opt);
  opt.KeepServerCode = keepServerCode;
  opt.KeepDelimiters = delimiters;
  TPellucid engine;
  engine.SetOptions(opt);
  engine.SetStatistics(stats);
  engine.BuildTagTable();
  std::string out;
  EXPECT_TRUE(engine.RunPasses(input, out));
  return out;
}

// Each block of `input` (the texts listed in `blocks`) must stand in the
// output byte for byte.
void ExpectBlocksKept(const std::string& out, const std::vector<std::string>& blocks) {
  // This is a plain substring search: it shows that each block is present unchanged, not where it
  // stands.
  for (const std::string& b : blocks) EXPECT_NE(out.find(b), std::string::npos) << b;
}

struct Case {
  const char* name;
  std::string input;
  std::string expected;  // default options; FULL CLEANING gives the same here
  // Texts that must appear verbatim in the output. The list is empty when a case expects nothing
  // to be kept.
  std::vector<std::string> blocks;
};

TEST(KeptRegions, ServerCodeWhereverItStands) {
  // In these outputs the </p> end tags are dropped while the blocks stay. Blanks beside a block
  // collapse as they would beside a tag. A value holding a block keeps its quotation marks, while
  // class="c" becomes class=c. A '>' or an end tag inside a block ends neither the tag nor the
  // SCRIPT element. A block with no closing mark runs to the end. A block keeps an element such as
  // <b> from counting as empty, while the empty <i> is removed.
  const std::vector<Case> cases = {
      {"text: string literal with tags and blanks",
       "<p>  a  <?php $s = \"<p>  y  </p>\"; if ($a > $b) { echo  \"z\"; } ?>  b  </p>",
       "<p>a <?php $s = \"<p>  y  </p>\"; if ($a > $b) { echo  \"z\"; } ?> b",
       {"<?php $s = \"<p>  y  </p>\"; if ($a > $b) { echo  \"z\"; } ?>"}},
      {"text: ASP block beside block tags",
       "<div>\r\n  <% Response.Write(\"<b>   q   </b>\") %>  \r\n</div>",
       "<div><% Response.Write(\"<b>   q   </b>\") %></div>",
       {"<% Response.Write(\"<b>   q   </b>\") %>"}},
      {"between attributes",
       "<div  <?php echo $a == \"x\" ? 'class=\"a b\"' : \"\"; ?> >x</div>",
       "<div <?php echo $a == \"x\" ? 'class=\"a b\"' : \"\"; ?>>x</div>",
       {"<?php echo $a == \"x\" ? 'class=\"a b\"' : \"\"; ?>"}},
      {"unquoted value", "<a  href=<?= $url ?> >l</a>", "<a href=<?= $url ?>>l</a>",
       {"<?= $url ?>"}},
      {"quoted values keep their marks, the others lose them",
       "<a  title=\"<?= $t ?>\"  class=\"c\"  id = '<% =id %>'>l</a>",
       "<a title=\"<?= $t ?>\" class=c id='<% =id %>'>l</a>", {"<?= $t ?>", "<% =id %>"}},
      {"quotation mark inside a block in a value",
       "<a title=\"<?= \"x\\\"y\" ?>\"  class=\"c\">l</a>",
       "<a title=\"<?= \"x\\\"y\" ?>\" class=c>l</a>", {"<?= \"x\\\"y\" ?>"}},
      {"\">\" inside a block does not end the tag",
       "<input  value=\"<?= $a->b ?>\"  <?php if ($n > 1) echo 'checked'; ?> >",
       "<input value=\"<?= $a->b ?>\" <?php if ($n > 1) echo 'checked'; ?>>",
       {"<?= $a->b ?>", "<?php if ($n > 1) echo 'checked'; ?>"}},
      {"SCRIPT: an end tag inside a block ends nothing",
       "<script>var s = \"<?php echo '</script>'; ?>\";</script>  <p>x",
       "<script>var s = \"<?php echo '</script>'; ?>\";</script><p>x",
       {"<?php echo '</script>'; ?>"}},
      {"STYLE", "<style>a { color: <?= $c ?>; }</style>  <p>x",
       "<style>a { color: <?= $c ?>; }</style><p>x", {"<?= $c ?>"}},
      {"unclosed at the end runs to the end", "<p>a   <?php echo \"x\";   \n\n  foo(  );",
       "<p>a <?php echo \"x\";   \n\n  foo(  );", {"<?php echo \"x\";   \n\n  foo(  );"}},
      // The block ends at the first "?>", inside a string literal too, as
      // PHP's own reading of "?>" in a one-line comment would not, and as
      // most tools do: what follows is cleaned as text.
      {"?> in a string literal ends the block", "<?php echo \"?>\";  ?>   x",
       "<?php echo \"?>\"; ?> x", {"<?php echo \"?>"}},
      {"a comment holding a block is not removed", "a<!-- <?php include \"x.php\"; ?> -->b",
       "a<!-- <?php include \"x.php\"; ?> -->b", {"<?php include \"x.php\"; ?>"}},
      {"an element holding a block is never empty",
       "<span class=\"<?= $c ?>\"></span><b><?= $x ?></b><i></i>x",
       "<span class=\"<?= $c ?>\"></span><b><?= $x ?></b>x", {"<?= $c ?>", "<?= $x ?>"}},
      {"blocks beside block tags: white space as beside a tag",
       "<div>\n  <?php foreach ($rows as $r): ?>\n  <p>  <?= $r ?>  </p>\n<?php endforeach; ?>\n</div>",
       "<div><?php foreach ($rows as $r): ?><p><?= $r ?><?php endforeach; ?></div>",
       {"<?php foreach ($rows as $r): ?>", "<?php endforeach; ?>"}},
      {"XML declaration", "<?xml version=\"1.0\"?>\n<html>  <body>  x  </body></html>",
       "<?xml version=\"1.0\"?><html><body>x</body></html>", {"<?xml version=\"1.0\"?>"}},
  };
  // Every case runs under both presets and must give the same output from each.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Clean(c.input, Preset::kDefault);
    EXPECT_EQ(out, c.expected);
    ExpectBlocksKept(out, c.blocks);
    EXPECT_EQ(Clean(c.input, Preset::kFull), c.expected);
  }
}

TEST(KeptRegions, InsideDeletedElementsTheCodeStays) {
  TOpt opt;
  opt.DeleteOuterHTML.SetText("TABLE");
  opt.DeleteTags.SetText("FONT");
  TPellucid engine;
  engine.SetOptions(opt);
  engine.BuildTagTable();
  std::string out;
  ASSERT_TRUE(engine.RunPasses(
      "<table><tr><td>a<?= $x ?></td></tr></table>y<font color=red>f</font>", out));
  // With TABLE in DeleteOuterHTML, the table and its text "a" go, yet the server code inside is
  // kept. FONT in DeleteTags removes only the tags, so "f" stays.
  EXPECT_EQ(out, "<?= $x ?>yf");
  // The same engine and out string are reused, and out is replaced, not appended to. A FONT start
  // tag holding a block among its attributes is kept, while its end tag is still removed.
  ASSERT_TRUE(engine.RunPasses("<font <?= $attrs ?>>f</font>", out));
  EXPECT_EQ(out, "<font <?= $attrs ?>>f");
}

// With KeepServerCode off the output is byte for byte what it was before the
// option existed (outputs taken from that version).
TEST(KeptRegions, KeepServerCodeOffGivesTheFormerOutput) {
  struct Former {
    const char* name;
    std::string input;
    std::string byDefault;
    std::string byFullCleaning;
  };
  const std::vector<Former> cases = {
#include "KeptRegionsFormer.inc"
  };
  // Both presets run with KeepServerCode off and no delimiters, and each case carries one expected
  // output per preset.
  for (const Former& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Clean(c.input, Preset::kDefault, false), c.byDefault);
    EXPECT_EQ(Clean(c.input, Preset::kFull, false), c.byFullCleaning);
  }
}

TEST(KeptRegions, TemplateDelimiters) {
  // Pairs are separated by ';', and within a pair the opening and closing marks are separated by a
  // blank. A closing mark may be a single byte, as in "${ }".
  const std::string marks = "{{ }};{% %};{# #};${ }";
  // Inside a region nothing is cleaned, so its doubled blanks stay, while blanks between regions
  // collapse to one. A region ends only at its own closing mark, even when it holds another pair's
  // opening mark or a "<?". A lone "{" or "$" starts no region.
  const std::vector<Case> cases = {
      {"text",
       "<p>  {{  user.name  }}   {%  if  a  %}  x  {#  c  #}  total:  ${ a  +  b }   now",
       "<p>{{  user.name  }} {%  if  a  %} x {#  c  #} total: ${ a  +  b } now",
       {"{{  user.name  }}", "{%  if  a  %}", "{#  c  #}", "${ a  +  b }"}},
      {"nested marks of another pair belong to the region", "{{ \"{%\"  }}  {% x  %}",
       "{{ \"{%\"  }} {% x  %}", {"{{ \"{%\"  }}", "{% x  %}"}},
      {"between attributes and in values",
       "<a  href=\"{{ url }}\"  {% if x %}class=\"on\"{% endif %} >l</a>",
       "<a href=\"{{ url }}\" {% if x %}class=on{% endif %}>l</a>",
       {"\"{{ url }}\"", "{% if x %}", "{% endif %}"}},
      {"unclosed runs to the end", "<p>a  {{ b   <b>  c", "<p>a {{ b   <b>  c",
       {"{{ b   <b>  c"}},
      {"a first byte alone opens nothing", "<p>a  { b }  $x  c", "<p>a { b } $x c", {}},
      {"server code inside a template region is part of it", "{{ '<?' }}  <?= $y ?>  z",
       "{{ '<?' }} <?= $y ?> z", {"{{ '<?' }}", "<?= $y ?>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out = Clean(c.input, Preset::kDefault, true, marks);
    EXPECT_EQ(out, c.expected);
    ExpectBlocksKept(out, c.blocks);
    EXPECT_EQ(Clean(c.input, Preset::kFull, true, marks), c.expected);
  }
  // The longer of two opening marks that begin alike is taken.
  EXPECT_EQ(Clean("a  {{{ x  }}}  b  {{ y  }}", Preset::kDefault, true, "{{ }};{{{ }}}"),
            "a {{{ x  }}} b {{ y  }}");
  // Without marks the same text is cleaned as any text.
  EXPECT_EQ(Clean("<p>  {{  a  }}", Preset::kDefault), "<p>{{ a }}");
}

TEST(KeptRegions, MarkedRegions) {
  // The region runs from the opening comment through the closing one, both included, so its inner
  // blanks and the plain comment inside it survive.
  const std::string region = "<!-- pellucid:keep --><b>  x  </b>   <!-- c -->\n<!-- /pellucid:keep -->";
  // Outside a region the default options still remove comments, as "abc" shows: "pellucid:keeper"
  // is not the opening mark, and a lone closing mark opens nothing. The empty <i></i> is kept only
  // because it lies inside a region.
  const std::vector<Case> cases = {
      {"kept with its comments", "<p>  a  " + region + "   b  ", "<p>a " + region + " b ",
       {region}},
      {"the comments may be written without blanks",
       "x  <!--pellucid:keep-->  <i></i>  <!--/pellucid:keep-->  y",
       "x <!--pellucid:keep-->  <i></i>  <!--/pellucid:keep--> y",
       {"<!--pellucid:keep-->  <i></i>  <!--/pellucid:keep-->"}},
      {"other comments are plain comments", "a<!-- pellucid:keeper -->b<!-- /pellucid:keep -->c",
       "abc", {}},
      {"unclosed runs to the end", "a  <!-- pellucid:keep -->  <b></b>  ",
       "a <!-- pellucid:keep -->  <b></b>  ", {"<!-- pellucid:keep -->  <b></b>  "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // FULL CLEANING removes comments; marked regions stay all the same, and
    // also with server code off.
    EXPECT_EQ(Clean(c.input, Preset::kDefault), c.expected);
    EXPECT_EQ(Clean(c.input, Preset::kFull, false), c.expected);
  }
}

// Collects each report item's short description and kind, in the order the statistics hold them,
// so a whole report can be compared with one vector.
std::vector<std::pair<std::string, int>> Reports(const TStatistics& stats) {
  std::vector<std::pair<std::string, int>> items;
  for (int i = 0; i < stats.ErrorMessages.Count(); ++i) {
    const auto* r = stats.ErrorMessages.At<TReportItem>(i);
    items.emplace_back(r->ShortDescription, r->ReportKind());
  }
  return items;
}

TEST(KeptRegions, ReportItemsCountWhatWasKept) {
  TStatistics stats;
  Clean("<?xml version=\"1.0\"?><a href=\"<?= $u ?>\">{{ t }}</a><% x %>"
        "<!-- pellucid:keep -->k<!-- /pellucid:keep -->",
        Preset::kDefault, true, "{{ }}", &stats);
  using Items = std::vector<std::pair<std::string, int>>;
  // There is one notice per kind of kept region, each with its count, in the order server code,
  // template, marked.
  EXPECT_EQ(Reports(stats),
            (Items{{"2 server code blocks kept unchanged", kReportNotice},
                   {"1 template region kept unchanged", kReportNotice},
                   {"1 region marked with <!-- pellucid:keep --> kept unchanged", kReportNotice}}));

  TStatistics quiet;
  // A document with no kept region adds no report item, even with delimiters set.
  Clean("<p>  plain  </p>", Preset::kDefault, true, "{{ }}", &quiet);
  EXPECT_EQ(quiet.ErrorMessages.Count(), 0);

  TStatistics unclosed;
  // The opening comment starts at offset 4, after "ab" and two blanks. The warning comes before
  // the notice. The <?= $y ?> inside the unclosed region belongs to that region and produces no
  // server code notice.
  Clean("ab  <!-- pellucid:keep -->  x  <?= $y ?>", Preset::kDefault, true, {}, &unclosed);
  EXPECT_EQ(Reports(unclosed),
            (Items{{"The region that \"<!-- pellucid:keep -->\" opens at offset 4 has no "
                    "\"<!-- /pellucid:keep -->\": it was kept unchanged to the end of the "
                    "document",
                    kReportWarning},
                   {"1 region marked with <!-- pellucid:keep --> kept unchanged", kReportNotice}}));
}

TEST(KeptRegions, BadDelimitersFromAFileAreIgnoredWithAWarning) {
  TStatistics stats;
  const std::string out =
      Clean("a  {{ x  }}  [[ y  ]]", Preset::kDefault, true, "[[;{{ }};123456789 ]]", &stats);
  EXPECT_EQ(out, "a {{ x  }} [[ y ]]");
  using Items = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(Reports(stats),
            (Items{{"KeepDelimiters: the pair \"[[\" needs an opening and a closing mark "
                    "separated by a blank; the pair is ignored",
                    kReportWarning},
                   {"KeepDelimiters: the mark \"123456789\" is longer than 8 bytes; the pair is "
                    "ignored",
                    kReportWarning},
                   {"1 template region kept unchanged", kReportNotice}}));
}

TEST(KeptRegions, ParseKeepDelimiters) {
  struct Parse {
    std::string text;
    bool sound;
    std::vector<std::string> marks;  // open, close, open, close, ...
    // The number of messages ParseKeepDelimiters appends to its error vector.
    size_t errors;
  };
  // Empty entries and extra blanks are skipped, and a mark of exactly 8 bytes is accepted. The
  // result is false when any entry is bad, but the good pairs are still returned: "a b c;[ ]"
  // gives "[ ]" together with one error.
  const std::vector<Parse> cases = {
      {"", true, {}, 0},
      {"{{ }};{% %};{# #};${ }", true, {"{{", "}}", "{%", "%}", "{#", "#}", "${", "}"}, 0},
      {"  {{   }} ; ;", true, {"{{", "}}"}, 0},
      {"12345678 ]", true, {"12345678", "]"}, 0},
      {"{{", false, {}, 1},
      {"a b c;[ ]", false, {"[", "]"}, 1},
      {"123456789 ]", false, {}, 1},
  };
  for (const Parse& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<TKeepDelimiter> pairs;
    std::vector<std::string> errors;
    EXPECT_EQ(ParseKeepDelimiters(c.text, &pairs, &errors), c.sound);
    std::vector<std::string> marks;
    for (const auto& p : pairs) {
      marks.push_back(p.open);
      marks.push_back(p.close);
    }
    EXPECT_EQ(marks, c.marks);
    EXPECT_EQ(errors.size(), c.errors);
  }
}

TEST(KeptRegions, ScannerLexemes) {
  TOpt opt;
  opt.KeepDelimiters = "{{ }}";
  // Drives the scanner directly. After BuildTagTable and SetText, each NextLexeme call fills e
  // with one lexeme and returns where the next one begins, so the loop walks the whole text.
  TTagScanner scanner;
  scanner.BuildTagTable(opt);
  const std::string text = "a<?x?>b{{c}}<!--pellucid:keep-->d<!--/pellucid:keep--><%e";
  const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
  scanner.SetText(begin, begin + text.size());
  std::vector<std::pair<TKeptKind, std::string>> lexemes;
  TTagStackEntry e;
  for (const uint8_t* p = begin; p < begin + text.size();) {
    p = scanner.NextLexeme(p, e);
    lexemes.emplace_back(e.Kept, std::string(reinterpret_cast<const char*>(e.Start), e.Length));
    // Kept is set exactly when the lexeme type is ltKept.
    EXPECT_EQ(e.LexemType == ltKept, e.Kept != kkNone);
  }
  // A marked region is a single lexeme that includes both comments. The trailing "<%e" has no
  // closing mark and runs to the end of the text.
  const std::vector<std::pair<TKeptKind, std::string>> expected = {
      {kkNone, "a"},       {kkServerCode, "<?x?>"},
      {kkNone, "b"},       {kkTemplate, "{{c}}"},
      {kkMarked, "<!--pellucid:keep-->d<!--/pellucid:keep-->"},
      {kkServerCode, "<%e"}};
  EXPECT_EQ(lexemes, expected);
}

}  // namespace
}  // namespace pellucid::engine
