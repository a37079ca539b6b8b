#pragma once

// The settings store of the main window: saves and loads the published
// settings of a root object and its nested objects to and from
// settings.ini under the section "Root", restricted to what an options
// description lists.

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "core/ClassInfo.h"

namespace pellucid::options {

enum TOptionsDialogOption {
  odoUseExeDir,  // keep the settings file next to the program
};
using TOptionsDialogOptions = core::TSet<TOptionsDialogOption>;

class TOptionsDialog {
 public:
  // The object saved and loaded; not owned.
  core::TPersistent* RootComponent = nullptr;
  // The settings file; worked out by ResolveSaveFileName when empty.
  std::string SaveFileName;
  // Folder name under the user's configuration folder.
  std::string AppDataDir = "Pellucid";
  TOptionsDialogOptions Options;

  // Replaces the description with the named text resource; false (and the
  // description unchanged) when the program has no such text.
  bool LoadDescription(std::string_view resourceName);
  const std::string& Description() const { return description_; }

  // The storage filter: true when the description has the key `property` in
  // `section`, or a section named section + "." + property (case ignored).
  bool IsDescribed(std::string_view section, std::string_view property) const;

  // Fills in SaveFileName when it is empty: the settings folder (created)
  // + "/settings.ini", or with odoUseExeDir the program's file with the
  // extension ".ini". %NAME% references in it are then expanded from the
  // environment.
  void ResolveSaveFileName();

  // Never raise: false when anything failed.
  bool SaveSettings();
  bool LoadSettings();

 private:
  std::string description_;
  // Lower-case section name -> lower-case keys.
  std::map<std::string, std::set<std::string>> described_;
};

}  // namespace pellucid::options
