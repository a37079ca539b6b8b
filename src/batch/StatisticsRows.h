#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "batch/DateTimeFormat.h"
#include "core/DateTime.h"
#include "engine/OutputFileInfo.h"

namespace pellucid::engine {
class TStatistics;
}

namespace pellucid::batch {

// Icons of statistics rows, positions in the program's icon list.
inline constexpr uint8_t kRowIconNone = 8;
// The view shows the shell's icon for the row's file.
inline constexpr uint8_t kRowIconShell = 7;
inline constexpr uint8_t kRowIconError = 4;

inline constexpr std::string_view kNotFoundSuffix = " (not found)";
inline constexpr std::string_view kConversionNotPerformed =
    "Conversion (processing) was not performed";

// One statistics row: what the GUI's tree shows and the command line prints.
// Only document rows carry statistics.
struct TestRec {
  engine::TOutputFileType category = engine::oftNone;
  uint32_t encoding = 0;
  std::string text;
  std::string fileName;
  uint8_t icon = kRowIconNone;
  const engine::TStatistics* statistics = nullptr;
  std::vector<TestRec> children;
};

// A byte count in the shell's short form: "812 bytes", "1.20 KB", "10.0 KB",
// "100 KB", "0.97 MB": three significant digits, truncated.
std::string FormatByteSize(int64_t bytes);

// A duration as "h:mm:ss" (hours not limited to a day).
std::string ProcessingTimeText(core::TDateTime duration);

// The row's text with " (not found)" when it names a file that exists
// neither as file nor as folder.
std::string RowDisplayText(const TestRec& row);
// The row's icon, except that a shell icon of a file that does not exist
// becomes the error icon.
uint8_t RowDisplayIcon(const TestRec& row);

// Builds statistics rows; the dates of start and end times in the given
// formats.
class TStatisticsRows {
 public:
  explicit TStatisticsRows(TDateTimeFormat format = TDateTimeFormat::UserLocale());

  // Appends the document row of the statistics, with its rows below it, to
  // `rows` (the top level or a row's children) and returns it. Sub-items are
  // not added. Throws engine::EAssertionFailed for an invalid statistics
  // type.
  TestRec& AddStatistics(std::vector<TestRec>& rows, const engine::TStatistics& statistics) const;

  // Every row of a project item: its statistics with the rows of each
  // sub-item's statistics under the document row; without statistics, the
  // item's input file with "Conversion (processing) was not performed".
  // With `damage` (see StatisticsDamage) the statistics are not read: the
  // input file's row holds one row saying what is wrong.
  std::vector<TestRec> ItemRows(std::string_view inputFileName,
                                const engine::TStatistics* statistics,
                                std::string_view damage = {}) const;

  // During a folder run, after each document: `rows` are the folder item's
  // rows; the top row's text, icon and sizes are brought up to date and the
  // newest sub-item's rows become its last child.
  void AddNewestSubItem(std::vector<TestRec>& rows, const engine::TStatistics& statistics) const;

  // The text of a document row: input file, sub-item count, ratio.
  static std::string DocumentRowText(const engine::TStatistics& statistics);

 private:
  static void SetSizeRows(TestRec& documentRow, const engine::TStatistics& statistics);

  TDateTimeFormat format_;
};

}  // namespace pellucid::batch
