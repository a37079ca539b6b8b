#pragma once

// The system report for support requests: the program, the operating
// system, processor, screens and memory, and a dump of the current project
// or cleaning options. Linux sources: /etc/os-release, uname, /proc/cpuinfo,
// /proc/meminfo; the screens come from the caller (the desktop knows them).

#include <string>
#include <vector>

namespace pellucid::batch {
class TBatchConvOpt;
}
namespace pellucid::engine {
class TProgramOptions;
}

namespace pellucid::services {

inline constexpr const char* kCurrentProjectLine = "--Current project--";
inline constexpr const char* kCurrentOptionsLine = "--Current options--";

struct TSysInfoRow {
  std::string section;
  std::string key;
  std::string value;
  int level = 0;  // nesting depth: four blanks each
};

struct TScreenInfo {
  int width = 0;
  int height = 0;
  int colorDepth = 0;
  int pixelsPerInch = 0;
  double refreshRate = 0;
  std::string name;
};

// Where the report's facts come from. `root` prefixes "etc/os-release",
// "proc/cpuinfo" and "proc/meminfo" (tests point it at fixtures); the uname
// fields are taken from the system when `sysname` is empty.
struct TSystemSources {
  std::string root = "/";
  std::string sysname, release, version, machine;
  std::vector<TScreenInfo> screens;
  bool isLibrary = false;
};

// The rows in report order: the product, "OS", "CPU", "Screen" (the first
// screen; further screens as nested groups), "Memory". Empty values stay
// empty here; the views write them as "(none)".
std::vector<TSysInfoRow> SystemInfoRows(const TSystemSources& sources);

// The dump after the rows: with a project, kCurrentProjectLine and the
// project as it would be saved; otherwise with options, kCurrentOptionsLine
// and the options as they would be saved; nothing without either. Written
// through a temporary file in `settingsFolder`, which is deleted again.
// Errors become lines of the dump.
std::vector<std::string> SystemInfoDump(batch::TBatchConvOpt* project,
                                        engine::TProgramOptions* options,
                                        const std::string& settingsFolder);

// "(none)" for an empty value.
std::string SysInfoValueText(const std::string& value);

// The report as plain text: section titles "Name:", rows "  key:\tvalue ",
// then the dump, one line each, ended by "\n".
std::string SystemInfoText(const std::vector<TSysInfoRow>& rows, const std::vector<std::string>& dump);

// Writes UTF-8 text as UTF-16LE with byte-order mark; line ends become
// CR LF. Throws platform::SystemError when the file cannot be written.
void SaveUtf16Text(const std::string& utf8, const std::string& fileName);

// The system-information tool found on PATH (the first of a few known
// ones), or empty.
std::string FindSystemInfoTool();

}  // namespace pellucid::services
