#include "engine/Pellucid.h"

#include <unistd.h>

#include <bit>
#include <cstring>

#include "core/Format.h"
#include "core/StringUtils.h"
#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"
#include "platform/UnicodeTextTest.h"
#include "engine/Statistics.h"

namespace pellucid::engine {
namespace {

IProgressIndicator& NoProgress() {
  static IProgressIndicator none;
  return none;
}

constexpr TTagActions kDeleting{taDeleteTag, taDeleteOuterHTML};
constexpr std::array<bool, 256> kSpaceOrQuote = CharClass::Make("\t\n\r \"'", false);

static_assert(std::endian::native == std::endian::little,
              "the eight-byte text copy reads bytes in little-endian order");

// 0x80 in every byte of `v` that is zero, 0 in the others (exact, no
// borrows between bytes).
inline uint64_t ZeroBytes(uint64_t v) {
  constexpr uint64_t k7F = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t t = (v & k7F) + k7F;
  return ~(t | v | k7F);
}

// 0x80 in every byte of `v` that is TAB, LF, CR or blank.
inline uint64_t WhiteSpaceBytes(uint64_t v) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  return ZeroBytes(v ^ (kOnes * ' ')) | ZeroBytes(v ^ (kOnes * '\t')) |
         ZeroBytes(v ^ (kOnes * '\n')) | ZeroBytes(v ^ (kOnes * '\r'));
}
constexpr TTagActions kEndTagDeleting{taDeleteTag, taDeleteEndTag, taDeleteOuterHTML};

}  // namespace

EAssertionFailed::EAssertionFailed(const std::string& what, const char* file, int line)
    : std::logic_error("Assertion failed: " + what + " (" + file + ", line " +
                       std::to_string(line) + ")") {}

void ByteBuffer::Allocate(size_t capacity) {
  if (capacity <= capacity_ && data_) return;
  data_.reset(new uint8_t[capacity]);
  capacity_ = capacity;
}

void ByteBuffer::Reserve(size_t needed, size_t keep) {
  if (needed <= capacity_) return;
  size_t cap = capacity_ + capacity_ / 2;
  if (cap < needed) cap = needed;
  std::unique_ptr<uint8_t[]> grown(new uint8_t[cap]);
  if (keep) std::memcpy(grown.get(), data_.get(), keep);
  data_ = std::move(grown);
  capacity_ = cap;
}

// The state of one pass; nothing of it survives the pass.
class TPellucid::Pass {
 public:
  Pass(TPellucid& engine, const uint8_t* in, size_t length, ByteBuffer& out)
      : engine_(engine), in_(in), end_(in + length), length_(length), out_(out) {
    const TUserOptions uo = engine.opt_->GlobalUserOptions;
    deleteUselessCRLF_ = uo.Contains(uoDeleteUselessCRLF);
    deleteSpaces_ = uo.Contains(uoDeleteWastedSpacesInTags);
    deleteQuotes_ = uo.Contains(uoDeleteWastedQuotations);
    safe_ = kNameChars;
    for (char c : engine.opt_->SafeChars) safe_[static_cast<unsigned char>(c)] = true;
    stack_.resize(32);
    TTagStackEntry& root = stack_[0];
    root.Start = in;
    root.NamePos = in;
    root.Actions = uo.Contains(uoOptimizeNeighbouredWhiteSpace)
                       ? TTagActions{taDeleteNeighbouredWhiteSpace}
                       : TTagActions{taNothingToDo};
    context_ = root.Actions;
  }

  size_t Run() {
    TTagScanner& scanner = engine_.scanner_;
    scanner.SetText(in_, end_);
    scanner.ResetCounts();
    switch (scanner.Mode()) {
      case TTagScanner::mdPlain:
        ReadLexemes<TTagScanner::mdPlain>();
        break;
      case TTagScanner::mdServerCode:
        ReadLexemes<TTagScanner::mdServerCode>();
        break;
      case TTagScanner::mdMarks:
        ReadLexemes<TTagScanner::mdMarks>();
        break;
    }
    if (pos_ > length_)
      throw EAssertionFailed("the output of a pass is longer than its input", __FILE__, __LINE__);
    out_.Reserve(pos_ + 1, pos_);
    out_.Data()[pos_] = 0;
    return pos_;
  }

