#pragma once

#include <cstdint>
#include <string>

#include "core/ClassInfo.h"

namespace pellucid::engine {

// Which file goes in, which comes out and where the backup goes, for one
// document or folder. The result and backup names are derived from the
// input name unless another name was set.
class TResultInfo : public core::TPersistent {
  PELLUCID_PERSISTENT

 public:
  // Stored, or for a folder the input name, else the input's file name
  // followed by ".BACKUP" and its extension ("page.html.BACKUP.html").
  std::string BackupFileName() const;
  // Stores the name unless there is an input name and the name equals the
  // input with its extension replaced by ".BACKUP" and the old extension.
  void SetBackupFileName(const std::string& value);

  // Stored, or for a folder the input name, else the input with the
  // extension ".html".
  std::string ResultFileName() const;
  // Stores the name unless there is an input name and the name equals the
  // derived one (compared case-sensitively).
  void SetResultFileName(const std::string& value);

  // The folder item itself, or the input's folder.
  std::string ResultFolder() const;
  // The input's file name without its folder; empty for a folder item.
  std::string InputBareFileName() const;

  // The input and the stored result and backup names, made absolute or
  // relative to a folder (the current one by default). Derived names need
  // no conversion: they follow the input.
  void ToAbsolutePaths();
  void ToRelativePaths();
  void ToRelativePaths(const std::string& baseFolder);

  // What is stored, empty when the name is derived.
  const std::string& StoredBackupFileName() const { return backupFileName_; }
  const std::string& StoredResultFileName() const { return resultFileName_; }

  std::string InputFileName;
  bool IsFolder = false;
  uint32_t OutputEncoding = 0;
  int64_t InputFileSize = 0;

 private:
  std::string backupFileName_;
  std::string resultFileName_;
};

}  // namespace pellucid::engine
