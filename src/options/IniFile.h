#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pellucid::options {

// The in-memory INI structure: sections of key=value lines, text held as
// UTF-8. Parsing trims every line, skips empty lines and ";" comments and
// lines before the first section, and splits the others at their first "="
// (the key is trimmed, the value is the rest; a line without "=" is a key
// with an empty value). Section names and keys are compared without regard
// to (ASCII) case. A section named twice is read from its last occurrence,
// kept at the place of its first; a section without lines counts as absent.
class TIniFile {
 public:
  struct Line {
    std::string key;
    std::string value;
  };

  class Section {
   public:
    const std::string& Name() const { return name_; }
    const std::vector<Line>& Lines() const { return lines_; }
    // The value of the first line with this key, or null.
    const std::string* Find(std::string_view key) const;

   private:
    friend class TIniFile;
    void Add(std::string key, std::string value);

    std::string name_;
    std::vector<Line> lines_;
    std::unordered_map<std::string, size_t> index_;  // folded key -> first line
  };

  TIniFile() = default;
  static TIniFile FromLines(const std::vector<std::string>& lines);

  // How many lines the parsed text had.
  size_t SourceLineCount() const { return sourceLines_; }

  // The section when it exists and holds at least one line, else null.
  const Section* FindSection(std::string_view name) const;
  bool SectionExists(std::string_view name) const { return FindSection(name) != nullptr; }
  // The value of a key, or null when the section or the key is absent.
  const std::string* FindValue(std::string_view section, std::string_view key) const;
  bool ValueExists(std::string_view section, std::string_view key) const {
    return FindValue(section, key) != nullptr;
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
  Section& AddSection(std::string_view name);

  std::vector<Section> sections_;
  std::unordered_map<std::string, size_t> index_;  // folded name -> section
  size_t sourceLines_ = 0;
};

}  // namespace pellucid::options
