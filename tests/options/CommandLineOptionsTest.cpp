/*
 * Checks how TCommandLineOptions starts up: it parses the switches, picks the settings folder (an
 * explicit argument, otherwise one looked up from the environment), creates that folder and an
 * empty default project, and reads settings.ini or a file named by a switch. Problems at start-up
 * go to an IMessageBoxes fake and construction carries on, while bad switches throw. After
 * construction the tests attach handlers and a conversion log, as the main window would; changing
 * the project then asks OnProjectChanging, tells OnProjectChanged and logs missing files, and
 * NotifyHandlers replays the current state. The fixture sends PELLUCID_SETTINGS_DIR to a fresh
 * temporary folder, so each test starts with no settings.
 */
#include "options/CommandLineOptions.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>

#include "options/ParamParser.h"
#include "platform/FileSystem.h"
#include "support/ScopedEnv.h"
#include "support/TestFiles.h"

namespace pellucid::options {
namespace {

using test::ScopedEnv;

class FakeBoxes : public IMessageBoxes {
 public:
  // Each error text is kept in order instead of being shown, so tests can compare the whole list.
  void ShowError(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> errors;
};

// Keeps names as absolute paths, as the real log does.
class FakeLog : public IConversionLog {
 public:
  // Returns whatever name holds, so a test that writes name directly sees LogFile follow it.
  std::string LogFileName() const override { return name; }
  void SetLogFileName(const std::string& n) override { name = platform::ExpandFileName(n); }
  void AddLine(const std::string& text, int icon) override {
    // The icon number is added as " #n", so one string comparison checks both the text and the
    // icon.
    lines.push_back(text + " #" + std::to_string(icon));
  }
  std::string name;
  std::vector<std::string> lines;
};

// The settings folder is a fresh temporary one, named through the
// environment as scripts would.
class CommandLineOptionsTest : public ::testing::Test {
 protected:
  std::unique_ptr<TCommandLineOptions> Make(std::vector<std::string> args) {
    // The first argument plays the part of the program path. The empty folder argument makes the
    // constructor look the folder up itself, and ".pelcd" is the extension that names
    // default.pelcd.
    args.insert(args.begin(), "/usr/bin/pellucid");
    return std::make_unique<TCommandLineOptions>(args, "", ".pelcd", &boxes);
  }
  std::string InFolder(const std::string& name) const { return folder + "/" + name; }
  // Replaces "{dir}" by the settings folder.
  std::string Expand(std::string s) const {
    // Replaces every "{dir}", searching again from the start after each replacement; 5 is the
    // length of "{dir}".
    for (size_t at; (at = s.find("{dir}")) != std::string::npos;) s.replace(at, 5, folder);
    return s;
  }

