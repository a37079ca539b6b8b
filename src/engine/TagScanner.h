#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Options.h"

namespace pellucid::engine {

enum TTagKind : uint8_t { tkBlock, tkSingle, tkNonHTML, tkUnlisted };
using TTagKinds = TSet<TTagKind>;

enum TLexemType : uint8_t {
  ltText,
  ltStartTag,
  ltEndTag,
  ltSingleTag,
  ltDeclaration,
  ltComment,
  ltNonHTML,
  ltKept,  // a region copied byte for byte: server code, a template region, a marked region
};

// What a kept region is.
enum TKeptKind : uint8_t { kkNone, kkServerCode, kkTemplate, kkMarked };

// One row of the tag table.
struct TTagDesc {
  std::string Name;         // as last written in a list
  std::string Replacement;  // empty: none
  TTagKinds Kinds;
  TTagActions Actions;
};

// Output position of a lexeme that was not written.
inline constexpr size_t kNoOutput = static_cast<size_t>(-1);

// One lexeme as the scanner found it; the entries of a pass's tag stack.
struct TTagStackEntry {
  const uint8_t* Start = nullptr;
  size_t Length = 0;
  const uint8_t* NamePos = nullptr;
  size_t NameLength = 0;
  const char* ReplacementText = nullptr;
  size_t ReplacementLength = 0;
  size_t OutStart = kNoOutput;
  size_t OutEnd = kNoOutput;
  TLexemType LexemType = ltText;
  TTagActions Actions;
  TTagKinds Kinds;
  // A tag read with quoted values that holds a quotation mark a browser
  // takes as an ordinary character (it opens no value).
  bool StrayQuotes = false;
  // A tag, comment, declaration or non-HTML element with a kept region
  // inside: it is written whole, never deleted.
  bool HoldsRegion = false;
  TKeptKind Kept = kkNone;  // of an ltKept lexeme
  uint32_t Offset = 0;

  bool HasReplacement() const { return ReplacementText != nullptr; }
  std::string_view Name() const {
    return {reinterpret_cast<const char*>(NamePos), NameLength};
  }
};

// Byte classes of the scanner.
struct CharClass {
  static constexpr std::array<bool, 256> Make(std::string_view members, bool alnum) {
    std::array<bool, 256> t{};
    if (alnum) {
      for (int c = '0'; c <= '9'; ++c) t[static_cast<size_t>(c)] = true;
      for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<size_t>(c)] = true;
      for (int c = 'a'; c <= 'z'; ++c) t[static_cast<size_t>(c)] = true;
    }
    for (char c : members) t[static_cast<unsigned char>(c)] = true;
    return t;
  }
};
inline constexpr std::array<bool, 256> kNameChars = CharClass::Make("", true);
inline constexpr std::array<bool, 256> kWhiteSpace = CharClass::Make("\t\n\r ", false);

// The tag table built from the options, and the scanner that cuts a
// document into lexemes with it. The scanner only reads the text.
class TTagScanner {
 public:
  // Empties the table and fills it from the options' lists.
  void BuildTagTable(const TOpt& opt);
  const std::vector<TTagDesc>& Table() const { return table_; }

  // The row whose name equals the `length` bytes at `name` without regard to
  // case, or null.
  const TTagDesc* FindTag(const char* name, size_t length) const;
  // The row for `name`, created with the default actions when missing; a
  // non-empty replacement overwrites the row's.
  TTagDesc& AddTag(std::string_view name, std::string_view replacement);

  // Sets the text that lexemes are read from: [begin, end). Offsets in
  // entries count from `begin`.
  void SetText(const uint8_t* begin, const uint8_t* end) {
    begin_ = begin;
    end_ = end;
  }
  // Reads one lexeme at `p` (before the end of the text) into `e` and
  // returns the position after it.
  const uint8_t* NextLexeme(const uint8_t* p, TTagStackEntry& e) const;

  // What the scanner looks for besides markup: nothing, server code, or
  // template marks (and server code when it is kept). A pass reads with
  // NextLexemeIn of the mode, so that each mode has a loop of its own.
  enum TMode : uint8_t { mdPlain, mdServerCode, mdMarks };
  TMode Mode() const { return mode_; }
  template <TMode kMode>
  const uint8_t* NextLexemeIn(const uint8_t* p, TTagStackEntry& e) const;

  // Reads the rest of a tag from `p` (the end of its name characters) as a
  // browser does: a quotation mark opens a value only after an attribute
  // name and "="; anywhere else it is an ordinary character, which sets
  // `stray`. Appends the marks that open values to `marks` when given and
  // returns the position after the ">" that ends the tag, or `end`.
  static const uint8_t* ReadAttributes(const uint8_t* p, const uint8_t* end, bool& stray,
                                       std::vector<const uint8_t*>* marks);

  // A span of the text: [first, second).
  using TSpan = std::pair<const uint8_t*, const uint8_t*>;
  // The same for a tag that holds kept regions: the regions are skipped
  // whole and appended to `regions`.
  const uint8_t* ReadAttributesKeeping(const uint8_t* p, const uint8_t* end, bool& stray,
                                       std::vector<const uint8_t*>* marks,
                                       std::vector<TSpan>* regions) const;

