#pragma once

// The one way Pellucid writes a file for the user (results, backups,
// projects, settings, options, reports): the bytes go to a new temporary
// file beside the target, created exclusively; it is synced, its folder is
// synced, and only then is it renamed over the target, so that the target's
// name holds either the old file or the whole new one at every moment. On
// every failure the temporary file is removed. Files are compared by
// identity (device and inode), never by the text of their names.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pellucid::platform {

// Device and inode of a file.
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// The identity of what `path` names, links followed; empty when it names
// nothing.
std::optional<FileId> IdentityOf(const std::string& path);
std::optional<FileId> IdentityOf(int fd);

// The file a path finally names: a symbolic link is followed to its target
// (the link itself is kept when the target is replaced); other paths come
// back unchanged. A dangling link gives the path its last link points to.
std::string FinalTarget(const std::string& path);

// Steps of a write that tests can watch or make fail: the hook is called
// with the step's name and may throw, which fails the write there as a
// system error would. Names: "temp-written" (temporary file complete and
// synced, target untouched), "backup-made" (in-place: the backup exists,
// the input still has its name), "before-rename" (about to replace the
// target).
using SafeWriteHook = std::function<void(std::string_view step)>;
void SetSafeWriteHook(SafeWriteHook hook);
// Calls the hook, if any; a throw becomes false with *error set.
bool SafeWriteStep(std::string_view step, std::string* error);

class SafeFile {
 public:
  SafeFile() = default;
  // Removes the temporary file unless it was committed.
  ~SafeFile();
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  // Starts a file that will replace `target` (or the file a link there
  // points to). The temporary file is created in the target's folder, which
  // must exist; it takes the mode, owner and group of the file it replaces
  // when there is one (else of `accessModel` when given, else 0666 less the
  // umask).
  bool Begin(const std::string& target, std::string* error,
             const std::string& accessModel = std::string());
  bool Write(const void* data, size_t n, std::string* error);
  bool Write(std::string_view bytes, std::string* error) {
    return Write(bytes.data(), bytes.size(), error);
  }
  // Bytes written so far; -1 before Begin.
  int64_t Size() const;
  // Syncs and closes the temporary file and syncs its folder: the new text
  // is durable, the target still untouched.
  bool Finish(std::string* error);
  // Finish (when not done yet), then the rename over the target and a sync
  // of the folder. After a failure nothing of the new file is left.
  bool Commit(std::string* error);
  // Drops the new file; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }
  // The errno of the last failure.
  int ErrorCode() const { return errorCode_; }
  int Handle() const { return fd_; }
  const std::string& Target() const { return target_; }
  const std::string& TempName() const { return temp_; }

 private:
  int fd_ = -1;
  int errorCode_ = 0;
  bool finished_ = false;
  int64_t written_ = -1;
  void Fail(std::string* error, int code);

  std::string target_;  // the final target (links followed)
  std::string temp_;
};

// Writes `bytes` to `target` through a SafeFile. On failure *error holds
// the system's message and *code its errno (EIO for a failure a test hook
// made).
bool WriteFileSafely(const std::string& target, std::string_view bytes, std::string* error,
                     int* code = nullptr);

// The backup of an input that is about to be replaced. `input` is an open
// descriptor of the bytes to keep (the file as it was read). The backup
// name must not be taken by different content: a backup there whose bytes
// differ keeps its content under the next free numbered name
// (NAME.~1~, NAME.~2~, ...: the plain name always holds the newest backup);
// one with the same bytes is kept as it is. The new backup is a hard link
// to the input where the file system allows it, else a copy, and is
// created exclusively, so that two runs never overwrite each other's
// backup. On failure *error holds the message.
bool MakeBackup(int input, const std::string& backup, std::string* error);

// The numbered backups beside `backup` ("NAME.~N~", whatever kind of entry
// holds the name), with their numbers, in no particular order.
std::vector<std::pair<int, std::string>> NumberedBackups(const std::string& backup);

// True when both descriptors hold the same bytes.
bool SameContent(int a, int b);

}  // namespace pellucid::platform