  // Members are set up in declaration order, so the temporary directory exists before folder is
  // derived from it, and folder exists before the environment variable is set to it.
  test::TempDir temp;
  std::string folder = temp.Path("config/Pellucid");
  ScopedEnv env{"PELLUCID_SETTINGS_DIR", folder.c_str()};
  FakeBoxes boxes;
};

TEST_F(CommandLineOptionsTest, Defaults) {
  auto o = Make({});
  // Construction alone creates the settings folder and an empty default.pelcd inside it.
  EXPECT_TRUE(platform::DirectoryExists(folder));
  EXPECT_EQ(o->SettingsFolder(), folder);
  EXPECT_EQ(o->ProjectFile(), InFolder("default.pelcd"));
  EXPECT_TRUE(platform::FileExists(InFolder("default.pelcd")));
  EXPECT_EQ(test::ReadFile(InFolder("default.pelcd")), "");
  EXPECT_EQ(o->DebugLogFileName(), InFolder("debuglog.txt"));
  EXPECT_EQ(o->DebugLogFileName2(), InFolder("debuglog2.txt"));
  EXPECT_TRUE(o->AllowOnlyOneInstance);
  EXPECT_TRUE(o->ShowToolbarHints());
  EXPECT_FALSE(o->SaveLastUsedPage || o->AutoSaveProjectOnExit || o->AutoMinimizeToTray ||
               o->AutoStart || o->AutoClose);
  EXPECT_EQ(o->LastUsedPage, 0);
  EXPECT_EQ(o->LogFile(), "");
  EXPECT_FALSE(o->ProjectFixed());

  // An existing default project is left alone.
  test::WriteFile(InFolder("default.pelcd"), "[x]\n");
  // A second construction must not overwrite an existing default project.
  Make({});
  EXPECT_EQ(test::ReadFile(InFolder("default.pelcd")), "[x]\n");
  EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(CommandLineOptionsTest, PublishedPropertiesInOrder) {
  std::vector<std::string> names;
  // Properties are listed in declaration order, so this checks their order as well as their names.
  for (const core::PropInfo* p : TCommandLineOptions::StaticClassInfo().Properties())
    names.push_back(p->name);
  EXPECT_EQ(names, (std::vector<std::string>{"AllowOnlyOneInstance", "SaveLastUsedPage",
                                             "ShowToolbarHints", "ProjectFile",
                                             "AutoSaveProjectOnExit", "LogFile",
                                             "AutoMinimizeToTray", "AutoStart", "AutoClose",
                                             "LastUsedPage"}));
}

TEST_F(CommandLineOptionsTest, SwitchRules) {
  // settings.ini marks itself with LastUsedPage=7 and other.ini with 3; both
  // turn the tool bar hints off.
  const std::string other = temp.Path("other.ini");
  test::WriteFile(other, "[Root.StOpt]\r\nLastUsedPage=3\r\nShowToolbarHints=False\r\n");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool settingsIniExists;
    int switchCount;
    std::string settingsFile;
    std::string projectFile;
    int lastUsedPage;  // which file was read
    bool tray;
    bool hints;
    std::string fileToAdd;
    std::string box;
  };
  // The expected box text, taken as the constructor produces it.
  const std::string missingBox = "Could not open setings file {dir}/settings.ini";
  const Case cases[] = {
      {"no switches", {}, true, 0, "{dir}/settings.ini", "{dir}/stored.pelcd", 7, false, false, "", ""},
      {"first start", {}, false, 0, "{dir}/settings.ini", "{dir}/default.pelcd", 0, false, true, "", ""},
      {"only project", {"/project=x.pelcd"}, true, 1, "{dir}/settings.ini", "x.pelcd", 7, false,
       false, "", ""},
      {"only project, no settings.ini", {"--project=x.pelcd"}, false, 1, "{dir}/settings.ini",
       "x.pelcd", 0, false, true, "", missingBox},
      {"only tray", {"/tray"}, true, 1, "", "{dir}/default.pelcd", 0, true, true, "", ""},
      {"settings and autostart", {"/settings=" + other, "/autostart", "/toolbarhints=on"}, true, 3,
       other, "{dir}/default.pelcd", 3, false, false, "", ""},
      {"missing settings", {"/settings={dir}/none.ini", "/autostart"}, true, 2, "{dir}/none.ini",
       "{dir}/default.pelcd", 0, false, true, "", "Could not open setings file {dir}/none.ini"},
      {"addfile and tray", {"/addfile=a.html", "/tray"}, true, 1, "", "{dir}/default.pelcd", 0,
       false, true, "a.html", ""},
      {"Boolean words", {"/tray=off", "--toolbarhints:No"}, true, 2, "", "{dir}/default.pelcd",
       0, false, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is removed for each case, so creating it and the default project is tested again
    // each time.
    std::filesystem::remove_all(folder);
    if (c.settingsIniExists)
      test::WriteFile(InFolder("settings.ini"),
                      Expand("[Root.StOpt]\r\nProjectFile={dir}/stored.pelcd\r\n"
                             "LastUsedPage=7\r\nShowToolbarHints=False\r\n"));
    boxes.errors.clear();
    std::vector<std::string> args;
    for (const auto& a : c.args) args.push_back(Expand(a));

    auto o = Make(args);
    EXPECT_EQ(o->SwitchCount(), c.switchCount);
    EXPECT_EQ(o->SettingsFileName(), Expand(c.settingsFile));
    EXPECT_EQ(o->ProjectFile(), Expand(c.projectFile));
    EXPECT_EQ(o->LastUsedPage, c.lastUsedPage);
    EXPECT_EQ(o->AutoMinimizeToTray, c.tray);
    EXPECT_EQ(o->ShowToolbarHints(), c.hints);
    EXPECT_EQ(o->FileToAdd(), c.fileToAdd);
    // At most one box is expected per case; an empty c.box means none.
    EXPECT_EQ(boxes.errors, c.box.empty() ? std::vector<std::string>{}
                                          : std::vector<std::string>{Expand(c.box)});
    EXPECT_FALSE(o->ProjectFixed());
  }
}

TEST_F(CommandLineOptionsTest, EverySwitchApplied) {
  const std::string log = temp.Path("conv.log");
  auto o = Make({"/oneinstance=0", "/autosave", "/project=p.pelcd", "/logfile=" + log, "/autostart",
                 "/autoclose=yes", "/toolbarhints=off", "/tray", "/outputdebugstring",
                 "/usedebuglogfile", "/rewritedebuglog", "/showdebugmenu",
                 "/debuglogfilename=" + temp.Path("d1.txt"),
                 "/debuglogfilename2=" + temp.Path("d2.txt")});
  // All fourteen switches count; none of them names a settings file, so no file is read and
  // SettingsFileName stays empty.
  EXPECT_EQ(o->SwitchCount(), 14);
  EXPECT_FALSE(o->AllowOnlyOneInstance);
  EXPECT_TRUE(o->AutoSaveProjectOnExit);
  EXPECT_EQ(o->ProjectFile(), "p.pelcd");
  EXPECT_EQ(o->LogFile(), log);
  EXPECT_TRUE(o->AutoStart && o->AutoClose && o->AutoMinimizeToTray);
  EXPECT_FALSE(o->ShowToolbarHints());
  EXPECT_TRUE(o->OutputDebugString() && o->UseDebugLogFile() && o->RewriteDebugLog() &&
              o->ShowDebugMenu());
  EXPECT_EQ(o->DebugLogFileName(), temp.Path("d1.txt"));
  EXPECT_EQ(o->DebugLogFileName2(), temp.Path("d2.txt"));
  EXPECT_EQ(o->SettingsFileName(), "");
  EXPECT_TRUE(boxes.errors.empty());
}

TEST_F(CommandLineOptionsTest, CommandLineErrorsLeaveTheConstruction) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"/tray", "/tray"}, "Duplicate parameter name: tray"},
      {{"/tray=maybe"}, "\"maybe\" is not a valid value for the \"tray\" parameter"},
      {{"/Tray"}, "\"Tray\" is not a valid parameter name"},
  };
  for (const auto& c : cases) {
    // Command-line errors are thrown from the constructor as ECommandLineParser rather than shown
    // in a box, and every message ends with the same help hint. "/Tray" fails because switch names
    // are matched with their case.
    try {
      Make(c.args);
      ADD_FAILURE() << c.message;
    } catch (const ECommandLineParser& e) {
      EXPECT_EQ(e.what(), c.message + ". Use /?, -h or --help to get more information.");
    }
  }
}

