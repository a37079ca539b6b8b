/*
 * Works out the result and backup file names of one input, and stores an explicit name only when
 * it differs from the one that would be derived. The getters derive a name whenever nothing is
 * stored. The stored fields therefore stay empty in the usual case and follow the input when it
 * changes, which is why the path conversions touch only the input and the stored names.
 */
#include "engine/ResultInfo.h"

#include "platform/FileSystem.h"

namespace pellucid::engine {

using core::ClassBuilder;
using core::ClassInfo;

const ClassInfo& TResultInfo::StaticClassInfo() {
  using T = TResultInfo;
  static const ClassInfo info =
      ClassBuilder<T>("TResultInfo")
          .WideStr("BackupFileName", &T::BackupFileName, &T::SetBackupFileName)
          .WideStr("ResultFileName", &T::ResultFileName, &T::SetResultFileName)
          .WideStr("InputFileName", &T::InputFileName)
          .Prop("IsFolder", &T::IsFolder)
          .Prop("OutputEncoding", &T::OutputEncoding)
          .Integer64("InputFileSize", &T::InputFileSize)
          .Build();
  return info;
}

namespace {
constexpr const char* kResultExtension = ".html";
constexpr const char* kBackupInfix = ".BACKUP";
}  // namespace

std::string TResultInfo::BackupFileName() const {
  if (!backupFileName_.empty()) return backupFileName_;
  if (IsFolder) return InputFileName;
  // For the input "docs/page.htm" this gives "page.htm.BACKUP.htm": the file name only, without
  // its folder.
  return platform::ExtractFileName(InputFileName) + kBackupInfix +
         platform::ExtractFileExt(InputFileName);
}

// The comparison deliberately uses another form than the derived name: the
// input's full path with ".BACKUP" before its extension.
void TResultInfo::SetBackupFileName(const std::string& value) {
  const std::string unchanged = platform::ChangeFileExt(
      InputFileName, kBackupInfix + platform::ExtractFileExt(InputFileName));
  // An empty input leaves nothing to derive from, so any value is stored. For the input
  // "docs/page.htm", the value "docs/page.BACKUP.htm" clears the stored name, and any other value
  // is kept.
  if (InputFileName.empty() || value != unchanged)
    backupFileName_ = value;
  else
    backupFileName_.clear();
}

std::string TResultInfo::ResultFileName() const {
  if (!resultFileName_.empty()) return resultFileName_;
  if (IsFolder) return InputFileName;
  return platform::ChangeFileExt(InputFileName, kResultExtension);
}

void TResultInfo::SetResultFileName(const std::string& value) {
  // For the input "docs/page.htm", setting "docs/page.html" clears the stored name so that the
  // result follows later input changes, while "docs/Page.html" is stored.
  if (InputFileName.empty() || value != platform::ChangeFileExt(InputFileName, kResultExtension))
    resultFileName_ = value;
  else
    resultFileName_.clear();
}

std::string TResultInfo::ResultFolder() const {
  if (IsFolder) return InputFileName;
  return platform::ExtractFileDir(InputFileName);
}

std::string TResultInfo::InputBareFileName() const {
  if (IsFolder) return {};
  return platform::ExtractFileName(InputFileName);
}

void TResultInfo::ToAbsolutePaths() {
  InputFileName = platform::ExpandFileName(InputFileName);
  resultFileName_ = platform::ExpandFileName(resultFileName_);
  backupFileName_ = platform::ExpandFileName(backupFileName_);
}

void TResultInfo::ToRelativePaths() {
  // The base is the current folder, made absolute.
  ToRelativePaths(platform::ExpandFileName("."));
}

void TResultInfo::ToRelativePaths(const std::string& baseFolder) {
  InputFileName = platform::ExtractRelativePath(baseFolder, InputFileName);
  resultFileName_ = platform::ExtractRelativePath(baseFolder, resultFileName_);
  backupFileName_ = platform::ExtractRelativePath(baseFolder, backupFileName_);
}

}  // namespace pellucid::engine
