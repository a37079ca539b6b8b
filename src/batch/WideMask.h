#pragma once

// File-name masks ("*.htm?", "[a-c]*.html", "[!_]*") matched without regard
// to case, and the include/exclude mask lists of a folder item.
//
// Masks and names are UTF-8 text; matching works on their UTF-16 units, so
// "?" takes one unit and a supplementary character needs "??". Literal mask
// characters and name characters compare by their Unicode upper case; inside
// "[...]" only a-z fold, and a set member must be a character that the ANSI
// code page writes as exactly one byte.
//
// File names on Linux are bytes. A name that is not valid UTF-8 is matched
// with each malformed byte read as U+FFFD (core::Utf8ToUtf16): "*", "?" and
// literals around it still apply, a set never accepts it.

#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pellucid::batch {

// "'<mask>' is an invalid mask at (<position>)": the position is 1-based in
// UTF-16 units, the mask's length plus one when compilation reached its end.
class EWideMaskException : public std::runtime_error {
 public:
  EWideMaskException(std::string_view mask, int position);
};

// Receives the message of an invalid mask met while matching a name.
using TMaskErrorHandler = std::function<void(const std::string& message)>;

class TWideMask {
 public:
  // Throws EWideMaskException.
  explicit TWideMask(std::string_view mask);
  explicit TWideMask(std::u16string_view mask);

  bool Matches(std::string_view fileName) const;
  bool Matches(std::u16string_view fileName) const;

 private:
  enum TMaskStateKind : uint8_t { mkLiteral, mkAny, mkSet, mkPair };
  struct TMaskState {
    TMaskStateKind Kind = mkLiteral;
    bool SkipTo = false;
    bool Negate = false;
    // Wildcard ordinal of a SkipTo state, for the matcher's memory of
    // failed tries.
    uint8_t Wildcard = 0;
    // Literal: the upper-cased unit, 0 for the end of the name. Pair: both
    // units.
    char16_t Ch = 0;
    char16_t Ch2 = 0;
    uint32_t Set = 0;  // index into sets_
  };
  using TUnitSet = std::bitset<65536>;

  // `text` is the mask as given, for the message of an invalid mask; null
  // when it was given as UTF-16.
  void Compile(std::u16string_view mask, const std::string_view* text);
  size_t ReadSet(std::u16string_view mask, size_t i, TMaskState& state, std::bitset<256>& set,
                 const std::string_view* text) const;
  [[noreturn]] static void Invalid(std::u16string_view mask, const std::string_view* text,
                                   size_t position);
  bool MatchFrom(std::u16string_view name, size_t pos, size_t state, uint64_t* failed) const;
  size_t SkipTo(const TMaskState& s, std::u16string_view name, size_t pos) const;
  bool Test(const TMaskState& s, std::u16string_view name, size_t& pos) const;
  bool SetAccepts(const TMaskState& s, char16_t unit) const;

  std::vector<TMaskState> states_;
  std::vector<std::bitset<256>> sets_;
  int wildcards_ = 0;
  // Units the ANSI code page writes as one byte; only masks with sets need it.
  const TUnitSet* convertible_ = nullptr;
};

// Upper-cases unit by unit, as mask literals and the names they meet are.
std::u16string WideUpperCase(std::u16string_view text);

// Compiles the mask, matches once and forgets it.
bool MaskMatches(std::string_view fileName, std::string_view mask);

// Compiles every mask in order; on the first invalid one puts its message
// into `message` and returns false. Other exceptions pass through.
bool CheckMaskList(std::span<const std::string> masks, std::string& message);

// An include list and an exclude list compiled once, for matching the many
// names of a folder scan. An invalid mask is kept as its message and
// reported only when matching reaches it.
class TCompiledMaskLists {
 public:
  TCompiledMaskLists(std::span<const std::string> include, std::span<const std::string> exclude);

  // The first include mask that matches selects the name unless an exclude
  // mask matches too. An invalid mask goes to `onError` and deselects the
  // name; without a handler EWideMaskException is thrown.
  bool Matches(std::u16string_view fileName, const TMaskErrorHandler& onError) const;
  // The same for a UTF-8 name; `wide` is scratch space kept by the caller so
  // that plain ASCII names cost no allocation.
  bool Matches(std::string_view fileName, std::u16string& wide,
               const TMaskErrorHandler& onError) const;

 private:
  struct TEntry {
    std::optional<TWideMask> mask;
    std::optional<EWideMaskException> error;  // when the text was invalid
  };
  static std::vector<TEntry> CompileList(std::span<const std::string> texts);
  static bool MatchesEntry(const TEntry& entry, std::u16string_view fileName,
                           const TMaskErrorHandler& onError, bool& failed);

  std::vector<TEntry> include_;
  std::vector<TEntry> exclude_;
};

// `fileName` is a name without its folder. An empty exclude list stands for
// none, as does an empty handler (invalid masks then throw).
bool NameMatchesMaskLists(std::string_view fileName, std::span<const std::string> include,
                          std::span<const std::string> exclude = {},
                          const TMaskErrorHandler& onError = {});

}  // namespace pellucid::batch
