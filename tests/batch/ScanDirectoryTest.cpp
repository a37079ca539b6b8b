/*
 * Tests ScanDirectoryForFilesW against a fixed tree that SetUp writes into a fresh temporary
 * folder for each test. The tests check the order of reports, recursion and folder reporting, the
 * excluded folder, the exclude list, and stopping from the callback. They also check invalid
 * masks, a missing folder, a missing callback, links and raw-byte names. Most tests go through
 * Scan, which cuts the root prefix off each reported path and expects the call to return true.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "batch/ScanDirectory.h"
#include "engine/Pellucid.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

using test::TempDir;
using test::WriteFile;

// Include masks: kHtml takes only the .html files, kAll takes every name.
const std::vector<std::string> kHtml{"*.html"};
const std::vector<std::string> kAll{"*"};

// root/ a.html b.txt .hidden.html
//   sub/ c.html  deeper/ d.html  out/ g.html
//   side/ e.html
//   out/ f.html
//   .git/ h.html
class ScanDirectoryTest : public ::testing::Test {
 protected:
  // Every file gets the same one-byte content, so only names and the folder layout tell the files
  // apart.
  void SetUp() override {
    for (const char* name : {"a.html", "b.txt", ".hidden.html", "sub/c.html", "sub/deeper/d.html",
                             "sub/out/g.html", "side/e.html", "out/f.html", ".git/h.html"})
      WriteFile(dir_.Path(name), "x");
  }

  std::string Root() const { return dir_.Path(); }

  // Paths relative to the root, in the order reported.
  std::vector<std::string> Scan(const std::vector<std::string>& include, bool recurse,
                                std::string_view excludedFolder = {}, bool reportFolders = false) {
    // The callback always returns true, so the whole tree is walked. The two empty arguments leave
    // out the exclude list and the mask error handler.
    std::vector<std::string> found;
    const bool goOn = ScanDirectoryForFilesW(
        include, Root(), recurse,
        [&](const std::string& path) {
          // Reported paths are the root, a slash and the relative path, so cutting Root().size() +
          // 1 characters leaves for example "sub/c.html".
          found.push_back(path.substr(Root().size() + 1));
          return true;
        },
        reportFolders, {}, {}, excludedFolder);
    EXPECT_TRUE(goOn);
    return found;
  }

  // A set ignores report order, so the tests that only check which paths appear compare these.
  static std::set<std::string> AsSet(const std::vector<std::string>& paths) {
    return {paths.begin(), paths.end()};
  }

  TempDir dir_;
};

// The position of the first path under `prefix`, and one past the last.
std::pair<size_t, size_t> Block(const std::vector<std::string>& paths, const std::string& prefix) {
  // With no match, first stays paths.size() and last stays 0. In the order checked below,
  // Block(found, "sub/") gives {4, 7}.
  size_t first = paths.size(), last = 0;
  for (size_t i = 0; i < paths.size(); ++i)
    if (paths[i].starts_with(prefix)) {
      first = std::min(first, i);
      last = i + 1;
    }
  return {first, last};
}

TEST_F(ScanDirectoryTest, ReportsFilesBeforeSubFoldersDepthFirst) {
  const std::vector<std::string> found = Scan(kHtml, true);
  EXPECT_EQ(AsSet(found),
            (std::set<std::string>{"a.html", ".hidden.html", "sub/c.html", "sub/deeper/d.html",
                                   "sub/out/g.html", "side/e.html", "out/f.html"}));
  // b.txt fails the mask, and .git/h.html is missing because the hidden .git folder is not
  // entered, although the hidden file .hidden.html is reported.
  ASSERT_EQ(found.size(), 7u);
  // The root's own files first, then each sub-tree as one block with the
  // folder's files before its sub-folders.
  EXPECT_EQ(AsSet({found.begin(), found.begin() + 2}),
            (std::set<std::string>{"a.html", ".hidden.html"}));
  const auto [subFirst, subLast] = Block(found, "sub/");
  EXPECT_EQ(subLast - subFirst, 3u);
  EXPECT_EQ(found[subFirst], "sub/c.html");
  // Names in byte order within each folder, whatever the file system keeps.
  EXPECT_EQ(found, (std::vector<std::string>{".hidden.html", "a.html", "out/f.html", "side/e.html",
                                             "sub/c.html", "sub/deeper/d.html", "sub/out/g.html"}));
}

TEST_F(ScanDirectoryTest, WithoutRecursionStaysInTheFolder) {
  // Without recursion no folder is reported or entered, so only the root's three files come back.
  EXPECT_EQ(AsSet(Scan(kAll, false)), (std::set<std::string>{"a.html", "b.txt", ".hidden.html"}));
  // Folders are reported on request, hidden ones too, but not entered.
  EXPECT_EQ(AsSet(Scan(kAll, true, {}, true)),
            (std::set<std::string>{"a.html", "b.txt", ".hidden.html", "sub", "sub/c.html",
                                   "sub/deeper", "sub/deeper/d.html", "sub/out", "sub/out/g.html",
                                   "side", "side/e.html", "out", "out/f.html", ".git"}));
}

// The excluded name is matched without regard to case, as a bare name or as a full path with a
// trailing slash. It is tested only against the root's direct sub-folders, so sub/out is entered
// even when its full path is given.
TEST_F(ScanDirectoryTest, ExcludedFolderOnlyAmongDirectSubFolders) {
  const std::set<std::string> expected{
      "a.html", ".hidden.html", "sub/c.html", "sub/deeper/d.html", "sub/out/g.html", "side/e.html"};
  EXPECT_EQ(AsSet(Scan(kHtml, true, "OUT")), expected);
  EXPECT_EQ(AsSet(Scan(kHtml, true, Root() + "/Out/")), expected);
  EXPECT_EQ(AsSet(Scan(kHtml, true, Root() + "/sub/out")).count("sub/out/g.html"), 1u);
}

TEST_F(ScanDirectoryTest, FolderWithOrWithoutTrailingSlash) {
  for (const std::string& folder : {Root(), Root() + "/"}) {
    std::vector<std::string> found;
    // With only four arguments the defaults apply. The callback sees full paths without a doubled
    // slash either way.
    ScanDirectoryForFilesW(kHtml, folder, false, [&](const std::string& path) {
      found.push_back(path);
      return true;
    });
    EXPECT_EQ(AsSet(found), (std::set<std::string>{Root() + "/a.html", Root() + "/.hidden.html"}));
  }
}

TEST_F(ScanDirectoryTest, CallbackStopsTheWholeScan) {
  // Stopping in the first of sub's two sub-folders leaves at least the other.
  const std::vector<std::string> all = Scan(kHtml, true);
  // In the order checked above, the first of the two is sub/deeper/d.html at index 5. The
  // assertion makes sure at least one path comes after it.
  const auto stop = std::find_if(all.begin(), all.end(), [](const std::string& p) {
    return p == "sub/deeper/d.html" || p == "sub/out/g.html";
  });
  ASSERT_LT(stop - all.begin(), static_cast<std::ptrdiff_t>(all.size()) - 1);
  std::vector<std::string> found;
  const bool goOn = ScanDirectoryForFilesW(kHtml, Root(), true, [&](const std::string& path) {
    found.push_back(path.substr(Root().size() + 1));
    // Returning false on that path stops everything: the call returns false and found holds the
    // first six paths, ending with the stop.
    return found.back() != *stop;
  });
  EXPECT_FALSE(goOn);
  // Nothing after the stop, at any depth.
  EXPECT_EQ(found, std::vector<std::string>(all.begin(), stop + 1));
}

TEST_F(ScanDirectoryTest, InvalidMaskGoesToTheHandlerAndTheScanGoesOn) {
  // "[x" cannot be parsed as a mask, so every name is also tested against a bad mask.
  const std::vector<std::string> include{"*.html", "[x"};
  std::vector<std::string> found;
  std::vector<std::string> messages;
  EXPECT_TRUE(ScanDirectoryForFilesW(
      include, Root(), false,
      [&](const std::string& path) {
        found.push_back(path);
        return true;
      },
      false, {}, [&](const std::string& m) { messages.push_back(m); }));
  // Only a.html and .hidden.html pass "*.html", and the error is reported to the handler once.
  EXPECT_EQ(found.size(), 2u);
  EXPECT_EQ(messages, std::vector<std::string>{"'[x' is an invalid mask at (3)"});  // b.txt

  // Without a handler the bad mask throws EWideMaskException instead.
  EXPECT_THROW(
      ScanDirectoryForFilesW(include, Root(), false, [](const std::string&) { return true; }),
      EWideMaskException);
}

TEST_F(ScanDirectoryTest, ExcludeListAppliesToEveryFolder) {
  std::vector<std::string> found;
  ScanDirectoryForFilesW(
      kHtml, Root(), true,
      [&](const std::string& path) {
        found.push_back(path);
        return true;
      },
      false, std::vector<std::string>{"[a-d].*"});
  // "[a-d].*" drops a.html, c.html and d.html in every folder, which leaves .hidden.html, e.html,
  // f.html and g.html.
  EXPECT_EQ(found.size(), 4u);
}

TEST_F(ScanDirectoryTest, MissingFolderYieldsNothingAndGoesOn) {
  // A folder that does not exist reports nothing and still returns true, so a caller scanning
  // several roots goes on.
  const bool goOn = ScanDirectoryForFilesW(kAll, Root() + "/none", true, [](const std::string&) {
    ADD_FAILURE();
    return true;
  });
  EXPECT_TRUE(goOn);
}

TEST_F(ScanDirectoryTest, MissingCallbackIsAnAssertion) {
  try {
    // An empty callback is rejected with engine::EAssertionFailed before any scan starts.
    ScanDirectoryForFilesW(kAll, Root(), true, {});
    FAIL() << "no assertion";
  } catch (const engine::EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("ScanDirectoryForFilesW: invalid parameter!!"),
              std::string::npos);
  }
}

TEST_F(ScanDirectoryTest, LinksAndUndecodableNames) {
  // The sub/loop link points back to the root, so following it would repeat the tree without end.
  std::filesystem::create_directory_symlink("..", dir_.Path("sub/loop"));
  std::filesystem::create_symlink("a.html", dir_.Path("link.html"));
  std::filesystem::create_symlink("missing.html", dir_.Path("dangling.html"));
  WriteFile(dir_.Path("caf\xE9.html"), "x");

  const std::set<std::string> found = AsSet(Scan(kHtml, true));
  EXPECT_EQ(found.count("link.html"), 1u);
  EXPECT_EQ(found.count("dangling.html"), 0u);
  EXPECT_EQ(found.count("caf\xE9.html"), 1u);
  // The count is the seven html files plus link.html and the raw-byte name. The file link is
  // reported, while the dangling link and the looping folder add nothing.
  EXPECT_EQ(found.size(), 9u);  // the linked folder is not entered
  // "?" matches the single raw byte in the name.
  EXPECT_EQ(AsSet(Scan({"caf?.html"}, false)), std::set<std::string>{"caf\xE9.html"});
  // The linked folder is still reported as a folder when folders are requested.
  EXPECT_EQ(AsSet(Scan({"*"}, true, {}, true)).count("sub/loop"), 1u);
}

}  // namespace
}  // namespace pellucid::batch
