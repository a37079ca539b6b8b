/*
 * Gives the report and output-file classes their published descriptions, copies report items
 * deeply, and maps image formats to texts. Owning TObjectLists hold a report item's exception
 * records and an output file's report items, so copying goes item by item into new objects. The
 * TOutputFileInfo constructor calls CopyReportItems, which calls TReportItem::Assign, which calls
 * TExceptionInfo::Assign. Image format texts come from one table indexed by the enumeration value.
 */
#include "engine/OutputFileInfo.h"

#include <array>
#include <stdexcept>

namespace pellucid::engine {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& TExceptionInfo::StaticClassInfo() {
  static const ClassInfo info =
      ClassBuilder<TExceptionInfo>("TExceptionInfo")
          .Prop("ExceptionCode", &TExceptionInfo::ExceptionCode)
          .Prop("ExceptionFlags", &TExceptionInfo::ExceptionFlags)
          .Prop("ExceptionAddress", &TExceptionInfo::ExceptionAddress)
          .Object("ExceptionInformation", &TExceptionInfo::ExceptionInformation)
          .Build();
  return info;
}

// Every field is overwritten. The string list takes its lines through its own Assign.
void TExceptionInfo::Assign(const TExceptionInfo& source) {
  if (&source == this) return;
  ExceptionCode = source.ExceptionCode;
  ExceptionFlags = source.ExceptionFlags;
  ExceptionAddress = source.ExceptionAddress;
  ExceptionInformation.Assign(source.ExceptionInformation);
}

const ClassInfo& TReportItem::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TReportItem>("TReportItem")
                                    .WideStr("ShortDescription", &TReportItem::ShortDescription)
                                    .WideStr("LongDescription", &TReportItem::LongDescription)
                                    .Prop("HelpId", &TReportItem::HelpId)
                                    .Object("Win32Exceptions", &TReportItem::Win32Exceptions)
                                    .Build();
  return info;
}

TReportItem::TReportItem(std::string_view text, int reportKind)
    : ShortDescription(text), reportKind_(reportKind) {}

// reportKind_ is private and has no published entry, so it is copied here by hand. The self test
// keeps Clear from emptying the list that is about to be read.
void TReportItem::Assign(const TReportItem& source) {
  if (&source == this) return;
  ShortDescription = source.ShortDescription;
  LongDescription = source.LongDescription;
  HelpId = source.HelpId;
  reportKind_ = source.reportKind_;
  Win32Exceptions.Clear();
  for (int i = 0; i < source.Win32Exceptions.Count(); ++i) {
    // A null slot, or a slot holding another class, becomes a null slot, so the positions match
    // the source. Unlike CopyReportItems, nothing is thrown here.
    const auto* from = dynamic_cast<const TExceptionInfo*>(source.Win32Exceptions[i]);
    if (!from) {
      Win32Exceptions.Add(nullptr);
      continue;
    }
    auto* copy = new TExceptionInfo;
    copy->Assign(*from);
    Win32Exceptions.Add(copy);
  }
}

void CopyReportItems(core::TObjectList& target, const core::TObjectList& source) {
  // Without this test, Clear would empty the source before it is read.
  if (&target == &source) return;
  target.Clear();
  for (int i = 0; i < source.Count(); ++i) {
    core::TPersistent* slot = source[i];
    if (!slot) {
      target.Add(nullptr);
      continue;
    }
    const auto* from = dynamic_cast<const TReportItem*>(slot);
    // When this throws, the items copied so far stay in `target`.
    if (!from)
      throw std::invalid_argument("Report item list holds a " + slot->GetClassInfo().Name());
    auto* copy = new TReportItem;
    copy->Assign(*from);
    target.Add(copy);
  }
}

namespace {

struct ImageTypeTexts {
  std::string_view shortName;
  std::string_view mimeType;
  std::string_view description;
};

// The entries follow the order itGIF, itPNG, itJPEG, so the enumeration value is the index.
constexpr std::array<ImageTypeTexts, 3> kImageTypes{{
    {"gif", "image/gif", "GIF: Graphics Interchange Format"},
    {"png", "image/png", "PNG: Portable Network Graphics"},
    {"jpeg", "image/jpeg", "JPEG: Joint Photographic Experts Group standard"},
}};

// A value read from a file may lie outside the enumeration.
const ImageTypeTexts* TextsOf(TOutputImageType type) {
  // itJPEG, value 2, gives the "jpeg" entry. A value of 3 read from a file gives null.
  const auto i = static_cast<size_t>(type);
  return i < kImageTypes.size() ? &kImageTypes[i] : nullptr;
}

}  // namespace