TEST_F(CommandLineOptionsTest, UncreatableSettingsFolderIsReportedAndStartGoesOn) {
  // A regular file where a folder is needed makes creating the folder fail. The error is shown and
  // construction goes on: the project is still named inside that folder and /tray is still
  // applied.
  test::WriteFile(temp.Path("file"), "x");
  const std::string blocked = temp.Path("file/Pellucid");
  auto o = std::make_unique<TCommandLineOptions>(std::vector<std::string>{"pellucid", "/tray"},
                                                 blocked, ".pelcd", &boxes);
  EXPECT_EQ(boxes.errors, std::vector<std::string>{"Unable to create settings directory \"" +
                                                   blocked + "\""});
  EXPECT_EQ(o->ProjectFile(), blocked + "/default.pelcd");
  EXPECT_TRUE(o->AutoMinimizeToTray);
}

TEST_F(CommandLineOptionsTest, SettingsFolderLookup) {
  {
    // Nested scopes override the fixture's variable. When it is unset, XDG_CONFIG_HOME plus
    // "Pellucid" is used, without a doubled slash. An empty value counts as unset, and a relative
    // XDG_CONFIG_HOME is passed over in favour of HOME/.config.
    ScopedEnv none("PELLUCID_SETTINGS_DIR", nullptr);
    ScopedEnv xdg("XDG_CONFIG_HOME", "/xdg/config/");
    EXPECT_EQ(ProgramSettingsFolder(), "/xdg/config/Pellucid");
  }
  {
    ScopedEnv none("PELLUCID_SETTINGS_DIR", "");
    ScopedEnv xdg("XDG_CONFIG_HOME", "relative/config");
    ScopedEnv home("HOME", "/home/someone");
    EXPECT_EQ(ProgramSettingsFolder(), "/home/someone/.config/Pellucid");
  }
  // An explicit folder wins over the environment.
  const std::string explicitFolder = temp.Path("explicit");
  // The trailing slash of the explicit folder is dropped. Since the explicit folder wins, the
  // fixture's folder from the environment is never created.
  TCommandLineOptions o({"pellucid"}, explicitFolder + "/", ".pelcd", &boxes);
  EXPECT_EQ(o.SettingsFolder(), explicitFolder);
  EXPECT_EQ(o.SettingsFileName(), explicitFolder + "/settings.ini");
  EXPECT_FALSE(platform::DirectoryExists(folder));
}

