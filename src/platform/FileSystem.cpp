/*
 * Wraps POSIX calls for the rest of the program: text-only path handling on '/' separators, stat
 * queries, folder creation, moves that fall back to a copy across file systems, and descriptor
 * classes for whole-file reading and writing. Reads and writes retry on EINTR and wait in poll
 * when a non-blocking descriptor would block. A mutex-guarded, process-wide set records unfinished
 * outputs. OutputFile::Create registers its path and Close drops it; CreateUnique registers a
 * generated name that stays until MoveFileReplace or ForgetPendingFile removes it.
 * RemovePendingFiles unlinks whatever remains, and a final call makes CreatePendingFile refuse.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

namespace pellucid::platform {

namespace {

// strerror_r comes in two flavours depending on feature macros: the GNU one
// returns the text, the XSI one fills the buffer and returns a status.
[[maybe_unused]] const char* PickMessage(int rc, const char* buffer) {
  // Chosen by overload resolution when strerror_r returns int: 0 means the buffer holds the text,
  // and any other status yields null, which SystemErrorMessage turns into "Unknown error N".
  return rc == 0 ? buffer : nullptr;
}
// Chosen when strerror_r returns char*; that pointer may be a static string rather than the
// buffer, so it is used as returned.
[[maybe_unused]] const char* PickMessage(const char* text, const char*) {
  return text;
}

// Closes the descriptor on scope exit, which lets MoveFileByCopy throw at any step without leaking
// it.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the result, for the cases where it matters.
  int CloseChecked() {
    // fd_ becomes -1 so the destructor does not close a number that may already belong to another
    // open.
    int rc = ::close(fd_);
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

void SetError(std::string* error, int code) {
  if (error) *error = SystemErrorMessage(code);
}

// Waits until a non-blocking descriptor is ready instead of spinning.
bool WaitReady(int fd, short events) {
  pollfd p{fd, events, 0};
  // Waits without a timeout. On a failure other than EINTR, errno is left from poll, and WriteAll
  // returns it as its error.
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Returns 0 or the errno of the failed write.
int WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t put = ::write(fd, p, n);
    if (put > 0) {
      p += put;
      n -= static_cast<size_t>(put);
    } else if (put == 0) {
      // A zero-byte write with bytes left would loop forever, so it is reported as EIO.
      return EIO;
    } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitReady(fd, POLLOUT)) return errno;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

std::string CurrentFolder() {
  std::vector<char> buffer(256);
  // The buffer doubles on ERANGE (256, 512, 1024 bytes…) until the path fits; other failures, such
  // as a removed working folder, give an empty string.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

// Splits a path into segments with "." and empty ones dropped and ".."
// folded into its parent. An absolute path cannot climb above the root;
// a relative one keeps the ".." it cannot fold.
std::vector<std::string> NormalizedSegments(const std::string& path, bool absolute) {
  std::vector<std::string> segments;
  size_t pos = 0;
  // The <= gives one more pass after the last slash, so "a/b" yields "b" and "a/" yields an empty
  // segment that is dropped. Traced for relative "a/b/../../../c": a, b, pop b, pop a, keep "..",
  // then c, giving {"..", "c"}; absolute "/../x" gives {"x"}.
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    std::string segment = path.substr(pos, end - pos);
    if (segment == "..") {
      if (!segments.empty() && segments.back() != "..") {
        segments.pop_back();
      } else if (!absolute) {
        segments.push_back(segment);
      }
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(std::move(segment));
    }
    pos = end + 1;
  }
  return segments;
}

std::string JoinSegments(const std::vector<std::string>& segments, size_t from) {
  std::string result;
  for (size_t i = from; i < segments.size(); ++i) {
    if (!result.empty()) result += '/';
    result += segments[i];
  }
  return result;
}

// Fsyncing the folder makes a rename inside it durable; an empty name means the current folder,
// and failures are ignored.
void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string SystemErrorMessage(int code) {
  char buffer[256] = {};
  const char* text = PickMessage(::strerror_r(code, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "Unknown error " + std::to_string(code);
  return text;
}

SystemError::SystemError(int code) : std::runtime_error(SystemErrorMessage(code)), code_(code) {}

std::optional<FileStatus> StatFile(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so the fields describe the target; any failure, including a
  // missing file, gives nullopt.
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStatus{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                    static_cast<int64_t>(st.st_size), S_ISDIR(st.st_mode)};
}

bool FileExists(const std::string& path) { return ExistingFileSize(path).has_value(); }

std::optional<int64_t> ExistingFileSize(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

bool DirectoryExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const std::string& path, int* errorCode) {
  if (errorCode) *errorCode = 0;
  if (path.empty()) return true;

  std::vector<std::string> missing;
  // The trailing slash goes first because ExtractFileDir("a/b/") is "a/b" itself. With only /a
  // existing, "/a/b/c/" collects "/a/b/c" and "/a/b", stops at "/a", and creation then runs from
  // the shallowest folder down.
  std::string current = ExcludeTrailingPathDelimiter(path);
  while (!current.empty() && !DirectoryExists(current)) {
    missing.push_back(current);
    std::string parent = ExtractFileDir(current);
    // ExtractFileDir("/") is "/" again; a relative "x" has parent "", which ends the loop instead.
    if (parent == current) break;
    current = std::move(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0777) == 0) continue;
    int code = errno;
    // Another process may have created it meanwhile; an existing entry that
    // is not a folder blocks the path.
    if (code == EEXIST) {
      if (DirectoryExists(*it)) continue;
      code = ENOTDIR;
    }
    if (errorCode) *errorCode = code;
    return false;
  }
  return true;
}

std::string TempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; the result always ends in '/'.
  std::string folder = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  return IncludeTrailingPathDelimiter(folder);
}

void MoveFileReplace(const std::string& from, const std::string& to) {
  // rename replaces `to` in one step on the same file system. Only EXDEV, a different file system,
  // takes the copy path; any other failure throws with `from` still registered.
  if (::rename(from.c_str(), to.c_str()) == 0) {
    ForgetPendingFile(from);
    return;
  }
  if (errno != EXDEV) throw SystemError(errno);
  MoveFileByCopy(from, to);
  ForgetPendingFile(from);
}

void MoveFileByCopy(const std::string& from, const std::string& to) {
  // O_NONBLOCK keeps a FIFO given by mistake from hanging the open.
  FdGuard source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (source.get() < 0) throw SystemError(errno);
  struct stat st;
  if (::fstat(source.get(), &st) != 0) throw SystemError(errno);
  if (S_ISDIR(st.st_mode)) throw SystemError(EISDIR);
  // Only regular files are copied; a FIFO, device or socket is refused with EINVAL.
  if (!S_ISREG(st.st_mode)) throw SystemError(EINVAL);

  std::string folder = ExtractFileDir(to);
  // The temporary lives in the destination folder so the last rename stays within one file system;
  // mkostemp replaces the six X's with a unique name.
  std::string name = (folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder)) +
                     ".pellucid-move-XXXXXX";
  FdGuard target(::mkostemp(name.data(), O_CLOEXEC));
  if (target.get() < 0) throw SystemError(errno);

  // Any failure from here removes the partial temporary before rethrowing; the guard closes the
  // descriptor if it is still open.
  try {
    std::vector<char> buffer(1 << 16);
    for (;;) {
      ssize_t got = ::read(source.get(), buffer.data(), buffer.size());
      if (got < 0) {
        if (errno == EINTR) continue;
        throw SystemError(errno);
      }
      if (got == 0) break;
      if (int code = WriteAll(target.get(), buffer.data(), static_cast<size_t>(got))) {
        throw SystemError(code);
      }
    }
    // Applied after all data is written; permission bits, including set-id and sticky, come from
    // the source.
    if (::fchmod(target.get(), st.st_mode & 07777) != 0) throw SystemError(errno);
    // Keeping the times is a courtesy, not part of the move.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(target.get(), times);
    // fsync and then a checked close surface delayed write errors before the temporary takes the
    // final name.
    if (::fsync(target.get()) != 0) throw SystemError(errno);
    if (target.CloseChecked() != 0) throw SystemError(errno);
    if (::rename(name.c_str(), to.c_str()) != 0) throw SystemError(errno);
  } catch (...) {
    ::unlink(name.c_str());
    throw;
  }
  // Make the new name durable before the only other copy goes away.
  SyncFolder(folder);
  // If this unlink fails, the move has already happened and both files exist when the error is
  // thrown.
  if (::unlink(from.c_str()) != 0) throw SystemError(errno);
}

// Drops the last name and the slashes before it: "a/b//c" gives "a/b", "/x" gives "/", "x" gives
// "", and "a/b/" gives "a/b".
std::string ExtractFileDir(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  size_t end = path.find_last_not_of('/', slash);
  if (end == std::string::npos) return "/";
  return path.substr(0, end + 1);
}

std::string ExtractFileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {
// Only a dot after the last slash starts an extension: "x.tar.gz" gives ".gz", while "a.b/c" has
// none and yields the path's length.
size_t ExtensionStart(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path.size();
  return dot;
}
}  // namespace

std::string ExtractFileExt(const std::string& path) {
  return path.substr(ExtensionStart(path));
}

std::string ChangeFileExt(const std::string& path, const std::string& ext) {
  // `ext` is used as given, dot included: ChangeFileExt("r.txt", ".htm") is "r.htm", and "r" also
  // becomes "r.htm".
  return path.substr(0, ExtensionStart(path)) + ext;
}

std::string IncludeTrailingPathDelimiter(const std::string& path) {
  // An empty path is the current folder; turning it into "/" would silently
  // redirect whatever is appended to the root.
  if (path.empty() || path.back() == '/') return path;
  return path + '/';
}

std::string ExcludeTrailingPathDelimiter(const std::string& path) {
  size_t end = path.find_last_not_of('/');
  if (end == std::string::npos) return path.empty() ? path : "/";
  return path.substr(0, end + 1);
}

std::string ExpandFileName(const std::string& path) {
  if (path.empty()) return {};
  std::string full = path;
  // Relative paths are joined to the working folder; if that cannot be read, the path comes back
  // unchanged and unnormalized.
  if (path.front() != '/') {
    std::string cwd = CurrentFolder();
    if (cwd.empty()) return path;
    full = IncludeTrailingPathDelimiter(cwd) + path;
  }
  // Purely textual, so symbolic links are not resolved. With working folder "/home/u", "../x/./y/"
  // becomes "/home/x/y/"; a ".." above the root is dropped, and the trailing slash is restored
  // unless the result is "/".
  std::string result = "/" + JoinSegments(NormalizedSegments(full, true), 0);
  if (path.back() == '/' && result.size() > 1) result += '/';
  return result;
}

std::string ExtractRelativePath(const std::string& baseFolder, const std::string& path) {
  bool baseAbsolute = !baseFolder.empty() && baseFolder.front() == '/';
  bool pathAbsolute = !path.empty() && path.front() == '/';
  // A relative path cannot be expressed against an absolute base or the reverse, so mixed inputs
  // are returned as they are.
  if (path.empty() || baseAbsolute != pathAbsolute) return path;

  std::vector<std::string> base = NormalizedSegments(baseFolder, baseAbsolute);
  std::vector<std::string> target = NormalizedSegments(path, pathAbsolute);
  // Base "/a/b/c" and path "/a/d/e" share one segment, so two ".." lead to "../../d/e"; equal
  // paths give ".".
  size_t common = 0;
  while (common < base.size() && common < target.size() && base[common] == target[common]) {
    ++common;
  }
  std::vector<std::string> result;
  for (size_t i = common; i < base.size(); ++i) {
    // Climbing out of "../x" needs the name of the folder above, which only
    // the file system knows.
    if (base[i] == "..") return path;
    result.push_back("..");
  }
  result.insert(result.end(), target.begin() + static_cast<std::ptrdiff_t>(common), target.end());
  if (result.empty()) return ".";
  std::string relative = JoinSegments(result, 0);
  if (path.back() == '/') relative += '/';
  return relative;
}

bool ReadStream(int fd, std::string& out, std::string* error) {
  out.clear();
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // Reserving st_size minus the current offset covers only what remains. This is only a hint:
    // the loop reads to end of file, so a growing file is still read whole.
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here >= 0 && st.st_size > here) out.reserve(static_cast<size_t>(st.st_size - here));
  }
  char chunk[1 << 16];
  for (;;) {
    ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      out.append(chunk, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) return true;
    if (errno == EINTR) continue;
    // A non-blocking descriptor with nothing to read waits in poll instead of spinning; on any
    // failure `out` keeps the bytes read so far.
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && WaitReady(fd, POLLIN)) continue;
    SetError(error, errno);
    return false;
  }
}

bool WriteStream(int fd, const void* data, size_t n, std::string* error) {
  int code = WriteAll(fd, static_cast<const char*>(data), n);
  if (code != 0) SetError(error, code);
  return code == 0;
}

InputFile::~InputFile() {
  Close();
}

// pipe_ travels with the descriptor, and the source is left closed (-1).
InputFile::InputFile(InputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), pipe_(other.pipe_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    pipe_ = other.pipe_;
  }
  return *this;
}

bool InputFile::Open(const std::string& path, std::string* error) {
  Close();
  // O_NONBLOCK lets a named pipe open without waiting for a writer, so its type can be checked
  // first; it does not change reads from a regular file.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetError(error, errno);
    return false;
  }
  struct stat st;
  int code = 0;
  if (::fstat(fd, &st) != 0) {
    code = errno;
  } else if (S_ISDIR(st.st_mode)) {
    code = EISDIR;
  } else if (S_ISFIFO(st.st_mode)) {
    // A named pipe is read as its writer sends it: open it again, this time
    // waiting for a writer as any reader of a pipe does.
    ::close(fd);
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      SetError(error, errno);
      return false;
    }
    pipe_ = true;
    fd_ = fd;
    return true;
  } else if (!S_ISREG(st.st_mode)) {
    // A device or a socket is no document: /dev/zero never ends, a
    // terminal waits for its user.
    ::close(fd);
    if (error) *error = "Not a regular file or a named pipe";
    return false;
  }
  if (code != 0) {
    ::close(fd);
    SetError(error, code);
    return false;
  }
  // Advisory only, and taken when possible: a file that someone else locks
  // can still be read.
  (void)::flock(fd, LOCK_SH | LOCK_NB);
  pipe_ = false;
  // The size is cached at open; Size() falls back to fstat when none is cached.
  size_ = S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size) : -1;
  fd_ = fd;
  return true;
}

int64_t InputFile::Size() const {
  if (fd_ >= 0 && size_ >= 0) return size_;
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return -1;
  return st.st_size;
}

// Reads exactly n bytes from the current position, looping over short reads. An end of file before
// that is an error, and the bytes already copied stay in dst.
bool InputFile::Read(void* dst, size_t n, std::string* error) {
  if (fd_ < 0) {
    SetError(error, EBADF);
    return false;
  }
  char* p = static_cast<char*>(dst);
  while (n > 0) {
    ssize_t got = ::read(fd_, p, n);
    if (got > 0) {
      p += got;
      n -= static_cast<size_t>(got);
    } else if (got == 0) {
      if (error) *error = "Unexpected end of file";
      return false;
    } else if (errno != EINTR) {
      SetError(error, errno);
      return false;
    }
  }
  return true;
}

bool InputFile::ReadAll(std::string& bytes, std::string* error) {
  if (fd_ < 0) {
    SetError(error, EBADF);
    return false;
  }
  // Reads from the current position to the end, so after Read it returns only the rest.
  return ReadStream(fd_, bytes, error);
}

void InputFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Closing here leaves a path from Create registered as pending; only Close marks that file
// complete.
OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), written_(other.written_),
      pending_(std::move(other.pending_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    written_ = other.written_;
    pending_ = std::move(other.pending_);
  }
  return *this;
}

namespace {

std::mutex& PendingMutex() {
  static std::mutex mutex;
  return mutex;
}

std::set<std::string>& PendingFiles() {
  static std::set<std::string> files;
  return files;
}

bool& PendingClosed() {
  static bool closed = false;
  return closed;
}

}  // namespace

// Unlike CreatePendingFile, this does not check the final flag, so Create still registers its path
// after a final sweep.
void RegisterPendingFile(const std::string& path) {
  std::lock_guard lock(PendingMutex());
  PendingFiles().insert(path);
}

void ForgetPendingFile(const std::string& path) {
  std::lock_guard lock(PendingMutex());
  PendingFiles().erase(path);
}

void RemovePendingFiles(bool final) {
  std::lock_guard lock(PendingMutex());
  // Unlink failures are ignored and the set is emptied regardless; with `final` set, later
  // CreatePendingFile calls fail with ECANCELED.
  for (const std::string& path : PendingFiles()) ::unlink(path.c_str());
  PendingFiles().clear();
  if (final) PendingClosed() = true;
}

int CreatePendingFile(std::string& pattern, int suffixLength) {
  // Holding the lock across mkostemps means a file is either created and registered before a
  // sweep, or refused after a final one.
  std::lock_guard lock(PendingMutex());
  if (PendingClosed()) {
    errno = ECANCELED;
    return -1;
  }
  // mkostemps rewrites the X's in place and keeps the last suffixLength characters:
  // "out-XXXXXX.htm" with 4 keeps ".htm", and `pattern` then holds the real name.
  const int fd = ::mkostemps(pattern.data(), suffixLength, O_CLOEXEC);
  if (fd >= 0) PendingFiles().insert(pattern);
  return fd;
}

bool CopyFileAccess(const std::string& model, int fd) {
  struct stat st;
  // stat follows links, so a symbolic link as model lends its target's owner and mode. The
  // fallback below passes -1 as owner to change only the group, and both ownership results are
  // ignored; only the mode decides the return value.
  if (::stat(model.c_str(), &st) != 0) return false;
  // Owner and group first: changing them may clear the set-id bits, which
  // the mode then sets again. Only a privileged process may give a file
  // away; otherwise the file keeps the caller's owner.
  if (::fchown(fd, st.st_uid, st.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), st.st_gid);
  return ::fchmod(fd, st.st_mode & 07777) == 0;
}

bool OutputFile::Create(const std::string& path, std::string* error) {
  if (fd_ >= 0 && !Close(error)) return false;
  // The path is registered before open, so the file is never on disk unrecorded; a failed open
  // removes the entry again. O_TRUNC empties an existing file of this name.
  RegisterPendingFile(path);
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd_ < 0) {
    ForgetPendingFile(path);
    SetError(error, errno);
    return false;
  }
  pending_ = path;
  written_ = 0;
  return true;
}

bool OutputFile::CreateUnique(const std::string& prefix, const std::string& suffix,
                              std::string& path, std::string* error) {
  if (fd_ >= 0 && !Close(error)) return false;
  std::string pattern = prefix + "XXXXXX" + suffix;
  fd_ = CreatePendingFile(pattern, static_cast<int>(suffix.size()));
  if (fd_ < 0) {
    SetError(error, errno);
    path.clear();
    return false;
  }
  // pending_ stays empty, so Close leaves the generated name in the registry.
  pending_.clear();
  written_ = 0;
  path = pattern;
  return true;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // Device and inode identify a file, so two names or hard links of one file compare equal; a
  // missing file gives false.
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool OutputFile::Write(const void* data, size_t n, std::string* error) {
  if (fd_ < 0) {
    SetError(error, EBADF);
    return false;
  }
  if (!WriteStream(fd_, data, n, error)) return false;
  // written_ counts the bytes this object has written since Create, so Size() reports output
  // produced, not a stat of the file.
  written_ += static_cast<int64_t>(n);
  return true;
}

int64_t OutputFile::Size() const { return fd_ < 0 ? -1 : written_; }

bool OutputFile::Sync(std::string* error) {
  if (fd_ < 0) {
    SetError(error, EBADF);
    return false;
  }
  if (::fsync(fd_) != 0) {
    SetError(error, errno);
    return false;
  }
  return true;
}

bool OutputFile::Close(std::string* error) {
  if (fd_ < 0) return true;
  // The descriptor is gone whatever close returns, so it is never retried;
  // an error here can still mean lost data (a full disk on a network share).
  int rc = ::close(fd_);
  fd_ = -1;
  // A result written to its own name is complete now, or removed by the
  // caller when closing failed.
  if (!pending_.empty()) ForgetPendingFile(std::exchange(pending_, std::string()));
  if (rc != 0) {
    SetError(error, errno);
    return false;
  }
  return true;
}

}  // namespace pellucid::platform
