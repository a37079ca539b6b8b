#include "platform/SafeWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace pellucid::platform {
namespace {

// Read once while the program is still single-threaded: umask can only be
// read by setting it.
const mode_t kUmask = [] {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}();

std::mutex& HookMutex() {
  static std::mutex mutex;
  return mutex;
}

SafeWriteHook& Hook() {
  static SafeWriteHook hook;
  return hook;
}

void SetError(std::string* error, int code) {
  if (error) *error = SystemErrorMessage(code);
}

int WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t put = ::write(fd, p, n);
    if (put > 0) {
      p += put;
      n -= static_cast<size_t>(put);
    } else if (put == 0) {
      return EIO;
    } else if (errno != EINTR) {
      return errno;
    }
  }
  return 0;
}

// Syncs a folder, so that a name made or changed in it is durable. False
// only when the sync itself fails; a folder that cannot be opened for it
// (no read permission) is left to the system.
bool SyncFolder(const std::string& folder, std::string* error) {
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  if (!ok) SetError(error, errno);
  ::close(fd);
  return ok;
}

// A hidden name beside `target` for its temporary file, with "XXXXXX"
// for mkostemps before the suffix.
std::string TempPattern(const std::string& target) {
  const std::string folder = ExtractFileDir(target);
  std::string name = ExtractFileName(target);
  // Leave room for the decoration within the longest name a folder takes.
  constexpr size_t kKeep = NAME_MAX - 32;
  if (name.size() > kKeep) name.resize(kKeep);
  return (folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder)) + "." + name +
         ".pellucid-XXXXXX.tmp";
}

// Renames without replacing: EEXIST when `to` is taken.
int RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a link is exclusive too.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) return errno;
  return 0;
}

// The highest n for which `backup`.~n~ exists, 0 when none does.
int HighestBackupNumber(const std::string& backup) {
  int highest = 0;
  for (const auto& [number, name] : NumberedBackups(backup)) highest = std::max(highest, number);
  return highest;
}

// Copies the whole of `from` (from its start) into `to`.
int CopyBytes(int from, int to) {
  std::vector<char> buffer(1 << 16);
  off_t at = 0;
  for (;;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (int code = WriteAll(to, buffer.data(), static_cast<size_t>(got))) return code;
    at += got;
  }
}

// Gives `fd` the mode, owner and group of `model` as far as the process
// may set them.
void CopyAccessFrom(const struct stat& model, int fd) {
  if (::fchown(fd, model.st_uid, model.st_gid) != 0)
    (void)!::fchown(fd, static_cast<uid_t>(-1), model.st_gid);
  (void)::fchmod(fd, model.st_mode & 07777);
}

// A new backup made from `input` at `backup`, exclusively: EEXIST when
// the name was taken meanwhile.
int CreateBackupExclusive(int input, const std::string& backup) {
  // A link to the bytes as they were read, wherever the input's name
  // points by now.
  const std::string self = "/proc/self/fd/" + std::to_string(input);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, backup.c_str(), AT_SYMLINK_FOLLOW) == 0)
    return 0;
  if (errno == EEXIST) return EEXIST;
  // Another file system, or one without links: a copy.
  std::string temp = TempPattern(backup);
  const int fd = CreatePendingFile(temp, 4);
  if (fd < 0) return errno;
  struct stat st;
  int code = ::fstat(input, &st) != 0 ? errno : CopyBytes(input, fd);
  if (code == 0) {
    CopyAccessFrom(st, fd);
    const timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::futimens(fd, times);
    if (::fsync(fd) != 0) code = errno;
  }
  if (::close(fd) != 0 && code == 0) code = errno;
  if (code == 0 && ::link(temp.c_str(), backup.c_str()) != 0) code = errno;
  ::unlink(temp.c_str());
  ForgetPendingFile(temp);
  return code;
}

}  // namespace

std::optional<FileId> IdentityOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> IdentityOf(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::string FinalTarget(const std::string& path) {
  std::string current = path;
  // As many links as the system itself follows.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX), '\0');
    const ssize_t n = ::readlink(current.c_str(), link.data(), link.size());
    if (n <= 0) return current;
    link.resize(static_cast<size_t>(n));
    if (link.front() != '/') {
      const std::string folder = ExtractFileDir(current);
      link = (folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder)) + link;
    }
    current = std::move(link);
  }
  return current;
}

void SetSafeWriteHook(SafeWriteHook hook) {
  std::lock_guard lock(HookMutex());
  Hook() = std::move(hook);
}

bool SafeWriteStep(std::string_view step, std::string* error) {
  SafeWriteHook hook;
  {
    std::lock_guard lock(HookMutex());
    hook = Hook();
  }
  if (!hook) return true;
  try {
    hook(step);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
  return true;
}

SafeFile::~SafeFile() { Abandon(); }

void SafeFile::Fail(std::string* error, int code) {
  errorCode_ = code;
  SetError(error, code);
}

bool SafeFile::Begin(const std::string& target, std::string* error,
                     const std::string& accessModel) {
  Abandon();
  target_ = FinalTarget(target);
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    Fail(error, EISDIR);
    return false;
  }
  std::string pattern = TempPattern(target_);
  fd_ = CreatePendingFile(pattern, 4);
  if (fd_ < 0) {
    Fail(error, errno);
    return false;
  }
  temp_ = std::move(pattern);
  finished_ = false;
  written_ = 0;
  if (exists && S_ISREG(st.st_mode)) {
    CopyAccessFrom(st, fd_);
  } else if (!accessModel.empty() && ::stat(accessModel.c_str(), &st) == 0) {
    CopyAccessFrom(st, fd_);
  } else {
    (void)::fchmod(fd_, 0666 & ~kUmask);
  }
  return true;
}