std::string_view ImageTypeShortName(TOutputImageType type) {
  const ImageTypeTexts* t = TextsOf(type);
  // An unknown format gives an empty view rather than an error. The two functions below do the
  // same.
  return t ? t->shortName : std::string_view{};
}

std::string_view ImageTypeMimeType(TOutputImageType type) {
  const ImageTypeTexts* t = TextsOf(type);
  return t ? t->mimeType : std::string_view{};
}

std::string_view ImageTypeDescription(TOutputImageType type) {
  const ImageTypeTexts* t = TextsOf(type);
  return t ? t->description : std::string_view{};
}

const ClassInfo& TOutputFileInfo::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TOutputFileInfo>("TOutputFileInfo")
                                    .WideStr("Filename", &TOutputFileInfo::Filename)
                                    .Integer64("Filesize", &TOutputFileInfo::Filesize)
                                    .Prop("ErrorCode", &TOutputFileInfo::ErrorCode)
                                    .Prop("FileType", &TOutputFileInfo::FileType)
                                    .Object("AssociatedErrors", &TOutputFileInfo::AssociatedErrors)
                                    .Build();
  return info;
}

TOutputFileInfo::TOutputFileInfo(const core::TObjectList* reportItems, int32_t errorCode,
                                 int64_t fileSize, TOutputFileType fileType,
                                 std::string_view fileName)
    : Filename(fileName), Filesize(fileSize), ErrorCode(errorCode), FileType(fileType) {
  // A null `reportItems` leaves AssociatedErrors empty.
  if (reportItems) CopyReportItems(AssociatedErrors, *reportItems);
}

// The base appends nothing and reports 0. Only subclasses such as TImageFileInfo list properties.
int TOutputFileInfo::ListProperties(core::TStringList&) const {
  return 0;
}

int TOutputFileInfo::ListDisplayProperties(core::TStringList&) const {
  return 0;
}

const ClassInfo& TImageFileInfo::StaticClassInfo() {
  static const ClassInfo info = ClassBuilder<TImageFileInfo, TOutputFileInfo>("TImageFileInfo")
                                    .Prop("Width", &TImageFileInfo::Width)
                                    .Prop("Height", &TImageFileInfo::Height)
                                    .Prop("ImageFormat", &TImageFileInfo::ImageFormat)
                                    .Build();
  return info;
}

TImageFileInfo::TImageFileInfo(const core::TObjectList* reportItems, int32_t errorCode,
                               int64_t fileSize, TOutputFileType fileType,
                               std::string_view fileName, TOutputImageType imageFormat,
                               int32_t width, int32_t height)
    : TOutputFileInfo(reportItems, errorCode, fileSize, fileType, fileName),
      Width(width),
      Height(height),
      ImageFormat(imageFormat) {}

// A sorted list may refuse a line, hence the count from the list itself.
int TImageFileInfo::ListProperties(core::TStringList& lines) const {
  // Width 640, Height 480 and itPNG append "Width=640", "Height=480" and "ImageFormat=png",
  // returning 3 when all three lines are accepted. An unknown format gives "ImageFormat=" with an
  // empty value.
  const int before = lines.Count();
  lines.Add("Width=" + std::to_string(Width));
  lines.Add("Height=" + std::to_string(Height));
  lines.Add("ImageFormat=" + std::string(ImageTypeShortName(ImageFormat)));
  return lines.Count() - before;
}

// These lines are labelled for people, with units in the names and the long format text, such as
// "Image Format=PNG: Portable Network Graphics".
int TImageFileInfo::ListDisplayProperties(core::TStringList& lines) const {
  const int before = lines.Count();
  lines.Add("Width (px)=" + std::to_string(Width));
  lines.Add("Height (px)=" + std::to_string(Height));
  lines.Add("Image Format=" + std::string(ImageTypeDescription(ImageFormat)));
  return lines.Count() - before;
}

}  // namespace pellucid::engine
