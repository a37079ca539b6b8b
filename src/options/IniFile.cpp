/*
 * Parses INI text into sections of key/value views and looks them up without regard to ASCII case.
 * The Parser takes trimmed lines one by one and collects the current section's lines, committing
 * them at each header and once more at the end. TFoldedIndex maps section names to places in
 * sections_ and, in sections longer than kIndexedFrom lines, keys to their first line. Every view
 * points into strings held in the text_ deque, which Keep extends without moving earlier text.
 * WriteString edits the structure in place and ToUtf16 writes it out.
 */
#include "options/IniFile.h"

#include <cstring>

#include "core/StringUtils.h"
#include "options/IniText.h"

namespace pellucid::options {

namespace {

// A hash that ignores ASCII case: every byte is taken with its 0x20 bit set,
// which maps the two cases of a letter together (and leaves equal bytes
// equal). Eight bytes at a time; the final mix spreads every byte over the
// low bits that pick the slot, since names often differ in one digit only.
uint32_t FoldedHash(std::string_view s) {
  constexpr uint64_t kCaseBits = 0x2020202020202020ull;
  constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
  // Seeding with the length separates names whose zero-padded final words would be equal.
  uint64_t h = s.size();
  const char* p = s.data();
  size_t n = s.size();
  auto mix = [&h](uint64_t word) {
    h = (h ^ (word | kCaseBits)) * kMultiplier;
    h ^= h >> 32;
  };
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t word;
    // memcpy reads eight unaligned bytes without undefined behaviour; the platform's byte order is
    // consistent within one process.
    std::memcpy(&word, p, 8);
    mix(word);
  }
  if (n > 0) {
    uint64_t word = 0;
    std::memcpy(&word, p, n);
    mix(word);
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  // The low 32 bits are stored in the high half of a slot and also pick the starting slot.
  return static_cast<uint32_t>(h);
}

// The hash's 0x20 fold also merges non-letters such as '@' and '`', so equal hashes are always
// confirmed here with FoldAscii.
bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && core::FoldAscii(static_cast<unsigned char>(a[i])) !=
                            core::FoldAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// TFoldedIndex

size_t TFoldedIndex::SlotOf(std::string_view name, uint32_t hash) const {
  // The mask works because the table size is a power of two, and the probe ends because at most
  // half the slots are used. Both callers ensure slots_ is not empty.
  const size_t mask = slots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots_[i];
    if (slot == 0) return i;
    // The stored hash is compared first, so most non-matching names are never compared byte by
    // byte.
    if (static_cast<uint32_t>(slot >> 32) == hash &&
        SameFolded(entries_[static_cast<uint32_t>(slot) - 1].name, name))
      return i;
  }
}

uint32_t TFoldedIndex::Find(std::string_view name) const {
  // An empty index has no slots, and SlotOf would mask with size minus one.
  if (entries_.empty()) return kAbsent;
  const uint64_t slot = slots_[SlotOf(name, FoldedHash(name))];
  return slot == 0 ? kAbsent : entries_[static_cast<uint32_t>(slot) - 1].position;
}

uint32_t TFoldedIndex::Insert(std::string_view name, uint32_t position) {
  // Grows when the new entry would fill more than half: the first insert makes 16 slots, and the
  // ninth entry in 16 slots (18 > 16) grows the table to 32, even when the name turns out to be
  // present.
  if (2 * (entries_.size() + 1) > slots_.size()) Grow();
  const uint32_t hash = FoldedHash(name);
  uint64_t& slot = slots_[SlotOf(name, hash)];
  // A name already present keeps its position and adds no entry; Commit relies on this to spot a
  // repeated section.
  if (slot != 0) return entries_[static_cast<uint32_t>(slot) - 1].position;
  entries_.push_back(Entry{name, position});
  // The entry number is its index plus one, so 0 can mark an empty slot.
  slot = uint64_t{hash} << 32 | entries_.size();
  return position;
}

void TFoldedIndex::Grow() {
  std::vector<uint64_t> old = std::move(slots_);
  // Rehashing uses the hashes kept in the slots, so no name is read again.
  slots_.assign(old.empty() ? 16 : 2 * old.size(), 0);
  const size_t mask = slots_.size() - 1;
  for (const uint64_t slot : old) {
    if (slot == 0) continue;
    size_t i = (slot >> 32) & mask;
    while (slots_[i] != 0) i = (i + 1) & mask;
    slots_[i] = slot;
  }
}

// ---------------------------------------------------------------------------
// Sections

std::optional<std::string_view> TIniFile::Section::Find(std::string_view key) const {
  // Only sections above kIndexedFrom lines have an index; smaller ones are scanned, and the first
  // match wins in both paths.
  if (!index_.Empty()) {
    const uint32_t at = index_.Find(key);
    if (at == TFoldedIndex::kAbsent) return std::nullopt;
    return lines_[at].value;
  }
  for (const Line& line : lines_)
    if (SameFolded(line.key, key)) return line.value;
  return std::nullopt;
}

TIniFile::Line* TIniFile::Section::FindLine(std::string_view key) {
  if (!index_.Empty()) {
    const uint32_t at = index_.Find(key);
    return at == TFoldedIndex::kAbsent ? nullptr : &lines_[at];
  }
  for (Line& line : lines_)
    if (SameFolded(line.key, key)) return &line;
  return nullptr;
}

void TIniFile::Section::Add(std::string_view key, std::string_view value) {
  lines_.push_back(Line{key, value});
  if (!index_.Empty()) {
    index_.Insert(key, static_cast<uint32_t>(lines_.size() - 1));
  } else if (lines_.size() > kIndexedFrom) {
    // The first line of a key is the one found: earlier lines go in first.
    for (size_t i = 0; i < lines_.size(); ++i)
      index_.Insert(lines_[i].key, static_cast<uint32_t>(i));
  }
}

void TIniFile::Section::SetLines(std::vector<Line> lines) {
  lines_ = std::move(lines);
  // A fresh index discards positions into the replaced lines.
  index_ = TFoldedIndex();
  if (lines_.size() > kIndexedFrom)
    for (size_t i = 0; i < lines_.size(); ++i)
      index_.Insert(lines_[i].key, static_cast<uint32_t>(i));
}

// ---------------------------------------------------------------------------
// Parsing

// Takes the lines one by one; the views must lie in text that the file
// keeps.
class TIniFile::Parser {
 public:
  explicit Parser(TIniFile& ini) : ini_(ini) {}