bool SafeFile::Write(const void* data, size_t n, std::string* error) {
  if (fd_ < 0) {
    Fail(error, EBADF);
    return false;
  }
  if (!SafeWriteStep("write", error)) {
    errorCode_ = EIO;
    return false;
  }
  if (int code = WriteAll(fd_, static_cast<const char*>(data), n)) {
    Fail(error, code);
    return false;
  }
  written_ += static_cast<int64_t>(n);
  return true;
}

int64_t SafeFile::Size() const { return written_; }

bool SafeFile::Finish(std::string* error) {
  if (finished_) return true;
  if (fd_ < 0) {
    Fail(error, EBADF);
    return false;
  }
  bool ok = true;
  if (::fsync(fd_) != 0) {
    Fail(error, errno);
    ok = false;
  }
  // The descriptor is gone whatever close says; an error can still mean
  // lost bytes (a full disk on a network share).
  if (::close(std::exchange(fd_, -1)) != 0 && ok) {
    Fail(error, errno);
    ok = false;
  }
  ok = ok && SyncFolder(ExtractFileDir(temp_), error) && SafeWriteStep("temp-written", error);
  if (!ok && errorCode_ == 0) errorCode_ = EIO;
  if (!ok) {
    Abandon();
    return false;
  }
  finished_ = true;
  return true;
}

bool SafeFile::Commit(std::string* error) {
  if (!Finish(error)) return false;
  if (!SafeWriteStep("before-rename", error)) {
    errorCode_ = EIO;
    Abandon();
    return false;
  }
  if (::rename(temp_.c_str(), target_.c_str()) != 0) {
    Fail(error, errno);
    Abandon();
    return false;
  }
  ForgetPendingFile(temp_);
  temp_.clear();
  finished_ = false;
  written_ = -1;
  // The rename is done: a failed sync of the folder is reported, but the
  // target already holds the new file.
  return SyncFolder(ExtractFileDir(target_), error);
}

void SafeFile::Abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    ForgetPendingFile(temp_);
    temp_.clear();
  }
  finished_ = false;
  written_ = -1;
}

bool WriteFileSafely(const std::string& target, std::string_view bytes, std::string* error,
                     int* code) {
  SafeFile file;
  const bool ok = file.Begin(target, error) && file.Write(bytes, error) && file.Commit(error);
  if (code) *code = ok ? 0 : file.ErrorCode();
  return ok;
}

std::vector<std::pair<int, std::string>> NumberedBackups(const std::string& backup) {
  std::vector<std::pair<int, std::string>> found;
  const std::string folder = ExtractFileDir(backup);
  const std::string name = ExtractFileName(backup) + ".~";
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.empty() ? "." : folder.c_str()),
                                          ::closedir);
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entryName(entry->d_name);
    if (entryName.size() < name.size() + 2 || entryName.substr(0, name.size()) != name ||
        entryName.back() != '~')
      continue;
    const std::string_view digits = entryName.substr(name.size(), entryName.size() - name.size() - 1);
    if (digits.size() > 9 || digits.front() == '0' ||
        digits.find_first_not_of("0123456789") != std::string_view::npos)
      continue;
    int n = 0;
    for (char c : digits) n = n * 10 + (c - '0');
    found.emplace_back(n, (folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder)) +
                              std::string(entryName));
  }
  return found;
}

bool SameContent(int a, int b) {
  struct stat sa, sb;
  if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size) return false;
  std::vector<char> ba(1 << 16), bb(1 << 16);
  off_t at = 0;
  while (at < sa.st_size) {
    const ssize_t ga = ::pread(a, ba.data(), ba.size(), at);
    if (ga <= 0) return ga == 0 && at == sa.st_size;
    size_t have = 0;
    while (have < static_cast<size_t>(ga)) {
      const ssize_t gb = ::pread(b, bb.data() + have, static_cast<size_t>(ga) - have,
                                 at + static_cast<off_t>(have));
      if (gb <= 0) return false;
      have += static_cast<size_t>(gb);
    }
    if (std::memcmp(ba.data(), bb.data(), static_cast<size_t>(ga)) != 0) return false;
    at += ga;
  }
  return true;
}

bool MakeBackup(int input, const std::string& backup, std::string* error) {
  const std::optional<FileId> inputId = IdentityOf(input);
  // Each round either finds the backup done or moves a different one out
  // of the way; another process working on the same name can make a round
  // start over, never lose a file.
  for (int round = 0; round < 100; ++round) {
    const int existing = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (existing >= 0) {
      const bool same = (inputId && IdentityOf(existing) == inputId) || SameContent(existing, input);
      ::close(existing);
      if (same) return true;
      const int code =
          RenameNoReplace(backup, backup + ".~" + std::to_string(HighestBackupNumber(backup) + 1) + "~");
      if (code != 0 && code != EEXIST && code != ENOENT) {
        SetError(error, code);
        return false;
      }
      continue;
    }
    if (errno != ENOENT) {
      SetError(error, errno);
      return false;
    }
    const int code = CreateBackupExclusive(input, backup);
    if (code == 0) return SyncFolder(ExtractFileDir(backup), error) && SafeWriteStep("backup-made", error);
    if (code != EEXIST) {
      SetError(error, code);
      return false;
    }
  }
  SetError(error, EBUSY);
  return false;
}

}  // namespace pellucid::platform
