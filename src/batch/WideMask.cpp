#include "batch/WideMask.h"

#include <locale.h>
#include <wctype.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "core/StringUtils.h"
#include "platform/CodePage.h"

namespace pellucid::batch {

namespace {

// The matcher's backtracking depth is bounded by this, so no name can make
// it grow without limit.
constexpr int kMaxWildcards = 30;

bool IsSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDFFF;
}
bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Sets fold a-z only, whatever the code page.
char16_t FoldSetUnit(char16_t u) {
  return (u >= 'a' && u <= 'z') ? static_cast<char16_t>(u - ('a' - 'A')) : u;
}

char16_t UpperNonAscii(char16_t u) {
  // The C.UTF-8 locale carries the Unicode simple case mappings and does not
  // depend on the user's locale settings.
  static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  if (unicode == locale_t{} || IsSurrogate(u)) return u;
  const wint_t upper = towupper_l(u, unicode);
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : u;
}

inline char16_t UpperUnit(char16_t u) {
  if (u < 0x80) return FoldSetUnit(u);
  return UpperNonAscii(u);
}

// The name's unit at `pos`, 0 at and beyond its end.
inline char16_t UnitAt(std::u16string_view name, size_t pos) {
  return pos < name.size() ? name[pos] : char16_t{0};
}

using TUnitSet = std::bitset<65536>;

// Units that the code page writes as exactly one byte without substitution.
// Conversions run without best-fit fallbacks, so every such unit is the image
// of its byte: probing the 256 bytes finds them all. Built once per code page
// and kept for the life of the process.
const TUnitSet& ConvertibleUnits(unsigned codePage) {
  static std::mutex mutex;
  static std::map<unsigned, std::unique_ptr<TUnitSet>> tables;
  std::lock_guard lock(mutex);
  std::unique_ptr<TUnitSet>& table = tables[codePage];
  if (!table) {
    auto units = std::make_unique<TUnitSet>();
    for (int b = 0; b < 256; ++b) {
      const std::u16string wide =
          platform::MultiByteToWide(std::string(1, static_cast<char>(b)), codePage);
      if (wide.size() != 1 || IsSurrogate(wide[0])) continue;
      bool lossless = true;
      if (platform::WideToMultiByte(wide, codePage, &lossless).size() == 1 && lossless)
        units->set(wide[0]);
    }
    table = std::move(units);
  }
  return *table;
}

}  // namespace

EWideMaskException::EWideMaskException(std::string_view mask, int position)
    : std::runtime_error("'" + std::string(mask) + "' is an invalid mask at (" +
                         std::to_string(position) + ")") {}

TWideMask::TWideMask(std::string_view mask) {
  Compile(core::Utf8ToUtf16(mask), &mask);
}

TWideMask::TWideMask(std::u16string_view mask) {
  Compile(mask, nullptr);
}

void TWideMask::Invalid(std::u16string_view mask, const std::string_view* text, size_t position) {
  throw EWideMaskException(text ? *text : std::string_view(core::Utf16ToUtf8(mask)),
                           static_cast<int>(position));
}

void TWideMask::Compile(std::u16string_view mask, const std::string_view* text) {
  const size_t n = mask.size();
  states_.reserve(n + 1);
  bool skipTo = false;
  // `position` is 1-based, for the message.
  auto write = [&](TMaskState state, size_t position) {
    if (skipTo) {
      if (wildcards_ == kMaxWildcards) Invalid(mask, text, position);
      state.Wildcard = static_cast<uint8_t>(wildcards_++);
    }
    state.SkipTo = skipTo;
    states_.push_back(state);
    skipTo = false;
  };

  size_t i = 0;
  while (i < n) {
    const char16_t u = mask[i];
    TMaskState state;
    if (u == '*') {
      skipTo = true;
      ++i;
    } else if (u == '?') {
      // After "*" a "?" adds nothing: "*?" matches what "*" matches.
      state.Kind = mkAny;
      if (!skipTo) write(state, i + 1);
      ++i;
    } else if (u == '[') {
      if (!convertible_) convertible_ = &ConvertibleUnits(platform::SystemAnsiCodePage());
      state.Kind = mkSet;
      state.Set = static_cast<uint32_t>(sets_.size());
      sets_.emplace_back();
      i = ReadSet(mask, i + 1, state, sets_.back(), text);
      write(state, i + 1);
      ++i;
    } else if (IsSurrogate(u)) {
      // A lone surrogate at the very end pairs with the name's end (0), so
      // it matches a name that ends with the same lone unit.
      state.Kind = mkPair;
      state.Ch = u;
      state.Ch2 = UnitAt(mask, i + 1);
      write(state, i + 1);
      i += 2;
    } else {
      state.Kind = mkLiteral;
      state.Ch = UpperUnit(u);
      write(state, i + 1);
      ++i;
    }
  }
  write(TMaskState{}, n + 1);
}

