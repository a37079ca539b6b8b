// The pass loop under random options and documents.
//
// Input: one byte N, then N bytes from which the options are drawn (N = 0
// keeps the options as constructed), then the document.
//
// Besides the sanitizers, a run fails when
// - RunPasses throws anything but EAssertionFailed, or throws it although no
//   replacement name is longer than the name it replaces;
// - RunPasses returns false (nothing here asks it to stop);
// - the result is longer than the document;
// - a document judged to be 16-bit text does not come back unchanged;
// - text without markup does not come back with each white-space run cut to
//   its first character (unchanged when white space is not optimised);
// - more passes run than MaxIterCount allows;
// - the result depends on the statistical test other than by skipping the
//   passes;
// - a document without server code, template marks or a keep comment is
//   cleaned differently with KeepServerCode and KeepDelimiters than without;
// - a document that begins with server code or a marked region does not
//   come back beginning with it byte for byte.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "Require.h"
#include "engine/Options.h"
#include "engine/Pellucid.h"

namespace pellucid::engine {
namespace {

constexpr const char* kNames[] = {"a",   "b",     "i",      "p",     "div", "table",
                                  "td",  "tr",    "script", "style", "br",  "pre",
                                  "span", "A",    "DIV",    "Script", "o",  "title"};

std::string Quoted(std::string_view s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"') q += '"';
    q += c;
  }
  q += '"';
  return q;
}

std::string RandomName(FuzzedDataProvider& f) {
  switch (f.ConsumeIntegralInRange<int>(0, 9)) {
    case 7:
      return "\"\"";  // an empty item
    case 8:
      return Quoted(f.ConsumeRandomLengthString(8));  // anything, blanks and quotes included
    case 9:
      return f.ConsumeRandomLengthString(6);  // raw text: the list parser splits it its own way
    default:
      return kNames[f.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
  }
}

std::string RandomListText(FuzzedDataProvider& f) {
  std::string text;
  const int count = f.ConsumeIntegralInRange<int>(0, 6);
  for (int k = 0; k < count; ++k) {
    if (k) text += f.ConsumeBool() ? ";" : "; ";
    text += RandomName(f);
  }
  if (f.ConsumeIntegralInRange<int>(0, 7) == 0) text += ';';  // trailing separator: empty item
  return text;
}

// NAME=REPLACEMENT items whose replacements are often much longer than their
// names; a short random unit is repeated so that long ones cost few input
// bytes.
std::string RandomReplacements(FuzzedDataProvider& f) {
  std::string text;
  const int count = f.ConsumeIntegralInRange<int>(0, 4);
  for (int k = 0; k < count; ++k) {
    std::string name;
    switch (f.ConsumeIntegralInRange<int>(0, 5)) {
      case 4:
        break;  // empty name
      case 5:
        name = f.ConsumeRandomLengthString(6);
        break;
      default:
        name = kNames[f.ConsumeIntegralInRange<size_t>(0, std::size(kNames) - 1)];
    }
    const size_t length = f.ConsumeBool() ? f.ConsumeIntegralInRange<size_t>(0, 4)
                                          : f.ConsumeIntegralInRange<size_t>(0, 200);
    std::string unit = f.ConsumeRandomLengthString(4);
    if (unit.empty()) unit = "x";
    std::string replacement;
    while (replacement.size() < length) replacement += unit;
    replacement.resize(length);
    if (k) text += ';';
    text += Quoted(name + "=" + replacement);
  }
  return text;
}

void RandomOptions(FuzzedDataProvider& f, TOpt& opt) {
  opt.GlobalUserOptions = TUserOptions::FromMask(f.ConsumeIntegral<uint8_t>());
  opt.DefaultAction = TTagActions::FromMask(f.ConsumeIntegral<uint8_t>());
  // Mostly unlimited or a few passes; the whole range now and then.
  const uint8_t iter = f.ConsumeIntegral<uint8_t>();
  opt.MaxIterCount = iter < 96    ? 0
                     : iter < 240 ? static_cast<uint8_t>(iter % 5 + 1)
                                  : f.ConsumeIntegralInRange<uint8_t>(0, 100);
  opt.SafeChars = f.ConsumeRandomLengthString(12);
  TTagList* lists[] = {&opt.DeleteOuterHTML, &opt.LeaveIntact,    &opt.DeleteTags,
                       &opt.DeleteEmptyTags, &opt.DeleteEndTags,  &opt.SingleTags,
                       &opt.LeaveUnchanged,  &opt.ThisIsNotHTML, &opt.BlockTags};
  // A clear bit keeps the list's default text.
  const uint16_t replaced = f.ConsumeIntegral<uint16_t>();
  for (size_t i = 0; i < std::size(lists); ++i)
    if (replaced & (1u << i)) lists[i]->SetText(RandomListText(f));
  if (replaced & (1u << 9)) opt.Replacements.SetText(RandomReplacements(f));
  opt.KeepServerCode = f.ConsumeBool();
  // Sound pairs, malformed ones and raw text.
  static constexpr const char* kMarks[] = {"", "{{ }};{% %};{# #}", "${ }", "{ }}",
                                           "<# #>", "{{ }};{{{ }}}", "[[", "123456789 ]"};
  opt.KeepDelimiters = f.ConsumeBool() ? kMarks[f.ConsumeIntegralInRange<size_t>(0, 7)]
                                       : f.ConsumeRandomLengthString(12);
}

// Where a kept region opens at the start of `doc`: its length, or 0.
size_t LeadingRegion(std::string_view doc, const TOpt& opt) {
  if (opt.KeepServerCode && doc.size() >= 2 && doc[0] == '<' && (doc[1] == '?' || doc[1] == '%')) {
    const char close[] = {doc[1], '>', 0};
    const size_t end = doc.find(close, 2);  // "<??>" is closed
    return end == std::string_view::npos ? doc.size() : end + 2;
  }
  constexpr std::string_view kOpen = "<!-- pellucid:keep -->";
  constexpr std::string_view kClose = "<!-- /pellucid:keep -->";
  if (doc.rfind(kOpen, 0) == 0) {
    const size_t end = doc.find(kClose, kOpen.size());
    return end == std::string_view::npos ? 0 : end + kClose.size();
  }
  return 0;
}

// True when nothing in `doc` could open a kept region.
bool NothingToKeep(std::string_view doc, const TOpt& opt) {
  if (doc.find("<?") != std::string_view::npos || doc.find("<%") != std::string_view::npos ||
      doc.find("pellucid:keep") != std::string_view::npos)
    return false;
  std::vector<TKeepDelimiter> pairs;
  ParseKeepDelimiters(opt.KeepDelimiters, &pairs, nullptr);
  for (const TKeepDelimiter& p : pairs)
    if (doc.find(p.open) != std::string_view::npos) return false;
  return true;
}

// Text without markup is copied with each white-space run cut to its first
// character, or unchanged when white space is not optimised.
std::string ExpectedPlainText(std::string_view doc, const TOpt& opt) {
  if (!opt.GlobalUserOptions.Contains(uoOptimizeNeighbouredWhiteSpace)) return std::string(doc);
  std::string out;
  bool prevWs = false;
  for (char c : doc) {
    const bool ws = c == ' ' || c == '\t' || c == '\r' || c == '\n';
    if (!(ws && prevWs)) out += c;
    prevWs = ws;
  }
  return out;
}

// Only a replacement longer than its name can make a pass's output longer
// than its input.
bool MayLengthen(const TOpt& opt) {
  for (const auto& item : opt.Replacements.Items()) {
    const size_t eq = item.text.find('=');
    if (eq != std::string::npos && item.text.size() - eq - 1 > eq) return true;
  }
  return false;
}

}  // namespace
}  // namespace pellucid::engine

