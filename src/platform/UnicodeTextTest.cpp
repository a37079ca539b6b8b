#include "platform/UnicodeTextTest.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace pellucid::platform {

namespace {

constexpr uint16_t kByteOrderMark = 0xFEFF;

// A view of the buffer as 16-bit units in one byte order. `low` and `high`
// are the offsets of a unit's low and high byte within its pair.
struct Units {
  const uint8_t* bytes;
  size_t count;
  int low;
  int high;

  uint8_t Low(size_t i) const { return bytes[2 * i + low]; }
  uint8_t High(size_t i) const { return bytes[2 * i + high]; }
  uint16_t At(size_t i) const { return static_cast<uint16_t>(Low(i) | (High(i) << 8)); }
  // Where the text starts, past a byte order mark in this order.
  size_t First() const { return count > 0 && At(0) == kByteOrderMark ? 1 : 0; }
};

bool IsAsciiLike(const Units& u) {
  size_t first = u.First();
  if (first == u.count) return false;
  for (size_t i = first; i < u.count; ++i) {
    if (u.High(i) != 0 || u.Low(i) == 0) return false;
  }
  return true;
}

// A script block number as a high byte: U+0100 to U+1FFF hold the alphabets
// (Greek 03, Cyrillic 04, Hebrew 05, Arabic 06, Thai 0E, Georgian 10 ...).
// The numbers that are also tab, line feed, vertical tab, form feed and
// carriage return are left out, so that plain text with one of those in
// every other byte can never pass for a script.
bool IsScriptBlock(uint8_t high) {
  return high >= 0x01 && high <= 0x1F && (high < 0x09 || high > 0x0D);
}

// Statistical rule: text in one alphabet, written as 16-bit units, has one
// byte lane made of that alphabet's block number plus zeros (spaces, digits,
// punctuation), while the other lane varies with the letters. So the test
// asks, over at least four units, that
//   - the high lane holds one script block number in at least half of the
//     units, and that number or zero in at least nine tenths of them;
//   - the low lane holds at least three different values, none of them in
//     more than half of the units.
// Such a block number is a control character when read as 8-bit text, and
// 8-bit and UTF-8 text never fill a lane with one, so only 16-bit text (or
// binary data) passes. Ideographic and Hangul text spreads its high bytes
// over dozens of values and is left to the other tests, which its markup,
// spaces and line breaks satisfy.
bool IsStatistical(const Units& u) {
  size_t first = u.First();
  size_t n = u.count - first;
  if (n < 4) return false;
  std::array<size_t, 256> high{};
  std::array<size_t, 256> low{};
  for (size_t i = first; i < u.count; ++i) {
    ++high[u.High(i)];
    ++low[u.Low(i)];
  }
  size_t block = 0;
  for (int v = 0x01; v <= 0x1F; ++v) {
    if (IsScriptBlock(static_cast<uint8_t>(v)) && high[v] > block) block = high[v];
  }
  if (block * 2 < n || (block + high[0]) * 10 < n * 9) return false;
  size_t distinct = 0;
  size_t mostFrequent = 0;
  for (size_t count : low) {
    if (count == 0) continue;
    ++distinct;
    if (count > mostFrequent) mostFrequent = count;
  }
  return distinct >= 3 && mostFrequent * 2 <= n;
}

// Aligned units CR, LF, TAB and space. A single one decides only in a short
// buffer; a longer one needs two, so that one stray zero byte next to a line
// break is not enough.
bool HasControls(const Units& u) {
  size_t first = u.First();
  size_t found = 0;
  for (size_t i = first; i < u.count; ++i) {
    uint16_t unit = u.At(i);
    if (unit == 0x000D || unit == 0x000A || unit == 0x0009 || unit == 0x0020) ++found;
  }
  return found >= 2 || (found == 1 && u.count - first < 8);
}

bool HasIllegalChars(const Units& u) {
  for (size_t i = 0; i < u.count; ++i) {
    uint16_t unit = u.At(i);
    if (unit == 0xFFFE || unit == 0xFFFF) return true;
  }
  return false;
}

}  // namespace

unsigned IsTextUnicode(const void* data, size_t size, unsigned requestedTests) {
  if (data == nullptr || size < 2) return 0;
  const auto* bytes = static_cast<const uint8_t*>(data);
  const Units little{bytes, size / 2, 0, 1};
  const Units big{bytes, size / 2, 1, 0};

  unsigned found = 0;
  if (IsAsciiLike(little)) found |= utAsciiLike16;
  if (IsAsciiLike(big)) found |= utReverseAsciiLike16;
  if (IsStatistical(little)) found |= utStatistics;
  if (IsStatistical(big)) found |= utReverseStatistics;
  if (HasControls(little)) found |= utControls;
  if (HasControls(big)) found |= utReverseControls;
  if (little.At(0) == kByteOrderMark) found |= utSignature;
  if (big.At(0) == kByteOrderMark) found |= utReverseSignature;
  if (HasIllegalChars(little)) found |= utIllegalChars;
  if (size % 2 != 0) found |= utOddLength;
  if (std::memchr(bytes, 0, size) != nullptr) found |= utNullBytes;
  return found & requestedTests;
}

}  // namespace pellucid::platform
