#include "platform/Process.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <chrono>
#include <thread>

#include "platform/FileSystem.h"
#include "support/FileEvents.h"
#include "support/TestFiles.h"

namespace pellucid::platform {
namespace {

TEST(Process, SplitCommandLine) {
  struct Case {
    const char* text;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"  editor  !.!  ", {"editor", "!.!"}},
      {"\"/opt/my tools/ed\" -n \"a \"\"b\"\"\"", {"/opt/my tools/ed", "-n", "a \"b\""}},
      {"x\"y z\"w", {"xy zw"}},
      {"", {}},
      {"\"\"", {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SplitCommandLine(c.text), c.args);
  }
}

// A file name full of shell syntax reaches the program as one argument.
TEST(Process, RunCommandTemplateFillsPlaceholdersInsideArguments) {
  test::TempDir dir;
  const std::string file = dir.Path("a b;$(touch pwned) 'q'.html");
  test::WriteFile(file, "content");
  int code = 7;
  ASSERT_TRUE(RunCommandTemplate(0, " cp  !.!  " + dir.Path("copy-<EC>-!.!.html"), file, code));
  EXPECT_GT(code, 32);
  const std::string copy = dir.Path("copy-7-!.!.html");  // only the first "!.!" is replaced
  for (int i = 0; i < 200 && !FileExists(copy); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(test::ReadFile(copy), "content");
  EXPECT_FALSE(FileExists(dir.Path("pwned")));

  code = 0;
  EXPECT_FALSE(RunCommandTemplate(0, "   ", file, code));
  EXPECT_EQ(code, -1);
  code = 0;
  EXPECT_FALSE(RunCommandTemplate(0, "/nonexistent/program !.!", file, code));
  EXPECT_GT(code, 0);
}

// A relative name that begins with "-" reaches the program as a name, not
// as one of its options.
TEST(Process, ANameThatLooksLikeAnOptionStaysAName) {
  test::TempDir dir;
  test::WriteFile(dir.Path("-n.html"), "content");
  const std::string before = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  int code = 0;
  const bool started = RunCommandTemplate(0, "cp !.! copy.html", "-n.html", code);
  std::filesystem::current_path(before);
  ASSERT_TRUE(started);
  // The copy is the sign that cp took the name as its source.
  EXPECT_TRUE(test::WaitForFile(dir.Path("copy.html"),
                                [&] { return test::ReadFile(dir.Path("copy.html")) == "content"; }));
}

}  // namespace
}  // namespace pellucid::platform
