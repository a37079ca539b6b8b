#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/ClassInfo.h"
#include "core/DateTime.h"
#include "core/ObjectList.h"
#include "core/StringList.h"
#include "engine/OutputFileInfo.h"

namespace pellucid::engine {

// Status codes, the outcome of processing a document (TStatistics::ErrorCode).
inline constexpr int32_t kStatusNoErrors = 0;
inline constexpr int32_t kStatusError = 1;
inline constexpr int32_t kStatusException = 2;
inline constexpr int32_t kStatusUserCancelled = 3;
inline constexpr int32_t kStatusFatalException = 4;
inline constexpr int32_t kStatusTimeout = 5;
inline constexpr int32_t kStatusSkipped = 6;

std::string_view StatusText(int32_t code);
// True when status a is more severe than status b.
bool MoreSevere(int32_t a, int32_t b);
// Image of a status in the log view; the second variant differs for
// "No errors" only.
int StatusImageIndex(int32_t code, bool secondVariant);

enum TStatisticsType : uint8_t { stQuireform, stDocReplace, stHtmlOptimize };

// The object slot of an OutputFileNames or SavedImages item: the size and
// whether the file is a produced HTML file. Sizes below 2 GB are stored as
// a signed 32-bit number with bit 31 for HTML, so a stored list reads the
// same everywhere.
intptr_t EncodeFileSlot(int64_t size, bool isHtml);
int64_t FileSlotSize(intptr_t slot);
bool FileSlotIsHtml(intptr_t slot);

// What processing one document or folder gave: sizes, times, produced files,
// report items and the status code.
class TStatistics : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TStatistics() = default;
  ~TStatistics() override;
  TStatistics(const TStatistics&) = delete;
  TStatistics& operator=(const TStatistics&) = delete;

  void SetKind(bool isFolder, TStatisticsType type);

  // Adds an item to OutputFileNames (or SavedImages) and its record to
  // OutputFileNames2 (or SavedImages2).
  void AddOutputFile(std::string_view fileName, int64_t size, bool isHtml);
  void AddSavedImage(std::string_view fileName, int64_t size);
  // Rebuilds OutputFileNames2 and SavedImages2 from the string lists; call
  // after changing OutputFileNames or SavedImages directly.
  void RebuildOutputRecords();

  TReportItem* AddReport(std::string_view text, int reportKind);

  // With sub items: the start of the first and the end of the last.
  core::TDateTime StartTime() const;
  void SetStartTime(core::TDateTime value) { startTime_ = value; }
  core::TDateTime EndTime() const;
  void SetEndTime(core::TDateTime value) { endTime_ = value; }
  core::TDateTime ProcessingTime() const { return EndTime() - StartTime(); }

  // Own input size plus that of each direct sub item.
  int64_t TotalInputSize() const;
  // Sizes of all output and image file records, with those of all sub items.
  int64_t TotalOutputSize() const;
  // Output size in percent of the input size, truncated; 0 without input.
  int32_t Ratio() const;
  // A folder's is the sum over its sub items, a document's its own counter.
  int32_t TotalReplacements() const;

  // InputFileName, the output and image file names and the sub items, made
  // absolute or relative to a folder (the current one by default). Empty
  // names stay empty.
  void ToAbsolutePaths();
  void ToRelativePaths();
  void ToRelativePaths(const std::string& baseFolder);

  // The log line showing these statistics registers here how to drop its
  // reference; destruction calls it. A new link replaces the old one.
  void SetLogLink(std::function<void()> unlink) { logUnlink_ = std::move(unlink); }
  void ClearLogLink() { logUnlink_ = nullptr; }

  TStatisticsType StatisticsType = stHtmlOptimize;
  std::string InputFileName;
  int64_t InputFileSize = 0;
  int32_t ParagraphsCount = 0;
  int32_t PagesCount = 0;
  int32_t FootnotesCount = 0;
  int32_t EndnotesCount = 0;
  int32_t ImagesCount = 0;
  core::TWideStringList OutputFileNames;
  core::TObjectList OutputFileNames2{true};  // of TOutputFileInfo
  uint32_t OutputEncoding = 0;
  int32_t ImagesErrorsCount = 0;
  int32_t TablesErrorsCount = 0;
  core::TWideStringList SavedImages;
  core::TObjectList SavedImages2{true};   // of TImageFileInfo
  core::TObjectList ErrorMessages{true};  // of TReportItem
  int32_t ErrorCode = kStatusNoErrors;
  bool IsFolder = false;
  core::TObjectList SubItems{true};  // of TStatistics
  int32_t TotalReplacementsMade = 0;
  std::string BackupFile;
  int32_t TotalFilesInDirectory = 0;
  int32_t MissingAlts = 0;

 private:
  void ConvertPaths(const std::function<std::string(const std::string&)>& convert);
  TStatistics* SubItem(int i) const;

  core::TDateTime startTime_ = 0;
  core::TDateTime endTime_ = 0;
  std::function<void()> logUnlink_;
};

// Makes the record classes known by name, so that stored projects can
// recreate them.
void RegisterEngineRecordClasses();

}  // namespace pellucid::engine

PELLUCID_ENUM_TYPE(pellucid::engine::TStatisticsType, "stQuireform", "stDocReplace",
                   "stHtmlOptimize")
