// Whole documents against their checked-in results.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/Pellucid.h"
#include "support/TestFiles.h"

namespace pellucid::engine {
namespace {

// Reads a file from the documents folder under the test data directory.
std::string ReadData(const std::string& name) {
  return test::ReadFile(std::string(PELLUCID_TEST_DATA) + "/documents/" + name);
}

TEST(Documents, CleanedAsCheckedIn) {
  struct Case {
    const char* input;
    const char* expected;
    std::function<void(TOpt&)> setup;
  };
  // Both cases clean the same input. A null setup keeps the default options, and the other case
  // applies MakeFullCleaningOptions first.
  const Case cases[] = {
      {"page.html", "page.default.html", nullptr},
      {"page.html", "page.full.html", [](TOpt& o) { MakeFullCleaningOptions(o); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    TOpt opt;
    if (c.setup) c.setup(opt);
    TPellucid engine;
    engine.SetOptions(opt);
    engine.BuildTagTable();
    std::string out;
    ASSERT_TRUE(engine.RunPasses(ReadData(c.input), out));
    // The output must match the checked-in file byte for byte.
    EXPECT_EQ(out, ReadData(c.expected));
  }
}

}  // namespace
}  // namespace pellucid::engine
