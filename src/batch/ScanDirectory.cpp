#include "batch/ScanDirectory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/StringUtils.h"
#include "engine/Pellucid.h"

namespace pellucid::batch {

namespace {

enum TEntryKind { ekNone, ekFile, ekFolder, ekLinkedFolder };

// d_type answers for almost every entry; only links and file systems that
// leave it unknown cost a stat.
TEntryKind KindOf(const dirent& entry, int folderFd) {
  struct stat st;
  switch (entry.d_type) {
    case DT_DIR:
      return ekFolder;
    case DT_LNK:
      if (fstatat(folderFd, entry.d_name, &st, 0) != 0) return ekNone;  // dangling
      return S_ISDIR(st.st_mode) ? ekLinkedFolder : ekFile;
    case DT_UNKNOWN:
      if (fstatat(folderFd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) return ekNone;
      if (S_ISDIR(st.st_mode)) return ekFolder;
      if (!S_ISLNK(st.st_mode)) return ekFile;
      if (fstatat(folderFd, entry.d_name, &st, 0) != 0) return ekNone;
      return S_ISDIR(st.st_mode) ? ekLinkedFolder : ekFile;
    default:
      // Like platform::FileExists: whatever exists and is no folder.
      return ekFile;
  }
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

class TDirectoryWalker {
 public:
  TDirectoryWalker(std::span<const std::string> include, std::span<const std::string> exclude,
                   bool recurse, bool reportFolders, const TFileFoundCallback& onFile,
                   const TMaskErrorHandler& onError, std::string_view excludedFolder)
      : masks_(include, exclude),
        recurse_(recurse),
        reportFolders_(reportFolders),
        onFile_(onFile),
        onError_(onError) {
    if (!excludedFolder.empty()) {
      std::string folder(excludedFolder);
      if (folder.back() != '/') folder += '/';
      excluded_ = WideUpperCase(core::Utf8ToUtf16(folder));
    }
  }

  bool Scan(const std::string& folder) {
    path_ = folder;
    if (path_.empty() || path_.back() != '/') path_ += '/';
    return Walk(true);
  }

 private:
  bool IsExcluded(std::string_view name) const {
    if (excluded_.empty()) return false;
    std::string text(name);
    text += '/';
    if (WideUpperCase(core::Utf8ToUtf16(text)) == excluded_) return true;
    return WideUpperCase(core::Utf8ToUtf16(path_ + text)) == excluded_;
  }

  // path_ holds the folder with its trailing '/'. Sub-folder names wait in
  // pending_ (each ended by '\0') until the files of the folder are done, so
  // every folder is listed once and closed before its sub-folders are
  // entered; deeper levels append after them and cut pending_ back before
  // returning.
  bool Walk(bool top) {
    const size_t base = path_.size();
    const size_t mark = pending_.size();
    bool goOn = ListFolder(base);
    for (size_t at = mark; goOn && at < pending_.size();) {
      const size_t length = std::strlen(pending_.data() + at);
      const std::string_view name(pending_.data() + at, length);
      if (!top || !IsExcluded(name)) {
        path_.append(name);
        path_ += '/';
        goOn = Walk(false);
        path_.resize(base);
      }
      at += length + 1;
    }
    pending_.resize(mark);
    return goOn;
  }

  // Reports the selected entries of the folder and queues its sub-folders,
  // both in the byte order of their names, so that every run of a folder
  // takes its documents in the same order whatever the file system keeps.
  bool ListFolder(size_t base) {
    std::vector<std::string> selected, folders;
    {
      // Closed also when a handler-less invalid mask throws.
      const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path_.c_str()), closedir);
      if (!dir) return true;
      while (const dirent* entry = readdir(dir.get())) {
        const char* name = entry->d_name;
        if (IsDotOrDotDot(name)) continue;
        const TEntryKind kind = KindOf(*entry, dirfd(dir.get()));
        const bool isFolder = kind == ekFolder || kind == ekLinkedFolder;
        if ((kind == ekFile || (isFolder && reportFolders_)) &&
            masks_.Matches(std::string_view(name), wide_, onError_))
          selected.emplace_back(name);
        if (recurse_ && kind == ekFolder && name[0] != '.') folders.emplace_back(name);
      }
    }
    std::sort(selected.begin(), selected.end());
    std::sort(folders.begin(), folders.end());
    for (const std::string& name : selected) {
      path_.append(name);
      const bool goOn = onFile_(path_);
      path_.resize(base);
      if (!goOn) return false;
    }
    for (const std::string& name : folders) pending_.append(name.c_str(), name.size() + 1);
    return true;
  }

  TCompiledMaskLists masks_;
  bool recurse_;
  bool reportFolders_;
  const TFileFoundCallback& onFile_;
  const TMaskErrorHandler& onError_;
  std::u16string excluded_;  // upper-cased, with a trailing '/'; empty for none
  std::string path_;
  std::string pending_;
  std::u16string wide_;
};

}  // namespace

bool ScanDirectoryForFilesW(std::span<const std::string> include, const std::string& folder,
                            bool recurse, const TFileFoundCallback& onFile, bool reportFolders,
                            std::span<const std::string> exclude, const TMaskErrorHandler& onError,
                            std::string_view excludedFolder) {
  if (!onFile)
    throw engine::EAssertionFailed("ScanDirectoryForFilesW: invalid parameter!!", __FILE__,
                                   __LINE__);
  TDirectoryWalker walker(include, exclude, recurse, reportFolders, onFile, onError,
                          excludedFolder);
  return walker.Scan(folder);
}

}  // namespace pellucid::batch
