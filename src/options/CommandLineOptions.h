#pragma once

// The program-wide options that the command line can set, with their stored
// part in section "Root.StOpt" of settings.ini, and the per-user settings
// folder that holds settings.ini, options.ini, the browser list, the debug
// logs and the default project.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ClassInfo.h"
#include "options/IConversionLog.h"
#include "options/IMessageBoxes.h"

namespace pellucid::options {

// The settings folder: $PELLUCID_SETTINGS_DIR, else the user's
// configuration folder (or, without one, the program's folder) +
// "/Pellucid". No trailing '/'.
std::string ProgramSettingsFolder();

class TCommandLineOptions final : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  // Creates the settings folder and the default project file, parses the
  // arguments (program path first) and reads "Root.StOpt" from the settings
  // file when the switches allow it. An empty settingsFolder means
  // ProgramSettingsFolder(). Problems with the folder or the settings file
  // are shown through messageBoxes (on standard error when null); a
  // command-line error raises ECommandLineParser.
  TCommandLineOptions(const std::vector<std::string>& arguments,
                      const std::string& settingsFolder = {},
                      const std::string& projectExtension = ".pelcd",
                      IMessageBoxes* messageBoxes = nullptr);

  // Published.
  bool AllowOnlyOneInstance = true;
  bool SaveLastUsedPage = false;
  bool ShowToolbarHints() const { return showToolbarHints_; }
  void SetShowToolbarHints(bool value);  // calls OnHintsChanged
  std::string ProjectFile() const { return projectFile_; }
  void SetProjectFile(const std::string& name) { ChangeProject(name, false, false); }
  bool AutoSaveProjectOnExit = false;
  // The logger's file name while a logger is attached.
  std::string LogFile() const;
  void SetLogFile(const std::string& name);
  bool AutoMinimizeToTray = false;
  bool AutoStart = false;
  bool AutoClose = false;
  int32_t LastUsedPage = 0;

  // Set by the command line only.
  const std::string& SettingsFolder() const { return settingsFolder_; }
  // True when no user configuration folder was found and the settings
  // folder lies in the program's folder instead.
  bool UsedProgramFolder() const { return usedProgramFolder_; }
  const std::string& SettingsFileName() const { return settingsFileName_; }
  const std::string& FileToAdd() const { return fileToAdd_; }
  const std::string& DebugLogFileName() const { return debugLogFileName_; }
  const std::string& DebugLogFileName2() const { return debugLogFileName2_; }
  bool OutputDebugString() const { return outputDebugString_; }
  bool UseDebugLogFile() const { return useDebugLogFile_; }
  bool RewriteDebugLog() const { return rewriteDebugLog_; }
  bool ShowDebugMenu() const { return showDebugMenu_; }
  // Number of switches applied from the command line.
  int SwitchCount() const { return switchCount_; }
  // Set while a project named on the command line must not be replaced by
  // a stored one.
  bool ProjectFixed() const { return projectFixed_; }

  // Attached by the main window.
  std::function<void(bool)> OnHintsChanged;
  // May the current project be replaced?
  std::function<bool()> OnProjectChanging;
  std::function<void()> OnProjectChanged;
  IConversionLog* Logger() const { return logger_; }
  void SetLogger(IConversionLog* logger) { logger_ = logger; }

  // Replaces the project: with force, the name is only stored; with always,
  // without asking OnProjectChanging. A name of a missing file is logged and
  // cleared before OnProjectChanged runs.
  void ChangeProject(const std::string& name, bool force, bool always);
  // Tells handlers attached late the current project, log file and hints.
  void NotifyHandlers();

 private:
  void ParseArguments(const std::vector<std::string>& arguments);

  bool showToolbarHints_ = true;
  std::string projectFile_;
  std::string logFile_;
  std::string settingsFolder_;
  bool usedProgramFolder_ = false;
  std::string settingsFileName_;
  std::string fileToAdd_;
  std::string debugLogFileName_;
  std::string debugLogFileName2_;
  bool outputDebugString_ = false;
  bool useDebugLogFile_ = false;
  bool rewriteDebugLog_ = false;
  bool showDebugMenu_ = false;
  int switchCount_ = 0;
  bool projectFixed_ = false;
  IConversionLog* logger_ = nullptr;
};

// The help listing when the arguments (program path first) ask for it with
// /?, -h or --help; otherwise empty. Creates and reads nothing, so that a
// program can show it and end before its settings are touched.
std::string CommandLineHelp(const std::vector<std::string>& arguments);

// The program's single instance, created from the process's command line
// by the first call (which alone uses its arguments) and kept until the
// program ends. Raises ECommandLineParser when the command line is wrong;
// the next call then tries again.
TCommandLineOptions& GetCommandLineOptions(const std::string& projectExtension,
                                           IMessageBoxes* messageBoxes = nullptr);

// Creates the single instance from given arguments (program path first)
// instead of the process's raw command line: the desktop program passes what
// its toolkit left of the arguments. Raises ECommandLineParser as above.
TCommandLineOptions& InitCommandLineOptions(const std::vector<std::string>& arguments,
                                            const std::string& projectExtension,
                                            IMessageBoxes* messageBoxes = nullptr);

}  // namespace pellucid::options
