/*
 * Checks how TStatisticsRows turns a conversion statistics record into a tree of TestRec rows.
 * Each item gets one top row carrying its file, category, encoding, icon and statistics pointer.
 * Its children hold sizes, ratio, times, backups, output files, errors and exception details, with
 * nested rows for a folder's sub-items. A local Renderer flattens each tree into indented text, so
 * a whole tree is compared as one string. RowDisplayText, RowDisplayIcon, FormatByteSize and
 * ProcessingTimeText are tested on their own, the first two against files created and then removed
 * in a temporary folder.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "batch/StatisticsRows.h"
#include "engine/Pellucid.h"
#include "engine/Statistics.h"
#include "support/TestFiles.h"

namespace pellucid::batch {
namespace {

using engine::TStatistics;

// 2024-03-05 14:07:09, counted from 1899-12-30.
constexpr core::TDateTime kStart = 45356.0 + (14 * 3600 + 7 * 60 + 9) / 86400.0;
// One second as a TDateTime, which counts days: 1/86400 of a day.
constexpr core::TDateTime kSecond = 1.0 / 86400.0;

// Indexes the array by the enum value, so the array order must follow the declaration order of
// engine::TOutputFileType.
const char* CategoryName(engine::TOutputFileType type) {
  static const char* const kNames[] = {"oftNone",  "oftDoc",         "oftHTML",
                                       "oftCSS",   "oftJavaScript",  "oftCSSorJavaScript",
                                       "oftImage", "oftInMemoryHTML"};
  return kNames[type];
}

// One line per row, indented by depth: the text, then what else the row
// carries: "<icon>", "[file category encoding]", "{statistics}".
class Renderer {
 public:
  // names_ maps statistics records to short labels; a row pointing at a record not in the map
  // prints {?}.
  explicit Renderer(std::map<const TStatistics*, std::string> names) : names_(std::move(names)) {}

  std::string Render(const std::vector<TestRec>& rows, int depth = 0) const {
    std::string out;
    for (const TestRec& row : rows) {
      out += std::string(static_cast<size_t>(depth) * 2, ' ') + row.text;
      if (row.icon != kRowIconNone) out += " <" + std::to_string(row.icon) + ">";
      if (!row.fileName.empty())
        out += " [" + row.fileName + " " + CategoryName(row.category) + " " +
               std::to_string(row.encoding) + "]";
      if (row.statistics) {
        auto it = names_.find(row.statistics);
        out += " {" + (it == names_.end() ? std::string("?") : it->second) + "}";
      }
      // Children are rendered right after their parent, one level deeper, so the text lists the
      // tree depth-first.
      out += "\n" + Render(row.children, depth + 1);
    }
    return out;
  }

 private:
  std::map<const TStatistics*, std::string> names_;
};

// Day.month.year date and hour:minute:second time formats, as they appear in the start and end
// rows.
const TDateTimeFormat kFormat("%d.%m.%Y", "%H:%M:%S");

// Input 3000 bytes shows as 2.92 KB (3000/1024 = 2.929, cut). Output 733 + 1229 = 1962 bytes shows
// as 1.91 KB. The ratio is output over input: 1962/3000 = 65.4%, shown as 65%. The end is 3723.4 s
// after the start and prints as 1:02:03, with the fraction dropped.
TEST(StatisticsRowsTest, DocumentRows) {
  TStatistics st;
  st.InputFileName = "/site/page.html";
  st.InputFileSize = 3000;
  st.OutputEncoding = 1252;
  st.AddOutputFile("/site/page.html", 733, true);
  st.AddOutputFile("/site/style.css", 1229, false);
  st.OutputFileNames2.At<engine::TOutputFileInfo>(1)->FileType = engine::oftCSS;
  st.SetStartTime(kStart);
  st.SetEndTime(kStart + 3723.4 * kSecond);
  st.BackupFile = "/backup/page.html";
  // The text mixes a bare LF and a bare CR, and the expected row shows both turned into CRLF. A
  // notice-level report still lands under Errors and counts in its total.
  st.AddReport("Unexpected end tag\n</p>\rat line 3", engine::kReportNotice);
  engine::TReportItem* crash = st.AddReport("Access violation", engine::kReportError);
  auto* info = new engine::TExceptionInfo;
  info->ExceptionCode = 0xC0000005;
  info->ExceptionAddress = 0x401000;
  info->ExceptionInformation.Add("read", 0);
  info->ExceptionInformation.Add("address", static_cast<intptr_t>(0xDEADBEEF));
  crash->Win32Exceptions.Add(info);
  // An exception record left at its defaults prints all-zero code, flags and address, and with no
  // parameters it gets no parameter group.
  crash->Win32Exceptions.Add(new engine::TExceptionInfo);

  const std::vector<TestRec> rows = TStatisticsRows(kFormat).ItemRows("/site/page.html", &st);

  // Only the top row carries the statistics pointer, so only it prints {page}. Output-file rows
  // take the record's OutputEncoding, while the top and backup rows show encoding 0. Hex values
  // print as eight upper-case digits.
  EXPECT_EQ(Renderer({{&st, "page"}}).Render(rows),
            "/site/page.html (ratio: 65%) <1> [/site/page.html oftHTML 0] {page}\n"
            "  Total input files size: 2.92 KB\n"
            "  Total output files size: 1.91 KB\n"
            "  Optimization ratio: 65%\n"
            "  Start of processing time: 05.03.2024 14:07:09\n"
            "  End of processing time: 05.03.2024 15:09:12\n"
            "  Total processing time: 1:02:03\n"
            "  Backup file: /backup/page.html [/backup/page.html oftHTML 0]\n"
            "  Output files (2 total)\n"
            "    /site/page.html (733 bytes) <7> [/site/page.html oftHTML 1252]\n"
            "    /site/style.css (1.20 KB) <7> [/site/style.css oftCSS 1252]\n"
            "  Errors (2 total) <4>\n"
            "    Unexpected end tag\r\n</p>\r\nat line 3\n"
            "    Access violation\n"
            "      Exceptions\n"
            "        Exception #0\n"
            "          ExceptionCode=C0000005\n"
            "          ExceptionFlags=00000000\n"
            "          ExceptionAddress=00401000\n"
            "          Exception parameters\n"
            "            00000000\n"
            "            DEADBEEF\n"
            "        Exception #1\n"
            "          ExceptionCode=00000000\n"
            "          ExceptionFlags=00000000\n"
            "          ExceptionAddress=00000000\n");
}

// A folder whose second document failed: the folder's status was raised to
// it; the folder's times are its documents'.
struct FolderFixture {
  // The folder's own status is set to error directly. Document b has zero start and end times and
  // no output, so it gets no time rows and no output-file group.
  FolderFixture() {
    folder.SetKind(true, engine::stHtmlOptimize);
    folder.InputFileName = "/site";
    folder.ErrorCode = engine::kStatusError;
    AddDocument("/site/a.html", 1000, 733, engine::kStatusNoErrors, kStart, kStart + 2 * kSecond);
    TStatistics* b = AddDocument("/site/b.html", 500, 0, engine::kStatusError, 0, 0);
    b->AddReport("Input file\r\n/site/b.html\r\ndoes not exist", engine::kReportError);
  }

  // Appends a document record to the folder's SubItems and returns it. An outputSize of zero or
  // less adds no output file, which leaves that document's output total at 0.
  TStatistics* AddDocument(const std::string& name, int32_t inputSize, int32_t outputSize,
                           int32_t status, core::TDateTime start, core::TDateTime end) {
    auto* st = new TStatistics;
    st->InputFileName = name;
    st->InputFileSize = inputSize;
    if (outputSize > 0) st->AddOutputFile(name + ".out", outputSize, true);
    st->ErrorCode = status;
    st->SetStartTime(start);
    st->SetEndTime(end);
    folder.SubItems.Add(st);
    return st;
  }

  // Labels each sub-item "doc<index>" by its position in SubItems, so the rendered text shows
  // which record each row points at.
  std::map<const TStatistics*, std::string> Names() const {
    std::map<const TStatistics*, std::string> names{{&folder, "folder"}};
    for (int i = 0; i < folder.SubItems.Count(); ++i)
      names[folder.SubItems.At<TStatistics>(i)] = "doc" + std::to_string(i);
    return names;
  }

  TStatistics folder;
};

// Numbered backups beside the plain one are listed after it, newest first.
TEST(StatisticsRowsTest, EveryBackupOfADocumentNewestFirst) {
  test::TempDir dir;
  // The numbered backups are never named in the record, so the builder can only find them on disk
  // beside BackupFile.
  for (const char* name : {"page.html", "page.html.~1~", "page.html.~2~"}) test::WriteFile(dir.Path(name), "x");
  TStatistics st;
  st.InputFileName = dir.Path("in.html");
  st.BackupFile = dir.Path("page.html");
  const std::vector<TestRec> rows = TStatisticsRows(kFormat).ItemRows(st.InputFileName, &st);
  ASSERT_EQ(rows.size(), 1u);
  std::vector<std::string> backups;
  // rfind at position 0 matches only at the start, so only rows whose text begins with the backup
  // prefix are kept.
  for (const TestRec& row : rows[0].children)
    if (row.text.rfind("Backup file: ", 0) == 0) backups.push_back(row.fileName);
  EXPECT_EQ(backups, (std::vector<std::string>{dir.Path("page.html"), dir.Path("page.html.~2~"),
                                               dir.Path("page.html.~1~")}));
}

// Folder totals sum the sub-items: input 1000 + 500 = 1500 bytes (1.46 KB) and output 733, so the
// ratio is 733/1500 = 48.9%, cut to 48%. Document a gives 733/1000 = 73%, and b, with no output,
// gives 0%. The folder shows a start row but no end or total-time rows. Its error status gives
// icon 4 without a not-processed row.
TEST(StatisticsRowsTest, FolderRowsWithSubItems) {
  FolderFixture f;
  const std::vector<TestRec> rows = TStatisticsRows(kFormat).ItemRows("/site", &f.folder);

  EXPECT_EQ(Renderer(f.Names()).Render(rows),
            "/site (2 subitems) (ratio: 48%) <4> [/site oftHTML 0] {folder}\n"
            "  Total input files size: 1.46 KB\n"
            "  Total output files size: 733 bytes\n"
            "  Optimization ratio: 48%\n"
            "  Start of processing time: 05.03.2024 14:07:09\n"
            "  Backup file: (none)\n"
            "  /site/a.html (ratio: 73%) <1> [/site/a.html oftHTML 0] {doc0}\n"
            "    Total input files size: 1000 bytes\n"
            "    Total output files size: 733 bytes\n"
            "    Optimization ratio: 73%\n"
            "    Start of processing time: 05.03.2024 14:07:09\n"
            "    End of processing time: 05.03.2024 14:07:11\n"
            "    Total processing time: 0:00:02\n"
            "    Backup file: (none)\n"
            "    Output files (1 total)\n"
            "      /site/a.html.out (733 bytes) <7> [/site/a.html.out oftHTML 0]\n"
            "  /site/b.html (ratio: 0%) <4> [/site/b.html oftHTML 0] {doc1}\n"
            "    Total input files size: 500 bytes\n"
            "    Total output files size: 0 bytes\n"
            "    Optimization ratio: 0%\n"
            "    Backup file: (none)\n"
            "    Document was not processed. Error. <3>\n"
            "    Errors (1 total) <4>\n"
            "      Input file\r\n/site/b.html\r\ndoes not exist\n");
}

// AddNewestSubItem must bring rows built earlier up to date with the folder's last sub-item,
// header totals included, leaving them equal to a fresh ItemRows call.
TEST(StatisticsRowsTest, NewestSubItemAddedDuringAFolderRunMatchesARebuild) {
  FolderFixture f;
  const TStatisticsRows builder(kFormat);
  std::vector<TestRec> rows = builder.ItemRows("/site", &f.folder);

  f.AddDocument("/site/c.html", 2048, 1024, engine::kStatusNoErrors, 0, 0);
  builder.AddNewestSubItem(rows, f.folder);

  const Renderer renderer(f.Names());
  EXPECT_EQ(renderer.Render(rows), renderer.Render(builder.ItemRows("/site", &f.folder)));
  // With c the totals become input 1500 + 2048 = 3548 and output 733 + 1024 = 1757; 1757/3548 =
  // 49.5%, cut to 49%.
  EXPECT_EQ(rows[0].text, "/site (3 subitems) (ratio: 49%)");
}

// A null statistics pointer yields one bare row with a single child. No icon, file or statistics
// are attached.
TEST(StatisticsRowsTest, ItemWithoutStatistics) {
  const std::vector<TestRec> rows = TStatisticsRows(kFormat).ItemRows("/site/x.html", nullptr);
  EXPECT_EQ(Renderer({}).Render(rows),
            "/site/x.html\n"
            "  Conversion (processing) was not performed\n");
}

// Each case pairs a status and kind with the top row's icon and the text of its not-processed
// child, which is found as the child with icon 3.
TEST(StatisticsRowsTest, DocumentRowIconAndNotProcessedRowByStatus) {
  struct Case {
    int32_t status;
    bool folder;
    uint8_t icon;
    std::string notProcessed;  // empty: no such row
  };
  // Status 0 and the folder cases get no such child. The unknown status 7 leaves the icon at
  // kRowIconNone but still adds an unknown-error row.
  const Case cases[] = {
      {0, false, 1, ""},
      {0, true, 2, ""},
      {1, false, 4, "Document was not processed. Error."},
      {6, false, 4, "Document was not processed. Document was skipped."},
      {2, false, 5, "Document was not processed. Exception."},
      {3, false, 6, "Document was not processed. User cancelled."},
      {4, false, 47, "Document was not processed. Fatal exception."},
      {5, true, 47, ""},
      {7, false, kRowIconNone, "Document was not processed. Unknown error."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + (c.folder ? " folder" : " file"));
    TStatistics st;
    st.SetKind(c.folder, engine::stHtmlOptimize);
    st.ErrorCode = c.status;
    std::vector<TestRec> rows;
    const TestRec& row = TStatisticsRows(kFormat).AddStatistics(rows, st);
    EXPECT_EQ(row.icon, c.icon);
    std::string found;
    for (const TestRec& child : row.children)
      if (child.icon == 3) found = child.text;
    EXPECT_EQ(found, c.notProcessed);
  }
}

// A statistics type outside the known values makes AddStatistics throw EAssertionFailed, naming
// the check, and nothing is appended to rows before it throws.
TEST(StatisticsRowsTest, InvalidStatisticsTypeFailsTheAssertion) {
  TStatistics st;
  st.StatisticsType = static_cast<engine::TStatisticsType>(3);
  std::vector<TestRec> rows;
  try {
    TStatisticsRows(kFormat).AddStatistics(rows, st);
    FAIL() << "no assertion";
  } catch (const engine::EAssertionFailed& e) {
    EXPECT_NE(std::string(e.what()).find("SaveSingleItemToTreeView: invalid stat type!!"),
              std::string::npos);
  }
  EXPECT_TRUE(rows.empty());
}

TEST(StatisticsRowsTest, RowsOfFilesThatAreGone) {
  test::TempDir dir;
  const std::string file = dir.Path("page.html");
  test::WriteFile(file, "x");
  // Positional order: category, encoding, text, fileName, icon, statistics, children.
  TestRec shell{engine::oftHTML, 0, "out", file, kRowIconShell, nullptr, {}};
  TestRec plain{engine::oftHTML, 0, "Backup file: b", file, kRowIconNone, nullptr, {}};
  TestRec folder{engine::oftHTML, 0, "/site", dir.Path(), 2, nullptr, {}};
  TestRec noFile{engine::oftNone, 0, "Total", "", kRowIconShell, nullptr, {}};

  EXPECT_EQ(RowDisplayText(shell), "out");
  EXPECT_EQ(RowDisplayIcon(shell), kRowIconShell);
  EXPECT_EQ(RowDisplayText(folder), "/site");

  // Once the file is gone the text gains " (not found)". A shell-icon row switches to
  // kRowIconError, while a row with no icon keeps kRowIconNone. A row without a file name is not
  // checked.
  std::filesystem::remove(file);
  EXPECT_EQ(RowDisplayText(shell), "out (not found)");
  EXPECT_EQ(RowDisplayIcon(shell), kRowIconError);
  EXPECT_EQ(RowDisplayText(plain), "Backup file: b (not found)");
  EXPECT_EQ(RowDisplayIcon(plain), kRowIconNone);
  EXPECT_EQ(RowDisplayText(noFile), "Total");
}

TEST(StatisticsRowsTest, ByteSizes) {
  // Sizes below 1024 print in bytes. Larger sizes are divided by powers of 1024 and shown with
  // three significant digits, cut rather than rounded: 1535/1024 = 1.499 gives 1.49. Reaching 1000
  // in a unit moves to the next unit, so 1024000 bytes prints as 1024000/1048576 = 0.97 MB. The
  // int64 maximum is just under 8 EB and prints as 7.99.
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 KB"},
      {1229, "1.20 KB"},
      {1535, "1.49 KB"},  // truncated, not rounded
      {10239, "9.99 KB"},
      {10240, "10.0 KB"},
      {102399, "99.9 KB"},
      {102400, "100 KB"},
      {1023999, "999 KB"},
      {1024000, "0.97 MB"},
      {1048576, "1.00 MB"},
      {int64_t{5} << 30, "5.00 GB"},
      {std::numeric_limits<int64_t>::max(), "7.99 EB"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(FormatByteSize(bytes), text) << bytes;
}

// Durations are day fractions printed as h:mm:ss. Seconds are cut (59.4 s gives 59), and hours do
// not wrap at 24.
TEST(StatisticsRowsTest, ProcessingTimes) {
  EXPECT_EQ(ProcessingTimeText(0), "0:00:00");
  EXPECT_EQ(ProcessingTimeText(59.4 * kSecond), "0:00:59");
  EXPECT_EQ(ProcessingTimeText(3723 * kSecond), "1:02:03");
  EXPECT_EQ(ProcessingTimeText(25 * 3600 * kSecond), "25:00:00");
}

}  // namespace
}  // namespace pellucid::batch
