#include "options/IniFile.h"

#include "core/StringUtils.h"
#include "options/IniText.h"

namespace pellucid::options {

const std::string* TIniFile::Section::Find(std::string_view key) const {
  const auto it = index_.find(core::LowerCase(key));
  return it == index_.end() ? nullptr : &lines_[it->second].value;
}

void TIniFile::Section::Add(std::string key, std::string value) {
  index_.emplace(core::LowerCase(key), lines_.size());
  lines_.push_back(Line{std::move(key), std::move(value)});
}

TIniFile TIniFile::FromLines(const std::vector<std::string>& lines) {
  TIniFile ini;
  ini.sourceLines_ = lines.size();
  Section current;
  bool inSection = false;
  // A repeated section replaces what its earlier occurrence held, even with
  // nothing, but keeps the earlier one's place.
  auto commit = [&] {
    if (!inSection) return;
    const std::string folded = core::LowerCase(current.name_);
    const auto it = ini.index_.find(folded);
    if (it == ini.index_.end()) {
      ini.index_.emplace(folded, ini.sections_.size());
      ini.sections_.push_back(std::move(current));
    } else {
      Section& earlier = ini.sections_[it->second];
      earlier.lines_ = std::move(current.lines_);
      earlier.index_ = std::move(current.index_);
    }
    current = Section();
  };
  for (const std::string& raw : lines) {
    const std::string_view line = core::Trim(raw);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      commit();
      current.name_ = std::string(core::Trim(line.substr(1, line.size() - 2)));
      inSection = true;
      continue;
    }
    if (!inSection) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
      current.Add(std::string(line), std::string());
    else
      current.Add(std::string(core::Trim(line.substr(0, eq))), std::string(line.substr(eq + 1)));
  }
  commit();
  return ini;
}

const TIniFile::Section* TIniFile::FindSection(std::string_view name) const {
  const auto it = index_.find(core::LowerCase(name));
  if (it == index_.end()) return nullptr;
  const Section& s = sections_[it->second];
  return s.lines_.empty() ? nullptr : &s;
}

const std::string* TIniFile::FindValue(std::string_view section, std::string_view key) const {
  const Section* s = FindSection(section);
  return s ? s->Find(key) : nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
  const std::string* v = FindValue(section, key);
  return v ? *v : std::string(defaultValue);
}

TIniFile::Section& TIniFile::AddSection(std::string_view name) {
  const std::string folded = core::LowerCase(name);
  const auto it = index_.find(folded);
  if (it != index_.end()) return sections_[it->second];
  index_.emplace(folded, sections_.size());
  Section& s = sections_.emplace_back();
  s.name_ = std::string(name);
  return s;
}

void TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  Section& s = AddSection(section);
  const auto it = s.index_.find(core::LowerCase(key));
  if (it != s.index_.end())
    s.lines_[it->second].value = std::string(value);
  else
    s.Add(std::string(key), std::string(value));
}

std::string TIniFile::ToUtf16() const {
  std::string out(kUtf16LeBom);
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