  // The lexemes of the pass, read by the scanner's loop for its mode.
  template <TTagScanner::TMode kMode>
  void ReadLexemes() {
    const TTagScanner& scanner = engine_.scanner_;
    IProgressIndicator& progress = *engine_.progress_;
    const bool showProgress = &progress != &NoProgress();
    const float scale = length_ ? 100.0f / static_cast<float>(length_) : 0.0f;
    const uint8_t* p = in_;
    // The stop signals and the progress are looked at on a coarse grain:
    // at the start of the pass and then every kCheckBytes of input or
    // kCheckLexemes lexemes, whichever comes first. Between two looks the
    // loop reads only the engine's own stop flag (one relaxed load).
    constexpr ptrdiff_t kCheckBytes = 64 * 1024;
    constexpr unsigned kCheckLexemes = 4096;
    const uint8_t* nextCheck = p;
    unsigned lexemes = 0;
    while (p < end_ && !engine_.Stopped()) {
      if (p >= nextCheck || ++lexemes >= kCheckLexemes) {
        if (engine_.CheckStopRequest()) break;
        if (showProgress) progress.SetStageProgress(static_cast<float>(p - in_) * scale);
        nextCheck = end_ - p > kCheckBytes ? p + kCheckBytes : end_;
        lexemes = 0;
      }
      const size_t index = depth_;
      TTagStackEntry& e = stack_[index];
      p = scanner.NextLexemeIn<kMode>(p, e);
      Handle(e);
      prevType_ = stack_[index].LexemType;
      prevKinds_ = stack_[index].Kinds;
    }
  }

 private:
  bool Suppressed() const {
    return context_.Contains(taDeleteOuterHTML) && !context_.Contains(taLeaveIntact);
  }

  // The white-space character that the collapsing text copy wrote last may
  // be taken back before a block tag, but only while it is still the last
  // byte of the output.
  bool RemovableWhiteSpace() const {
    return context_.Contains(taDeleteNeighbouredWhiteSpace) && prevType_ == ltText &&
           lastWasWhiteSpace_ && deleteUselessCRLF_ && pos_ == whiteSpaceEnd_;
  }
  void TakeBack() {
    --pos_;
    lastWasWhiteSpace_ = false;
  }

  void Write(const uint8_t* src, size_t n) {
    out_.Reserve(pos_ + n + 1, pos_);
    std::memcpy(out_.Data() + pos_, src, n);
    pos_ += n;
  }

  void Push() {
    ++depth_;
    if (depth_ > stack_.size() - 1) Grow();
  }

  // The stack of open elements is the only memory of a pass beyond its two
  // buffers; it may take kMaxStackBytes, so that any document is cleaned
  // within twice its size plus a fixed amount.
  [[gnu::noinline]] void Grow() {
    constexpr size_t kMaxEntries = kMaxStackBytes / sizeof(TTagStackEntry);
    size_t grown = 2 * (stack_.size() - 1) + 1;
    if (grown > kMaxEntries) grown = kMaxEntries;
    if (depth_ >= grown)
      throw EDocumentTooLarge(core::Format(
          "The document holds more than %d open elements at one place; cleaning it would need "
          "more memory than a document of its size may take.",
          {static_cast<int64_t>(kMaxEntries - 1)}));
    stack_.resize(grown);
  }

  void Handle(TTagStackEntry& e) {
    switch (e.LexemType) {
      case ltText:
        if (Suppressed()) return;
        if (context_.Contains(taNothingToDo) || !context_.Contains(taDeleteNeighbouredWhiteSpace))
          CopyUnchanged(e);
        else
          CopyCollapsed(e.Start, e.Start + e.Length);
        return;
      case ltStartTag:
        if (e.NameLength == 0) {
          // Not a tag to a browser: written as it stands, never pushed.
          if (!Suppressed()) Write(e.Start, e.Length);
          return;
        }
        StartTag(e);
        return;
      case ltEndTag:
        EndTag(e);
        return;
      case ltSingleTag:
        if (!e.HoldsRegion) {
          if (Suppressed()) return;
          if (e.Actions.Contains(taDeleteTag) && !context_.Contains(taLeaveIntact)) return;
        }
        WriteTag(e);
        return;
      case ltDeclaration:
      case ltComment:
        if (!e.HoldsRegion && (Suppressed() || e.Actions.Contains(taDeleteTag))) return;
        Write(e.Start, e.Length);
        return;
      case ltNonHTML:
        if (!e.HoldsRegion) {
          if (Suppressed()) return;
          if (e.Actions.ContainsAny(kDeleting) && !e.Actions.Contains(taLeaveIntact)) return;
        }
        Write(e.Start, e.Length);
        return;
      case ltKept:
        // Server code and kept regions are written as they stand wherever
        // they are, inside deleted elements too: removing a piece of code
        // would change what the page does.
        Write(e.Start, e.Length);
        lastWasWhiteSpace_ = false;
        return;
    }
  }

