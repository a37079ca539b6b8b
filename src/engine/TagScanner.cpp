#include "engine/TagScanner.h"

#include <algorithm>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "core/StringUtils.h"

namespace pellucid::engine {
namespace {

constexpr std::array<bool, 256> kTagEndOrQuote = CharClass::Make(">\"'", false);
constexpr std::array<bool, 256> kAngle = CharClass::Make("<>", false);
// White space as a browser reads it inside a tag: form feed included.
constexpr std::array<bool, 256> kTagSpace = CharClass::Make("\t\n\f\r ", false);

inline bool IsLetter(uint8_t c) { return static_cast<uint8_t>((c | 0x20u) - 'a') < 26u; }
inline bool IsDigit(uint8_t c) { return static_cast<uint8_t>(c - '0') < 10u; }

inline const uint8_t* FindByte(const uint8_t* p, const uint8_t* end, uint8_t c) {
  if (p >= end) return end;
  auto* q = static_cast<const uint8_t*>(std::memchr(p, c, static_cast<size_t>(end - p)));
  return q ? q : end;
}

// Whether [p, lim) holds the byte `c`: sixteen bytes at a time where the
// range allows it, the last block overlapping the one before, never reading
// outside the range.
inline bool HoldsByte(const uint8_t* p, const uint8_t* lim, uint8_t c) {
  const auto n = static_cast<size_t>(lim - p);
#ifdef __SSE2__
  if (n >= 16) {
    const __m128i needle = _mm_set1_epi8(static_cast<char>(c));
    const auto hit = [&needle](const uint8_t* at) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      return _mm_movemask_epi8(_mm_cmpeq_epi8(block, needle)) != 0;
    };
    for (; lim - p > 16; p += 16)
      if (hit(p)) return true;
    return hit(lim - 16);
  }
#endif
  // Shorter ranges as two words that overlap, eight or four bytes each.
  const auto hasByte = [c](uint64_t v) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Full;
    v ^= kOnes * c;
    return (~(((v & k7F) + k7F) | v | k7F)) != 0;
  };
  if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, lim - 8, 8);
    if (n > 16) {  // without SSE2
      for (; lim - p > 8; p += 8) {
        std::memcpy(&a, p, 8);
        if (hasByte(a)) return true;
      }
      return hasByte(b);
    }
    return hasByte(a) || hasByte(b);
  }
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, lim - 4, 4);
    return hasByte(a | (uint64_t{b} << 32));
  }
  for (; p < lim; ++p)
    if (*p == c) return true;
  return false;
}

// Compares the document's `length` bytes with a row name, letters without
// regard to case; a row name that ends early compares as smaller.
inline int CompareName(const char* name, size_t length, const std::string& row) {
  const size_t n = std::min(length, row.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char a = core::FoldAscii(static_cast<unsigned char>(name[i]));
    const unsigned char b = core::FoldAscii(static_cast<unsigned char>(row[i]));
    if (a != b) return a < b ? -1 : 1;
  }
  return length > n ? 1 : 0;
}

}  // namespace

int TTagScanner::FindIndex(const char* name, size_t length) const {
  int lo = 0;
  int hi = static_cast<int>(table_.size()) - 1;
  while (lo <= hi) {
    const int mid = (lo + hi) / 2;
    const std::string& row = table_[static_cast<size_t>(mid)].Name;
    const int c = CompareName(name, length, row);
    if (c > 0) {
      lo = mid + 1;
    } else if (c == 0 && row.size() <= length) {
      return mid;
    } else {
      hi = mid - 1;
    }
  }
  return -1;
}

const TTagDesc* TTagScanner::FindTag(const char* name, size_t length) const {
  const int i = FindIndex(name, length);
  return i < 0 ? nullptr : &table_[static_cast<size_t>(i)];
}

TTagDesc& TTagScanner::AddTag(std::string_view name, std::string_view replacement) {
  int i = FindIndex(name.data(), name.size());
  if (i < 0) {
    TTagDesc row;
    row.Name.assign(name);
    row.Actions = defaultAction_;
    // Rows never compare equal (a name is added once), so inserting at the
    // sorted position gives the one order the binary search relies on.
    const auto at = std::lower_bound(
        table_.begin(), table_.end(), name,
        [](const TTagDesc& r, std::string_view n) { return core::CompareText(r.Name, n) < 0; });
    i = static_cast<int>(at - table_.begin());
    table_.insert(at, std::move(row));
  }
  indexDirty_ = true;
  TTagDesc& row = table_[static_cast<size_t>(i)];
  row.Name.assign(name);
  if (!replacement.empty()) row.Replacement.assign(replacement);
  return row;
}

