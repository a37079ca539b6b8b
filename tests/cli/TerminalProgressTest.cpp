/*
 * Checks how TTerminalProgress turns run progress into output. The static Render formats one line
 * from a TRunProgress, the elapsed milliseconds, a width and a bar flag. An instance writes to a
 * stream either as one plain line per new document or, on a terminal, as redraws throttled by
 * time. A FakeClock stands in for time and is advanced by hand.
 */
#include "cli/TerminalProgress.h"

#include <gtest/gtest.h>

#include <sstream>

#include "support/FakeClock.h"

namespace pellucid::cli {
namespace {

// Builds a TRunProgress: item and items are the one-based item number and the item count, and done
// and inItem are the documents finished and the total in the current item.
batch::TRunProgress Progress(int item, int items, int done, int inItem, std::string doc) {
  batch::TRunProgress p;
  p.itemNumber = item;
  p.itemsToProcess = items;
  p.documentsDoneInItem = done;
  p.documentsInItem = inItem;
  p.document = std::move(doc);
  return p;
}

TEST(TerminalProgressTest, LinesShowShareCountsTimeAndTheDocument) {
  struct Case {
    const char* name;
    batch::TRunProgress progress;
    uint32_t elapsedMs;
    int width;
    bool bar;
    std::string line;
  };
  // The third case shows the arithmetic: (1 + 1/4) / 4 = 31.25% shows as 31%, and 10 s / 0.3125 =
  // 32 s total leaves 22 s. At 0% or 100% the time shows as elapsed; otherwise it shows as left.
  // "file n/m" appears in these cases only when the item has several documents, with n = done + 1.
  const std::vector<Case> cases = {
      {"first of two file items, nothing done yet", Progress(1, 2, 0, 1, "/w/a.html"), 0, 80, true,
       "[--------------------]   0%  item 1/2  0:00:00 elapsed  /w/a.html"},
      {"half of a folder, the only item: as long again", Progress(1, 1, 50, 100, "/w/d.html"),
       30000, 80, true, "[##########----------]  50%  item 1/1, file 51/100  0:00:30 left  /w/d.html"},
      {"second of four items, a quarter of its folder", Progress(2, 4, 1, 4, "x.htm"), 10000, 80,
       false, " 31%  item 2/4, file 2/4  0:00:22 left  x.htm"},
      {"everything done", Progress(2, 2, 1, 1, "b.html"), 65000, 80, false,
       "100%  item 2/2  0:01:05 elapsed  b.html"},
      {"a long path is shortened to the width",
       Progress(1, 1, 0, 1, "/srv/www/site/section/deep/page.html"), 0, 60, false,
       "  0%  item 1/1  0:00:00 elapsed  /.../section/deep/page.html"},
      {"no room for the document at all", Progress(1, 1, 0, 1, "/srv/www/site/page.html"), 0, 30,
       false, "  0%  item 1/1  0:00:00 elapsed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TTerminalProgress::Render(c.progress, c.elapsedMs, c.width, c.bar), c.line);
  }
}

TEST(TerminalProgressTest, PlainLinesOncePerDocumentAndRedrawsThrottledOnATerminal) {
  test::FakeClock clock;
  std::ostringstream plain;
  TTerminalProgress lines(plain, false, 80, clock);
  lines.Update(Progress(1, 1, 0, 3, "a.html"));
  lines.Update(Progress(1, 1, 1, 3, "a.html"));  // finished: no new line
  lines.Update(Progress(1, 1, 1, 3, "b.html"));
  lines.Finish();
  // Only a change of document adds a line, and Finish adds nothing to plain output; the clock
  // never moved, so the estimate left is 0:00:00.
  EXPECT_EQ(plain.str(),
            "  0%  item 1/1, file 1/3  0:00:00 elapsed  a.html\n"
            " 33%  item 1/1, file 2/3  0:00:00 left  b.html\n");

  std::ostringstream screen;
  TTerminalProgress bar(screen, true, 80, clock);
  bar.Update(Progress(1, 1, 0, 3, "a.html"));
  bar.Update(Progress(1, 1, 1, 3, "b.html"));  // within the tenth of a second: not drawn
  // 150 ms passes the throttle, so the next update is drawn.
  clock.Advance(150);
  bar.Update(Progress(1, 1, 2, 3, "c.html"));
  bar.Finish();
  const std::string out = screen.str();
  EXPECT_NE(out.find("a.html"), std::string::npos);
  EXPECT_EQ(out.find("b.html"), std::string::npos);
  EXPECT_NE(out.find("c.html"), std::string::npos);
  // Finish ends with a carriage return and the ANSI erase-to-end-of-line sequence, clearing the
  // bar line.
  EXPECT_EQ(out.substr(out.size() - 4), "\r\x1b[K");
}

}  // namespace
}  // namespace pellucid::cli