  // True when the options ask for kept regions of any kind other than the
  // marked ones (which are always recognised).
  bool KeepsRegions() const { return regions_; }
  // The end of the kept region that opens at `p`, or null; `kind` tells what
  // it is. A region that is never closed runs to the end of the text.
  const uint8_t* RegionEnd(const uint8_t* p, TKeptKind& kind) const;

  // Counts of the regions read since ResetCounts, by kind, and the first
  // marked region that was not closed (null: none).
  void ResetCounts() const {
    counts_ = {};
    unclosedMarked_ = nullptr;
  }
  uint32_t Count(TKeptKind kind) const { return counts_[kind]; }
  const uint8_t* UnclosedMarked() const { return unclosedMarked_; }
  // What was wrong with the options' KeepDelimiters (each bad pair ignored).
  const std::vector<std::string>& OptionProblems() const { return optionProblems_; }

 private:
  int FindIndex(const char* name, size_t length) const;
  // A hash of a name that letter case does not change.
  static constexpr size_t kHashSeed = 0xCBF29CE484222325ull;
  static size_t HashStep(size_t h, uint8_t c) { return (h ^ (c | 0x20u)) * 0x100000001B3ull; }
  static size_t HashFinish(size_t h, size_t length) {
    h ^= length * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 29);
  }
  static size_t HashName(const uint8_t* name, size_t length) {
    size_t h = kHashSeed;
    for (size_t i = 0; i < length; ++i) h = HashStep(h, name[i]);
    return HashFinish(h, length);
  }
  void BuildIndex() const;
  const TTagDesc* Lookup(const uint8_t* name, size_t length, size_t hash) const;
  const uint8_t* FindTagEnd(const uint8_t* p) const;
  const uint8_t* FindNamelessEnd(const uint8_t* p) const;
  bool IsPlaintext(const TTagStackEntry& e) const;
  const uint8_t* FindNonHTMLEnd(const uint8_t* afterName, TTagStackEntry& e) const;
  const uint8_t* FindCommentEnd(const uint8_t* start, const uint8_t* from) const;
  const uint8_t* FindCommentEndKeeping(const uint8_t* start, bool& holds) const;
  const uint8_t* FindTagEndKeeping(const uint8_t* p, bool quotes, bool& holds) const;
  const uint8_t* MarkedRegionEnd(const uint8_t* p) const;
  const uint8_t* TextEnd(const uint8_t* p) const;
  // The first kept region that opens in [p, lim): its start, or null;
  // `regionEnd` and `kind` receive its end and kind.
  const uint8_t* FirstRegion(const uint8_t* p, const uint8_t* lim, const uint8_t*& regionEnd,
                             TKeptKind& kind) const;
  // `self` (the scanner whose regions are kept) is used only when kKeeping.
  template <bool kKeeping>
  static const uint8_t* ReadAttributesImpl(const TTagScanner* self, const uint8_t* p,
                                           const uint8_t* end, bool& stray, bool& holds,
                                           std::vector<const uint8_t*>* marks,
                                           std::vector<TSpan>* regions, bool tally);
  const uint8_t* CloseQuoteKeeping(const uint8_t* p, const uint8_t* end, bool& holds,
                                   std::vector<TSpan>* regions, bool tally) const;
  void Tally(TKeptKind kind, const uint8_t* start) const;
  const uint8_t* KeptAt(const uint8_t* p, TTagStackEntry& e) const;
  const uint8_t* ReadAttributesKeeping(const uint8_t* nameEnd, TTagStackEntry& e) const;
  const uint8_t* KeptLexeme(TTagStackEntry& e, const uint8_t* end, TKeptKind kind) const;
  void SetUpRegions(const TOpt& opt);

  std::vector<TTagDesc> table_;
  mutable std::vector<int> index_;
  mutable bool indexDirty_ = true;
  TTagActions defaultAction_;
  bool deleteHtmlComments_ = false;
  bool deleteSgmlComments_ = false;
  bool preProcessStrings_ = false;
  bool keepServer_ = false;
  bool regions_ = false;  // server code or template marks
  TMode mode_ = mdServerCode;
  bool markAtLt_ = false;  // an opening template mark begins with "<"
  std::vector<TKeepDelimiter> marks_;  // longest opening mark first
  std::string textMarkFirst_;          // first bytes of the opening marks, "<" left out
  std::array<bool, 256> regionFirst_{};  // bytes that may open a region
  std::array<uint8_t, 256> attrClass_{};  // the attribute classes with those bytes marked
  std::vector<std::string> optionProblems_;
  mutable std::array<uint32_t, 4> counts_{};
  mutable const uint8_t* unclosedMarked_ = nullptr;
  const uint8_t* begin_ = nullptr;
  const uint8_t* end_ = nullptr;
};

}  // namespace pellucid::engine

PELLUCID_ENUM_TYPE(pellucid::engine::TTagKind, "tkBlock", "tkSingle", "tkNonHTML", "tkUnlisted")