// The scanner looks names up in a small hash table of the rows (names folded
// to lower case). It finds exactly the row that the binary search finds:
// names are unique without regard to case.
void TTagScanner::BuildIndex() const {
  size_t buckets = 64;
  while (buckets < table_.size() * 4) buckets *= 2;
  index_.assign(buckets, -1);
  for (size_t r = 0; r < table_.size(); ++r) {
    const std::string& n = table_[r].Name;
    size_t h = HashName(reinterpret_cast<const uint8_t*>(n.data()), n.size()) & (buckets - 1);
    while (index_[h] >= 0) h = (h + 1) & (buckets - 1);
    index_[h] = static_cast<int>(r);
  }
  indexDirty_ = false;
}

const TTagDesc* TTagScanner::Lookup(const uint8_t* name, size_t length, size_t hash) const {
  if (indexDirty_) BuildIndex();
  const size_t mask = index_.size() - 1;
  for (size_t h = HashFinish(hash, length) & mask;; h = (h + 1) & mask) {
    const int r = index_[h];
    if (r < 0) return nullptr;
    const std::string& row = table_[static_cast<size_t>(r)].Name;
    if (row.size() != length) continue;
    size_t k = 0;
    while (k < length && core::FoldAscii(name[k]) ==
                             core::FoldAscii(static_cast<unsigned char>(row[k])))
      ++k;
    if (k == length) return &table_[static_cast<size_t>(r)];
  }
}

void TTagScanner::BuildTagTable(const TOpt& opt) {
  table_.clear();
  indexDirty_ = true;
  defaultAction_ = opt.DefaultAction;
  deleteHtmlComments_ = opt.GlobalUserOptions.Contains(uoDeleteHTMLComments);
  deleteSgmlComments_ = opt.GlobalUserOptions.Contains(uoDeleteSGMLComments);
  preProcessStrings_ = opt.GlobalUserOptions.Contains(uoPreProcessStrings);

  // Every list item, in the order in which the lists are applied. Adding
  // them one by one with AddTag gives the same table: a row collects the
  // contributions of all its items and keeps the letter case of the last
  // one. Sorting the items once instead keeps the build cheap, as it runs
  // before every document.
  struct Contribution {
    std::string_view name;
    std::string_view replacement;
    TTagActions actions;
    TTagKinds kinds;
  };
  std::vector<Contribution> items;
  items.reserve(160);
  auto add = [&items](const TTagList& list, TTagActions actions, TTagKinds kinds) {
    for (const auto& item : list.Items()) items.push_back({item.text, {}, actions, kinds});
  };
  add(opt.DeleteTags, {taDeleteTag}, {});
  add(opt.DeleteEndTags, {taDeleteEndTag}, {});
  add(opt.DeleteOuterHTML, {taDeleteOuterHTML}, {});
  add(opt.LeaveIntact, {taLeaveIntact}, {});
  add(opt.DeleteEmptyTags, {taDeleteIfEmpty}, {});
  add(opt.LeaveUnchanged, {taNothingToDo}, {});
  add(opt.SingleTags, {}, {tkSingle});
  add(opt.ThisIsNotHTML, {}, {tkNonHTML});
  add(opt.BlockTags, {}, {tkBlock});
  for (const auto& item : opt.Replacements.Items()) {
    const size_t eq = item.text.find('=');
    if (eq == std::string::npos) continue;
    const std::string_view text(item.text);
    items.push_back({text.substr(0, eq), text.substr(eq + 1), {}, {}});
  }
  std::stable_sort(items.begin(), items.end(), [](const Contribution& a, const Contribution& b) {
    return core::CompareText(a.name, b.name) < 0;
  });
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    TTagDesc row;
    row.Actions = defaultAction_;
    for (; j < items.size() && core::CompareText(items[j].name, items[i].name) == 0; ++j) {
      row.Actions |= items[j].actions;
      row.Kinds |= items[j].kinds;
      if (!items[j].replacement.empty()) row.Replacement.assign(items[j].replacement);
    }
    row.Name.assign(items[j - 1].name);
    table_.push_back(std::move(row));
    i = j;
  }
  SetUpRegions(opt);
}