  void CopyUnchanged(const TTagStackEntry& e) {
    Write(e.Start, e.Length);
    lastWasWhiteSpace_ = false;
  }

  void CopyCollapsed(const uint8_t* s, const uint8_t* e) {
    lastWasWhiteSpace_ = false;
    if (s == e) return;
    if ((prevType_ == ltStartTag || prevType_ == ltEndTag || prevType_ == ltSingleTag) &&
        deleteUselessCRLF_ && prevKinds_.Contains(tkBlock)) {
      while (s < e && kWhiteSpace[*s]) ++s;
      if (s == e) return;
    }
    out_.Reserve(pos_ + static_cast<size_t>(e - s) + 1, pos_);
    uint8_t* o = out_.Data() + pos_;
    // A white-space character is written only when the character before it
    // in the text was not white space. Eight bytes at a time while no two
    // white-space characters meet, which is most of any text.
    bool prevWs = false;
    while (e - s >= 8) {
      uint64_t v;
      std::memcpy(&v, s, 8);
      const uint64_t ws = WhiteSpaceBytes(v);
      if ((ws & ((ws << 8) | (prevWs ? 0x80u : 0u))) == 0) {
        std::memcpy(o, &v, 8);
        o += 8;
        s += 8;
        prevWs = (ws >> 63) != 0;
        continue;
      }
      for (const uint8_t* chunkEnd = s + 8; s < chunkEnd; ++s) {
        const bool isWs = kWhiteSpace[*s];
        if (!(isWs && prevWs)) *o++ = *s;
        prevWs = isWs;
      }
    }
    for (; s < e; ++s) {
      const bool isWs = kWhiteSpace[*s];
      if (!(isWs && prevWs)) *o++ = *s;
      prevWs = isWs;
    }
    pos_ = static_cast<size_t>(o - out_.Data());
    lastWasWhiteSpace_ = prevWs;
    if (lastWasWhiteSpace_) whiteSpaceEnd_ = pos_;
  }

  void StartTag(TTagStackEntry& e) {
    if (Suppressed() && !e.Actions.Contains(taLeaveIntact)) {
      if (e.HoldsRegion) WriteTagHoldingRegion(e);
      e.Actions = context_;
      Push();
      return;
    }
    if (RemovableWhiteSpace() && !context_.Contains(taNothingToDo) && e.Kinds.Contains(tkBlock))
      TakeBack();
    if (e.HoldsRegion)
      WriteTagHoldingRegion(e);
    else if (!e.Actions.ContainsAny(kDeleting) || e.Actions.Contains(taLeaveIntact))
      WriteTag(e);
    e.Actions |= context_;
    context_ = e.Actions;
    Push();
  }

  // A tag with server code or a template region inside is always written
  // and never taken back as empty: the code in it stays.
  void WriteTagHoldingRegion(TTagStackEntry& e) {
    WriteTag(e);
    e.OutEnd = kNoOutput;
  }

  void EndTag(TTagStackEntry& e) {
    size_t i = depth_ - 1;
    for (; i >= 1; --i) {
      const TTagStackEntry& open = stack_[i];
      if (open.NameLength != e.NameLength) continue;
      bool same = true;
      for (size_t k = 0; k < e.NameLength && same; ++k)
        same = core::FoldAscii(open.NamePos[k]) == core::FoldAscii(e.NamePos[k]);
      if (same) break;
    }
    if (i == 0) {
      ReportUnexpected();
      return;
    }
    if (!Suppressed()) {
      if (RemovableWhiteSpace() && stack_[i + 1].Kinds.Contains(tkBlock)) TakeBack();
      const size_t endIndex = depth_;
      stack_[endIndex].OutStart = pos_;
      --depth_;
      while (depth_ >= i) {
        while (depth_ >= i && stack_[depth_].Actions.Contains(taDeleteTag)) --depth_;
        if (depth_ < i) break;
        const TTagStackEntry& open = stack_[depth_];
        if (open.Actions.Contains(taDeleteIfEmpty) && open.OutEnd != kNoOutput &&
            open.OutEnd == pos_) {
          pos_ = open.OutStart;
          --depth_;
          continue;
        }
        break;
      }
      TTagStackEntry& end = stack_[endIndex];
      if (pos_ == end.OutStart &&
          (!end.Actions.ContainsAny(kEndTagDeleting) || end.Actions.Contains(taLeaveIntact)))
        WriteTag(end);
    }
    depth_ = i;
    context_ = stack_[i - 1].Actions;
  }