size_t TWideMask::ReadSet(std::u16string_view mask, size_t i, TMaskState& state,
                          std::bitset<256>& set, const std::string_view* text) const {
  const size_t n = mask.size();
  const TUnitSet& convertible = *convertible_;
  if (i < n && mask[i] == '!') {
    state.Negate = true;
    ++i;
  }
  bool haveLast = false;
  char16_t last = 0;
  while (i < n && mask[i] != ']') {
    const char16_t u = mask[i];
    if (IsSurrogate(u)) {
      i += 2;  // a supplementary character cannot be a member
      continue;
    }
    if (u == '-') {
      if (!haveLast) Invalid(mask, text, i + 1);
      if (++i >= n) Invalid(mask, text, n + 1);
      if (!convertible[mask[i]]) Invalid(mask, text, i + 1);
      const char16_t to = FoldSetUnit(mask[i]);
      for (unsigned c = last; c <= to; ++c) {
        if (!convertible[c]) Invalid(mask, text, i + 1);
        set.set(c & 0xFF);
      }
      ++i;
      continue;
    }
    if (!convertible[u]) Invalid(mask, text, i + 1);
    last = FoldSetUnit(u);
    haveLast = true;
    set.set(last & 0xFF);
    ++i;
  }
  if (i >= n) Invalid(mask, text, n + 1);
  if (set.none()) Invalid(mask, text, i + 1);
  return i;
}

bool TWideMask::SetAccepts(const TMaskState& s, char16_t unit) const {
  // A unit outside the code page is no member, not even of a negated set.
  return (*convertible_)[unit] && sets_[s.Set][FoldSetUnit(unit) & 0xFF] != s.Negate;
}

size_t TWideMask::SkipTo(const TMaskState& s, std::u16string_view name, size_t pos) const {
  const size_t len = name.size();
  switch (s.Kind) {
    case mkLiteral:
      if (s.Ch == 0) return len;
      while (pos < len && UpperUnit(name[pos]) != s.Ch) ++pos;
      return pos;
    case mkSet:
      while (pos < len && !SetAccepts(s, name[pos])) ++pos;
      return pos;
    case mkPair:
      while (pos < len) {
        if (name[pos] == s.Ch && UnitAt(name, pos + 1) == s.Ch2) return pos;
        pos += (IsHighSurrogate(name[pos]) && IsLowSurrogate(UnitAt(name, pos + 1))) ? 2 : 1;
      }
      return len;
    case mkAny:
      break;
  }
  return pos;
}

bool TWideMask::Test(const TMaskState& s, std::u16string_view name, size_t& pos) const {
  const size_t len = name.size();
  switch (s.Kind) {
    case mkLiteral:
      if (UpperUnit(UnitAt(name, pos)) != s.Ch) return false;
      break;
    case mkAny:
      if (pos >= len) return false;
      break;
    case mkSet:
      if (pos >= len || !SetAccepts(s, name[pos])) return false;
      break;
    case mkPair:
      if (UnitAt(name, pos) != s.Ch || UnitAt(name, pos + 1) != s.Ch2) return false;
      ++pos;
      break;
  }
  // The end of the name (a final state, or a pair closed by it) is never
  // passed, so later states read nothing beyond it.
  pos = std::min(pos + 1, len);
  return true;
}

