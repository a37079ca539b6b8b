#include "options/IniText.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <utility>

#include "core/StringUtils.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/SafeWrite.h"

namespace pellucid::options {
namespace {

void AppendUnits(std::string& out, std::u16string_view units) {
  const size_t at = out.size();
  out.resize(at + 2 * units.size());
  char* p = out.data() + at;
  for (size_t i = 0; i < units.size(); ++i) {
    p[2 * i] = static_cast<char>(units[i] & 0xFF);
    p[2 * i + 1] = static_cast<char>(units[i] >> 8);
  }
}

// Appends ASCII text as UTF-16LE; false, with `out` as it was, when the text
// is not all ASCII. The bytes are written straight into the output, whose
// growth already supplies the zero high bytes.
bool TryAppendAscii(std::string& out, std::string_view s) {
  if (!IsAscii(s)) return false;
  const size_t at = out.size();
  out.resize(at + 2 * s.size());
  char* p = out.data() + at;
  for (size_t i = 0; i < s.size(); ++i) p[2 * i] = s[i];
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int Close() { return ::close(std::exchange(fd_, -1)); }

 private:
  int fd_;
};

}  // namespace

bool IsAscii(std::string_view s) {
  unsigned char seen = 0;
  for (char c : s) seen |= static_cast<unsigned char>(c);
  return seen < 0x80;
}

std::string AnsiToUtf8(std::string_view bytes) {
  if (IsAscii(bytes)) return std::string(bytes);
  return core::Utf16ToUtf8(platform::MultiByteToWide(bytes, platform::SystemAnsiCodePage()));
}

std::string Utf8ToAnsi(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  return platform::WideToMultiByte(core::Utf8ToUtf16(utf8), platform::SystemAnsiCodePage());
}

void AppendUtf8AsUtf16(std::string& out, std::string_view utf8) {
  if (!TryAppendAscii(out, utf8)) AppendUnits(out, core::Utf8ToUtf16(utf8));
}

void AppendAnsiAsUtf16(std::string& out, std::string_view bytes) {
  if (!TryAppendAscii(out, bytes))
    AppendUnits(out, platform::MultiByteToWide(bytes, platform::SystemAnsiCodePage()));
}

void ReadFilePieces(const std::string& fileName,
                    const std::function<void(std::string_view piece, size_t fileSize)>& take) {
  // Non-blocking only for the open, so that a FIFO named by mistake does not
  // hang it.
  Fd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) throw platform::SystemError(errno);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) throw platform::SystemError(errno);
  if (S_ISDIR(st.st_mode)) throw platform::SystemError(EISDIR);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0)
    throw platform::SystemError(errno);
  (void)::flock(fd.get(), LOCK_SH | LOCK_NB);
  const size_t fileSize =
      S_ISREG(st.st_mode) && st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got > 0) {
      take(std::string_view(buffer, static_cast<size_t>(got)), fileSize);
    } else if (got == 0) {
      break;
    } else if (errno != EINTR) {
      throw platform::SystemError(errno);
    }
  }
}

std::string ReadFileBytes(const std::string& fileName) {
  std::string bytes;
  ReadFilePieces(fileName, [&](std::string_view piece, size_t fileSize) {
    if (bytes.empty()) bytes.reserve(fileSize);
    bytes.append(piece);
  });
  return bytes;
}

void WriteFileBytes(const std::string& fileName, bool append,
                    const std::function<std::string(bool atStart)>& produce) {
  if (!append) {
    // A file replaced as a whole goes through the safe way of writing: the
    // old one stays whole until the new one is complete.
    int code = 0;
    if (!platform::WriteFileSafely(fileName, produce(true), nullptr, &code))
      throw platform::SystemError(code ? code : EIO);
    return;
  }
  const int mode = O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | (append ? 0 : O_TRUNC);
  Fd fd(::open(fileName.c_str(), mode, 0666));
  if (fd.get() < 0) throw platform::SystemError(errno);
  // Advisory, and only when free: readers still read.
  (void)::flock(fd.get(), LOCK_EX | LOCK_NB);
  const off_t position = append ? ::lseek(fd.get(), 0, SEEK_END) : 0;
  if (position < 0) throw platform::SystemError(errno);
  // Created anew or positioned at the end: nothing lies behind the position
  // that would need cutting off.
  const std::string bytes = produce(position == 0);
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    const ssize_t put = ::write(fd.get(), p, n);
    if (put > 0) {
      p += put;
      n -= static_cast<size_t>(put);
    } else if (put < 0 && errno != EINTR) {
      throw platform::SystemError(errno);
    } else if (put == 0) {
      throw platform::SystemError(EIO);
    }
  }
  if (fd.Close() != 0) throw platform::SystemError(errno);
}

}  // namespace pellucid::options
