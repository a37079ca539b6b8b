/*
 * Builds the support report. SystemInfoRows gathers section, key and value rows from uname, from
 * os-release, cpuinfo and meminfo read below a configurable root, and from screens the caller
 * supplies. SystemInfoDump adds the current project or options in their saved form. SystemInfoText
 * joins rows and dump into plain text, and SaveUtf16Text writes that text as a UTF-16LE file. The
 * local parsers treat a missing file as empty, so an absent fact becomes an empty value rather
 * than an error. FindSystemInfoTool stands apart and only searches PATH for an external viewer.
 */
#include "services/SystemInfo.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "batch/BatchConvOpt.h"
#include "core/Format.h"
#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "core/StringUtils.h"
#include "engine/Options.h"
#include "options/IniSerializer.h"
#include "options/Settings.h"
#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"
#include "services/UpdateInfo.h"

namespace pellucid::services {

namespace {

using Props = std::map<std::string, std::string>;  // sorted by name

// Strips blanks, tabs, CR and LF from both ends; CR matters because files with CR LF line ends
// keep the CR after getline.
std::string Trim(std::string s) {
  const auto blank = [](unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.back())) s.pop_back();
  size_t i = 0;
  while (i < s.size() && blank(s[i])) ++i;
  return s.substr(i);
}

// A file that cannot be opened yields no lines, which callers read as "nothing known".
std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Joins root and a relative path with exactly one slash: "/" gives "/etc/os-release", "fixtures"
// gives "fixtures/etc/os-release", and an empty root leaves the relative path as is.
std::string Path(const std::string& root, const char* relative) {
  return root.empty() || root.back() == '/' ? root + relative : root + "/" + relative;
}

// KEY=value and KEY="value" lines of os-release.
Props OsRelease(const std::string& root) {
  Props values;
  for (const std::string& line : Lines(Path(root, "etc/os-release"))) {
    const size_t eq = line.find('=');
    // Lines without '=' and comment lines are skipped; an empty line has no '=', so line[0] is
    // only read on a non-empty line.
    if (eq == std::string::npos || line[0] == '#') continue;
    std::string value = Trim(line.substr(eq + 1));
    // Only a value that opens and closes with the same quote is unquoted; inside it, a backslash
    // makes the next character literal, so "A \"B\"" becomes A "B".
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
      std::string plain;
      for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) ++i;
        plain += value[i];
      }
      value = plain;
    }
    // A key that appears twice keeps its last value.
    values[Trim(line.substr(0, eq))] = value;
  }
  return values;
}

// The processors of /proc/cpuinfo, one map per "processor" block.
std::vector<Props> CpuBlocks(const std::string& root) {
  // Starts with one open block; a blank line closes the current block, and consecutive blank lines
  // do not create empty blocks.
  std::vector<Props> blocks(1);
  for (const std::string& line : Lines(Path(root, "proc/cpuinfo"))) {
    const size_t colon = line.find(':');
    if (Trim(line).empty()) {
      if (!blocks.back().empty()) blocks.emplace_back();
      continue;
    }
    // Lines without a colon cannot be split into key and value and are dropped.
    if (colon == std::string::npos) continue;
    blocks.back()[Trim(line.substr(0, colon))] = Trim(line.substr(colon + 1));
  }
  // Drops the empty block left open by a trailing blank line or an empty file, so an unreadable
  // cpuinfo gives zero processors.
  if (blocks.back().empty()) blocks.pop_back();
  return blocks;
}

// Matches whole words of the "flags" entry, so "ht" does not match inside a longer flag; a block
// without "flags" has no flags.
bool HasFlag(const Props& cpu, const std::string& flag) {
  auto it = cpu.find("flags");
  if (it == cpu.end()) return false;
  std::istringstream words(it->second);
  for (std::string w; words >> w;)
    if (w == flag) return true;
  return false;
}

