/*
 * Builds the program-wide options from the command line and a stored settings file. The
 * constructor fixes and creates the settings folder and an empty default project file, then
 * ParseArguments applies and counts the switches given. Only when no switch was given, or only
 * "project", does it read "Root.StOpt" from settings.ini through the property table of
 * StaticClassInfo. projectFixed_ stays true during that read, so a stored ProjectFile cannot
 * replace one named on the command line, and is then released. A function-local unique_ptr holds
 * the single instance that GetCommandLineOptions and InitCommandLineOptions create.
 */
#include "options/CommandLineOptions.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "core/Format.h"
#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "options/IniSerializer.h"
#include "options/ParamParser.h"
#include "platform/FileSystem.h"
#include "platform/SettingsFolder.h"

namespace pellucid::options {

namespace {

// The sink used when the caller passes no IMessageBoxes: each error becomes one line on standard
// error, prefixed with the product name.
class TStandardErrorBoxes final : public IMessageBoxes {
 public:
  void ShowError(const std::string& text) override {
    std::cerr << core::kProductName << ": " << text << '\n';
  }
};

void CreateEmptyFile(const std::string& name) {
  // O_EXCL makes the open fail when the file already exists, so an existing project is never
  // truncated; a failed open is ignored, and the descriptor is closed at once because only the
  // file's existence matters.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) ::close(fd);
}

}  // namespace

std::string ProgramSettingsFolder() {
  return platform::SettingsFolder(core::kProductName);
}

const core::ClassInfo& TCommandLineOptions::StaticClassInfo() {
  using T = TCommandLineOptions;
  // A function-local static, built on the first call and shared afterwards; the names given here
  // are the keys of the stored settings.
  static const core::ClassInfo info =
      core::ClassBuilder<T>("TCommandLineOptions")
          .Prop("AllowOnlyOneInstance", &T::AllowOnlyOneInstance)
          .Prop("SaveLastUsedPage", &T::SaveLastUsedPage)
          .Prop("ShowToolbarHints", &T::ShowToolbarHints, &T::SetShowToolbarHints)
          .WideStr("ProjectFile", &T::ProjectFile, &T::SetProjectFile)
          .Prop("AutoSaveProjectOnExit", &T::AutoSaveProjectOnExit)
          .WideStr("LogFile", &T::LogFile, &T::SetLogFile)
          .Prop("AutoMinimizeToTray", &T::AutoMinimizeToTray)
          .Prop("AutoStart", &T::AutoStart)
          .Prop("AutoClose", &T::AutoClose)
          .Prop("LastUsedPage", &T::LastUsedPage)
          .Build();
  return info;
}

TCommandLineOptions::TCommandLineOptions(const std::vector<std::string>& arguments,
                                         const std::string& settingsFolder,
                                         const std::string& projectExtension,
                                         IMessageBoxes* messageBoxes) {
  // standardError lives on the constructor's stack, so boxes can refer to it only while the
  // constructor runs.
  TStandardErrorBoxes standardError;
  IMessageBoxes& boxes = messageBoxes ? *messageBoxes : standardError;

  // usedProgramFolder_ is filled only when the folder is derived here; a folder passed in leaves
  // it false.
  settingsFolder_ = platform::ExcludeTrailingPathDelimiter(
      settingsFolder.empty() ? platform::SettingsFolder(core::kProductName, &usedProgramFolder_)
                             : settingsFolder);
  // The failure is reported but construction goes on, so the files below may then fail to appear.
  if (!platform::ForceDirectories(settingsFolder_))
    boxes.ShowError(core::Format("Unable to create settings directory \"%s\"", {settingsFolder_}));

  const std::string prefix = platform::IncludeTrailingPathDelimiter(settingsFolder_);
  debugLogFileName_ = prefix + "debuglog.txt";
  debugLogFileName2_ = prefix + "debuglog2.txt";
  // No OnProjectChanging can be attached yet, so ChangeProject just stores the name without
  // checking that the file exists.
  SetProjectFile(prefix + "default" + projectExtension);
  if (!platform::FileExists(projectFile_)) CreateEmptyFile(projectFile_);

  AllowOnlyOneInstance = true;
  projectFixed_ = false;

  // The switch defaults come from the fields as they stand now; a parser error leaves the
  // constructor as an exception.
  ParseArguments(arguments);

  // A start with switches other than "project" reads no stored settings
  // unless it names a settings file itself.
  if (switchCount_ == 0 || (switchCount_ == 1 && projectFixed_))
    settingsFileName_ = prefix + "settings.ini";

  // Example: "-autostart" alone gives switchCount_ 1 with projectFixed_ false, so
  // settingsFileName_ stays empty and nothing is read.
  if (!settingsFileName_.empty()) {
    if (platform::FileExists(settingsFileName_)) {
      try {
        // If "project" was given, projectFixed_ is still true here, so ChangeProject ignores the
        // stored ProjectFile.
        TIniSerializer().LoadObjectFromFile(*this, settingsFileName_, nullptr, "Root.StOpt");
      } catch (const std::exception&) {
        boxes.ShowError(core::FormatMessage(core::msg::sErrorOpeningSettings, {settingsFileName_}));
      }
    } else if (switchCount_ != 0) {
      boxes.ShowError(core::FormatMessage(core::msg::sErrorOpeningSettings, {settingsFileName_}));
    }
  }
  // Released after the read, so later ChangeProject calls from the window can replace the project.
  projectFixed_ = false;
}

namespace {

// The values the switches show as their defaults.
struct TSwitchDefaults {
  bool autosave = false;
  bool tray = false;
  bool autostart = false;
  bool autoclose = false;
  bool hints = true;
  bool oneinstance = true;
};

// One declaration serves both the help listing and the real parse, so the help always lists the
// switches that are parsed.
TParameterArray DeclaredSwitches(const TSwitchDefaults& d) {
  TParameterArray declared;
  declared.push_back(CreateFileParameter("addfile", "", "", false, false, ecNone));
  declared.push_back(CreateFileParameter("project", "project file", "", false, false, ecNone));
  declared.push_back(CreateFileParameter("logfile", "", "", false, true, ecNone));
  declared.push_back(CreateBooleanParameter("autosave", "", d.autosave, false));
  declared.push_back(CreateBooleanParameter("tray", "", d.tray, false));
  declared.push_back(CreateBooleanParameter("autostart", "", d.autostart, false));
  declared.push_back(CreateBooleanParameter("autoclose", "", d.autoclose, false));
  declared.push_back(CreateBooleanParameter("toolbarhints", "", d.hints, false));
  declared.push_back(CreateBooleanParameter("oneinstance", "", d.oneinstance, false));
  declared.push_back(CreateFileParameter("settings", "settings file", "", false, false, ecNone));
  declared.push_back(CreateBooleanParameter("outputdebugstring", "", false, false));
  declared.push_back(CreateBooleanParameter("usedebuglogfile", "", false, false));
  declared.push_back(CreateBooleanParameter("rewritedebuglog", "", false, false));
  declared.push_back(CreateBooleanParameter("showdebugmenu", "", false, false));
  declared.push_back(CreateFileParameter("debuglogfilename", "", "", false, true, ecNone));
  declared.push_back(CreateFileParameter("debuglogfilename2", "", "", false, true, ecNone));
  return declared;
}

}  // namespace

// Defaults here are the built-in ones from TSwitchDefaults, not stored settings; output goes to
// the string stream, and parser errors are swallowed so whatever was written is returned.
std::string CommandLineHelp(const std::vector<std::string>& arguments) {
  TParserSettings settings;
  settings.helpWidth = TerminalColumns();
  std::ostringstream help;
  settings.output = &help;
  try {
    ParseCommandLine(JoinCommandLine(arguments), DeclaredSwitches({}), "", settings);
  } catch (const ECommandLineParser&) {
    // A wrong command line is reported where the options are read.
  }
  return help.str();
}

void TCommandLineOptions::ParseArguments(const std::vector<std::string>& arguments) {
  TParameterArray declared = DeclaredSwitches({AutoSaveProjectOnExit, AutoMinimizeToTray, AutoStart,
                                               AutoClose, showToolbarHints_, AllowOnlyOneInstance});

  TParserSettings settings;
  settings.helpWidth = TerminalColumns();
  std::unique_ptr<TParameters> results =
      ParseCommandLine(JoinCommandLine(arguments), std::move(declared), "", settings);

  // Reset so that the count reflects only this parse.
  switchCount_ = 0;
  // Counts a switch only when it is found and was specified; each name is asked for once, so each
  // switch counts at most once.
  auto given = [&](const char* name) -> const TParameter* {
    const TParameter* p = results->Find(name);
    if (!p || !p->Specified) return nullptr;
    ++switchCount_;
    return p;
  };

  // "addfile" ends parsing: other switches on the same line are neither applied nor counted, so
  // switchCount_ is 1 and no settings file is read.
  if (const TParameter* p = given("addfile")) {
    fileToAdd_ = p->Value;
    return;
  }
  if (auto p = given("oneinstance")) AllowOnlyOneInstance = p->AsBoolean();
  if (auto p = given("autosave")) AutoSaveProjectOnExit = p->AsBoolean();
  if (auto p = given("project")) {
    // Called before projectFixed_ is set, because ChangeProject returns at once while the project
    // is fixed.
    SetProjectFile(p->Value);
    projectFixed_ = true;
  }
  if (auto p = given("logfile")) SetLogFile(p->Value);
  if (auto p = given("autostart")) AutoStart = p->AsBoolean();
  if (auto p = given("autoclose")) AutoClose = p->AsBoolean();
  if (auto p = given("toolbarhints")) SetShowToolbarHints(p->AsBoolean());
  if (auto p = given("tray")) AutoMinimizeToTray = p->AsBoolean();
  // This name replaces the default settings.ini, and the constructor reports it when the file is
  // missing.
  if (auto p = given("settings")) settingsFileName_ = p->Value;
  if (auto p = given("outputdebugstring")) outputDebugString_ = p->AsBoolean();
  if (auto p = given("usedebuglogfile")) useDebugLogFile_ = p->AsBoolean();
  if (auto p = given("showdebugmenu")) showDebugMenu_ = p->AsBoolean();
  if (auto p = given("rewritedebuglog")) rewriteDebugLog_ = p->AsBoolean();
  // These replace the names under the settings folder set by the constructor.
  if (auto p = given("debuglogfilename")) debugLogFileName_ = p->Value;
  if (auto p = given("debuglogfilename2")) debugLogFileName2_ = p->Value;
}

void TCommandLineOptions::SetShowToolbarHints(bool value) {
  showToolbarHints_ = value;
  if (OnHintsChanged) OnHintsChanged(value);
}

std::string TCommandLineOptions::LogFile() const {
  // While a logger is attached, its normalised name wins over the stored one.
  return logger_ ? logger_->LogFileName() : logFile_;
}

void TCommandLineOptions::SetLogFile(const std::string& name) {
  if (!logger_) {
    logFile_ = name;
    return;
  }
  // The logger opens the file; the name it keeps (normalised, or empty on failure) is copied back
  // so logFile_ matches it.
  logger_->SetLogFileName(name);
  logFile_ = logger_->LogFileName();
}

void TCommandLineOptions::ChangeProject(const std::string& name, bool force, bool always) {
  // A fixed project blocks every change, even a forced one.
  if (projectFixed_) return;
  // With force, or with no OnProjectChanging attached, the name is stored without an existence
  // check and without calling OnProjectChanged.
  if (!OnProjectChanging || force) {
    projectFile_ = name;
    return;
  }
  // Without always, an identical name (compared case-sensitively) or a veto from OnProjectChanging
  // leaves the project as it is; with always, OnProjectChanging is not asked.
  if (!always && (name == projectFile_ || !OnProjectChanging())) return;
  projectFile_ = name;
  // An empty name means no project and is not checked; a missing file is logged only when a logger
  // is attached, and OnProjectChanged then runs with the cleared name.
  if (!projectFile_.empty() && !platform::FileExists(projectFile_)) {
    if (logger_)
      logger_->AddLine(core::FormatMessage(core::msg::sCouldNotFindProjectFile, {projectFile_}),
                       kLogIconError);
    projectFile_.clear();
  }
  if (OnProjectChanged) OnProjectChanged();
}

void TCommandLineOptions::NotifyHandlers() {
  // The copies keep each argument apart from the member the call reassigns; always=true makes
  // OnProjectChanged run even though the name is unchanged.
  const std::string project = projectFile_;
  ChangeProject(project, false, true);
  const std::string logFile = logFile_;
  SetLogFile(logFile);
  SetShowToolbarHints(showToolbarHints_);
}

namespace {
std::unique_ptr<TCommandLineOptions>& Instance() {
  // Created on first use and destroyed with the other statics when the program ends.
  static std::unique_ptr<TCommandLineOptions> instance;
  return instance;
}
}  // namespace

TCommandLineOptions& GetCommandLineOptions(const std::string& projectExtension,
                                           IMessageBoxes* messageBoxes) {
  // When the constructor throws, the assignment never happens, so the instance stays null and the
  // next call tries again.
  if (!Instance())
    Instance() = std::make_unique<TCommandLineOptions>(ProcessArguments(), std::string(),
                                                       projectExtension, messageBoxes);
  return *Instance();
}

TCommandLineOptions& InitCommandLineOptions(const std::vector<std::string>& arguments,
                                            const std::string& projectExtension,
                                            IMessageBoxes* messageBoxes) {
  // Replaces any earlier instance; if the constructor throws, the earlier one is kept.
  Instance() = std::make_unique<TCommandLineOptions>(arguments, std::string(), projectExtension,
                                                     messageBoxes);
  return *Instance();
}

}  // namespace pellucid::options
