#pragma once

// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value
// 0xFFFFFFFF, final complement) of update downloads.

#include <cstdint>
#include <string>
#include <string_view>

namespace pellucid::services {

// Continues a CRC over more bytes: start with 0, feed the result back in.
uint32_t Crc32(std::string_view bytes, uint32_t crc = 0);

// The CRC-32 of a file's bytes. Throws platform::SystemError when the file
// cannot be opened or read.
uint32_t FileCrc32(const std::string& fileName);

}  // namespace pellucid::services
