/*
 * Saves and loads the settings of RootComponent through the INI serializer, letting through only
 * properties that an options description lists. LoadDescription keeps the description text and
 * parses it once into a map from lower-case section names to lower-case keys. IsDescribed reads
 * that map and serves as the serializer's filter for both directions. SaveSettings and
 * LoadSettings each resolve the file name first, so RootComponent and the name settings must be
 * set before either is called.
 */
#include "options/OptionsDialog.h"

#include <stdlib.h>

#include "core/StringUtils.h"
#include "options/IniSerializer.h"
#include "options/TextResources.h"
#include "platform/FileSystem.h"
#include "platform/SettingsFolder.h"

namespace pellucid::options {
namespace {

// INI rules: trimmed lines, ";" comments, the last occurrence of a section
// wins, a section without lines counts as absent, lines before the first
// section are ignored.
std::map<std::string, std::set<std::string>> ParseDescription(std::string_view text) {
  std::map<std::string, std::set<std::string>> sections;
  std::set<std::string>* current = nullptr;
  size_t start = 0;
  // Runs once past the last line end, so a final line without a line end is still read; the empty
  // line between CR and LF is skipped below.
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = core::Trim(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      // Entering a section clears any keys from an earlier occurrence of the same name, which is
      // how the last occurrence wins.
      current = &sections[core::LowerCase(core::Trim(line.substr(1, line.size() - 2)))];
      current->clear();
      continue;
    }
    if (!current) continue;
    size_t eq = line.find('=');
    // A line without "=" counts as a key as a whole, because find returns npos and substr then
    // takes everything.
    current->insert(core::LowerCase(core::Trim(line.substr(0, eq))));
  }
  // Sections that ended up with no keys are removed, so they count as absent for IsDescribed.
  std::erase_if(sections, [](const auto& s) { return s.second.empty(); });
  return sections;
}

// %NAME% is replaced by the variable's value; a name that is not set stays
// as written.
std::string ExpandEnvironmentStrings(const std::string& text) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    size_t open = text.find('%', i);
    if (open == std::string::npos) break;
    size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, i, open - i);
    std::string name = text.substr(open + 1, close - open - 1);
    // An empty name, as in "%%", is never looked up, so the pair is copied as written.
    const char* value = name.empty() ? nullptr : getenv(name.c_str());
    if (value) {
      out += value;
      i = close + 1;
    } else {
      // The closing "%" may open the next reference.
      out.append(text, open, close - open);
      // Example: "a%X%b%HOME%" with X unset copies "a%X", restarts at the "%" before "b", copies
      // "%b" if b is unset, and then still finds HOME.
      i = close;
    }
  }
  out.append(text, i, std::string::npos);
  return out;
}

}  // namespace

bool TOptionsDialog::LoadDescription(std::string_view resourceName) {
  std::optional<std::string_view> text = FindTextResource(resourceName);
  if (!text) return false;
  description_ = std::string(*text);
  described_ = ParseDescription(description_);
  return true;
}

bool TOptionsDialog::IsDescribed(std::string_view section, std::string_view property) const {
  auto it = described_.find(core::LowerCase(section));
  if (it != described_.end() && it->second.contains(core::LowerCase(property))) return true;
  // A whole section named after the property also admits it: section "Editor" with property "Font"
  // passes when the description has a section [Editor.Font].
  return described_.contains(core::LowerCase(std::string(section) + "." + std::string(property)));
}

void TOptionsDialog::ResolveSaveFileName() {
  if (SaveFileName.empty()) {
    if (Options.Contains(odoUseExeDir)) {
      SaveFileName = platform::ChangeFileExt(platform::ExecutablePath(), ".ini");
    } else if (!AppDataDir.empty()) {
      const std::string folder = platform::SettingsFolder(AppDataDir);
      platform::ForceDirectories(folder);
      SaveFileName = platform::IncludeTrailingPathDelimiter(folder) + "settings.ini";
    }
  }
  // The expansion applies equally to a name set by the caller.
  if (SaveFileName.find('%') != std::string::npos)
    SaveFileName = ExpandEnvironmentStrings(SaveFileName);
}

bool TOptionsDialog::SaveSettings() {
  try {
    ResolveSaveFileName();
    // The name stays empty when neither odoUseExeDir nor a non-empty AppDataDir supplies one.
    if (!RootComponent || SaveFileName.empty()) return false;
    const std::string folder = platform::ExtractFileDir(SaveFileName);
    if (!folder.empty() && !platform::DirectoryExists(folder) &&
        !platform::ForceDirectories(folder))
      return false;
    // Append false replaces the file as a whole; recursive true writes nested objects too, each
    // filtered by IsDescribed.
    return TIniSerializer().SaveObjectToFile(
        *RootComponent, SaveFileName, false, true,
        [this](const std::string& s, const std::string& p) { return IsDescribed(s, p); },
        "Root");
  } catch (...) {
    return false;
  }
}

bool TOptionsDialog::LoadSettings() {
  try {
    ResolveSaveFileName();
    if (!RootComponent || SaveFileName.empty()) return false;
    TIniSerializer().LoadObjectFromFile(
        *RootComponent, SaveFileName,
        [this](const std::string& s, const std::string& p) { return IsDescribed(s, p); },
        "Root");
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace pellucid::options