// End of a tag or declaration whose name ends at `p`: the first ">" after it,
// skipping quoted values when strings are pre-processed.
const uint8_t* TTagScanner::FindTagEnd(const uint8_t* p) const {
  if (!preProcessStrings_) {
    const uint8_t* gt = FindByte(p, end_, '>');
    return gt == end_ ? end_ : gt + 1;
  }
  while (p < end_) {
    if (!kTagEndOrQuote[*p]) {
      ++p;
      continue;
    }
    const uint8_t c = *p;
    if (c == '>') return p + 1;
    {
      const uint8_t* close = FindByte(p + 1, end_, c);
      if (close == end_) return end_;
      p = close + 1;
      continue;
    }
    ++p;
  }
  return end_;
}

namespace {

// Reading a tag's attributes as a browser does: the states, the classes of
// bytes that move between them, and the moves. A quotation mark moves as an
// ordinary character except where it opens a value (in kBeforeValue).
enum AttrState : uint8_t {
  kTagName,      // the rest of the tag name: up to white space, "/" or ">"
  kBeforeName,   // white space before an attribute name
  kName,         // an attribute name
  kAfterName,    // white space after an attribute name
  kBeforeValue,  // after "=" and the white space that follows it
  kUnquoted,     // an unquoted value: up to white space or ">"
  kAfterValue,   // right after the closing mark of a quoted value
  kSelfClosing,  // after "/"
};
enum AttrClass : uint8_t { kOther, kSpace, kSlash, kEquals, kGreater, kQuote, kRegion };

constexpr std::array<uint8_t, 256> MakeAttrClasses() {
  std::array<uint8_t, 256> t{};
  for (size_t c = 0; c < 256; ++c) t[c] = kTagSpace[c] ? kSpace : kOther;
  t['/'] = kSlash;
  t['='] = kEquals;
  t['>'] = kGreater;
  t['"'] = kQuote;
  t['\''] = kQuote;
  return t;
}
constexpr std::array<uint8_t, 256> kAttrClass = MakeAttrClasses();

// kNextState[state][class] for the classes kOther, kSpace, kSlash, kEquals.
constexpr AttrState kNextState[8][4] = {
    /* kTagName     */ {kTagName, kBeforeName, kSelfClosing, kTagName},
    /* kBeforeName  */ {kName, kBeforeName, kSelfClosing, kName},
    /* kName        */ {kName, kAfterName, kSelfClosing, kBeforeValue},
    /* kAfterName   */ {kName, kAfterName, kSelfClosing, kBeforeValue},
    /* kBeforeValue */ {kUnquoted, kBeforeValue, kUnquoted, kUnquoted},
    /* kUnquoted    */ {kUnquoted, kBeforeName, kUnquoted, kUnquoted},
    /* kAfterValue  */ {kName, kBeforeName, kSelfClosing, kName},
    /* kSelfClosing */ {kName, kBeforeName, kSelfClosing, kName},
};

}  // namespace

const uint8_t* TTagScanner::ReadAttributes(const uint8_t* p, const uint8_t* end, bool& stray,
                                           std::vector<const uint8_t*>* marks) {
  bool holds = false;
  return ReadAttributesImpl<false>(nullptr, p, end, stray, holds, marks, nullptr, false);
}

const uint8_t* TTagScanner::ReadAttributesKeeping(const uint8_t* p, const uint8_t* end,
                                                  bool& stray, std::vector<const uint8_t*>* marks,
                                                  std::vector<TSpan>* regions) const {
  bool holds = false;
  return ReadAttributesImpl<true>(this, p, end, stray, holds, marks, regions, false);
}

// A tag read for a pass with kept regions. Server code opens at a "<" only,
// and most tags hold none: the plain reading stands unless a "<" stands
// inside the tag.
[[gnu::always_inline]] inline const uint8_t* TTagScanner::ReadAttributesKeeping(
    const uint8_t* nameEnd, TTagStackEntry& e) const {
  const uint8_t* q = ReadAttributes(nameEnd, end_, e.StrayQuotes, nullptr);
  // After the name: names hold no "<".
  if (!HoldsByte(nameEnd, q, '<')) return q;
  e.StrayQuotes = false;
  return ReadAttributesImpl<true>(this, nameEnd, end_, e.StrayQuotes, e.HoldsRegion, nullptr,
                                  nullptr, true);
}