// The main window's side: handlers and the conversion log attached after
// construction.
class ProjectChangeTest : public CommandLineOptionsTest {
 protected:
  void SetUp() override {
    // Only /tray is given, so no settings file is read; existing is a real empty file, so
    // switching to it succeeds.
    options = Make({"/tray"});
    existing = temp.Path("existing.pelcd");
    test::WriteFile(existing, "");
  }
  void Attach() {
    // The handlers capture this: allow decides each answer, and the counters record every call.
    options->OnProjectChanging = [this] {
      ++asked;
      return allow;
    };
    options->OnProjectChanged = [this] { ++changed; };
    options->OnHintsChanged = [this](bool on) { hints.push_back(on); };
    options->SetLogger(&log);
  }

  std::unique_ptr<TCommandLineOptions> options;
  std::string existing;
  FakeLog log;
  bool allow = true;
  int asked = 0;
  int changed = 0;
  std::vector<bool> hints;
};

TEST_F(ProjectChangeTest, WithoutHandlersNamesAreOnlyStored) {
  // With no handlers and no logger, names are stored as given: the file is not checked and the log
  // name is not expanded.
  options->SetProjectFile("missing.pelcd");
  EXPECT_EQ(options->ProjectFile(), "missing.pelcd");
  options->SetLogFile("relative.log");
  EXPECT_EQ(options->LogFile(), "relative.log");
}

TEST_F(ProjectChangeTest, ChangingAsksAndTellsTheHandlers) {
  Attach();
  const std::string start = options->ProjectFile();

  // A refused change leaves the old name and does not call OnProjectChanged.
  allow = false;
  options->SetProjectFile(existing);
  EXPECT_EQ(options->ProjectFile(), start);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(changed, 0);

  allow = true;
  options->SetProjectFile(existing);
  EXPECT_EQ(options->ProjectFile(), existing);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(changed, 1);

  // The same name again asks nobody.
  options->SetProjectFile(existing);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(changed, 1);

  // Forced: stored without asking or telling.
  options->ChangeProject(start, true, false);
  EXPECT_EQ(options->ProjectFile(), start);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(changed, 1);

  // A missing file is logged and the name cleared; the handler still runs.
  const std::string missing = temp.Path("gone.pelcd");
  // A missing file is logged with icon 4 and the name is cleared, but OnProjectChanged still runs
  // (changed goes from 1 to 2).
  options->SetProjectFile(missing);
  EXPECT_EQ(options->ProjectFile(), "");
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Could not find project file " + missing + " #4"});

  // An empty name is a valid "no project".
  options->SetProjectFile(existing);
  // Clearing the name adds no log line; only a non-empty name is checked on disk.
  options->SetProjectFile("");
  EXPECT_EQ(options->ProjectFile(), "");
  EXPECT_EQ(log.lines.size(), 1u);
}

TEST_F(ProjectChangeTest, NotifyHandlersReplaysTheCurrentState) {
  options->SetProjectFile(existing);
  options->SetLogFile("conv.log");
  options->SetShowToolbarHints(false);
  Attach();
  allow = false;

  // allow is false, yet the replay asks nobody: it only tells OnProjectChanged and OnHintsChanged,
  // and hands the stored log name to the logger.
  options->NotifyHandlers();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(options->ProjectFile(), existing);
  EXPECT_EQ(hints, std::vector<bool>{false});
  EXPECT_EQ(log.name, platform::ExpandFileName("conv.log"));
  // Once a logger is attached, LogFile reads from it, so the name comes back expanded, and later
  // changes made in the log show up at once.
  EXPECT_EQ(options->LogFile(), log.name);

  log.name = "/elsewhere.log";
  EXPECT_EQ(options->LogFile(), "/elsewhere.log");
  options->SetShowToolbarHints(true);
  EXPECT_EQ(hints, (std::vector<bool>{false, true}));
}

TEST_F(CommandLineOptionsTest, StoredProjectThatWasDeletedEndsEmpty) {
  const std::string gone = temp.Path("deleted.pelcd");
  test::WriteFile(InFolder("settings.ini"), "[Root.StOpt]\r\nProjectFile=" + gone + "\r\n");
  auto o = Make({});
  // At construction the stored name is kept even though the file is gone; the file is only checked
  // once NotifyHandlers runs with a logger attached.
  EXPECT_EQ(o->ProjectFile(), gone);

  FakeLog log;
  int changed = 0;
  o->SetLogger(&log);
  o->OnProjectChanging = [] { return true; };
  o->OnProjectChanged = [&] { ++changed; };
  o->NotifyHandlers();
  EXPECT_EQ(o->ProjectFile(), "");
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(log.lines, std::vector<std::string>{"Could not find project file " + gone + " #4"});
}

}  // namespace
}  // namespace pellucid::options
