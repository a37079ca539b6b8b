/*
 * Finds each browser's executable by searching the folders of PATH, then lets browsers.ini in the
 * settings folder replace what was found. TBrowserList creates one TBrowserExeData per browser,
 * and each one searches its candidate names when it is constructed. Load reads section
 * "browsers.N" into entry N and Save writes entry N back there, so the order of the entries fixes
 * their sections.
 */
#include "ui/common/BrowserList.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "batch/TraceLog.h"
#include "core/Format.h"
#include "options/CommandLineOptions.h"
#include "options/IniSerializer.h"

namespace pellucid::ui {

namespace {

// An executable file of that name in one of the folders of $PATH.
std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  // An unset or empty PATH falls back to the three standard folders.
  std::string folders = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // start passes the end only after the last entry, so "/usr/bin::/bin:" yields "/usr/bin", "",
  // "/bin" and "", and the empty entries are skipped.
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty()) {
      const std::string candidate = folder + "/" + name;
      std::error_code ec;
      // Only regular files the process may execute count; the error_code overload keeps unreadable
      // folders from throwing.
      if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return {};
}

}  // namespace

const core::ClassInfo& TBrowserExeData::StaticClassInfo() {
  static const core::ClassInfo info = core::ClassBuilder<TBrowserExeData>("TBrowserExeData")
                                          .WideStr("ExeName", &TBrowserExeData::ExeName)
                                          .Prop("Browser", &TBrowserExeData::Browser)
                                          .Build();
  return info;
}

std::vector<std::string> TBrowserExeData::ExecutableNames(TTargetBrowser browser) {
  // Each list is in search order; tbSafari and tbAny have no names, so their ExeName stays empty.
  switch (browser) {
    case tbExplorer: return {"epiphany", "konqueror"};
    case tbFirefox: return {"firefox", "firefox-esr"};
    case tbOpera: return {"opera"};
    case tbChrome: return {"google-chrome", "chromium", "chromium-browser"};
    case tbSafari: return {};
    case tbAny: break;
  }
  return {};
}

TBrowserExeData::TBrowserExeData(TTargetBrowser browser) : browser_(browser) {
  // The first name found wins, e.g. firefox before firefox-esr.
  for (const std::string& name : ExecutableNames(browser)) {
    ExeName = FindOnPath(name);
    if (!ExeName.empty()) break;
  }
}

TBrowserList::TBrowserList() {
  for (TTargetBrowser b : {tbExplorer, tbFirefox, tbOpera, tbChrome, tbSafari})
    entries_.push_back(std::make_unique<TBrowserExeData>(b));
}

void TBrowserList::Load(const std::string& fileName) {
  options::TIniSerializer serializer;
  for (size_t n = 0; n < entries_.size(); ++n) {
    TBrowserExeData& entry = *entries_[n];
    // Loading may overwrite ExeName, so the found path is kept here and restored below when the
    // stored one is empty.
    const std::string found = entry.ExeName;
    try {
      serializer.LoadObjectFromFile(entry, fileName, nullptr, "browsers." + std::to_string(n));
    } catch (const std::exception&) {
      // A missing or unreadable list keeps what was found.
    }
    if (entry.ExeName.empty()) entry.ExeName = found;
  }
}

bool TBrowserList::Save(const std::string& fileName) {
  options::TIniSerializer serializer;
  serializer.CreateFolders = true;
  bool ok = true;
  for (size_t n = 0; n < entries_.size(); ++n) {
    try {
      // A false return is turned into an exception so both kinds of failure reach the same trace
      // and flag.
      if (!serializer.SaveObjectToFile(*entries_[n], fileName, n > 0, true, nullptr,
                                       "browsers." + std::to_string(n)))
        throw std::runtime_error("folder");
    } catch (const std::exception&) {
      batch::Trace(core::Format("Failed to save browser list (item #%d) to %s",
                                {static_cast<int>(n), fileName}));
      ok = false;
    }
  }
  return ok;
}

std::string BrowserListFileName() { return options::ProgramSettingsFolder() + "/browsers.ini"; }

}  // namespace pellucid::ui
