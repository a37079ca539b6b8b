#include "cli/RunCommand.h"

#include <gtest/gtest.h>

#include "batch/HTMLFileConverter.h"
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
  EXPECT_EQ(converter.TimeoutAfterAbortRequest, 45);
  EXPECT_FALSE(converter.CheckStalling);
  EXPECT_EQ(converter.MaxStallingTime, 90);
  EXPECT_TRUE(converter.CheckMaxConversionTime);
  EXPECT_EQ(converter.MaxConversionTime, 7);
  EXPECT_EQ(converter.PreciseLimits.maxConversionTimeMs, 1000);
  EXPECT_EQ(converter.PreciseLimits.abortTimeoutMs, 2500);
  EXPECT_EQ(converter.PreciseLimits.maxStallingTimeMs, 0);  // the setting stays

  request.maxStallSeconds = 3;
  ASSERT_TRUE(ConfigureConverter(converter, request, error)) << error;
  EXPECT_EQ(converter.PreciseLimits.maxStallingTimeMs, 3000);

  BatchRequest missing;
  missing.settingsFile = dir.Path("none.ini");
  EXPECT_FALSE(ConfigureConverter(converter, missing, error));
  EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
  BatchRequest negative;
  negative.abortWaitSeconds = -1;
  negative.settingsFile = settings;
  EXPECT_FALSE(ConfigureConverter(converter, negative, error));
}

}  // namespace
}  // namespace pellucid::cli