// A missing key reads as an empty string, which later shows as an empty value.
std::string Get(const Props& p, const std::string& key) {
  auto it = p.find(key);
  return it == p.end() ? std::string() : it->second;
}

// The CPU section writes its flags as "True"/"False", unlike the "Yes"/"No" of the other sections.
const char* Bool(bool b) { return b ? "True" : "False"; }

}  // namespace

std::vector<TSysInfoRow> SystemInfoRows(const TSystemSources& sources) {
  std::vector<TSysInfoRow> rows;
  // Rows without a section or key are dropped; empty values are kept and shown by the views.
  auto add = [&rows](const std::string& section, const std::string& key, const std::string& value) {
    if (!section.empty() && !key.empty()) rows.push_back({section, key, value, 0});
  };
  // Props is a std::map, so a group added this way comes out sorted by key regardless of the order
  // it was written in.
  auto addAll = [&add](const std::string& section, const Props& props) {
    for (const auto& [key, value] : props) add(section, key, value);
  };

  const std::string product(core::kProductName);
  // The build number constant is parsed with atoi, so text that is not a number gives build 0.
  add(product, product + " version", ProductVersionText() + core::Format(", Build %d", {std::atoi(std::string(core::kBuildNumber).c_str())}));
  add(product, "IsLibrary", sources.isLibrary ? "Yes" : "No");

  std::string sysname = sources.sysname, release = sources.release, version = sources.version,
              machine = sources.machine;
  // The four uname fields are taken from the system only when the caller supplied no sysname; if
  // uname fails, the supplied values stay.
  if (sysname.empty()) {
    struct utsname u {};
    if (::uname(&u) == 0) {
      sysname = u.sysname;
      release = u.release;
      version = u.version;
      machine = u.machine;
    }
  }
  const Props os = OsRelease(sources.root);
  Props osRows{{"ID", Get(os, "ID")},
               {"KernelName", sysname},
               {"KernelRelease", release},
               {"KernelVersion", version},
               {"Machine", machine},
               {"Name", Get(os, "NAME")},
               {"PrettyName", Get(os, "PRETTY_NAME")},
               {"Version", Get(os, "VERSION")},
               {"VersionID", Get(os, "VERSION_ID")}};
  osRows.erase("ProductID");
  addAll("OS", osRows);
  // Counts a machine as 64-bit when its name contains "64" (x86_64, aarch64) or is s390x.
  const bool is64 = machine.find("64") != std::string::npos || machine == "s390x";
  add("OS", "64bit", is64 ? "Yes" : "No");

  const std::vector<Props> cpus = CpuBlocks(sources.root);
  const Props first = cpus.empty() ? Props{} : cpus.front();
  // packages holds each distinct "physical id"; cores holds each distinct "physical id/core id"
  // pair. With 8 blocks, one physical id and core ids 0 to 3, LogicalCore is 8, PhysicalCore 4 and
  // ProcessorCount 1.
  std::set<std::string> packages, cores;
  for (const Props& cpu : cpus) {
    packages.insert(Get(cpu, "physical id"));
    cores.insert(Get(cpu, "physical id") + "/" + Get(cpu, "core id"));
  }
  const std::string vendor = Get(first, "vendor_id");
  const std::string manufacturer = vendor == "GenuineIntel"   ? "Intel"
                                   : vendor == "AuthenticAMD" ? "AMD"
                                                              : vendor;
  const std::string mhz = Get(first, "cpu MHz");
  // Rounds the first processor's MHz to a whole number: "2893.6" becomes "2894".
  const std::string normFreq = mhz.empty() ? std::string() : std::to_string(std::lround(std::atof(mhz.c_str())));
  // Without a "core id" entry the pairs cannot be told apart, so PhysicalCore falls back to the
  // number of blocks.
  const bool coreIds = !Get(first, "core id").empty();
  // A plain array rather than Props, so the CPU rows keep this written order instead of being
  // sorted.
  const std::pair<const char*, std::string> cpuRows[] = {
      {"Name", Get(first, "model name")},
      {"CPUType", machine},
      {"DEPCapable", Bool(HasFlag(first, "nx"))},
      {"Family", Get(first, "cpu family")},
      {"HyperThreadingTechnology", Bool(HasFlag(first, "ht"))},
      {"Is64Bits", Bool(HasFlag(first, "lm") || is64)},
      {"LogicalCore", std::to_string(cpus.size())},
      {"Manufacturer", manufacturer},
      {"Model", Get(first, "model")},
      {"NormFreq", normFreq},
      {"PhysicalCore", std::to_string(coreIds ? cores.size() : cpus.size())},
      {"ProcessorCount", std::to_string(cpus.empty() ? 0 : std::max<size_t>(1, packages.size()))},
      {"RawFreq", mhz},
      {"VendorIDString", vendor},
  };
  for (const auto& [key, value] : cpuRows) add("CPU", key, value);

  // Only the first screen supplies values; the others only count towards Count.
  if (!sources.screens.empty()) {
    const TScreenInfo& s = sources.screens.front();
    addAll("Screen", {{"ColorDepth", std::to_string(s.colorDepth)},
                      {"Count", std::to_string(sources.screens.size())},
                      {"Height", std::to_string(s.height)},
                      {"Name", s.name},
                      {"RefreshRate", core::Format("%g", {s.refreshRate})},
                      {"Width", std::to_string(s.width)}});
    // Added after the sorted group, so PixelsPerInch always ends the Screen section.
    add("Screen", "PixelsPerInch", std::to_string(s.pixelsPerInch));
  }

  Props mem;
  for (const std::string& line : Lines(Path(sources.root, "proc/meminfo"))) {
    const size_t colon = line.find(':');
    if (colon != std::string::npos) mem[line.substr(0, colon)] = Trim(line.substr(colon + 1));
  }
  // Returns bytes for a key, multiplying by 1024 when the value carries "kB", or -1 when the key
  // is missing, which text() turns into an empty value.
  auto bytes = [&mem](const char* key) -> long long {
    const std::string v = Get(mem, key);
    if (v.empty()) return -1;
    return std::atoll(v.c_str()) * (v.find("kB") != std::string::npos ? 1024 : 1);
  };
  auto text = [](long long v) { return v < 0 ? std::string() : std::to_string(v); };
  const long long total = bytes("MemTotal"), avail = bytes("MemAvailable");
  // MemoryLoad needs both totals and uses integer division: MemTotal 16000000 kB with MemAvailable
  // 4000000 kB gives (12000000 * 1024 * 100) / (16000000 * 1024) = 75.
  addAll("Memory", {{"AvailPhysicalMemory", text(avail)},
                    {"AvailSwap", text(bytes("SwapFree"))},
                    {"MemoryLoad", total > 0 && avail >= 0 ? std::to_string((total - avail) * 100 / total) : ""},
                    {"TotalPhysicalMemory", text(total)},
                    {"TotalSwap", text(bytes("SwapTotal"))}});
  return rows;
}

