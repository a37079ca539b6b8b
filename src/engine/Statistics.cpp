/*
 * Gives status codes their text, log image and severity order, packs a file size and an HTML flag
 * into the object slot of a string list item, and gathers per-document or per-folder statistics.
 * Each produced file is kept twice: as a name with its slot in OutputFileNames or SavedImages, and
 * as a record in OutputFileNames2 or SavedImages2. AddFileItem keeps the two in step, or
 * RebuildOutputRecords recreates the records. A folder holds one TStatistics per entry in
 * SubItems, and its times, sizes, replacement totals and path conversions are taken from those
 * entries.
 */
#include "engine/Statistics.h"

#include "core/ClassRegistry.h"
#include "core/StringUtils.h"
#include "platform/FileSystem.h"

namespace pellucid::engine {

using core::ClassBuilder;
using core::ClassInfo;

std::string_view StatusText(int32_t code) {
  switch (code) {
    case kStatusNoErrors:
      return "No errors";
    case kStatusError:
      return "Error";
    case kStatusException:
      return "Exception";
    case kStatusUserCancelled:
      return "User cancelled";
    case kStatusFatalException:
      return "Fatal exception";
    case kStatusTimeout:
      return "Timeout value was exceeded";
    case kStatusSkipped:
      return "Document was skipped";
    default:
      return "Unknown error";
  }
}

namespace {

// The numeric order of the codes is not their severity: a cancel by the user
// outranks everything, a skip ranks just above a plain error.
int64_t SeverityRank(int32_t code) {
  // Unknown codes rank by their own value, so 7 ranks above a cancel (6) and a negative code ranks
  // below "No errors".
  switch (code) {
    case kStatusNoErrors:
      return 0;
    case kStatusError:
      return 1;
    case kStatusSkipped:
      return 2;
    case kStatusTimeout:
      return 3;
    case kStatusException:
      return 4;
    case kStatusFatalException:
      return 5;
    case kStatusUserCancelled:
      return 6;
    default:
      return code;
  }
}

}  // namespace

// Example: MoreSevere(kStatusSkipped, kStatusError) compares 2 > 1 and is true, while
// MoreSevere(kStatusTimeout, kStatusUserCancelled) compares 3 > 6 and is false, although 5 > 3.
bool MoreSevere(int32_t a, int32_t b) {
  return SeverityRank(a) > SeverityRank(b);
}

// Error and skipped share image 4, fatal exception and timeout share 47, and any unknown code gets
// 8.
int StatusImageIndex(int32_t code, bool secondVariant) {
  switch (code) {
    case kStatusNoErrors:
      return secondVariant ? 2 : 1;
    case kStatusError:
    case kStatusSkipped:
      return 4;
    case kStatusException:
      return 5;
    case kStatusUserCancelled:
      return 6;
    case kStatusFatalException:
    case kStatusTimeout:
      return 47;
    default:
      return 8;
  }
}

namespace {
// The wide form uses bits 61 and 62 of the slot, which a 32-bit slot would not have.
static_assert(sizeof(intptr_t) == 8, "a file slot holds sizes beyond 32 bits");
// Sizes below 2 GB keep the stored form: a signed 32-bit number with bit 31
// for an HTML file. Larger ones are marked by bit 62 (never set in that
// form) and carry the HTML flag in bit 61.
constexpr uint32_t kHtmlFileBit = 0x80000000u;
constexpr uint32_t kFileSizeMask = 0x7FFFFFFFu;
constexpr uint64_t kWideSlot = uint64_t{1} << 62;
constexpr uint64_t kWideHtml = uint64_t{1} << 61;
constexpr uint64_t kWideSizeMask = kWideHtml - 1;
}  // namespace

// Negative sizes count as 0. Example: size 1000 with HTML gives the 32-bit value 0x800003E8, a
// negative int32 that is sign-extended to a negative slot; size 3,000,000,000 exceeds 0x7FFFFFFF,
// so it is stored as bit 62 plus the size, a positive slot.
intptr_t EncodeFileSlot(int64_t size, bool isHtml) {
  if (size < 0) size = 0;
  if (size > static_cast<int64_t>(kFileSizeMask)) {
    uint64_t bits = kWideSlot | (static_cast<uint64_t>(size) & kWideSizeMask);
    if (isHtml) bits |= kWideHtml;
    return static_cast<intptr_t>(bits);
  }
  uint32_t bits = static_cast<uint32_t>(size) & kFileSizeMask;
  if (isHtml) bits |= kHtmlFileBit;
  return static_cast<intptr_t>(static_cast<int32_t>(bits));
}

int64_t FileSlotSize(intptr_t slot) {
  const auto bits = static_cast<uint64_t>(slot);
  // The test slot > 0 is needed because a narrow HTML slot, being sign-extended, has bit 62 set as
  // well. For 1000 with HTML the slot is 0xFFFFFFFF800003E8, which is negative, so the low 31 bits
  // give 1000.
  if (slot > 0 && (bits & kWideSlot)) return static_cast<int64_t>(bits & kWideSizeMask);
  return static_cast<int64_t>(static_cast<uint32_t>(slot) & kFileSizeMask);
}

// This tells wide from narrow slots the same way FileSlotSize does.
bool FileSlotIsHtml(intptr_t slot) {
  const auto bits = static_cast<uint64_t>(slot);
  if (slot > 0 && (bits & kWideSlot)) return (bits & kWideHtml) != 0;
  return (static_cast<uint32_t>(slot) & kHtmlFileBit) != 0;
}

const ClassInfo& TStatistics::StaticClassInfo() {
  using T = TStatistics;
  static const ClassInfo info = ClassBuilder<T>("TStatistics")
                                    .Prop("StatisticsType", &T::StatisticsType)
                                    .WideStr("InputFileName", &T::InputFileName)
                                    .Integer64("InputFileSize", &T::InputFileSize)
                                    .Prop("ParagraphsCount", &T::ParagraphsCount)
                                    .Prop("PagesCount", &T::PagesCount)
                                    .Prop("FootnotesCount", &T::FootnotesCount)
                                    .Prop("EndnotesCount", &T::EndnotesCount)
                                    .Prop("ImagesCount", &T::ImagesCount)
                                    .Object("OutputFileNames", &T::OutputFileNames)
                                    .Object("OutputFileNames2", &T::OutputFileNames2)
                                    .Prop("OutputEncoding", &T::OutputEncoding)
                                    .Prop("ImagesErrorsCount", &T::ImagesErrorsCount)
                                    .Prop("TablesErrorsCount", &T::TablesErrorsCount)
                                    .Object("SavedImages", &T::SavedImages)
                                    .Object("SavedImages2", &T::SavedImages2)
                                    .Object("ErrorMessages", &T::ErrorMessages)
                                    .Prop("ErrorCode", &T::ErrorCode)
                                    .Prop("IsFolder", &T::IsFolder)
                                    .Object("SubItems", &T::SubItems)
                                    .Prop("TotalReplacementsMade", &T::TotalReplacementsMade)
                                    .WideStr("BackupFile", &T::BackupFile)
                                    .Prop("TotalFilesInDirectory", &T::TotalFilesInDirectory)
                                    .Prop("StartTime", &T::StartTime, &T::SetStartTime)
                                    .Prop("EndTime", &T::EndTime, &T::SetEndTime)
                                    .Prop("ProcessingTime", &T::ProcessingTime)
                                    .Prop("MissingAlts", &T::MissingAlts)
                                    .Build();
  return info;
}

// The log line gets the chance to drop its reference to this object. Nothing is called when no
// link was set or the link was cleared.
TStatistics::~TStatistics() {
  if (logUnlink_) logUnlink_();
}

void TStatistics::SetKind(bool isFolder, TStatisticsType type) {
  IsFolder = isFolder;
  StatisticsType = type;
}

namespace {

// Any extension other than .png, .jpg or .jpeg, an empty one included, is taken as GIF.
TOutputImageType ImageTypeOfFile(const std::string& fileName) {
  const std::string ext = platform::ExtractFileExt(fileName);
  if (core::SameText(ext, ".png")) return itPNG;
  if (core::SameText(ext, ".jpg") || core::SameText(ext, ".jpeg")) return itJPEG;
  return itGIF;
}

// The size and the HTML flag are decoded from the item's slot, and a file that is not HTML gets
// oftNone.
TOutputFileInfo* OutputRecordOf(const core::TStringList::Item& item) {
  return new TOutputFileInfo(nullptr, kStatusNoErrors, FileSlotSize(item.object),
                             FileSlotIsHtml(item.object) ? oftHTML : oftNone, item.text);
}

TImageFileInfo* ImageRecordOf(const core::TStringList::Item& item) {
  return new TImageFileInfo(nullptr, kStatusNoErrors, FileSlotSize(item.object), oftImage,
                            item.text, ImageTypeOfFile(item.text), 0, 0);
}

// Adds an item and its record, or rebuilds all records when the two lists
// were already out of step (or the string list placed the item elsewhere).
template <typename MakeRecord>
void AddFileItem(core::TStringList& names, core::TObjectList& records, std::string_view fileName,
                 intptr_t slot, MakeRecord makeRecord) {
  // This is taken before Add, which changes names.Count().
  const bool inStep = records.Count() == names.Count();
  const int index = names.Add(fileName, slot);
  // With a negative index, neither list changes.
  if (index < 0) return;
  // Appending is correct only when the lists matched before and the item landed last. Example:
  // with 3 names and 3 records, index 3 appends a fourth record, while index 1 rebuilds all 4
  // records in the order of the names.
  if (inStep && index == records.Count()) {
    records.Add(makeRecord(names.Items()[static_cast<size_t>(index)]));
    return;
  }
  records.Clear();
  for (const auto& item : names.Items()) records.Add(makeRecord(item));
}

}  // namespace

void TStatistics::AddOutputFile(std::string_view fileName, int64_t size, bool isHtml) {
  AddFileItem(OutputFileNames, OutputFileNames2, fileName, EncodeFileSlot(size, isHtml),
              OutputRecordOf);
}

void TStatistics::AddSavedImage(std::string_view fileName, int64_t size) {
  AddFileItem(SavedImages, SavedImages2, fileName, EncodeFileSlot(size, false), ImageRecordOf);
}

// The records are made anew from the slots only, so nothing beyond the name, size and HTML flag
// carries over from the old records.
void TStatistics::RebuildOutputRecords() {
  OutputFileNames2.Clear();
  for (const auto& item : OutputFileNames.Items()) OutputFileNames2.Add(OutputRecordOf(item));
  SavedImages2.Clear();
  for (const auto& item : SavedImages.Items()) SavedImages2.Add(ImageRecordOf(item));
}

// The item is already in ErrorMessages when it is returned, so the caller can go on filling it in.
TReportItem* TStatistics::AddReport(std::string_view text, int reportKind) {
  auto* item = new TReportItem(text, reportKind);
  ErrorMessages.Add(item);
  return item;
}

// This is null for an entry that is not a TStatistics; every caller here skips such entries.
TStatistics* TStatistics::SubItem(int i) const {
  return dynamic_cast<TStatistics*>(SubItems[i]);
}

// The call recurses, so in nested folders this is the start of the first document at the deepest
// level. A first entry that is not a TStatistics falls back to the object's own start.
core::TDateTime TStatistics::StartTime() const {
  if (SubItems.Count() > 0)
    if (const TStatistics* first = SubItem(0)) return first->StartTime();
  return startTime_;
}

// Mirrors StartTime with the last entry, recursing the same way.
core::TDateTime TStatistics::EndTime() const {
  if (SubItems.Count() > 0)
    if (const TStatistics* last = SubItem(SubItems.Count() - 1)) return last->EndTime();
  return endTime_;
}

// Only direct entries count, whereas TotalOutputSize recurses, so nested folders contribute only
// their own InputFileSize here.
int64_t TStatistics::TotalInputSize() const {
  int64_t total = InputFileSize;
  for (int i = 0; i < SubItems.Count(); ++i)
    if (const TStatistics* sub = SubItem(i)) total += sub->InputFileSize;
  return total;
}

// Records that are not TOutputFileInfo add nothing.
int64_t TStatistics::TotalOutputSize() const {
  int64_t total = 0;
  for (const core::TObjectList* records : {&OutputFileNames2, &SavedImages2})
    for (int i = 0; i < records->Count(); ++i)
      if (const auto* record = dynamic_cast<const TOutputFileInfo*>((*records)[i]))
        total += record->Filesize;
  for (int i = 0; i < SubItems.Count(); ++i)
    if (const TStatistics* sub = SubItem(i)) total += sub->TotalOutputSize();
  return total;
}

int32_t TStatistics::Ratio() const {
  // 64-bit, so that sizes above 20 MB do not overflow the percentage.
  const int64_t input = TotalInputSize();
  if (input == 0) return 0;
  // Example: an input of 1000 and an output of 455 give 45500 / 1000 = 45, the fraction being
  // dropped.
  return static_cast<int32_t>(TotalOutputSize() * 100 / input);
}

int32_t TStatistics::TotalReplacements() const {
  // A folder ignores its own TotalReplacementsMade and sums its entries recursively.
  if (!IsFolder) return TotalReplacementsMade;
  int32_t total = 0;
  for (int i = 0; i < SubItems.Count(); ++i)
    if (const TStatistics* sub = SubItem(i)) total += sub->TotalReplacements();
  return total;
}

namespace {

void ConvertNames(core::TStringList& names,
                  const std::function<std::string(const std::string&)>& convert) {
  core::TStringList converted;
  // Each item keeps its slot, so sizes and HTML flags survive the renaming.
  for (const auto& item : names.Items()) converted.Add(convert(item.text), item.object);
  names.Assign(converted);
}

void ConvertRecordNames(core::TObjectList& records,
                        const std::function<std::string(const std::string&)>& convert) {
  // Records of any other type keep their names.
  for (int i = 0; i < records.Count(); ++i)
    if (auto* record = dynamic_cast<TOutputFileInfo*>(records[i]))
      record->Filename = convert(record->Filename);
}

}  // namespace

void TStatistics::ConvertPaths(const std::function<std::string(const std::string&)>& convert) {
  InputFileName = convert(InputFileName);
  // The string lists change along with their records, and the records are
  // renamed in place, so that what they hold beyond the name survives.
  ConvertNames(OutputFileNames, convert);
  ConvertRecordNames(OutputFileNames2, convert);
  ConvertNames(SavedImages, convert);
  ConvertRecordNames(SavedImages2, convert);
  // Entries are converted with the same function, so one base folder applies to the whole tree.
  for (int i = 0; i < SubItems.Count(); ++i)
    if (TStatistics* sub = SubItem(i)) sub->ConvertPaths(convert);
}

void TStatistics::ToAbsolutePaths() {
  ConvertPaths([](const std::string& path) { return platform::ExpandFileName(path); });
}

void TStatistics::ToRelativePaths() {
  ToRelativePaths(platform::ExpandFileName("."));
}

void TStatistics::ToRelativePaths(const std::string& baseFolder) {
  // baseFolder is captured by reference, which holds because ConvertPaths uses the lambda only
  // before this call returns.
  ConvertPaths([&baseFolder](const std::string& path) {
    return platform::ExtractRelativePath(baseFolder, path);
  });
}

void RegisterEngineRecordClasses() {
  // TStatistics comes first, followed by the report, exception, output file and image record
  // classes that its lists hold.
  core::RegisterClass(TStatistics::StaticClassInfo());
  core::RegisterClass(TReportItem::StaticClassInfo());
  core::RegisterClass(TExceptionInfo::StaticClassInfo());
  core::RegisterClass(TOutputFileInfo::StaticClassInfo());
  core::RegisterClass(TImageFileInfo::StaticClassInfo());
}

}  // namespace pellucid::engine
