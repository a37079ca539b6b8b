#pragma once

#include <cstddef>

namespace pellucid::platform {

// Flags both for the tests a caller asks for and for the tests that matched.
// A name without "Reverse" reads the buffer as little-endian 16-bit units,
// the "Reverse" twin as big-endian ones.
enum UnicodeTest : unsigned {
  utAsciiLike16 = 0x0001,
  utReverseAsciiLike16 = 0x0010,
  utStatistics = 0x0002,
  utReverseStatistics = 0x0020,
  utControls = 0x0004,
  utReverseControls = 0x0040,
  utSignature = 0x0008,
  utReverseSignature = 0x0080,
  utIllegalChars = 0x0100,
  utOddLength = 0x0200,
  utNullBytes = 0x1000,
  utAllTests = 0xFFFF
};

// Runs the requested tests over the buffer and returns those that matched.
// Buffers shorter than two bytes match nothing.
//
// utAsciiLike16     every unit (after a leading byte order mark) is a
//                   non-zero byte widened with a zero high byte.
// utStatistics      see the rule in the implementation: one byte lane holds
//                   a script's block number, the other varies.
// utControls        whole units CR, LF, TAB or space.
// utSignature       the buffer starts with the byte order mark.
// utIllegalChars    a little-endian unit 0xFFFE (a swapped byte order mark)
//                   or 0xFFFF, neither of which is a character.
// utOddLength       an odd byte count.
// utNullBytes       any zero byte.
unsigned IsTextUnicode(const void* data, size_t size, unsigned requestedTests);

}  // namespace pellucid::platform