// Tries the states from `state` on, where `state` is the first state or one
// with SkipTo. Each retry of a wildcard one unit further on is what the
// backtracking stack of a plain matcher would pop; here it is the loop, and
// the recursion depth is bounded by the wildcard count.
bool TWideMask::MatchFrom(std::u16string_view name, size_t pos, size_t state,
                          uint64_t* failed) const {
  const TMaskState& first = states_[state];
  const size_t len = name.size();
  for (;;) {
    size_t at = pos;
    if (first.SkipTo) {
      // A later wildcard can be reached at the same position along many
      // paths ("*a*a*a*b" against "aaaa..."); the outcome depends only on
      // the position, so each pair is tried once.
      if (first.Wildcard > 0) {
        const size_t bit = (first.Wildcard - 1u) * (len + 1) + pos;
        if (failed[bit / 64] & (uint64_t{1} << (bit % 64))) return false;
        failed[bit / 64] |= uint64_t{1} << (bit % 64);
      }
      at = SkipTo(first, name, pos);
    }
    size_t p = at;
    size_t i = state;
    bool passed = true;
    do {
      if (!Test(states_[i], name, p)) {
        passed = false;
        break;
      }
    } while (++i < states_.size() && !states_[i].SkipTo);
    if (passed && (i == states_.size() || MatchFrom(name, p, i, failed))) return true;
    if (!first.SkipTo || at >= len) return false;
    pos = at + 1;
  }
}

bool TWideMask::Matches(std::u16string_view fileName) const {
  uint64_t local[16];
  std::unique_ptr<uint64_t[]> heap;
  uint64_t* failed = local;
  if (wildcards_ > 1) {
    const size_t bits = static_cast<size_t>(wildcards_ - 1) * (fileName.size() + 1);
    const size_t words = (bits + 63) / 64;
    if (words > std::size(local)) {
      heap = std::make_unique<uint64_t[]>(words);
      failed = heap.get();
    } else {
      std::fill_n(local, words, 0);
    }
  }
  return MatchFrom(fileName, 0, 0, failed);
}

bool TWideMask::Matches(std::string_view fileName) const {
  return Matches(core::Utf8ToUtf16(fileName));
}

std::u16string WideUpperCase(std::u16string_view text) {
  std::u16string upper(text);
  for (char16_t& u : upper) u = UpperUnit(u);
  return upper;
}

bool MaskMatches(std::string_view fileName, std::string_view mask) {
  return TWideMask(mask).Matches(fileName);
}

bool CheckMaskList(std::span<const std::string> masks, std::string& message) {
  try {
    for (const std::string& mask : masks) TWideMask{mask};
  } catch (const EWideMaskException& e) {
    message = e.what();
    return false;
  }
  return true;
}

TCompiledMaskLists::TCompiledMaskLists(std::span<const std::string> include,
                                       std::span<const std::string> exclude)
    : include_(CompileList(include)), exclude_(CompileList(exclude)) {}

std::vector<TCompiledMaskLists::TEntry> TCompiledMaskLists::CompileList(
    std::span<const std::string> texts) {
  std::vector<TEntry> entries(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    try {
      entries[i].mask.emplace(texts[i]);
    } catch (const EWideMaskException& e) {
      entries[i].error = e;
    }
  }
  return entries;
}

bool TCompiledMaskLists::MatchesEntry(const TEntry& entry, std::u16string_view fileName,
                                      const TMaskErrorHandler& onError, bool& failed) {
  if (entry.mask) return entry.mask->Matches(fileName);
  if (!onError) throw *entry.error;
  onError(entry.error->what());
  failed = true;
  return false;
}

bool TCompiledMaskLists::Matches(std::u16string_view fileName,
                                 const TMaskErrorHandler& onError) const {
  bool failed = false;
  for (const TEntry& include : include_) {
    if (!MatchesEntry(include, fileName, onError, failed)) {
      if (failed) return false;
      continue;
    }
    for (const TEntry& exclude : exclude_)
      if (MatchesEntry(exclude, fileName, onError, failed) || failed) return false;
    return true;
  }
  return false;
}

bool TCompiledMaskLists::Matches(std::string_view fileName, std::u16string& wide,
                                 const TMaskErrorHandler& onError) const {
  if (std::all_of(fileName.begin(), fileName.end(),
                  [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    wide.resize(fileName.size());
    std::copy(fileName.begin(), fileName.end(), wide.begin());
  } else {
    wide = core::Utf8ToUtf16(fileName);
  }
  return Matches(std::u16string_view(wide), onError);
}

bool NameMatchesMaskLists(std::string_view fileName, std::span<const std::string> include,
                          std::span<const std::string> exclude, const TMaskErrorHandler& onError) {
  std::u16string wide;
  return TCompiledMaskLists(include, exclude).Matches(fileName, wide, onError);
}

}  // namespace pellucid::batch