  void ReportUnexpected() {
    if (!engine_.statistics_) return;
    std::string text = "Unexpected end tag:";
    for (size_t k = depth_; k >= 1; --k) {
      const TTagStackEntry& t = stack_[k];
      text += core::Format("Offset: %u (0x%0:x), Tag: %s", {t.Offset, t.Name()});
      text += "\r\n";
    }
    engine_.Report(text, 3);
  }

  void WriteTag(TTagStackEntry& e) {
    e.OutStart = pos_;
    const uint8_t* nameEnd = e.NamePos + e.NameLength;
    const uint8_t* lexEnd = e.Start + e.Length;
    out_.Reserve(pos_ + e.Length + e.ReplacementLength + 1, pos_);
    uint8_t* const base = out_.Data();
    uint8_t* o = base + pos_;
    if (e.HasReplacement()) {
      const size_t head = static_cast<size_t>(e.NamePos - e.Start);
      std::memcpy(o, e.Start, head);
      o += head;
      std::memcpy(o, e.ReplacementText, e.ReplacementLength);
      o += e.ReplacementLength;
    } else {
      const size_t head = static_cast<size_t>(nameEnd - e.Start);
      std::memcpy(o, e.Start, head);
      o += head;
    }
    const uint8_t* p = nameEnd;
    if (lexEnd - p == 1 && *p == '>') {
      *o++ = '>';
    } else if (!deleteSpaces_ && !deleteQuotes_) {
      const size_t rest = static_cast<size_t>(lexEnd - p);
      std::memcpy(o, p, rest);
      o += rest;
    } else if (e.HoldsRegion) {
      o = WriteReducedKeeping(o, nameEnd, lexEnd);
    } else if (!e.StrayQuotes) {
      o = WriteReduced(o, nameEnd, lexEnd, [](const uint8_t*) { return true; });
    } else {
      o = WriteReducedWithStrayQuotes(o, nameEnd, lexEnd);
    }
    pos_ = static_cast<size_t>(o - base);
    e.OutEnd = pos_;
  }

  // A tag that holds quotation marks a browser reads as ordinary characters:
  // only the marks that open values count, the others are written as they
  // stand.
  [[gnu::noinline]] uint8_t* WriteReducedWithStrayQuotes(uint8_t* o, const uint8_t* nameEnd,
                                                         const uint8_t* lexEnd) {
    marks_.clear();
    bool stray = false;
    TTagScanner::ReadAttributes(nameEnd, lexEnd, stray, &marks_);
    marks_.push_back(lexEnd);
    const uint8_t* const* opening = marks_.data();
    return WriteReduced(o, nameEnd, lexEnd, [&opening](const uint8_t* mark) {
      while (*opening < mark) ++opening;
      return *opening == mark;
    });
  }

  // A quoted value from its first character to its closing mark `found`
  // (null: none, the value runs to `lexEnd`): without the marks when it is
  // made of safe characters only and holds no kept region.
  uint8_t* WriteValue(uint8_t* o, uint8_t mark, const uint8_t* value, const uint8_t* found,
                      const uint8_t* lexEnd, bool holdsRegion) const {
    const uint8_t* close = found ? found : lexEnd;
    bool bare = found && close > value && deleteQuotes_ && !holdsRegion;
    for (const uint8_t* v = value; bare && v < close; ++v) bare = safe_[*v];
    if (!bare) *o++ = mark;
    std::memcpy(o, value, static_cast<size_t>(close - value));
    o += close - value;
    if (found && !bare) *o++ = mark;
    return o;
  }