template <bool kKeeping>
const uint8_t* TTagScanner::ReadAttributesImpl(const TTagScanner* self, const uint8_t* p,
                                               const uint8_t* end, bool& stray, bool& holds,
                                               std::vector<const uint8_t*>* marks,
                                               std::vector<TSpan>* regions, bool tally) {
  const std::array<uint8_t, 256>* table = &kAttrClass;
  if constexpr (kKeeping) table = &self->attrClass_;
  const std::array<uint8_t, 256>& cls = *table;
  AttrState s = kTagName;
  while (p < end) {
    uint8_t c = cls[*p];
    if (c >= kGreater) {
      if constexpr (kKeeping) {
        if (c == kRegion) {
          TKeptKind kind = kkNone;
          if (const uint8_t* regionEnd = self->RegionEnd(p, kind)) {
            // A region stands for one ordinary character of the tag.
            holds = true;
            if (regions) regions->push_back({p, regionEnd});
            if (tally) self->Tally(kind, p);
            p = regionEnd;
            s = kNextState[s][kOther];
            continue;
          }
          c = kAttrClass[*p];
        }
      }
      if (c == kGreater) return p + 1;
      if (c == kQuote) {
        if (s == kBeforeValue) {
          if (marks) marks->push_back(p);
          const uint8_t* close;
          if constexpr (kKeeping)
            close = self->CloseQuoteKeeping(p, end, holds, regions, tally);
          else
            close = static_cast<const uint8_t*>(
                std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1)));
          if (!close) return end;
          p = close + 1;
          s = kAfterValue;
          continue;
        }
        stray = true;
        c = kOther;
      }
    }
    s = kNextState[s][c];
    ++p;
    // Names and unquoted values: their ordinary characters change nothing.
    if (s == kName || s == kUnquoted || s == kTagName)
      while (p < end && cls[*p] == kOther) ++p;
  }
  return end;
}

// The closing mark of the quoted value whose opening mark is at `p`, kept
// regions inside the value skipped whole; null when there is none.
const uint8_t* TTagScanner::CloseQuoteKeeping(const uint8_t* p, const uint8_t* end, bool& holds,
                                              std::vector<TSpan>* regions, bool tally) const {
  const uint8_t* q = p + 1;
  const uint8_t* close = nullptr;  // not looked for yet; `end` when there is none
  for (;;) {
    // A mark found before stays the answer until a region runs past it, so
    // that no stretch of the value is searched twice.
    if (!close || close < q) {
      close = static_cast<const uint8_t*>(std::memchr(q, *p, static_cast<size_t>(end - q)));
      if (!close) close = end;
    }
    const uint8_t* regionEnd = nullptr;
    TKeptKind kind = kkNone;
    const uint8_t* r = FirstRegion(q, close, regionEnd, kind);
    if (!r) return close == end ? nullptr : close;
    holds = true;
    if (regions) regions->push_back({r, regionEnd});
    if (tally) Tally(kind, r);
    if (regionEnd >= end) return nullptr;
    q = regionEnd;
  }
}

void TTagScanner::SetUpRegions(const TOpt& opt) {
  keepServer_ = opt.KeepServerCode;
  marks_.clear();
  optionProblems_.clear();
  ParseKeepDelimiters(opt.KeepDelimiters, &marks_, &optionProblems_);
  // Where one opening mark begins another, the longer one is meant.
  std::stable_sort(marks_.begin(), marks_.end(), [](const TKeepDelimiter& a,
                                                    const TKeepDelimiter& b) {
    return a.open.size() > b.open.size();
  });
  regions_ = keepServer_ || !marks_.empty();
  mode_ = !marks_.empty() ? mdMarks : keepServer_ ? mdServerCode : mdPlain;
  regionFirst_ = {};
  textMarkFirst_.clear();
  if (keepServer_) regionFirst_['<'] = true;
  markAtLt_ = false;
  for (const TKeepDelimiter& m : marks_) {
    const auto c = static_cast<uint8_t>(m.open[0]);
    regionFirst_[c] = true;
    markAtLt_ = markAtLt_ || c == '<';
    if (c != '<' && textMarkFirst_.find(static_cast<char>(c)) == std::string::npos)
      textMarkFirst_ += static_cast<char>(c);
  }
  attrClass_ = kAttrClass;
  for (size_t c = 0; c < 256; ++c)
    if (regionFirst_[c]) attrClass_[c] = kRegion;
}

