#pragma once

// Text conversions shared by the INI serializer and the property store.
// Settings files are UTF-16; values travel as 8-bit text in the system code
// page; everything else of the program holds wide text as UTF-8.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "core/ClassInfo.h"

namespace pellucid::options {

inline constexpr std::string_view kUtf16LeBom{"\xFF\xFE", 2};

bool IsAscii(std::string_view s);

// 8-bit text in the system code page to UTF-8 and back. ASCII passes
// unchanged; a character that the code page lacks becomes "?".
std::string AnsiToUtf8(std::string_view bytes);
std::string Utf8ToAnsi(std::string_view utf8);

// The escapes on UTF-16 code units (defined with the serializer).
std::string EscapeWideUnits(std::u16string_view units);
std::u16string UnescapeWideUnits(std::string_view text);

// A whole decimal integer, blanks around it allowed.
bool TryTextToInteger(std::string_view text, int64_t& value);

// Generic property values by kind; a value of another form gives 0 or "".
int64_t IntegerOf(const core::PropValue& v);
double FloatOf(const core::PropValue& v);
std::string TextOf(const core::PropValue& v);
// The bits of a set type's members.
uint64_t SetMembersMask(const core::EnumType& type);

// Appends text as UTF-16LE bytes.
void AppendUtf8AsUtf16(std::string& out, std::string_view utf8);
void AppendAnsiAsUtf16(std::string& out, std::string_view bytes);
inline void AppendCrLf(std::string& out) {
  out.append("\r\0\n\0", 4);
}

// Calls `line(view)` for every line of the text, in order: lines end at
// CR LF, LF or CR, and text after the last line end is a line when it is not
// empty.
template <typename LineFn>
void ForEachTextLine(std::string_view text, LineFn&& line) {
  const char* const begin = text.data();
  const size_t n = text.size();
  auto next = [&](size_t from, char c) {
    const void* hit = from < n ? std::memchr(begin + from, c, n - from) : nullptr;
    return hit ? static_cast<size_t>(static_cast<const char*>(hit) - begin) : n;
  };
  // The next CR and LF at or after the current position, each searched
  // again only once passed.
  size_t cr = next(0, '\r');
  size_t lf = next(0, '\n');
  size_t start = 0;
  while (start < n) {
    if (cr < start) cr = next(start, '\r');
    if (lf < start) lf = next(start, '\n');
    const size_t end = cr < lf ? cr : lf;
    if (end == n) {
      line(text.substr(start));
      return;
    }
    line(text.substr(start, end - start));
    start = end + (end == cr && lf == end + 1 ? 2 : 1);
  }
}

// The whole content of a file, opened for reading and shared for reading.
// Throws platform::SystemError.
std::string ReadFileBytes(const std::string& fileName);
// The same bytes handed to `take` piece by piece, each piece valid during
// the call only, with the file's size (0 when it has none) as a hint.
void ReadFilePieces(const std::string& fileName,
                    const std::function<void(std::string_view piece, size_t fileSize)>& take);
// Opens the file for writing, shared for reading only: when appending, an
// existing file at its end (a missing one is created), otherwise created
// anew. `produce` learns whether the position is 0 and returns the bytes to
// write there; the file is cut at that position first. Throws
// platform::SystemError.
void WriteFileBytes(const std::string& fileName, bool append,
                    const std::function<std::string(bool atStart)>& produce);

}  // namespace pellucid::options