std::vector<std::string> SystemInfoDump(batch::TBatchConvOpt* project, engine::TProgramOptions* options,
                                        const std::string& settingsFolder) {
  std::vector<std::string> dump;
  // Without a project or options there is nothing to dump, not even the marker line.
  if (!project && !options) return dump;
  struct stat st {};
  // A missing or non-directory settings folder also yields an empty dump.
  if (settingsFolder.empty() || ::stat(settingsFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dump;
  dump.push_back(project ? kCurrentProjectLine : kCurrentOptionsLine);
  try {
    std::string name = settingsFolder + (project ? "/batchXXXXXX.tmp" : "/optionsXXXXXX.tmp");
    // mkstemps replaces the XXXXXX in front of the 4-character ".tmp" suffix and creates the file,
    // so the name is unique before the save writes to it by name.
    const int fd = ::mkstemps(name.data(), 4);
    if (fd < 0) throw platform::SystemError(errno);
    ::close(fd);
    try {
      if (project)
        project->SaveToFile(name, batch::kProjectRootSection, false);
      else
        options::SaveOptions(*options, name, options::kOptionsSection);
    } catch (const std::exception& e) {
      // A failed save is recorded as a dump line, and whatever reached the file is still read back
      // below.
      dump.push_back(*e.what() ? e.what() : "Exception while saving data");
    } catch (...) {
      dump.push_back("Exception while saving data");
    }
    std::vector<std::string> lines;
    // The temporary file is removed on both paths; a read failure is rethrown so the outer handler
    // turns it into a line.
    try {
      lines = options::ReadTextFileLines(name);
    } catch (...) {
      ::unlink(name.c_str());
      throw;
    }
    ::unlink(name.c_str());
    dump.insert(dump.end(), lines.begin(), lines.end());
  } catch (const std::exception& e) {
    // An exception with an empty message gets a generic text, so every failure leaves a visible
    // line.
    dump.push_back(*e.what() ? e.what() : "Exception while retrieving data");
  } catch (...) {
    dump.push_back("Exception while retrieving data");
  }
  return dump;
}

std::string SysInfoValueText(const std::string& value) {
  // An empty value becomes the localized "none" word in parentheses.
  return value.empty() ? "(" + std::string(core::MessageText(core::msg::sNone)) + ")" : value;
}

std::string SystemInfoText(const std::vector<TSysInfoRow>& rows, const std::vector<std::string>& dump) {
  std::string text;
  std::string lastSection;
  for (const TSysInfoRow& row : rows) {
    // A section title is written whenever the section changes from the previous row, so rows of
    // one section must be adjacent.
    if (row.section != lastSection) {
      text += row.section + ":\n";
      lastSection = row.section;
    }
    // Indents two blanks plus four per level: level 1 gives six blanks. Each row ends with a blank
    // before the line break.
    text += std::string(2 + 4 * static_cast<size_t>(row.level), ' ') + row.key + ":\t" + SysInfoValueText(row.value) + " \n";
  }
  for (const std::string& line : dump) text += line + "\n";
  return text;
}

void SaveUtf16Text(const std::string& utf8, const std::string& fileName) {
  std::string crlf;
  crlf.reserve(utf8.size() + utf8.size() / 16);
  for (size_t i = 0; i < utf8.size(); ++i) {
    // Inserts CR only before a bare LF, so "a\nb\r\nc" becomes "a\r\nb\r\nc" without doubling
    // existing CRs.
    if (utf8[i] == '\n' && (i == 0 || utf8[i - 1] != '\r')) crlf += '\r';
    crlf += utf8[i];
  }
  const std::u16string wide = core::Utf8ToUtf16(crlf);
  // Starts with the UTF-16LE byte-order mark, then writes each UTF-16 unit low byte first.
  std::string bytes = "\xFF\xFE";
  bytes.reserve(2 + wide.size() * 2);
  for (char16_t c : wide) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
  }
  std::string error;
  // A failed write becomes a runtime_error carrying WriteFileSafely's message.
  if (!platform::WriteFileSafely(fileName, bytes, &error)) throw std::runtime_error(error);
}

std::string FindSystemInfoTool() {
  static const char* const kTools[] = {"hardinfo2", "hardinfo", "kinfocenter", "gnome-system-monitor",
                                       "mate-system-monitor", "xfce4-taskmanager"};
  const char* path = std::getenv("PATH");
  if (!path) return {};
  // Tools are tried in list order across all of PATH, so an earlier tool in any folder wins over a
  // later tool in the first folder.
  for (const char* tool : kTools) {
    std::istringstream folders(path);
    for (std::string folder; std::getline(folders, folder, ':');) {
      // Empty PATH entries are skipped rather than treated as the current folder.
      if (folder.empty()) continue;
      const std::string candidate = folder + "/" + tool;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
  }
  return {};
}

}  // namespace pellucid::services