void TTagScanner::Tally(TKeptKind kind, const uint8_t* start) const {
  // An XML declaration is kept as server code is, but it is none.
  if (kind == kkServerCode && end_ - start > 5 && std::memcmp(start, "<?xml", 5) == 0 &&
      kTagSpace[start[5]])
    return;
  ++counts_[kind];
}

const uint8_t* TTagScanner::RegionEnd(const uint8_t* p, TKeptKind& kind) const {
  const auto rest = static_cast<size_t>(end_ - p);
  for (const TKeepDelimiter& m : marks_) {
    if (rest < m.open.size() || std::memcmp(p, m.open.data(), m.open.size()) != 0) continue;
    kind = kkTemplate;
    const uint8_t* from = p + m.open.size();
    const void* close = ::memmem(from, static_cast<size_t>(end_ - from), m.close.data(),
                                 m.close.size());
    return close ? static_cast<const uint8_t*>(close) + m.close.size() : end_;
  }
  if (keepServer_ && rest > 1 && p[0] == '<' && (p[1] == '?' || p[1] == '%')) {
    kind = kkServerCode;
    // "?>" or "%>" after the opening: "<?>" is not closed.
    const uint8_t mark = p[1];
    for (const uint8_t* gt = FindByte(p + 3, end_, '>'); gt < end_; gt = FindByte(gt + 1, end_, '>'))
      if (gt[-1] == mark) return gt + 1;
    return end_;
  }
  return nullptr;
}

const uint8_t* TTagScanner::FirstRegion(const uint8_t* p, const uint8_t* lim,
                                        const uint8_t*& regionEnd, TKeptKind& kind) const {
  if (marks_.empty()) {
    // Server code only: it opens at a "<".
    for (const uint8_t* q = FindByte(p, lim, '<'); q < lim; q = FindByte(q + 1, lim, '<'))
      if (q + 1 < end_ && (q[1] == '?' || q[1] == '%')) {
        regionEnd = RegionEnd(q, kind);
        return q;
      }
    return nullptr;
  }
  for (; p < lim; ++p)
    if (regionFirst_[*p] && (regionEnd = RegionEnd(p, kind))) return p;
  return nullptr;
}

// The end of a tag or declaration from `p`, kept regions skipped whole;
// with `quotes`, quoted values too.
const uint8_t* TTagScanner::FindTagEndKeeping(const uint8_t* p, bool quotes, bool& holds) const {
  while (p < end_) {
    const uint8_t c = *p;
    if (regionFirst_[c]) {
      TKeptKind kind = kkNone;
      if (const uint8_t* regionEnd = RegionEnd(p, kind)) {
        holds = true;
        Tally(kind, p);
        p = regionEnd;
        continue;
      }
    }
    if (c == '>') return p + 1;
    if (quotes && (c == '"' || c == '\'')) {
      const uint8_t* close = CloseQuoteKeeping(p, end_, holds, nullptr, true);
      if (!close) return end_;
      p = close + 1;
      continue;
    }
    ++p;
  }
  return end_;
}

// Text runs up to the next "<" or the next opening template mark.
const uint8_t* TTagScanner::TextEnd(const uint8_t* p) const {
  const uint8_t* lim = FindByte(p + 1, end_, '<');
  for (const char first : textMarkFirst_) {
    for (const uint8_t* q = FindByte(p + 1, lim, static_cast<uint8_t>(first)); q < lim;
         q = FindByte(q + 1, lim, static_cast<uint8_t>(first))) {
      const auto rest = static_cast<size_t>(end_ - q);
      bool opens = false;
      for (const TKeepDelimiter& m : marks_)
        opens = opens || (rest >= m.open.size() &&
                          std::memcmp(q, m.open.data(), m.open.size()) == 0);
      if (opens) {
        lim = q;
        break;
      }
    }
  }
  return lim;
}

