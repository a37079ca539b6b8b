/*
 * Checks how the tag scanner splits raw HTML bytes into lexemes and how it builds its table of
 * known tag names from the option lists. Scan builds the table from a TOpt that a setup callback
 * may change first, then walks the text one lexeme at a time, so the tests can compare the first
 * lexeme or the whole split with expected types, lengths and names. The cases cover elements whose
 * content is taken raw up to their end tag, comments, declarations, quoted attribute values and
 * malformed input. The table tests check that FindTag ignores case but needs the exact length,
 * that the lists merge into one sorted row per name, and that building the table at once gives the
 * same rows as adding each list item through AddTag.
 */
#include "engine/TagScanner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/StringUtils.h"

namespace pellucid::engine {
namespace {

// A copy of what one stack entry reports about its lexeme; the name is copied into a string so it
// outlives the local entry that Scan reuses.
struct Lexeme {
  TLexemType type;
  size_t length;
  std::string name;
};

// Scans the whole text and returns its lexemes.
std::vector<Lexeme> Scan(const std::string& text, const std::function<void(TOpt&)>& setup = {}) {
  // The setup callback must run before BuildTagTable, because the table is built from the options
  // as they are at that moment.
  TOpt opt;
  if (setup) setup(opt);
  TTagScanner scanner;
  // The table has to exist before SetText and NextLexeme, since tag names are looked up in it to
  // pick single, non-HTML and ordinary tags.
  scanner.BuildTagTable(opt);
  // The end pointer comes from size(), not from a terminating zero, so zero bytes inside the text
  // are scanned like any other byte.
  const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = begin + text.size();
  scanner.SetText(begin, end);
  std::vector<Lexeme> out;
  // Each lexeme must move forward by exactly its own Length, so the lexemes cover the text end to
  // end with no gap or overlap; the split test below depends on this when it cuts the text into
  // pieces.
  for (const uint8_t* p = begin; p < end;) {
    TTagStackEntry e;
    const uint8_t* next = scanner.NextLexeme(p, e);
    EXPECT_GT(next, p);
    EXPECT_EQ(static_cast<size_t>(next - p), e.Length);
    out.push_back({e.LexemType, e.Length, std::string(e.Name())});
    p = next;
  }
  return out;
}

// The type and extent of the first lexeme of a text.
TEST(TagScanner, FirstLexeme) {
  // setup defaults to nullptr, so most cases scan with the default options; Scan calls it only
  // when it is set.
  struct Case {
    std::string text;
    TLexemType type;
    size_t length;
    std::string name;
    std::function<void(TOpt&)> setup = nullptr;
  };
  // Worked lengths: "plain text<b>" gives 10 bytes of text, stopping before "<". The first script
  // case is 53 bytes, everything but the last "x", so "a<b" inside does not end it. "</script >"
  // with a blank does end it, "</scripts>" does not, and an unclosed one runs to the end of the
  // text. With uoPreProcessStrings excluded, "<a title='a>b'>" ends at the first ">" after 12
  // bytes. SetText("SCRIPT") replaces the non-HTML list, so "<plaintext>" becomes an 11-byte start
  // tag.
  const std::vector<Case> cases = {
      {"plain text<b>", ltText, 10, ""},
      {"<BR>", ltSingleTag, 4, "BR"},
      {"</BR>", ltEndTag, 5, "BR"},
      {"<script type='text/javascript'>if (a<b) x();</script>x", ltNonHTML, 53, "script"},
      {"<script>var a;", ltNonHTML, 14, "script"},
      {"<SCRIPT>x</script >y", ltNonHTML, 19, "SCRIPT"},
      {"<script>a</scripts>b</script>c", ltNonHTML, 29, "script"},
      {"<script>a</script", ltNonHTML, 17, "script"},
      {"<!DOCTYPE html>x", ltDeclaration, 15, ""},
      {"<!-- x -->y", ltComment, 10, ""},
      {"<!- x -->y", ltComment, 9, ""},
      {"<!-->x", ltComment, 5, ""},
      {"<!-- a --!> b -->", ltComment, 11, ""},
      {"<!--!>x", ltComment, 7, ""},
      {"<!----!>x", ltComment, 8, ""},
      {"<!--->x", ltComment, 6, ""},
      {"<!->b-->c", ltComment, 4, ""},
      {"<!-- open", ltComment, 9, ""},
      {"<a title='a>b'>c", ltStartTag, 15, "a"},
      {"<a title='a>b'>c", ltStartTag, 12, "a",
       [](TOpt& o) { o.GlobalUserOptions.Exclude(uoPreProcessStrings); }},
      {"<a href='x", ltStartTag, 10, "a"},
      {"<a href='x", ltStartTag, 10, "a",
       [](TOpt& o) { o.GlobalUserOptions.Exclude(uoPreProcessStrings); }},
      {"<o:p>x", ltStartTag, 5, "o"},
      {"< b>x", ltStartTag, 4, ""},
      {"<", ltStartTag, 1, ""},
      {"</", ltText, 2, ""},
      {"</ >x", ltEndTag, 4, ""},
      {"<1>x</1>", ltStartTag, 3, ""},
      {"</1>x", ltEndTag, 4, "1"},
      {"<plaintext>a</plaintext><!-- c -->b", ltNonHTML, 35, "plaintext"},
      {"<Plaintext\f/>a</plaintext>b", ltNonHTML, 27, "Plaintext"},
      {"<PLAINTEXT", ltNonHTML, 10, "PLAINTEXT"},
      {"<plaintext-x>a</plaintext>b", ltNonHTML, 26, "plaintext"},
      {"<plaintext>a", ltStartTag, 11, "plaintext",
       [](TOpt& o) { o.ThisIsNotHTML.SetText("SCRIPT"); }},
      {"<title>a <b>x</b></title>", ltNonHTML, 25, "title"},
      {"<br><x", ltSingleTag, 4, "br",
       [](TOpt& o) { o.ThisIsNotHTML.Add("BR"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto lexemes = Scan(c.text, c.setup);
    // An ASSERT inside this loop returns from the whole test, so an empty result skips all the
    // cases that follow.
    ASSERT_FALSE(lexemes.empty());
    EXPECT_EQ(lexemes[0].type, c.type);
    EXPECT_EQ(lexemes[0].length, c.length);
    EXPECT_EQ(lexemes[0].name, c.name);
  }
}

// Where a browser sees tags, text and quoted values: each lexeme's type and
// bytes.
TEST(TagScanner, LexemesWhereABrowserSeesThem) {
  using Parts = std::vector<std::pair<TLexemType, std::string>>;
  const auto noStrings = [](TOpt& o) { o.GlobalUserOptions.Exclude(uoPreProcessStrings); };
  struct Case {
    std::string text;
    Parts parts;
    std::function<void(TOpt&)> setup = nullptr;
  };
  // Example of the first rule below: in "(rowid<'2')</p>x" the "<" has no tag name after it, so
  // "<'2')" ends just before the next "<" and "</p>" is scanned as an end tag of its own.
  const std::vector<Case> cases = {
      // A "<" without a tag ends at its first ">" or before the next "<".
      {"(rowid<'2')</p>x", {{ltText, "(rowid"}, {ltStartTag, "<'2')"}, {ltEndTag, "</p>"},
                            {ltText, "x"}}},
      {"<'a>b'>c", {{ltStartTag, "<'a>"}, {ltText, "b'>c"}}},
      {"<'a>b'>c", {{ltStartTag, "<'a>"}, {ltText, "b'>c"}}, noStrings},
      {"x<<b>", {{ltText, "x"}, {ltStartTag, "<"}, {ltStartTag, "<b>"}}},
      {"a < b<xmp><b></xmp>", {{ltText, "a "}, {ltStartTag, "< b"}, {ltNonHTML, "<xmp><b></xmp>"}}},
      {"<1 a='>'>", {{ltStartTag, "<1 a='>"}, {ltText, "'>"}}},
      // Quotation marks open values only after an attribute name and "=".
      {"<a b=\"x'>\"'>'>", {{ltStartTag, "<a b=\"x'>\"'>"}, {ltText, "'>"}}},
      {"<U='>'\"0\"", {{ltStartTag, "<U='>"}, {ltText, "'\"0\""}}},
      {"<a ='>'>", {{ltStartTag, "<a ='>"}, {ltText, "'>"}}},
      {"<a b=it's>it's", {{ltStartTag, "<a b=it's>"}, {ltText, "it's"}}},
      {"<a b = 'x>' c='>'>d", {{ltStartTag, "<a b = 'x>' c='>'>"}, {ltText, "d"}}},
      {"<a b=x/'>'>", {{ltStartTag, "<a b=x/'>"}, {ltText, "'>"}}},
      {"<a/'>'>", {{ltStartTag, "<a/'>"}, {ltText, "'>"}}},
      {"<br x='>'>", {{ltSingleTag, "<br x='>'>"}}},
      {"</a b'>'>", {{ltEndTag, "</a b'>"}, {ltText, "'>"}}},
      {"</a b='>'>", {{ltEndTag, "</a b='>'>"}}},
      // Without a letter after "</", in declarations and without quoted
      // values every quotation mark counts as before.
      {"</1 a'>'>", {{ltEndTag, "</1 a'>'>"}}},
      {"<!x a'>'>", {{ltDeclaration, "<!x a'>'>"}}},
      {"<a b=\"x'>\"'>'>", {{ltStartTag, "<a b=\"x'>"}, {ltText, "\"'>'>"}}, noStrings},
      // "</" at the very end is text; PLAINTEXT takes the rest of the text.
      {"a</", {{ltText, "a"}, {ltText, "</"}}},
      {"<p>x<Plaintext\f/>a</plaintext> <b>y</b>",
       {{ltStartTag, "<p>"}, {ltText, "x"}, {ltNonHTML, "<Plaintext\f/>a</plaintext> <b>y</b>"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.text));
    Parts parts;
    size_t at = 0;
    // Each lexeme's bytes are taken back out of the input at a running offset; this works only
    // because Scan has already checked that the lengths cover the text without gaps.
    for (const Lexeme& l : Scan(c.text, c.setup)) {
      parts.emplace_back(l.type, c.text.substr(at, l.length));
      at += l.length;
    }
    EXPECT_EQ(parts, c.parts);
  }
}

TEST(TagScanner, ZeroBytesAreText) {
  // The length 11 is passed so the two zero bytes stay in the string. Trace: "a\0b" (3 bytes),
  // "<i>", "\0" as text, "</i>", four lexemes in all.
  const std::string text("a\0b<i>\0</i>", 11);
  const auto lexemes = Scan(text);
  ASSERT_EQ(lexemes.size(), 4u);
  EXPECT_EQ(lexemes[0].length, 3u);
  EXPECT_EQ(lexemes[2].type, ltText);
  EXPECT_EQ(lexemes[3].type, ltEndTag);
}

TEST(TagScanner, TagTableCollectsEveryList) {
  TOpt opt;
  // Items have the form NAME=replacement; "FONT=" gives FONT an empty replacement, and STRONG=B
  // maps STRONG to "B".
  opt.Replacements.SetText("FONT=;STRONG=B");
  opt.SingleTags.Add("X");
  opt.ThisIsNotHTML.Add("X");
  TTagScanner scanner;
  scanner.BuildTagTable(opt);

  // All three spellings have 6 letters and must find the same row, so the lookup ignores case.
  for (const char* name : {"STRONG", "strong", "StRoNg"}) {
    SCOPED_TRACE(name);
    const TTagDesc* row = scanner.FindTag(name, 6);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Replacement, "B");
    // This test sets no actions for STRONG, so these two come from the lists TOpt fills in by
    // default, as do the actions of P and PRE below.
    EXPECT_TRUE(row->Actions.Contains(taDeleteIfEmpty));
    EXPECT_TRUE(row->Actions.Contains(taDeleteNeighbouredWhiteSpace));
  }
  const TTagDesc* font = scanner.FindTag("font", 4);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Replacement, "");
  const TTagDesc* p = scanner.FindTag("P", 1);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Actions.Contains(taDeleteEndTag));
  EXPECT_TRUE(p->Kinds.Contains(tkBlock));
  const TTagDesc* pre = scanner.FindTag("pre", 3);
  ASSERT_NE(pre, nullptr);
  EXPECT_TRUE(pre->Actions.Contains(taNothingToDo));

  // Exact length: neither a prefix nor an extension of a name matches.
  EXPECT_EQ(scanner.FindTag("STRON", 5), nullptr);
  EXPECT_EQ(scanner.FindTag("STRONGER", 8), nullptr);
  EXPECT_EQ(scanner.FindTag("", 0), nullptr);

  // A name in both SingleTags and ThisIsNotHTML is a single tag.
  const auto lexemes = Scan("<x>a", [](TOpt& o) {
    o.SingleTags.Add("X");
    o.ThisIsNotHTML.Add("X");
  });
  // The name is in both lists, and being a single tag wins: "<x>" is 3 bytes long and does not
  // take "a" as raw content.
  EXPECT_EQ(lexemes[0].type, ltSingleTag);

  // The table stays sorted whatever order names arrive in.
  const auto& table = scanner.Table();
  // Strictly ascending under CompareText also means that no name appears twice, even in another
  // case.
  for (size_t i = 1; i < table.size(); ++i)
    EXPECT_LT(core::CompareText(table[i - 1].Name, table[i].Name), 0) << table[i].Name;
}

// The table built at once equals the one that adding every list item in
// turn produces: same rows, actions, kinds, replacements and name case.
TEST(TagScanner, TagTableEqualsItemByItemAdding) {
  TOpt opt;
  opt.DeleteTags.SetText("font;Div;x");
  opt.LeaveIntact.SetText("DIV;;span");
  opt.SingleTags.Add("Font");
  // "NOEQUALS" has no "=" and adds no replacement. FONT is named by several lists; per the checks
  // at the end, the last item, "FONT=G", sets both the replacement and the stored case of the
  // name.
  opt.Replacements.SetText("B=BB;font=F;FONT=G;X=;NOEQUALS");
  opt.DefaultAction = TTagActions{taProduceError};
  TTagScanner built;
  built.BuildTagTable(opt);

  TTagScanner reference;
  // The reference starts from options whose default-filled lists are cleared, so only the items
  // added by hand below reach its table; DefaultAction is copied so new rows start with the same
  // actions.
  TOpt empty;
  empty.DefaultAction = opt.DefaultAction;
  empty.DeleteEmptyTags.Clear();
  empty.DeleteEndTags.Clear();
  empty.SingleTags.Clear();
  empty.LeaveUnchanged.Clear();
  empty.ThisIsNotHTML.Clear();
  empty.BlockTags.Clear();
  empty.Replacements.Clear();
  reference.BuildTagTable(empty);
  // The lists are added in this order because the stored case of a name and its replacement follow
  // the last item that names it.
  const std::pair<const TTagList*, TTagAction> actionLists[] = {
      {&opt.DeleteTags, taDeleteTag},         {&opt.DeleteEndTags, taDeleteEndTag},
      {&opt.DeleteOuterHTML, taDeleteOuterHTML}, {&opt.LeaveIntact, taLeaveIntact},
      {&opt.DeleteEmptyTags, taDeleteIfEmpty}, {&opt.LeaveUnchanged, taNothingToDo}};
  for (const auto& [list, action] : actionLists)
    for (const auto& item : list->Items()) reference.AddTag(item.text, {}).Actions.Include(action);
  const std::pair<const TTagList*, TTagKind> kindLists[] = {
      {&opt.SingleTags, tkSingle}, {&opt.ThisIsNotHTML, tkNonHTML}, {&opt.BlockTags, tkBlock}};
  for (const auto& [list, kind] : kindLists)
    for (const auto& item : list->Items()) reference.AddTag(item.text, {}).Kinds.Include(kind);
  for (const auto& item : opt.Replacements.Items()) {
    // Items without "=" are skipped; the text after the first "=" becomes the replacement, so "X="
    // gives X an empty one.
    const size_t eq = item.text.find('=');
    if (eq != std::string::npos)
      reference.AddTag(item.text.substr(0, eq), std::string_view(item.text).substr(eq + 1));
  }

  // Rows are compared by position, which works because both tables are kept sorted by name.
  ASSERT_EQ(built.Table().size(), reference.Table().size());
  for (size_t i = 0; i < built.Table().size(); ++i) {
    const TTagDesc& a = built.Table()[i];
    const TTagDesc& b = reference.Table()[i];
    SCOPED_TRACE(b.Name);
    EXPECT_EQ(a.Name, b.Name);
    EXPECT_EQ(a.Replacement, b.Replacement);
    EXPECT_EQ(a.Actions, b.Actions);
    EXPECT_EQ(a.Kinds, b.Kinds);
  }
  EXPECT_EQ(built.FindTag("font", 4)->Replacement, "G");
  EXPECT_EQ(built.FindTag("FONT", 4)->Name, "FONT");
}

TEST(TagScanner, EmptyListItemMatchesOnlyAnEmptyName) {
  TOpt opt;
  opt.DeleteTags.SetText("B;");  // ends with the separator: an empty item too
  TTagScanner scanner;
  scanner.BuildTagTable(opt);
  // The empty item gives a row with an empty name, and only a zero-length lookup finds it.
  const TTagDesc* row = scanner.FindTag("", 0);
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->Actions.Contains(taDeleteTag));
  EXPECT_EQ(scanner.FindTag("B", 1)->Name, "B");
}

}  // namespace
}  // namespace pellucid::engine
