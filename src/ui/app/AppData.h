#pragma once

// What the program says about itself: name, version texts and the names
// through which instances find each other.

#include <QString>

namespace pellucid::ui {

struct TAppData {
  QString programName;   // "Pellucid"
  int majorVersion = 0;  // the first two numbers of the build's version
  int minorVersion = 0;
  bool beta = false;
  QString versionText;   // "v 0.01", " BETA" appended for a beta build
  QString productTitle;  // "Pellucid v 0.01"
  QString runningMessageName;
  QString batchMutexName;
  QString settingsFolder;  // with a trailing '/'

  // Filled from the build's product data ("1.2.3" gives 1 and 2; a version
  // with a suffix "-beta" is a beta build).
  static TAppData FromVersion(const QString& version);
};

// The program's record, filled at start.
const TAppData& AppData();

}  // namespace pellucid::ui