namespace {

constexpr std::string_view kKeepName = "pellucid:keep";
constexpr std::string_view kKeepEndName = "/pellucid:keep";

// After "<!--" at `p`: blanks, `name`, blanks and "-->"; the position after
// the comment, or null.
const uint8_t* MatchKeepComment(const uint8_t* p, const uint8_t* end, std::string_view name) {
  p += 4;
  while (p < end && kWhiteSpace[*p]) ++p;
  if (static_cast<size_t>(end - p) < name.size() || std::memcmp(p, name.data(), name.size()) != 0)
    return nullptr;
  p += name.size();
  while (p < end && kWhiteSpace[*p]) ++p;
  if (end - p < 3 || std::memcmp(p, "-->", 3) != 0) return nullptr;
  return p + 3;
}

}  // namespace

// A region marked by the comment "<!-- pellucid:keep -->" at `p` runs
// through the comment "<!-- /pellucid:keep -->"; null when `p` holds no
// such opening comment.
const uint8_t* TTagScanner::MarkedRegionEnd(const uint8_t* p) const {
  if (end_ - p < 4 || p[3] != '-') return nullptr;
  const uint8_t* open = MatchKeepComment(p, end_, kKeepName);
  if (!open) return nullptr;
  for (const uint8_t* from = open;;) {
    const auto* hit = static_cast<const uint8_t*>(::memmem(
        from, static_cast<size_t>(end_ - from), kKeepEndName.data(), kKeepEndName.size()));
    if (!hit) break;
    const uint8_t* b = hit;
    while (b > open && kWhiteSpace[b[-1]]) --b;
    if (b - open >= 4 && std::memcmp(b - 4, "<!--", 4) == 0)
      if (const uint8_t* close = MatchKeepComment(b - 4, end_, kKeepEndName)) return close;
    from = hit + 1;
  }
  if (!unclosedMarked_) unclosedMarked_ = p;
  return end_;
}

// A "<" that no tag follows ends after its first ">", or before the next
// "<" when that comes first; quotation marks do not count.
const uint8_t* TTagScanner::FindNamelessEnd(const uint8_t* p) const {
  while (p < end_ && !kAngle[*p]) ++p;
  if (p == end_ || *p == '<') return p;
  return p + 1;
}

// PLAINTEXT is never closed: its start tag takes the rest of the text.
bool TTagScanner::IsPlaintext(const TTagStackEntry& e) const {
  static constexpr char kName[] = "plaintext";
  if (e.NameLength != sizeof kName - 1) return false;
  for (size_t i = 0; i < e.NameLength; ++i)
    if ((e.NamePos[i] | 0x20u) != static_cast<unsigned char>(kName[i])) return false;
  const uint8_t* after = e.NamePos + e.NameLength;
  return after == end_ || kTagSpace[*after] || *after == '/' || *after == '>';
}

// A non-HTML element runs from its start tag through the first end tag of
// exactly its own name: "</", the name, then white space, "/", ">" or the
// end of the text.
const uint8_t* TTagScanner::FindNonHTMLEnd(const uint8_t* afterName, TTagStackEntry& e) const {
  const uint8_t* gt;
  if (regions_) {
    gt = FindTagEndKeeping(afterName, false, e.HoldsRegion);
    if (gt == end_) return end_;
    --gt;
  } else {
    gt = FindByte(afterName, end_, '>');
    if (gt == end_) return end_;
  }
  const size_t n = e.NameLength;
  const bool keepAtLt = regions_ && regionFirst_['<'];
  for (const uint8_t* p = FindByte(gt + 1, end_, '<'); p < end_; p = FindByte(p + 1, end_, '<')) {
    if (keepAtLt) {
      // Server code inside the element: a "</script>" in it ends nothing.
      TKeptKind kind = kkNone;
      if (const uint8_t* regionEnd = RegionEnd(p, kind)) {
        e.HoldsRegion = true;
        Tally(kind, p);
        if (regionEnd == end_) return end_;
        p = regionEnd - 1;
        continue;
      }
    }
    if (static_cast<size_t>(end_ - p) < n + 2 || p[1] != '/') continue;
    const uint8_t* name = p + 2;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i)
      same = core::FoldAscii(name[i]) == core::FoldAscii(e.NamePos[i]);
    if (!same) continue;
    const uint8_t* after = name + n;
    if (after < end_ && !kWhiteSpace[*after] && *after != '/' && *after != '>') continue;
    const uint8_t* close = FindByte(after, end_, '>');
    return close == end_ ? end_ : close + 1;
  }
  return end_;
}