  // A tag with kept regions inside: reduced as any other tag, but each
  // region is copied as it stands and no quotation mark is removed from a
  // value that holds one.
  [[gnu::noinline]] uint8_t* WriteReducedKeeping(uint8_t* o, const uint8_t* nameEnd,
                                                 const uint8_t* lexEnd) {
    marks_.clear();
    regions_.clear();
    bool stray = false;
    engine_.scanner_.ReadAttributesKeeping(nameEnd, lexEnd, stray, &marks_, &regions_);
    marks_.push_back(lexEnd);
    regions_.push_back({lexEnd, lexEnd});
    const uint8_t* const* opening = marks_.data();
    const TTagScanner::TSpan* region = regions_.data();
    const auto opens = [&opening](const uint8_t* mark) {
      while (*opening < mark) ++opening;
      return *opening == mark;
    };
    // Copies the region that starts at `p`, if one does.
    const auto copyRegion = [&region, &o](const uint8_t*& p) {
      while (region->first < p) ++region;
      if (region->first != p || region->second == p) return false;
      const auto n = static_cast<size_t>(region->second - p);
      std::memcpy(o, p, n);
      o += n;
      p = region->second;
      return true;
    };
    const uint8_t* p = nameEnd;
    bool afterEquals = false;
    while (p < lexEnd) {
      if (deleteSpaces_) {
        const uint8_t* run = p;
        while (p < lexEnd && kWhiteSpace[*p]) ++p;
        if (p > run && p < lexEnd && *p != '=' && *p != '>' && !afterEquals) *o++ = *run;
      }
      afterEquals = false;
      // Up to white space (when it is reduced) or a mark that opens a value.
      while (p < lexEnd) {
        if (copyRegion(p)) continue;
        const uint8_t c = *p;
        if (deleteSpaces_ && kWhiteSpace[c]) break;
        if ((c == '"' || c == '\'') && opens(p)) break;
        *o++ = *p++;
        afterEquals = c == '=';
      }
      if (p < lexEnd && (*p == '"' || *p == '\'') && opens(p)) {
        afterEquals = false;
        const uint8_t mark = *p;
        const uint8_t* value = p + 1;
        // The closing mark: the first one outside the regions of the value.
        const uint8_t* close = value;
        bool holds = false;
        while (close < lexEnd && *close != mark) {
          while (region->first < close) ++region;
          if (region->first == close && region->second > close) {
            holds = true;
            close = region->second;
          } else {
            ++close;
          }
        }
        o = WriteValue(o, mark, value, close < lexEnd ? close : nullptr, lexEnd, holds);
        p = close < lexEnd ? close + 1 : lexEnd;
      } else if (afterEquals && deleteSpaces_) {
        // The white space after "=" goes, as in any tag.
        while (p < lexEnd && kWhiteSpace[*p]) ++p;
        afterEquals = false;
      }
    }
    return o;
  }

  // Writes the rest of a tag from the end of its name with its white space
  // and needless quotation marks reduced; `opens` tells whether a quotation
  // mark opens a value.
  template <typename Opens>
  uint8_t* WriteReduced(uint8_t* o, const uint8_t* nameEnd, const uint8_t* lexEnd, Opens opens) {
    const uint8_t* p = nameEnd;
    while (p < lexEnd) {
      if (deleteSpaces_) {
        const uint8_t* run = p;
        while (p < lexEnd && kWhiteSpace[*p]) ++p;
        if (p > run && p < lexEnd && *p != '=' && *p != '>') *o++ = *run;
        for (;;) {
          while (p < lexEnd && !kSpaceOrQuote[*p]) *o++ = *p++;
          if (p == lexEnd || kWhiteSpace[*p] || opens(p)) break;
          *o++ = *p++;
        }
        if (p > nameEnd && p[-1] == '=')
          while (p < lexEnd && kWhiteSpace[*p]) ++p;
      } else {
        for (;;) {
          while (p < lexEnd && *p != '"' && *p != '\'') *o++ = *p++;
          if (p == lexEnd || opens(p)) break;
          *o++ = *p++;
        }
      }
      if (p < lexEnd && (*p == '"' || *p == '\'') && opens(p)) {
        const uint8_t mark = *p;
        const uint8_t* value = p + 1;
        const auto* found = static_cast<const uint8_t*>(
            std::memchr(value, mark, static_cast<size_t>(lexEnd - value)));
        o = WriteValue(o, mark, value, found, lexEnd, false);
        p = found ? found + 1 : lexEnd;
      }
    }
    return o;
  }

  TPellucid& engine_;
  const uint8_t* in_;
  const uint8_t* end_;
  size_t length_;
  ByteBuffer& out_;
  size_t pos_ = 0;
  std::vector<TTagStackEntry> stack_;
  std::vector<const uint8_t*> marks_;  // opening marks of the tag being written
  std::vector<TTagScanner::TSpan> regions_;  // kept regions of the tag being written
  size_t depth_ = 1;
  TTagActions context_;
  TLexemType prevType_ = ltText;
  TTagKinds prevKinds_;
  bool lastWasWhiteSpace_ = false;
  size_t whiteSpaceEnd_ = kNoOutput;
  bool deleteUselessCRLF_ = false;
  bool deleteSpaces_ = false;
  bool deleteQuotes_ = false;
  std::array<bool, 256> safe_{};
};

TPellucid::TPellucid() : opt_(std::make_unique<TOpt>()), progress_(&NoProgress()) {}

