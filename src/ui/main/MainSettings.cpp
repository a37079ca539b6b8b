/*
 * Describes the main window's settings to the settings store under the class name "TfmMain". Each
 * entry maps a stored name either to a plain member, to a getter and setter pair, or to a nested
 * object that is stored under its own name. The window placement is stored through Position's
 * accessors rather than as an object.
 */
#include "ui/main/MainSettings.h"

#include "batch/Watchdog.h"
#include "options/CommandLineOptions.h"
#include "services/WebUpdater.h"
#include "ui/batch/StatisticsView.h"

namespace pellucid::ui {

const core::ClassInfo& TMainWindowSettings::StaticClassInfo() {
  using T = TMainWindowSettings;
  // The static local is built once, on first use, and every later call returns the same
  // description. The four pointer members are listed as objects, so the window has to set them
  // before the store loads or saves.
  static const core::ClassInfo info =
      core::ClassBuilder<T>("TfmMain")
          .Prop("IncludeImagesIntoBrowsingSequence", &T::IncludeImagesIntoBrowsingSequence)
          .Prop("FollowSelection", &T::FollowSelection)
          .Object("LastProjects", &T::LastProjects)
          .Object("LastFiles", &T::LastFiles)
          .Prop("WindowState", &T::GetWindowState, &T::SetWindowState)
          .Prop("RestoredTop", &T::RestoredTop, &T::SetRestoredTop)
          .Prop("RestoredLeft", &T::RestoredLeft, &T::SetRestoredLeft)
          .Prop("RestoredHeight", &T::RestoredHeight, &T::SetRestoredHeight)
          .Prop("RestoredWidth", &T::RestoredWidth, &T::SetRestoredWidth)
          .Prop("LastSettingsPageIndex", &T::LastSettingsPageIndex)
          .Prop("LastEditorPageIndex", &T::LastEditorPageIndex)
          .Object("ListFont", &T::ListFont)
          .Object("ResultFormPos", &T::ResultFormPos)
          .Object("StOpt", &T::StOpt)
          .Object("Converter", &T::Converter)
          .Object("WebUpdater", &T::WebUpdater)
          .Object("StatisticsSaver", &T::StatisticsSaver)
          .Build();
  return info;
}

}  // namespace pellucid::ui
