/*
 * Turns statistics records into the row tree that the tree view shows and the command line prints.
 * AddStatistics builds one document row: its first three children are the size rows from
 * SetSizeRows, followed by the time, backup, output and error rows. ItemRows builds the rows of
 * one project item and places each sub-item's document row under the top one. AddNewestSubItem
 * updates that tree in place during a folder run. The free functions format sizes and durations,
 * and check the file system when a row is displayed to decide whether its file is missing.
 */
#include "batch/BackupFiles.h"
#include "batch/StatisticsRows.h"
#include "batch/StatisticsCheck.h"

#include <cmath>
#include <utility>

#include "core/Format.h"
#include "core/Messages.h"
#include "engine/Pellucid.h"
#include "engine/Statistics.h"
#include "platform/FileSystem.h"

namespace pellucid::batch {

namespace msg = core::msg;
using engine::TStatistics;

namespace {

constexpr uint8_t kRowIconNotProcessed = 3;
// The number of leading document-row children that SetSizeRows writes; AddNewestSubItem relies on
// them keeping these positions.
constexpr size_t kSizeRowCount = 3;

TestRec TextRow(std::string text, uint8_t icon = kRowIconNone) {
  TestRec row;
  row.text = std::move(text);
  row.icon = icon;
  return row;
}

// Report texts come with whatever line ends their source used; the rows
// show them as the multi-line text of the tree.
std::string WithCrLf(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      // A "\r\n" pair counts as one break, and a lone "\r" or "\n" as one each. So "a\rb\nc\r\n"
      // becomes "a\r\nb\r\nc\r\n", and "\n\r" gives two breaks.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      out += "\r\n";
    } else {
      out += text[i];
    }
  }
  return out;
}

TestRec ExceptionRow(int index, const engine::TExceptionInfo& info) {
  TestRec row = TextRow(core::Format("Exception #%d", {index}));
  row.children.push_back(TextRow(core::Format("ExceptionCode=%.8x", {info.ExceptionCode})));
  row.children.push_back(TextRow(core::Format("ExceptionFlags=%.8x", {info.ExceptionFlags})));
  row.children.push_back(TextRow(core::Format("ExceptionAddress=%.8x", {info.ExceptionAddress})));
  const core::TStringList& parameters = info.ExceptionInformation;
  if (parameters.Count() > 0) {
    // The parameters are the record's numbers, kept in the object slots.
    TestRec list = TextRow("Exception parameters");
    for (int i = 0; i < parameters.Count(); ++i)
      list.children.push_back(
          TextRow(core::Format("%.8x", {static_cast<uint32_t>(parameters.Object(i))})));
    row.children.push_back(std::move(list));
  }
  return row;
}

TestRec ReportRow(const engine::TReportItem& item) {
  TestRec row = TextRow(WithCrLf(item.ShortDescription));
  const core::TObjectList& exceptions = item.Win32Exceptions;
  if (exceptions.Count() > 0) {
    TestRec list = TextRow("Exceptions");
    // Exceptions are numbered by list position, so an entry of another kind leaves a gap in the
    // numbering. The "Exceptions" row is added even when no entry is an exception record.
    for (int i = 0; i < exceptions.Count(); ++i)
      if (auto* info = dynamic_cast<const engine::TExceptionInfo*>(exceptions[i]))
        list.children.push_back(ExceptionRow(i, *info));
    row.children.push_back(std::move(list));
  }
  return row;
}

}  // namespace