  void Take(std::string_view raw) {
    // Blank and comment lines are counted too, so line numbers match the source text.
    const auto number = static_cast<uint32_t>(++ini_.sourceLines_);
    const std::string_view line = core::Trim(raw);
    if (line.empty() || line.front() == ';') return;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      Commit();
      // The name is trimmed, so "[ A ]" names section "A"; "[]" gives an empty name.
      name_ = core::Trim(line.substr(1, line.size() - 2));
      inSection_ = true;
      return;
    }
    // After the fault is recorded, the line falls through: inside a section, "[abc" becomes key
    // "[abc" with an empty value.
    if (line.front() == '[') Fault(number, "a section header without \"]\"");
    if (!inSection_) {
      Fault(number, "a line before the first section");
      return;
    }
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      Fault(number, "a line without \"=\"");
      lines_.push_back(Line{line, std::string_view(), number});
    } else {
      const std::string_view key = core::Trim(line.substr(0, eq));
      if (key.empty()) Fault(number, "a value without a name");
      // Only the whole line was trimmed, so "a = b" gives the value " b" with its leading space; a
      // line with an empty key is still stored.
      lines_.push_back(Line{key, line.substr(eq + 1), number});
    }
  }

  void Fault(uint32_t number, const char* what) {
    // Only the first fault is kept.
    if (!ini_.fault_) ini_.fault_ = TIniFile::Fault{number, what};
  }

  // A repeated section replaces what its earlier occurrence held, even with
  // nothing, but keeps the earlier one's place.
  void Commit() {
    if (!inSection_) return;
    const auto next = static_cast<uint32_t>(ini_.sections_.size());
    // A repeated name gets back its earlier position, so its new lines replace the old ones in the
    // first place.
    const uint32_t at = ini_.index_.Insert(name_, next);
    if (at == next) {
      Section& added = ini_.sections_.emplace_back();
      added.name_ = name_;
    }
    // Sized once: most sections are small, and there are many of them.
    ini_.sections_[at].SetLines(std::vector<Line>(lines_.begin(), lines_.end()));
    lines_.clear();
    inSection_ = false;
  }

 private:
  TIniFile& ini_;
  bool inSection_ = false;
  std::string_view name_;
  std::vector<Line> lines_;  // of the current section
};

