#pragma once

// The web browsers installed on this machine, found on the program search
// path and kept in browsers.ini of the settings folder, where a stored path
// overrides what was found.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ClassInfo.h"

namespace pellucid::ui {

enum TTargetBrowser : uint8_t { tbAny, tbExplorer, tbFirefox, tbOpera, tbChrome, tbSafari };

class TBrowserExeData : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TBrowserExeData() = default;
  // Looks the browser's executable up on the search path.
  explicit TBrowserExeData(TTargetBrowser browser);

  std::string ExeName;
  TTargetBrowser Browser() const { return browser_; }

  // The executable names of a browser, in the order they are looked for.
  static std::vector<std::string> ExecutableNames(TTargetBrowser browser);

 private:
  TTargetBrowser browser_ = tbAny;
};

class TBrowserList {
 public:
  // One entry per browser but tbAny, in the order of TTargetBrowser.
  TBrowserList();
  const std::vector<std::unique_ptr<TBrowserExeData>>& Entries() const { return entries_; }

  // Sections "browsers.0" ... of the file; an empty stored path keeps the
  // found one.
  void Load(const std::string& fileName);
  // False when an entry could not be written (traced, the rest still
  // written).
  bool Save(const std::string& fileName);

 private:
  std::vector<std::unique_ptr<TBrowserExeData>> entries_;
};

// browsers.ini in the settings folder.
std::string BrowserListFileName();

}  // namespace pellucid::ui

PELLUCID_ENUM_TYPE(pellucid::ui::TTargetBrowser, "tbAny", "tbExplorer", "tbFirefox", "tbOpera",
                   "tbChrome", "tbSafari")