TPellucid::~TPellucid() = default;

void TPellucid::SetOptions(const TOpt& opt) { opt_->Assign(opt); }

void TPellucid::SetProgressIndicator(IProgressIndicator* progress) {
  progress_ = progress ? progress : &NoProgress();
}

void TPellucid::Report(const std::string& text, int kind) {
  if (statistics_) statistics_->AddReport(text, kind);
}

bool TPellucid::CheckStopRequest() {
  int status = 0;
  if (signals_ && signals_->CheckBatchSignals(status)) SetStop(true);
  return Stopped();
}

int TPellucid::StopStatus() {
  int status = 0;
  if (signals_ && signals_->CheckBatchSignals(status)) return status;
  return 0;
}

size_t TPellucid::OptimizePass(const uint8_t* in, size_t length, ByteBuffer& out) {
  out.Reserve(length + 1, 0);
  passInput_ = in;
  Pass pass(*this, in, length, out);
  return pass.Run();
}

bool TPellucid::LooksLikeWideText(const uint8_t* data, size_t size, bool statisticalTest) {
  if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF)))
    return true;
  const bool utf8Mark = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF;
  if (utf8Mark) return false;
  if (size >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 0xFE && data[3] == 0xFF) return true;
  if (!statisticalTest) return false;
  const size_t n = (size < 256 ? size : 256) & ~size_t{1};
  if (n < 4) return false;
  using namespace platform;
  constexpr unsigned kWide = utAsciiLike16 | utReverseAsciiLike16 | utStatistics |
                             utReverseStatistics | utControls | utReverseControls | utSignature |
                             utReverseSignature | utNullBytes;
  return (IsTextUnicode(data, n, utAllTests) & kWide) != 0;
}

int TPellucid::RunPassesOnBuffers(size_t& length) {
  passCount_ = 0;
  if (LooksLikeWideText(buffers_[0].Data(), length, !opt_->NoStatAnalysis)) {
    status_ = 1;
    Report("The program currently does not support UTF-16 or UTF-32.\r\nOptimization was not performed", 4);
    return Stopped() ? -1 : 0;
  }
  for (const std::string& problem : scanner_.OptionProblems())
    Report("KeepDelimiters: " + problem + "; the pair is ignored", kReportWarning);
  int current = 0;
  uint32_t unclosedMarked = 0;
  bool hasUnclosedMarked = false;
  for (;;) {
    ++passCount_;
    const size_t before = length;
    progress_->SetCurrentStage(passCount_ - 1);
    progress_->SetStatusText(
        core::Format("Current file size: %d Bytes", {static_cast<int64_t>(length)}));
    length = OptimizePass(buffers_[current].Data(), length, buffers_[1 - current]);
    if (passCount_ == 1 && scanner_.UnclosedMarked()) {
      // Offsets of the first pass are those of the input.
      hasUnclosedMarked = true;
      unclosedMarked = static_cast<uint32_t>(scanner_.UnclosedMarked() - buffers_[current].Data());
    }
    current = 1 - current;
    if (Stopped()) return -1;
    const bool limited = opt_->MaxIterCount != 0 && passCount_ >= opt_->MaxIterCount;
    if (limited || length == before) break;
  }
  ReportKeptRegions(hasUnclosedMarked, unclosedMarked);
  return current;
}

// What the last pass kept unchanged; every pass keeps the same regions.
void TPellucid::ReportKeptRegions(bool hasUnclosedMarked, uint32_t unclosedOffset) {
  if (!statistics_) return;
  if (hasUnclosedMarked)
    Report(core::Format("The region that \"<!-- pellucid:keep -->\" opens at offset %u has no "
                        "\"<!-- /pellucid:keep -->\": it was kept unchanged to the end of the "
                        "document",
                        {unclosedOffset}),
           kReportWarning);
  struct Kind {
    TKeptKind kind;
    const char* one;
    const char* many;
  };
  static constexpr Kind kKinds[] = {
      {kkServerCode, "1 server code block kept unchanged", "%d server code blocks kept unchanged"},
      {kkTemplate, "1 template region kept unchanged", "%d template regions kept unchanged"},
      {kkMarked, "1 region marked with <!-- pellucid:keep --> kept unchanged",
       "%d regions marked with <!-- pellucid:keep --> kept unchanged"},
  };
  for (const Kind& k : kKinds) {
    const uint32_t n = scanner_.Count(k.kind);
    if (n == 1)
      Report(k.one, kReportNotice);
    else if (n > 1)
      Report(core::Format(k.many, {static_cast<int64_t>(n)}), kReportNotice);
  }
}