// A comment "<!--" ends after the first "-->" whose dashes come after "<!"
// (so "<!-->" and "<!--->" end at once) or the first "--!>" after "<!--";
// a bogus comment "<!-x" ends after its first ">".
// The search for the ">" begins at `from` (or where the comment allows it).
const uint8_t* TTagScanner::FindCommentEnd(const uint8_t* start, const uint8_t* from) const {
  const uint8_t* firstDash = start + 2;
  if (end_ - start < 4 || start[3] != '-') {
    const uint8_t* gt = FindByte(std::max(from, start + 3), end_, '>');
    return gt == end_ ? end_ : gt + 1;
  }
  for (const uint8_t* gt = FindByte(std::max(from, start + 4), end_, '>'); gt < end_;
       gt = FindByte(gt + 1, end_, '>')) {
    if (gt[-1] == '-' && gt[-2] == '-' && gt - 2 >= firstDash) return gt + 1;
    if (gt[-1] == '!' && gt[-2] == '-' && gt[-3] == '-' && gt - 3 >= start + 4) return gt + 1;
  }
  return end_;
}

// A comment with kept regions skipped whole: the comment ends at the first
// end after its last region.
const uint8_t* TTagScanner::FindCommentEndKeeping(const uint8_t* start, bool& holds) const {
  const uint8_t* from = start + 3;
  const uint8_t* end = nullptr;
  for (;;) {
    // As for quoted values: the end found before stands until a region
    // runs past it.
    if (!end || end - 1 < from) end = FindCommentEnd(start, from);
    const uint8_t* regionEnd = nullptr;
    TKeptKind kind = kkNone;
    const uint8_t* r = FirstRegion(from, end, regionEnd, kind);
    if (!r) return end;
    holds = true;
    Tally(kind, r);
    if (regionEnd >= end_) return end_;
    from = regionEnd;
  }
}

// A kept region from `e.Start` to `end` as one lexeme.
const uint8_t* TTagScanner::KeptLexeme(TTagStackEntry& e, const uint8_t* end,
                                       TKeptKind kind) const {
  e.LexemType = ltKept;
  e.Kept = kind;
  e.Actions = {};
  e.Offset = static_cast<uint32_t>(e.Start - begin_);
  e.Length = static_cast<size_t>(end - e.Start);
  Tally(kind, e.Start);
  return end;
}

// The kept region at `p` as a lexeme (`e` is set up for `p`), or null.
const uint8_t* TTagScanner::KeptAt(const uint8_t* p, TTagStackEntry& e) const {
  TKeptKind kind = kkNone;
  const uint8_t* end = RegionEnd(p, kind);
  return end ? KeptLexeme(e, end, kind) : nullptr;
}

