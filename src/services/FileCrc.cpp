/*
 * Computes the standard CRC-32 over strings and whole files, using a 256-entry table built at
 * compile time. FileCrc32 streams the file through Crc32 in 64 KiB blocks, feeding each result
 * back in as the starting value of the next.
 */
#include "services/FileCrc.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/FileSystem.h"

namespace pellucid::services {

namespace {

constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    // Each entry is byte i shifted through eight steps of the reflected polynomial.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32(std::string_view bytes, uint32_t crc) {
  // Complementing on entry and on exit makes chaining work: a start of 0 becomes the initial
  // 0xFFFFFFFF, and a fed-back result is un-complemented first.
  crc = ~crc;
  for (unsigned char b : bytes) crc = kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

uint32_t FileCrc32(const std::string& fileName) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw platform::SystemError(errno);
  uint32_t crc = 0;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      // errno is saved before close, which may change it.
      const int error = errno;
      ::close(fd);
      throw platform::SystemError(error);
    }
    if (n == 0) break;
    crc = Crc32(std::string_view(buffer, static_cast<size_t>(n)), crc);
  }
  ::close(fd);
  return crc;
}

}  // namespace pellucid::services