// Small buffers are kept for the next document of a batch (fresh pages cost
// more than the cleaning of a small document); large ones are given back.
void TPellucid::ReleaseBuffers() {
  constexpr size_t kKeep = size_t{4} << 20;
  for (ByteBuffer& b : buffers_)
    if (b.Capacity() > kKeep) b.Release();
}

bool TPellucid::RunPasses(std::string_view document, std::string& out) {
  size_t length = document.size();
  buffers_[0].Allocate(length + 1);
  buffers_[1].Allocate(length + 1);
  if (length) std::memcpy(buffers_[0].Data(), document.data(), length);
  buffers_[0].Data()[length] = 0;
  const int result = RunPassesOnBuffers(length);
  if (result >= 0) out.assign(reinterpret_cast<const char*>(buffers_[result].Data()), length);
  ReleaseBuffers();
  return result >= 0;
}

namespace {

// True when `backup` names the file that `input` names: the same name in
// the same folder (compared by identity), links followed. Such a backup
// would be the input itself.
bool BackupIsInput(const std::string& backup, const std::string& input) {
  const std::string b = platform::FinalTarget(platform::ExpandFileName(backup));
  const std::string i = platform::FinalTarget(platform::ExpandFileName(input));
  if (platform::ExtractFileName(b) != platform::ExtractFileName(i)) return false;
  const auto folderB = platform::IdentityOf(platform::ExtractFileDir(b));
  return folderB && folderB == platform::IdentityOf(platform::ExtractFileDir(i));
}

}  // namespace

