/*
 * Reads and compares update versions. ParseUpdateInteger turns the update description's texts into
 * numbers, ReadUpdateSection uses it to build a TUpdateSection from one INI section,
 * RunningVersion derives the program's own version from the product constants, and IsNewer decides
 * whether an offered version beats the running one. Text and DisplayText format a version for
 * storage and display, and ProductVersionText builds the product banner from RunningVersion.
 */
#include "services/UpdateInfo.h"

#include <charconv>

#include "core/Format.h"
#include "core/ProductInfo.h"
#include "options/IniFile.h"

namespace pellucid::services {

namespace {

// Strips only blanks and tabs, which is all an INI value carries around it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string TUpdateVersion::Text() const {
  return core::Format("%d.%d.%d.%d%s", {major, minor, release, build, beta ? " BETA" : ""});
}

std::string TUpdateVersion::DisplayText() const {
  return core::Format("%2d.%2.2d R%2d Build %d%s", {major, minor, release, build, beta ? " BETA" : ""});
}

bool IsNewer(const TUpdateVersion& found, const TUpdateVersion& running) {
  const int a[] = {found.major, found.minor, found.release, found.build};
  const int b[] = {running.major, running.minor, running.release, running.build};
  for (int i = 0; i < 4; ++i)
    if (a[i] != b[i]) return a[i] > b[i];
  return false;
}

TUpdateVersion RunningVersion() {
  TUpdateVersion v{0, 0, 0, 0, false};
  // Splits the version constant at dots into up to three parts; missing parts stay 0, and a part
  // that is no number becomes 0.
  int* parts[] = {&v.major, &v.minor, &v.release};
  std::string_view text = core::kProductVersion;
  for (int* part : parts) {
    const size_t dot = text.find('.');
    const int64_t n = ParseUpdateInteger(text.substr(0, dot));
    *part = n < 0 ? 0 : static_cast<int>(n);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  const int64_t build = ParseUpdateInteger(core::kBuildNumber);
  v.build = build < 0 ? 0 : static_cast<int>(build);
  return v;
}

// Returns -1 for empty text, stray characters, values out of int64 range, and "0x" without digits;
// a leading "-" is accepted, so "-5" gives -5, which callers reject as negative.
int64_t ParseUpdateInteger(std::string_view text) {
  text = Trim(text);
  int base = 10;
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    negative = true;
    text.remove_prefix(1);
  }
  // The hexadecimal prefix needs at least one digit after it; "0x" alone stays decimal and then
  // fails at the 'x'.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return -1;
  return negative ? -value : value;
}

std::optional<TUpdateSection> ReadUpdateSection(const options::TIniFile& ini, std::string_view section) {
  bool complete = true;
  // Each lookup clears `complete` when its key is absent, so one missing key makes the whole
  // section invalid at the end.
  auto text = [&](std::string_view key) {
    auto v = ini.FindValue(section, key);
    if (!v) complete = false;
    return v ? std::string(Trim(*v)) : std::string();
  };
  auto number = [&](std::string_view key) {
    auto v = ini.FindValue(section, key);
    if (!v) complete = false;
    return v ? ParseUpdateInteger(*v) : int64_t{-1};
  };
  // A version part must fit into int; larger or negative numbers become -1 and fail validation.
  auto part = [&](std::string_view key) {
    const int64_t n = number(key);
    return n < 0 || n > INT32_MAX ? -1 : static_cast<int>(n);
  };

  TUpdateSection s;
  // IsBeta is optional: a missing key, or a value that is 0, means no beta.
  auto beta = ini.FindValue(section, "IsBeta");
  s.version.beta = beta && ParseUpdateInteger(*beta) != 0;
  s.version.major = part("MajorVersion");
  s.version.minor = part("MinorVersion");
  s.version.release = part("Release");
  s.version.build = part("Build");
  s.installFileUrl = text("InstallFileURL");
  s.installFileCrc = static_cast<uint32_t>(number("InstallFileCRC"));
  s.installFileSize = number("InstallFileSize");
  s.licenseUrl = text("LicenseAgreementURL");
  s.licenseSize = number("LicenseAgreementSize");
  s.licenseIsRtf = number("LicenseAgreementIsRTF") != 0;
  s.changeLogUrl = text("ChangeInfoFileURL");
  s.changeLogIsRtf = number("ChangeInfoIsRTF") != 0;

  // Beyond presence, each version part must be non-negative and all three URLs non-empty; sizes
  // and the CRC are not range-checked here.
  if (!complete || s.version.major < 0 || s.version.minor < 0 || s.version.release < 0 ||
      s.version.build < 0 || s.installFileUrl.empty() || s.licenseUrl.empty() || s.changeLogUrl.empty())
    return std::nullopt;
  return s;
}

}  // namespace pellucid::services

namespace pellucid::services {

std::string ProductVersionText() {
  const TUpdateVersion v = RunningVersion();
  return core::Format("%s v %d.%2.2d%s", {core::kProductName, v.major, v.minor, v.beta ? " BETA" : ""});
}

}  // namespace pellucid::services
