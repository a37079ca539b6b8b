#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace pellucid::platform {

// The system's text for an errno value (thread-safe).
std::string SystemErrorMessage(int code);

// A failed system call; what() is the system's text for the code.
class SystemError : public std::runtime_error {
 public:
  explicit SystemError(int code);
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// What one look at an existing entry tells (symlinks followed).
struct FileStatus {
  uint64_t dev = 0;
  uint64_t ino = 0;
  int64_t size = 0;
  bool directory = false;
};
std::optional<FileStatus> StatFile(const std::string& path);

// True for an existing entry that is not a directory (symlinks followed).
bool FileExists(const std::string& path);
// The size of such an entry, read in the same look; empty when there is none.
std::optional<int64_t> ExistingFileSize(const std::string& path);
bool DirectoryExists(const std::string& path);

// Creates the folder and every missing parent. An empty path is the current
// folder and counts as success. On failure *errorCode (when given) is errno.
bool ForceDirectories(const std::string& path, int* errorCode = nullptr);

// True when both paths name the same existing file (same device and inode),
// whatever their spelling.
bool SameFile(const std::string& a, const std::string& b);

// $TMPDIR when set and non-empty, else /tmp; always ends with '/'.
std::string TempFolder();

// Moves a file, replacing an existing target, copying when the target is on
// another file system. Throws SystemError.
void MoveFileReplace(const std::string& from, const std::string& to);

// The copying half of MoveFileReplace, usable on its own: the bytes go to a
// temporary file beside the target, which is synced and renamed over the
// target before the source is removed. A failure therefore leaves either the
// old target or the complete new one, and the source is kept until then.
void MoveFileByCopy(const std::string& from, const std::string& to);

// Pure string helpers; '/' is the only separator.
std::string ExtractFileDir(const std::string& path);   // "/a/b.html" -> "/a", "/b" -> "/"
std::string ExtractFileName(const std::string& path);  // "/a/b.html" -> "b.html"
std::string ExtractFileExt(const std::string& path);   // "/a/b.html" -> ".html"
std::string ChangeFileExt(const std::string& path, const std::string& ext);
std::string IncludeTrailingPathDelimiter(const std::string& path);
std::string ExcludeTrailingPathDelimiter(const std::string& path);

// Absolute form of path against the current folder, with "." and ".."
// removed lexically (symlinks are not resolved, the path need not exist).
std::string ExpandFileName(const std::string& path);

// Path relative to baseFolder, with "../" as needed; "." when both name the
// same folder. Returned unchanged when one is absolute and the other is not,
// or when the base climbs above its own start ("../x").
std::string ExtractRelativePath(const std::string& baseFolder, const std::string& path);

// Reads all of fd from its current position to end of file into out.
bool ReadStream(int fd, std::string& out, std::string* error);
// Writes all n bytes to fd, looping over partial writes.
bool WriteStream(int fd, const void* data, size_t n, std::string* error);

// A file open for reading. While open it holds a shared advisory lock, so
// that cooperating writers keep off it.
class InputFile {
 public:
  InputFile() = default;
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  bool Open(const std::string& path, std::string* error);
  bool IsOpen() const { return fd_ >= 0; }
  // Current size in bytes, -1 when not open.
  int64_t Size() const;
  // A named pipe: its size says nothing about what its writer sends, so it
  // is read to its end (ReadAll).
  bool IsPipe() const { return pipe_; }
  // Reads exactly n bytes at the current position into dst; running into the
  // end of the file first is an error.
  bool Read(void* dst, size_t n, std::string* error);
  // Reads from the current position to the end of the file.
  bool ReadAll(std::string& bytes, std::string* error);
  void Close();
  int Handle() const { return fd_; }

 private:
  int fd_ = -1;
  bool pipe_ = false;
  int64_t size_ = -1;  // of a regular file, as it was when opened
};

// A file created (or truncated) for writing with mode 0666 less the umask.
class OutputFile {
 public:
  OutputFile() = default;
  // Closes without reporting errors; call Close to learn about them.
  ~OutputFile();
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool Create(const std::string& path, std::string* error);
  // Creates a new file named prefix + six random characters + suffix that
  // did not exist before (never follows a planted link); `path` receives
  // its name.
  bool CreateUnique(const std::string& prefix, const std::string& suffix, std::string& path,
                    std::string* error);
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const void* data, size_t n, std::string* error);
  // Bytes written since Create or CreateUnique (the file's size, as both
  // start it empty); -1 when not open.
  int64_t Size() const;
  bool Sync(std::string* error);
  bool Close(std::string* error);
  int Handle() const { return fd_; }

 private:
  int fd_ = -1;
  int64_t written_ = 0;  // the file is new or truncated: its size
  // A file made by Create counts as pending until it is closed well; one
  // made by CreateUnique until MoveFileReplace moves it away.
  std::string pending_;
};

// Files that exist only while a document is written: a result being
// written, the temporary result of in-place cleaning. OutputFile registers
// them; a program that has to end at once removes what is left with
// RemovePendingFiles, so that it leaves no half-written file behind.
void RegisterPendingFile(const std::string& path);
void ForgetPendingFile(const std::string& path);
// With `final`, no pending file can be made afterwards (for a program that
// ends at once): a thread that is about to make one fails instead.
void RemovePendingFiles(bool final = false);
// Creates a new file named pattern's prefix + six random characters +
// `suffixLength` bytes of suffix (the pattern holds "XXXXXX" before the
// suffix; it receives the name) and registers it as pending in one step, so
// that an end at once never misses it. Returns the descriptor or -1 with
// errno set.
int CreatePendingFile(std::string& pattern, int suffixLength);

// Gives the open file `fd` the permission bits of `model`, and its owner
// and group as far as the process may set them. False when `model` cannot
// be read or the mode cannot be set.
bool CopyFileAccess(const std::string& model, int fd);

}  // namespace pellucid::platform
