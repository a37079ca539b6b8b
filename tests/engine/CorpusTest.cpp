// Every real document of the sample corpus (when present) must clean
// successfully into something no longer than itself.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/Pellucid.h"
#include "support/TestFiles.h"
#include "engine/Statistics.h"

namespace pellucid::engine {
namespace {

namespace fs = std::filesystem;

// Lists every regular file under the corpus directory except README.md. A missing directory gives
// an empty list, and the error_code overloads keep filesystem errors from throwing.
std::vector<fs::path> CorpusFiles() {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(PELLUCID_CORPUS_DIR, ec)) return files;
  for (const auto& e : fs::recursive_directory_iterator(PELLUCID_CORPUS_DIR, ec))
    if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  return files;
}

// One engine cleans every file in turn, and each file gets fresh statistics and a rebuilt tag
// table before its passes. Each file must clean without error to no more than its own size, and
// cleaning the result again must leave the size unchanged. The corpus as a whole must shrink.
void CleanCorpus(bool fullCleaning) {
  const auto files = CorpusFiles();
  // GTEST_SKIP returns from this helper, so the test that called it ends as skipped.
  if (files.empty()) GTEST_SKIP() << "no sample corpus at " << PELLUCID_CORPUS_DIR;
  TOpt opt;
  if (fullCleaning) MakeFullCleaningOptions(opt);
  TPellucid engine;
  engine.SetOptions(opt);
  size_t totalIn = 0, totalOut = 0;
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    const std::string doc = test::ReadFile(file);
    TStatistics stats;
    engine.SetStatistics(&stats);
    engine.BuildTagTable();
    std::string out;
    // ASSERT_NO_THROW turns an exception into a failure, and the inner ASSERT_TRUE fails on a
    // false return.
    ASSERT_NO_THROW(ASSERT_TRUE(engine.RunPasses(doc, out)));
    EXPECT_EQ(engine.Status(), 0);
    EXPECT_LE(out.size(), doc.size());
    EXPECT_GE(engine.PassCount(), 1);
    // Cleaning the result again finds nothing more to remove.
    std::string again;
    ASSERT_TRUE(engine.RunPasses(out, again));
    EXPECT_EQ(again.size(), out.size());
    totalIn += doc.size();
    totalOut += out.size();
  }
  EXPECT_LT(totalOut, totalIn);
}

TEST(Corpus, DefaultOptions) { CleanCorpus(false); }
TEST(Corpus, FullCleaning) { CleanCorpus(true); }

}  // namespace
}  // namespace pellucid::engine