TIniFile TIniFile::FromLines(const std::vector<std::string>& lines) {
  TIniFile ini;
  // One copy of all the lines, end to end, that the views point into.
  size_t total = 0;
  for (const std::string& line : lines) total += line.size();
  // All lines are joined into one string, and the views are taken only after it is complete, so no
  // later append can move them.
  std::string& text = ini.text_.emplace_back();
  text.reserve(total);
  for (const std::string& line : lines) text += line;
  Parser parser(ini);
  size_t at = 0;
  for (const std::string& line : lines) {
    parser.Take(std::string_view(text).substr(at, line.size()));
    at += line.size();
  }
  // Commits the last section, which no further header closes.
  parser.Commit();
  return ini;
}

TIniFile TIniFile::FromText(std::string text) {
  TIniFile ini;
  // The text is moved into the deque first, so the views point into the kept copy.
  const std::string_view kept = ini.text_.emplace_back(std::move(text));
  Parser parser(ini);
  ForEachTextLine(kept, [&](std::string_view line) { parser.Take(line); });
  parser.Commit();
  return ini;
}

// ---------------------------------------------------------------------------
// Reading and writing

size_t TIniFile::SourceLineOf(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  if (!s) return 0;
  // Scans even indexed sections; lines added by WriteString return 0 because their source is 0.
  for (const Line& line : s->Lines())
    if (line.key.size() == key.size() &&
        std::equal(key.begin(), key.end(), line.key.begin(),
                   [](char a, char b) { return core::FoldAscii(a) == core::FoldAscii(b); }))
      return line.source;
  return 0;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  const uint32_t at = index_.Find(name);
  if (at == TFoldedIndex::kAbsent) return nullptr;
  const Section& s = sections_[at];
  // Sections without lines stay in sections_ but count as absent here; for example, "[A]" followed
  // by nothing.
  return s.lines_.empty() ? nullptr : &s;
}

std::optional<std::string_view> TIniFile::FindValue(std::string_view section,
                                                    std::string_view key) const {
  const Section* s = FindSection(section);
  return s ? s->Find(key) : std::nullopt;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  return std::string(FindValue(section, key).value_or(defaultValue));
}

std::string_view TIniFile::Keep(std::string_view text) {
  // Empty text needs no storage; an empty view serves.
  if (text.empty()) return {};
  return text_.emplace_back(text);
}

TIniFile::Section& TIniFile::AddSection(std::string_view name) {
  // An existing section is returned even when it has no lines; a new name is stored through Keep
  // so that its view outlives the caller's string.
  const uint32_t at = index_.Find(name);
  if (at != TFoldedIndex::kAbsent) return sections_[at];
  const std::string_view kept = Keep(name);
  index_.Insert(kept, static_cast<uint32_t>(sections_.size()));
  Section& s = sections_.emplace_back();
  s.name_ = kept;
  return s;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section& s = AddSection(section);
  // Only the first line of a repeated key is changed, and it keeps its source line number.
  if (Line* line = s.FindLine(key))
    line->value = Keep(value);
  else
    s.Add(Keep(key), Keep(value));
}

std::string TIniFile::ToUtf16() const {
  std::string out(kUtf16LeBom);
  // Empty sections are written too, as a header followed by the blank line.
  for (const Section& s : sections_) {
    AppendUtf8AsUtf16(out, "[");
    AppendUtf8AsUtf16(out, s.name_);
    AppendUtf8AsUtf16(out, "]");
    AppendCrLf(out);
    for (const Line& line : s.lines_) {
      AppendUtf8AsUtf16(out, line.key);
      AppendUtf8AsUtf16(out, "=");
      AppendUtf8AsUtf16(out, line.value);
      AppendCrLf(out);
    }
    AppendCrLf(out);
  }
  return out;
}

}  // namespace pellucid::options
