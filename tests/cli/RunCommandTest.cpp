/*
 * Checks two things about the command-line run path. ConfigureConverter must read a settings file
 * into the converter first and then lay the request's own limits over it. RunProject must run a
 * saved project, reporting on the given stream, and give the project's stored command as an
 * argument vector only when allowCommands is set. The first test also reuses one converter across
 * calls, so each call must rewrite the precise limits from the request. Bad input must make the
 * call return false with an error text.
 */
#include "cli/RunCommand.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "batch/BatchConvOpt.h"
#include "batch/HTMLFileConverter.h"
#include "platform/FileSystem.h"
#include "support/FileEvents.h"
#include "support/TestFiles.h"

namespace pellucid::cli {
namespace {

TEST(RunCommandTest, LimitsComeFromTheSettingsFileThenFromTheCommandLine) {
  test::TempDir dir;
  const std::string settings = dir.Path("settings.ini");
  test::WriteFile(settings,
                  "[Root]\nFollowSelection=True\n"
                  "[Root.Converter]\nTimeoutAfterAbortRequest=45\nCheckStalling=False\n"
                  "MaxStallingTime=90\nCheckMaxConversionTime=True\nMaxConversionTime=7\n");
  BatchRequest request;
  request.settingsFile = settings;
  request.maxTimeMinutes = 0.001;  // 60 ms: raised to the one-second floor
  request.abortWaitSeconds = 2.5;
  batch::THTMLFileConverter converter;
  std::string error;
  ASSERT_TRUE(ConfigureConverter(converter, request, error)) << error;
  // The whole-second fields keep the settings-file values; the request affects only PreciseLimits.
  EXPECT_EQ(converter.TimeoutAfterAbortRequest, 45);
  EXPECT_FALSE(converter.CheckStalling);
  EXPECT_EQ(converter.MaxStallingTime, 90);
  EXPECT_TRUE(converter.CheckMaxConversionTime);
  EXPECT_EQ(converter.MaxConversionTime, 7);
  EXPECT_EQ(converter.PreciseLimits.maxConversionTimeMs, 1000);
  // Converted as 2.5 s × 1000 = 2500 ms, regardless of the 45 read from the settings file.
  EXPECT_EQ(converter.PreciseLimits.abortTimeoutMs, 2500);
  // The request sets no stall limit here, so the precise value stays 0 while MaxStallingTime keeps
  // 90.
  EXPECT_EQ(converter.PreciseLimits.maxStallingTimeMs, 0);  // the setting stays

  // Same converter, second call: 3 s × 1000 gives 3000 ms, overriding the 0 from the first call.
  request.maxStallSeconds = 3;
  ASSERT_TRUE(ConfigureConverter(converter, request, error)) << error;
  EXPECT_EQ(converter.PreciseLimits.maxStallingTimeMs, 3000);

  BatchRequest missing;
  missing.settingsFile = dir.Path("none.ini");
  // A settings path that is missing fails the call, and the error text must say so.
  EXPECT_FALSE(ConfigureConverter(converter, missing, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  BatchRequest negative;
  negative.abortWaitSeconds = -1;
  negative.settingsFile = settings;
  // A negative wait is refused even though the settings file is valid; the error text is not
  // checked.
  EXPECT_FALSE(ConfigureConverter(converter, negative, error));
}

TEST(RunCommandTest, SummaryNamesTheCommandThatRanAsAnArgumentVector) {
  test::TempDir dir;
  test::WriteFile(dir.Path("a.htm"), "<p>a</p>");
  const std::string project = dir.Path("carried.pelcd");
  {
    batch::RegisterProjectClasses();
    batch::TBatchConvOpt p;
    // The default options are reached as engine::TOpt so the command fields can be set.
    auto& opt = static_cast<engine::TOpt&>(*p.DefaultOptions());
    opt.ExecuteCommand = true;
    // A shell would run the second command; as arguments it is one name.
    // (The run works in the project's folder.)
    opt.CommandToExecute = "touch \"done;touch injected\"";
    p.AddItem(p.CreateItem(dir.Path("a.htm"), false));
    // Only the saved file is used below; the project object ends with this scope.
    ASSERT_TRUE(p.SaveToFile(project));
  }
  BatchRequest request;
  request.progress = false;
  request.settingsFile = dir.Path("settings.ini");
  test::WriteFile(request.settingsFile, "[Root]\n");
  // touch gets the quoted text as one argument, so it creates a single file whose name contains
  // the semicolon.
  const std::string oneName = dir.Path("done;touch injected");
  // Nobody here typed the command: without --allow-commands (and without a
  // terminal to ask on) it is named and left out, and the run goes on.
  {
    std::ostringstream err;
    EXPECT_EQ(RunProject(project, {}, request, err), 0) << err.str();
    const size_t named = err.str().find(
        "The project's command is not run (--allow-commands runs it): touch \"done;touch injected\"");
    EXPECT_NE(named, std::string::npos) << err.str();
    // The notice must come before the closing "Total:" summary.
    EXPECT_LT(named, err.str().find("Total:")) << err.str();
    EXPECT_FALSE(platform::FileExists(oneName));
  }
  // Second run of the same project; only allowCommands changes.
  request.allowCommands = true;
  std::ostringstream err;
  EXPECT_EQ(RunProject(project, {}, request, err), 0) << err.str();
  const size_t named =
      err.str().find("Command run after each cleaned document: touch \"done;touch injected\"");
  EXPECT_NE(named, std::string::npos) << err.str();
  EXPECT_LT(named, err.str().find("Total:")) << err.str();
  // The command was started for the document; it ends on its own time.
  EXPECT_TRUE(test::WaitForFile(oneName));
  // No "injected" file shows the semicolon did not split the text into a second command.
  EXPECT_FALSE(platform::FileExists(dir.Path("injected")));
}

}  // namespace
}  // namespace pellucid::cli