template <TTagScanner::TMode kMode>
const uint8_t* TTagScanner::NextLexemeIn(const uint8_t* p, TTagStackEntry& e) const {
  constexpr bool kRegions = kMode != mdPlain;
  constexpr bool kMarks = kMode == mdMarks;
  e.Start = p;
  e.NamePos = p;
  e.NameLength = 0;
  e.ReplacementText = nullptr;
  e.ReplacementLength = 0;
  e.OutStart = kNoOutput;
  e.OutEnd = kNoOutput;
  e.Kinds = {};
  e.StrayQuotes = false;
  e.HoldsRegion = false;
  e.Kept = kkNone;
  e.Offset = 0;

  if (*p != '<') {
    const uint8_t* q;
    if (!kMarks || textMarkFirst_.empty()) {
      q = FindByte(p + 1, end_, '<');
    } else {
      if (regionFirst_[*p])
        if (const uint8_t* kept = KeptAt(p, e)) return kept;
      q = TextEnd(p);
    }
    e.LexemType = ltText;
    e.Actions = {};
    e.Length = static_cast<size_t>(q - p);
    return q;
  }

  const uint8_t c1 = p + 1 < end_ ? p[1] : 0;
  const uint8_t* q;
  // A template mark that begins with "<".
  if (kMarks && markAtLt_)
    if (const uint8_t* kept = KeptAt(p, e)) return kept;
  if (c1 == '!') {
    if (p + 2 < end_ && p[2] == '-') {
      if ((q = MarkedRegionEnd(p))) return KeptLexeme(e, q, kkMarked);
      e.LexemType = ltComment;
      e.Actions = deleteHtmlComments_ ? TTagActions{taDeleteTag} : TTagActions{taNothingToDo};
      q = kRegions ? FindCommentEndKeeping(p, e.HoldsRegion) : FindCommentEnd(p, p + 3);
    } else {
      e.LexemType = ltDeclaration;
      e.Actions = deleteSgmlComments_ ? TTagActions{taDeleteTag} : TTagActions{taNothingToDo};
      q = kRegions ? FindTagEndKeeping(p + 2, preProcessStrings_, e.HoldsRegion)
                   : FindTagEnd(p + 2);
    }
    e.Length = static_cast<size_t>(q - p);
    return q;
  }

  const bool endTag = c1 == '/';
  if (endTag && p + 2 == end_) {
    // "</" closing the text is text to a browser.
    e.LexemType = ltText;
    e.Actions = {};
    e.Length = 2;
    return end_;
  }
  e.LexemType = endTag ? ltEndTag : ltStartTag;
  e.NamePos = p + (endTag ? 2 : 1);
  if (e.NamePos > end_) e.NamePos = end_;
  const uint8_t* n = e.NamePos;
  size_t hash = kHashSeed;
  // A start tag's name begins with a letter: "<1" starts no tag.
  if (endTag || n == end_ || !IsDigit(*n))
    while (n < end_ && kNameChars[*n]) hash = HashStep(hash, *n++);
  e.NameLength = static_cast<size_t>(n - e.NamePos);
  e.Offset = static_cast<uint32_t>(e.NamePos - begin_);

  // A "<" that no name follows is text to a browser: such a lexeme has no
  // row in the table and stays a start tag with an empty name.
  const bool nameless = !endTag && e.NameLength == 0;
  // Server code: "<?" and "<%" open no tag.
  if (kRegions && nameless && keepServer_ && (c1 == '?' || c1 == '%'))
    if (const uint8_t* kept = KeptAt(p, e)) return kept;
  const TTagDesc* row = nameless ? nullptr : Lookup(e.NamePos, e.NameLength, hash);
  if (!row) {
    e.Actions = defaultAction_;
    e.Kinds = TTagKinds{tkUnlisted};
  } else {
    e.Actions = row->Actions;
    e.Kinds = row->Kinds;
    if (!row->Replacement.empty()) {
      e.ReplacementText = row->Replacement.data();
      e.ReplacementLength = row->Replacement.size();
    }
    if (!endTag) {
      if (e.Kinds.Contains(tkSingle))
        e.LexemType = ltSingleTag;
      else if (e.Kinds.Contains(tkNonHTML))
        e.LexemType = ltNonHTML;
    }
  }

  if (nameless)
    q = FindNamelessEnd(n);
  else if (e.LexemType == ltNonHTML)
    q = IsPlaintext(e) ? end_ : FindNonHTMLEnd(n, e);
  else if (preProcessStrings_ && e.NameLength > 0 && IsLetter(*e.NamePos))
    q = !kRegions ? ReadAttributes(n, end_, e.StrayQuotes, nullptr)
        : kMarks  ? ReadAttributesImpl<true>(this, n, end_, e.StrayQuotes, e.HoldsRegion, nullptr,
                                             nullptr, true)
                  : ReadAttributesKeeping(n, e);
  else if (kRegions)
    q = FindTagEndKeeping(n, preProcessStrings_, e.HoldsRegion);
  else
    q = FindTagEnd(n);
  e.Length = static_cast<size_t>(q - p);
  return q;
}

template const uint8_t* TTagScanner::NextLexemeIn<TTagScanner::mdPlain>(const uint8_t*,
                                                                        TTagStackEntry&) const;
template const uint8_t* TTagScanner::NextLexemeIn<TTagScanner::mdServerCode>(
    const uint8_t*, TTagStackEntry&) const;
template const uint8_t* TTagScanner::NextLexemeIn<TTagScanner::mdMarks>(const uint8_t*,
                                                                        TTagStackEntry&) const;

const uint8_t* TTagScanner::NextLexeme(const uint8_t* p, TTagStackEntry& e) const {
  switch (mode_) {
    case mdPlain: return NextLexemeIn<mdPlain>(p, e);
    case mdServerCode: return NextLexemeIn<mdServerCode>(p, e);
    case mdMarks: break;
  }
  return NextLexemeIn<mdMarks>(p, e);
}

}  // namespace pellucid::engine
