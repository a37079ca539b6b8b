#pragma once

// What the main window keeps in section "Root" of settings.ini and the
// objects stored below it ("Root.ResultFormPos", "Root.StOpt",
// "Root.Converter", ...). The settings store writes only what the options
// description lists.

#include <cstdint>

#include "core/ClassInfo.h"
#include "core/Font.h"
#include "core/StringList.h"
#include "ui/common/FormUtils.h"

namespace pellucid::options {
class TCommandLineOptions;
}
namespace pellucid::batch {
class TAbstractFileConverter;
}
namespace pellucid::services {
class TWebUpdater;
}

namespace pellucid::ui {

class TStatisticsSaverOptions;

inline constexpr int kMaxRecentProjects = 9;

class TMainWindowSettings : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  bool IncludeImagesIntoBrowsingSequence = false;
  bool FollowSelection = false;
  core::TWideStringList LastProjects;
  core::TWideStringList LastFiles;
  // The main window's placement.
  TFormPositionInfo Position;
  TWindowState GetWindowState() const { return Position.WindowState; }
  void SetWindowState(TWindowState state) { Position.WindowState = state; }
  int32_t RestoredTop() const { return Position.RestoredTop(); }
  void SetRestoredTop(int32_t v) { Position.SetRestoredTop(v); }
  int32_t RestoredLeft() const { return Position.RestoredLeft(); }
  void SetRestoredLeft(int32_t v) { Position.SetRestoredLeft(v); }
  int32_t RestoredHeight() const { return Position.RestoredHeight(); }
  void SetRestoredHeight(int32_t v) { Position.SetRestoredHeight(v); }
  int32_t RestoredWidth() const { return Position.RestoredWidth(); }
  void SetRestoredWidth(int32_t v) { Position.SetRestoredWidth(v); }
  int32_t LastSettingsPageIndex = 0;
  int32_t LastEditorPageIndex = 0;
  core::TFont ListFont;
  TFormPositionInfo ResultFormPos;
  // Owned elsewhere; set by the main window before loading or saving.
  options::TCommandLineOptions* StOpt = nullptr;
  batch::TAbstractFileConverter* Converter = nullptr;
  services::TWebUpdater* WebUpdater = nullptr;
  TStatisticsSaverOptions* StatisticsSaver = nullptr;
};

}  // namespace pellucid::ui
