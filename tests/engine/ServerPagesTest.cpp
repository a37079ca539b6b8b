// Realistic server pages and templates cleaned with the default options and
// with FULL CLEANING: every block of code and every template region comes
// out byte for byte and in order, the HTML around them still gets smaller,
// and PHP itself still parses the cleaned PHP page (when it is installed).

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Pellucid.h"
#include "support/TestFiles.h"

namespace pellucid::engine {
namespace {

struct Page {
  const char* file;
  std::vector<std::pair<std::string, std::string>> marks;  // besides <? ?> and <% %>
};

// The pairs as the option holds them.
std::string DelimitersText(const Page& page) {
  std::string text;
  for (const auto& [open, close] : page.marks) text += (text.empty() ? "" : ";") + open + " " + close;
  return text;
}

// The kept pieces of `doc` in order, found from left to right: at each
// position the longest opening mark of a template pair, then "<?" and "<%";
// a piece runs through its closing mark or to the end.
std::vector<std::string> Pieces(const std::string& doc, const Page& page) {
  std::vector<std::pair<std::string, std::string>> pairs = page.marks;
  pairs.push_back({"<?", "?>"});
  pairs.push_back({"<%", "%>"});
  std::vector<std::string> pieces;
  for (size_t i = 0; i < doc.size();) {
    const std::pair<std::string, std::string>* found = nullptr;
    for (const auto& p : pairs)
      if (doc.compare(i, p.first.size(), p.first) == 0 &&
          (!found || p.first.size() > found->first.size()))
        found = &p;
    if (!found) {
      ++i;
      continue;
    }
    const size_t from = i + found->first.size();
    const size_t close = doc.find(found->second, from);
    const size_t end = close == std::string::npos ? doc.size() : close + found->second.size();
    pieces.push_back(doc.substr(i, end - i));
    i = end;
  }
  return pieces;
}

// The exit status of `php -l file`, or -1 when PHP is not there.
int PhpLint(const std::string& file) {
  if (std::system("php -v > /dev/null 2>&1") != 0) return -1;
  const int status = std::system(("php -l '" + file + "' > /dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ServerPages, BlocksComeOutByteForByte) {
  const std::vector<Page> pages = {
      {"catalog.php", {}},
      {"orders.asp", {}},
      {"page.html.twig", {{"{{", "}}"}, {"{%", "%}"}, {"{#", "#}"}}},
      {"card.hbs", {{"{{{", "}}}"}, {"{{!--", "--}}"}, {"{{", "}}"}}},
  };
  test::TempDir temp;
  for (const Page& page : pages) {
    const std::string doc = test::ReadFile(std::string(PELLUCID_TEST_DATA) + "/server-pages/" +
                                           page.file);
    const std::vector<std::string> pieces = Pieces(doc, page);
    ASSERT_GE(pieces.size(), 8u) << page.file;
    for (bool full : {false, true}) {
      SCOPED_TRACE(std::string(page.file) + (full ? ", FULL CLEANING" : ", defaults"));
      TOpt opt;
      if (full) MakeFullCleaningOptions(opt);
      opt.KeepDelimiters = DelimitersText(page);
      TPellucid engine;
      engine.SetOptions(opt);
      engine.BuildTagTable();
      std::string out;
      ASSERT_TRUE(engine.RunPasses(doc, out));
      EXPECT_LT(out.size() + 100, doc.size()) << "the HTML around was not cleaned";
      size_t at = 0;
      for (const std::string& piece : pieces) {
        const size_t found = out.find(piece, at);
        ASSERT_NE(found, std::string::npos) << "lost or changed:\n" << piece;
        at = found + piece.size();
      }
      if (page.file == std::string("catalog.php")) {
        const std::string cleaned = temp.Path(full ? "full.php" : "default.php");
        test::WriteFile(cleaned, out);
        const int lint = PhpLint(cleaned);
        if (lint < 0) GTEST_SKIP() << "php is not installed (Debian package php-cli)";
        EXPECT_EQ(lint, 0) << "php -l refuses the cleaned page";
      }
    }
  }
}

}  // namespace
}  // namespace pellucid::engine
