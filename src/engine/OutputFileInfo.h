#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/ClassInfo.h"
#include "core/ObjectList.h"
#include "core/StringList.h"

namespace pellucid::engine {

// Report kinds that the cleaning engine gives its report items.
inline constexpr int kReportWarning = 2;  // a region kept to the end, a bad option
inline constexpr int kReportNotice = 3;  // an unexpected end tag, a command that failed to start
inline constexpr int kReportError = 4;

// The system exception record attached to a report item.
class TExceptionInfo : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TExceptionInfo() = default;
  TExceptionInfo(const TExceptionInfo&) = delete;
  TExceptionInfo& operator=(const TExceptionInfo&) = delete;

  void Assign(const TExceptionInfo& source);

  uint32_t ExceptionCode = 0;
  uint32_t ExceptionFlags = 0;
  uint32_t ExceptionAddress = 0;
  core::TStringList ExceptionInformation;
};

// One message collected while processing a document.
class TReportItem : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TReportItem() = default;
  // What the engine reports: the text as short description, nothing else.
  TReportItem(std::string_view text, int reportKind);
  TReportItem(const TReportItem&) = delete;
  TReportItem& operator=(const TReportItem&) = delete;

  // Copies the texts, help id and kind, and the exception records into new
  // ones, so that the copy outlives the source.
  void Assign(const TReportItem& source);

  int ReportKind() const { return reportKind_; }
  void SetReportKind(int kind) { reportKind_ = kind; }

  std::string ShortDescription;
  std::string LongDescription;
  int32_t HelpId = 0;
  core::TObjectList Win32Exceptions{true};  // of TExceptionInfo

 private:
  int reportKind_ = 0;
};

enum TOutputFileType : uint8_t {
  oftNone,
  oftDoc,
  oftHTML,
  oftCSS,
  oftJavaScript,
  oftCSSorJavaScript,
  oftImage,
  oftInMemoryHTML,
};

enum TOutputImageType : uint8_t { itGIF, itPNG, itJPEG };

std::string_view ImageTypeShortName(TOutputImageType type);    // "png"
std::string_view ImageTypeMimeType(TOutputImageType type);     // "image/png"
std::string_view ImageTypeDescription(TOutputImageType type);  // "PNG: Portable Network Graphics"

// One file that a conversion produced.
class TOutputFileInfo : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  TOutputFileInfo() = default;
  // The report items are copied one by one into new ones at the same
  // positions; empty slots stay empty. Every item present must be a
  // TReportItem (std::invalid_argument otherwise).
  TOutputFileInfo(const core::TObjectList* reportItems, int32_t errorCode, int64_t fileSize,
                  TOutputFileType fileType, std::string_view fileName);
  TOutputFileInfo(const TOutputFileInfo&) = delete;
  TOutputFileInfo& operator=(const TOutputFileInfo&) = delete;

  // Append "name=value" lines describing the file to `lines` and return how
  // many were appended: one form for other programs, one for people.
  virtual int ListProperties(core::TStringList& lines) const;
  virtual int ListDisplayProperties(core::TStringList& lines) const;

  std::string Filename;
  int64_t Filesize = 0;
  int32_t ErrorCode = 0;
  TOutputFileType FileType = oftNone;
  core::TObjectList AssociatedErrors{true};  // of TReportItem
};

class TImageFileInfo : public TOutputFileInfo {
  PELLUCID_PERSISTENT

 public:
  TImageFileInfo() = default;
  TImageFileInfo(const core::TObjectList* reportItems, int32_t errorCode, int64_t fileSize,
                 TOutputFileType fileType, std::string_view fileName, TOutputImageType imageFormat,
                 int32_t width, int32_t height);

  int ListProperties(core::TStringList& lines) const override;
  int ListDisplayProperties(core::TStringList& lines) const override;

  int32_t Width = 0;
  int32_t Height = 0;
  TOutputImageType ImageFormat = itGIF;
};

// Copies every report item of `source` into a new one at the same position
// of `target` (which is cleared first); empty slots stay empty.
void CopyReportItems(core::TObjectList& target, const core::TObjectList& source);

}  // namespace pellucid::engine

PELLUCID_ENUM_TYPE(pellucid::engine::TOutputFileType, "oftNone", "oftDoc", "oftHTML", "oftCSS",
                   "oftJavaScript", "oftCSSorJavaScript", "oftImage", "oftInMemoryHTML")
PELLUCID_ENUM_TYPE(pellucid::engine::TOutputImageType, "itGIF", "itPNG", "itJPEG")
