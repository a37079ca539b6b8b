#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellucid::options {

// Positions by name, the names compared without regard to (ASCII) case and
// hashed without folded copies. The names are views: their text must outlive
// the index.
class TFoldedIndex {
 public:
  static constexpr uint32_t kAbsent = UINT32_MAX;

  uint32_t Find(std::string_view name) const;
  // Stores `position` for a new name; a name already there keeps its
  // position. Returns the name's position.
  uint32_t Insert(std::string_view name, uint32_t position);
  bool Empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::string_view name;
    uint32_t position;
  };
  // The slot of a name: where it is, or the empty one where it would go.
  size_t SlotOf(std::string_view name, uint32_t hash) const;
  void Grow();

  // The entries in the order of insertion, which is mostly the order of
  // the lookups too; the table holds a hash and an entry number + 1 per
  // slot (0: empty), eight bytes, so that more of it stays in cache. A power
  // of two in size, at most half of it used.
  std::vector<Entry> entries_;
  std::vector<uint64_t> slots_;
};

// The in-memory INI structure: sections of key=value lines, text held as
// UTF-8. Parsing trims every line, skips empty lines and ";" comments and
// lines before the first section, and splits the others at their first "="
// (the key is trimmed, the value is the rest; a line without "=" is a key
// with an empty value). Section names and keys are compared without regard
// to (ASCII) case. A section named twice is read from its last occurrence,
// kept at the place of its first; a section without lines counts as absent.
//
// Names and values are views into text that the structure owns: the parsed
// text itself and what WriteString added. The structure can be moved but
// not copied.
class TIniFile {
 public:
  struct Line {
    std::string_view key;
    std::string_view value;
    uint32_t source = 0;  // the line of the parsed text, from 1; 0 when written
  };

  class Section {
   public:
    std::string_view Name() const { return name_; }
    const std::vector<Line>& Lines() const { return lines_; }
    // The value of the first line with this key, or nothing.
    std::optional<std::string_view> Find(std::string_view key) const;

   private:
    friend class TIniFile;
    // Sections up to this many lines are searched line by line.
    static constexpr size_t kIndexedFrom = 64;

    Line* FindLine(std::string_view key);
    void Add(std::string_view key, std::string_view value);
    void SetLines(std::vector<Line> lines);

    std::string_view name_;
    std::vector<Line> lines_;
    TFoldedIndex index_;  // key -> first line, for big sections only
  };

  TIniFile() = default;
  TIniFile(TIniFile&&) = default;
  TIniFile& operator=(TIniFile&&) = default;
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  // Parses lines that hold no line ends.
  static TIniFile FromLines(const std::vector<std::string>& lines);
  // Parses UTF-8 text whose lines end at CR LF, LF or CR.
  static TIniFile FromText(std::string text);

  // How many lines the parsed text had.
  size_t SourceLineCount() const { return sourceLines_; }

  // The first line of the parsed text that is no INI line (text before the
  // first section, a line without "=" or with an empty key, a section
  // header without its "]"), counted from 1, and what is wrong with it.
  // Loaders that must read a file completely refuse it then.
  struct Fault {
    size_t line = 0;
    std::string what;
  };
  const std::optional<Fault>& ParseFault() const { return fault_; }
  // The line (counted from 1) of the first line of a key in a section, 0
  // when unknown.
  size_t SourceLineOf(std::string_view section, std::string_view key) const;

  // The section when it exists and holds at least one line, else null.
  const Section* FindSection(std::string_view name) const;
  bool SectionExists(std::string_view name) const { return FindSection(name) != nullptr; }
  // The value of a key, or nothing when the section or the key is absent.
  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
  bool ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key).has_value();
  }
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view defaultValue) const;

  // Every section, empty ones included, in the order of first appearance.
  const std::vector<Section>& Sections() const { return sections_; }

  // Sets the first line of the key, appending the key (and the section) when
  // absent.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

  // The whole structure as UTF-16LE with byte-order mark: each section's
  // header, its lines and one empty line, every line ending with CR LF.
  std::string ToUtf16() const;

 private:
  class Parser;

  Section& AddSection(std::string_view name);
  // A lasting copy of the text.
  std::string_view Keep(std::string_view text);

  // The parsed text and the written names and values. A deque never moves
  // its elements, so views into them stay valid.
  std::deque<std::string> text_;
  std::vector<Section> sections_;
  TFoldedIndex index_;  // section name -> section
  size_t sourceLines_ = 0;
  std::optional<Fault> fault_;
};

}  // namespace pellucid::options