using pellucid::Require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pellucid::engine;
  if (size == 0) return 0;
  const size_t optionBytes = std::min<size_t>(data[0], size - 1);
  TOpt opt;
  if (optionBytes) {
    FuzzedDataProvider f(data + 1, optionBytes);
    RandomOptions(f, opt);
  }
  const std::string_view doc(reinterpret_cast<const char*>(data + 1 + optionBytes),
                             size - 1 - optionBytes);
  const bool mayLengthen = MayLengthen(opt);
  const bool plainText = doc.find('<') == std::string_view::npos;

  TPellucid engine;
  std::string results[2];
  int passes[2] = {0, 0};
  for (int noStat = 0; noStat < 2; ++noStat) {
    opt.NoStatAnalysis = noStat != 0;
    engine.SetOptions(opt);
    engine.BuildTagTable();
    std::string& out = results[noStat];
    bool ok = false;
    try {
      ok = engine.RunPasses(doc, out);
    } catch (const EAssertionFailed&) {
      Require(mayLengthen, "EAssertionFailed although no replacement is longer than its name");
      passes[noStat] = -1;
      continue;
    }
    Require(ok, "RunPasses returned false without a stop request");
    Require(out.size() <= doc.size(), "result longer than the document");
    passes[noStat] = engine.PassCount();
    if (passes[noStat] == 0)
      Require(out == doc, "text taken for 16-bit text was changed");
    else if (plainText)
      Require(out == ExpectedPlainText(doc, opt), "text without markup cleaned wrongly");
    if (opt.MaxIterCount)
      Require(passes[noStat] <= opt.MaxIterCount, "more passes than MaxIterCount");
  }
  // -1: threw; 0: taken for 16-bit text, no pass run.
  if (passes[0] != 0 && passes[1] != 0) {
    Require((passes[0] < 0) == (passes[1] < 0), "the statistical test changed the outcome");
    Require(results[0] == results[1], "the statistical test changed a cleaned result");
  }
  if (passes[1] > 0) {
    if (const size_t lead = LeadingRegion(doc, opt))
      Require(results[1].compare(0, lead, doc.substr(0, lead)) == 0,
              "a leading kept region did not come back byte for byte");
    if (NothingToKeep(doc, opt)) {
      TOpt plain;
      plain.Assign(opt);
      plain.KeepServerCode = false;
      plain.KeepDelimiters.clear();
      engine.SetOptions(plain);
      engine.BuildTagTable();
      std::string out;
      Require(engine.RunPasses(doc, out), "RunPasses returned false without a stop request");
      Require(out == results[1], "keeping regions changed a document that has none");
    }
  }
  return 0;
}