bool TPellucid::ProcessFile(const std::string& input, const std::string& result,
                            const std::string& backup) {
  using core::Format;
  status_ = 0;
  progress_->SetInputFileName(input);
  progress_->SetOutputFileName(result);

  const int stageCount = opt_->MaxIterCount ? opt_->MaxIterCount : 100;
  if (stagesFor_ != stageCount) {
    stages_.clear();
    for (int k = 1; k <= stageCount; ++k)
      stages_.push_back({Format("Optimization pass #%d", {k}), 100.0f, k - 1});
    stagesFor_ = stageCount;
  }
  progress_->SetStages(stages_);

  auto fail = [this](const std::string& text) {
    status_ = 1;
    Report(text, 4);
    if (statistics_) statistics_->ErrorCode = status_;
    return false;
  };

  if (!platform::FileExists(input))
    return fail(Format("Input file \"%s\" does not exist", {input}));

  // The result is the input itself when the names are equal or when both
  // name the same file (another spelling of the path, a link, a second
  // hard link): that is cleaning in place, never a move of the input.
  const bool inPlace = result == input || platform::SameFile(result, input);

  if (!opt_->OverwriteWithoutPrompt && opt_->ConfirmationLevel != clOverwriteWithoutPrompting &&
      platform::FileExists(result)) {
    bool overwrite = false;
    if (opt_->ConfirmationLevel == clAskUser) {
      overwrite = progress_->AskQuestion(Format(
                      "The resulted file\r\n%s\r\nor folder for its images\r\nalready exists\r\n"
                      "Overwrite them ?",
                      {result})) == IProgressIndicator::kAnswerYes;
    }
    if (!overwrite) {
      const int stop = StopStatus();
      status_ = stop ? stop : 1;
      Report(Format("The resulted file\r\n(%s)\r\nalready exists.\r\nCurrent settings prohibit "
                    "overwriting it",
                    {result}),
             4);
      if (statistics_) statistics_->ErrorCode = status_;
      return false;
    }
  }

  platform::InputFile in;
  std::string error;
  if (!in.Open(input, &error))
    return fail(Format("Error while opening input file \"%s\":\r\n%s", {input, error}));
  // A pipe delivers what its writer sends until the writer closes it.
  std::string piped;
  if (in.IsPipe() && !in.ReadAll(piped, &error))
    return fail(Format("Error while reading input file \"%s\":\r\n%s", {input, error}));
  const int64_t inputSize = in.IsPipe() ? static_cast<int64_t>(piped.size()) : in.Size();
  if (statistics_) statistics_->InputFileSize = inputSize;
  if (inPlace && in.IsPipe())
    return fail(Format("Error while opening output file \"%s\":\r\n%s",
                       {result, "A pipe cannot be cleaned in place"}));

  // Every result is written to a temporary file beside it and renamed over
  // it only when complete: an existing result stays whole until then.
  platform::SafeFile out;
  if (!out.Begin(result, &error, inPlace ? input : std::string())) {
    const std::string folder = platform::ExtractFileDir(platform::FinalTarget(result));
    int code = 0;
    if (!inPlace && !platform::DirectoryExists(folder)) {
      // The result's folder is made when the result cannot be created
      // without it; in a run into one folder it is there from the second
      // document on.
      if (!platform::ForceDirectories(folder, &code))
        return fail(Format("Error while creating output dir \"%s\"\r\nError code: %d", {folder, code}) +
                    "\r\n" + platform::SystemErrorMessage(code));
      if (out.Begin(result, &error)) error.clear();
    }
    if (!out.IsOpen())
      return fail(Format("Error while opening output file \"%s\":\r\n%s", {result, error}));
  }

  // Reads the input into the first pass buffer and runs the passes; writes
  // the result unless the document was abandoned. A failure to write is
  // recorded in `writeError`.
  std::string writeError;
  auto clean = [&]() -> bool {
    size_t length = static_cast<size_t>(inputSize < 0 ? 0 : inputSize);
    buffers_[0].Allocate(length + 1);
    buffers_[1].Allocate(length + 1);
    struct Release {
      TPellucid* self;
      ~Release() {
        self->ReleaseBuffers();
      }
    } release{this};
    std::string readError;
    if (in.IsPipe()) {
      if (length) std::memcpy(buffers_[0].Data(), piped.data(), length);
      std::string().swap(piped);
    } else if (length && !in.Read(buffers_[0].Data(), length, &readError)) {
      throw std::runtime_error(readError);
    }
    buffers_[0].Data()[length] = 0;
    const int index = RunPassesOnBuffers(length);
    if (index < 0) return false;
    if (!out.Write(buffers_[index].Data(), length, &writeError)) return false;
    return true;
  };

  bool produced = false;
  try {
    produced = clean();
  } catch (const EDocumentTooLarge& e) {
    out.Abandon();
    return fail(Format("Error while cleaning \"%s\":\r\n%s", {input, std::string(e.what())}));
  } catch (const std::bad_alloc&) {
    out.Abandon();
    ReleaseBuffers();
    return fail(Format("Error while cleaning \"%s\":\r\n%s",
                       {input, std::string("There is not enough memory to clean this document.")}));
  } catch (...) {
    // Nothing of a result that was never written is left behind.
    out.Abandon();
    in.Close();
    throw;
  }
  const int64_t size = out.Size();
  auto resultError = [&](const std::string& message) {
    out.Abandon();
    status_ = 1;
    Report(Format("Error while creating resulted file \"%s\":\r\n%s", {result, message}), 4);
  };
  bool failed = !produced;
  if (!writeError.empty()) {
    resultError(writeError);
  } else if (produced && !out.Finish(&error)) {
    failed = true;
    resultError(error);
  } else if (!produced) {
    // An abandoned cleaning leaves the result (and an input cleaned in
    // place) where the user left it.
    out.Abandon();
  }

  if (!failed && inPlace && opt_->CreateBackup) {
    // The original stays reachable at every moment: first a backup (a link
    // to the bytes that were read, or a copy), then the result replaces
    // the input's name in one rename.
    std::string backupError;
    if (backup.empty()) {
      backupError = "Backup file not specified";
    } else if (core::SameText(backup, result)) {
      backupError = "Backup file has the same name as output file\r\n(" + result +
                    ")\r\nCan't proceed.";
    } else if (BackupIsInput(backup, input)) {
      backupError = "The backup file would be the input file itself.\r\nCan't proceed.";
    } else {
      int code = 0;
      if (!platform::ForceDirectories(platform::ExtractFileDir(backup), &code))
        backupError = platform::SystemErrorMessage(code);
      else if (platform::MakeBackup(in.Handle(), backup, &backupError))
        backupError.clear();
    }
    if (!backupError.empty()) {
      failed = true;
      status_ = 1;
      out.Abandon();
      Report(Format("Error while creating a backup file \"%s\":\r\n%s", {backup, backupError}), 4);
    } else if (statistics_) {
      statistics_->BackupFile = backup;
    }
  }
  in.Close();
  if (!failed) {
    if (out.Commit(&error)) {
      if (statistics_) statistics_->AddOutputFile(result, size, true);
    } else {
      failed = true;
      resultError(error);
    }
  }
  if (failed && Stopped()) {
    if (const int stop = StopStatus()) status_ = stop;
  }
  if (statistics_) statistics_->ErrorCode = status_;
  return !failed;
}

}  // namespace pellucid::engine