std::string FormatByteSize(int64_t bytes) {
  // Negative counts also take this branch.
  if (bytes < 1024) return core::Format("%d bytes", {bytes});
  static constexpr std::string_view kUnits[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
  using u128 = unsigned __int128;
  // 128-bit arithmetic keeps value * factor and 1000 * scale from overflowing at the largest
  // units.
  const u128 value = static_cast<uint64_t>(bytes);
  // The shell moves to the next unit at 1000 of the current one, so a size
  // just under 1 MB reads "0.99 MB" rather than "1,020 KB".
  size_t unit = 0;
  u128 scale = 1024;
  // Example: 1,024,000 bytes equals 1000 * 1024, so the unit moves to MB with a scale of
  // 1,048,576. That is below 10 * scale, so two decimals are kept, and 1,024,000 * 100 / 1,048,576
  // truncates to 97, giving "0.97 MB".
  while (unit + 1 < std::size(kUnits) && value >= 1000 * scale) {
    scale *= 1024;
    ++unit;
  }
  const int decimals = value < 10 * scale ? 2 : value < 100 * scale ? 1 : 0;
  const uint64_t factor = decimals == 2 ? 100 : decimals == 1 ? 10 : 1;
  const auto scaled = static_cast<uint64_t>(value * factor / scale);
  std::string text = std::to_string(scaled / factor);
  if (decimals > 0) {
    std::string fraction = std::to_string(scaled % factor);
    // The fraction is padded with leading zeros, so 105 hundredths reads "1.05", not "1.5".
    text += '.' + std::string(static_cast<size_t>(decimals) - fraction.size(), '0') + fraction;
  }
  text += ' ';
  text += kUnits[unit];
  return text;
}

std::string ProcessingTimeText(core::TDateTime duration) {
  // The duration is in days. It is rounded to milliseconds, then truncated to seconds: 0.5 days
  // gives "12:00:00", 1.9996 s gives 2 s, and 1.9994 s gives 1 s.
  int64_t seconds = std::llround(duration * 86'400'000.0) / 1000;
  if (seconds < 0) seconds = 0;
  return core::Format("%d:%.2d:%.2d", {seconds / 3600, seconds / 60 % 60, seconds % 60});
}

std::string RowDisplayText(const TestRec& row) {
  // The file is checked on every call, so the suffix follows the file system at display time. Rows
  // without a file name are never marked.
  if (row.fileName.empty() || platform::FileExists(row.fileName) ||
      platform::DirectoryExists(row.fileName))
    return row.text;
  return row.text + std::string(kNotFoundSuffix);
}

uint8_t RowDisplayIcon(const TestRec& row) {
  // Only shell-icon rows are checked; other icons come back unchanged even when their file is
  // missing.
  if (row.icon == kRowIconShell && !platform::FileExists(row.fileName) &&
      !platform::DirectoryExists(row.fileName))
    return kRowIconError;
  return row.icon;
}

TStatisticsRows::TStatisticsRows(TDateTimeFormat format) : format_(std::move(format)) {}

std::string TStatisticsRows::DocumentRowText(const TStatistics& statistics) {
  std::string text = statistics.InputFileName;
  if (statistics.SubItems.Count() > 0)
    text += ' ' + core::FormatMessage(msg::sDSubItems, {statistics.SubItems.Count()});
  text += ' ' + core::FormatMessage(msg::sRatio, {statistics.Ratio()});
  return text;
}

void TStatisticsRows::SetSizeRows(TestRec& documentRow, const TStatistics& statistics) {
  std::vector<TestRec>& rows = documentRow.children;
  // Existing rows are reused, so a later call rewrites these three texts in place and leaves the
  // other children alone.
  if (rows.size() < kSizeRowCount) rows.resize(kSizeRowCount);
  rows[0].text =
      core::FormatMessage(msg::sTotalInputSize, {FormatByteSize(statistics.TotalInputSize())});
  rows[1].text =
      core::FormatMessage(msg::sTotalOutputSize, {FormatByteSize(statistics.TotalOutputSize())});
  rows[2].text = core::FormatMessage(msg::sOptimizationRatio, {statistics.Ratio()});
}

TestRec& TStatisticsRows::AddStatistics(std::vector<TestRec>& rows,
                                        const TStatistics& statistics) const {
  // Any other type throws before anything is appended to `rows`.
  switch (statistics.StatisticsType) {
    case engine::stQuireform:
    case engine::stDocReplace:
    case engine::stHtmlOptimize:
      break;
    default:
      throw engine::EAssertionFailed("SaveSingleItemToTreeView: invalid stat type!!", __FILE__,
                                     __LINE__);
  }
  TestRec document;
  document.text = DocumentRowText(statistics);
  document.fileName = statistics.InputFileName;
  document.category = engine::oftHTML;
  document.statistics = &statistics;
  document.icon =
      static_cast<uint8_t>(engine::StatusImageIndex(statistics.ErrorCode, statistics.IsFolder));

  SetSizeRows(document, statistics);
  std::vector<TestRec>& children = document.children;

  const core::TDateTime start = statistics.StartTime();
  const core::TDateTime end = statistics.EndTime();
  // An end before the start counts as no end, and the total appears only when both times are
  // shown. For example, a zero start with a set end shows only the end row.
  const bool endShown = end != 0 && end >= start;
  if (start != 0)
    children.push_back(
        TextRow(core::FormatMessage(msg::sStartProcessingTime, {format_.DateTimeText(start)})));
  if (endShown)
    children.push_back(
        TextRow(core::FormatMessage(msg::sEndProcessing, {format_.DateTimeText(end)})));
  if (start != 0 && endShown)
    children.push_back(TextRow(core::FormatMessage(
        msg::sTotalProcessingTime, {ProcessingTimeText(statistics.ProcessingTime())})));

  if (statistics.BackupFile.empty()) {
    children.push_back(TextRow(core::FormatMessage(
        msg::sBackupFileS, {"(" + std::string(core::MessageText(msg::sNone)) + ")"})));
  } else {
    // The plain name holds the newest backup; the earlier ones follow it,
    // newest first.
    std::vector<std::string> backups = ListBackups(statistics.BackupFile);
    // The backup named in the statistics always becomes the first backup row, inserted when the
    // list is empty or starts with another file.
    if (backups.empty() || backups.front() != statistics.BackupFile)
      backups.insert(backups.begin(), statistics.BackupFile);
    for (const std::string& file : backups) {
      TestRec backup = TextRow(core::FormatMessage(msg::sBackupFileS, {file}));
      // The file name lets RowDisplayText mark a deleted backup as not found.
      backup.fileName = file;
      backup.category = engine::oftHTML;
      children.push_back(std::move(backup));
    }
  }

  // Folder items get neither the not-processed row nor output rows.
  if (!statistics.IsFolder) {
    if (statistics.ErrorCode != engine::kStatusNoErrors)
      children.push_back(TextRow(core::FormatMessage(msg::sDocumentWasNotProcessedS,
                                                     {engine::StatusText(statistics.ErrorCode)}),
                                 kRowIconNotProcessed));
    const core::TObjectList& outputs = statistics.OutputFileNames2;
    TestRec list;
    // Records of another kind are skipped, so the count in the list text is the number of rows
    // added, not the number of records.
    for (int i = 0; i < outputs.Count(); ++i) {
      const auto* output = dynamic_cast<const engine::TOutputFileInfo*>(outputs[i]);
      if (!output) continue;
      TestRec row =
          TextRow(output->Filename + " (" + FormatByteSize(output->Filesize) + ")", kRowIconShell);
      row.fileName = output->Filename;
      row.category = output->FileType;
      row.encoding = statistics.OutputEncoding;
      list.children.push_back(std::move(row));
    }
    if (!list.children.empty()) {
      list.text = core::FormatMessage(msg::sOutputFilesD, {list.children.size()});
      children.push_back(std::move(list));
    }
  }

  const core::TObjectList& reports = statistics.ErrorMessages;
  TestRec errors;
  for (int i = 0; i < reports.Count(); ++i)
    if (auto* item = dynamic_cast<const engine::TReportItem*>(reports[i]))
      errors.children.push_back(ReportRow(*item));
  // The errors row appears only when at least one entry is a report item. It always carries the
  // error icon, whatever the document's status.
  if (!errors.children.empty()) {
    errors.text = core::FormatMessage(msg::sErrorsD, {errors.children.size()});
    errors.icon = kRowIconError;
    children.push_back(std::move(errors));
  }

  rows.push_back(std::move(document));
  // The reference stays valid only until `rows` changes again, since push_back may move its
  // elements.
  return rows.back();
}

std::vector<TestRec> TStatisticsRows::ItemRows(std::string_view inputFileName,
                                               const TStatistics* statistics,
                                               std::string_view damage) const {
  std::vector<TestRec> rows;
  // Damage counts only when statistics are present; damage text with a null pointer gets the
  // not-performed row.
  if (statistics && !damage.empty()) {
    TestRec item = TextRow(std::string(inputFileName), kRowIconError);
    item.children.push_back(
        TextRow(core::Format(std::string(kStatisticsDamaged), {std::string(damage)}), kRowIconError));
    rows.push_back(std::move(item));
    return rows;
  }
  if (!statistics) {
    TestRec item = TextRow(std::string(inputFileName));
    item.children.push_back(TextRow(std::string(kConversionNotPerformed)));
    rows.push_back(std::move(item));
    return rows;
  }
  TestRec& top = AddStatistics(rows, *statistics);
  // Only one level is added, because AddStatistics does not descend into SubItems. `top` stays
  // valid because only top.children grows here.
  for (int i = 0; i < statistics->SubItems.Count(); ++i)
    if (auto* sub = dynamic_cast<const TStatistics*>(statistics->SubItems[i]))
      AddStatistics(top.children, *sub);
  return rows;
}

void TStatisticsRows::AddNewestSubItem(std::vector<TestRec>& rows,
                                       const TStatistics& statistics) const {
  // The top row is expected to come from ItemRows, so its first children are the size rows.
  if (rows.empty()) return;
  TestRec& top = rows.front();
  top.text = DocumentRowText(statistics);
  top.icon =
      static_cast<uint8_t>(engine::StatusImageIndex(statistics.ErrorCode, statistics.IsFolder));
  SetSizeRows(top, statistics);
  const int count = statistics.SubItems.Count();
  if (count == 0) return;
  // Each call appends one document row for the last sub-item only, so it belongs once after each
  // new sub-item. A last entry that is not a statistics record adds nothing.
  if (auto* newest = dynamic_cast<const TStatistics*>(statistics.SubItems[count - 1]))
    AddStatistics(top.children, *newest);
}

}  // namespace pellucid::batch
