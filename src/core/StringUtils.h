#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellucid::core {

// ASCII-only case folding: document bytes of 128 and above are ordinary
// characters in whatever encoding the document uses, so they never fold.
inline constexpr unsigned char FoldAscii(unsigned char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
inline constexpr unsigned char UpperAscii(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Three-way comparison without regard to ASCII case; a string that is a
// prefix of the other compares as smaller. This is the order of every sorted
// name list of the program (tag lists, the tag table).
int CompareText(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
std::string_view Trim(std::string_view s);

// UTF-8 <-> UTF-16. Unpaired surrogates survive a round trip: they are
// encoded in UTF-8 form (three bytes) instead of being replaced, so a wide
// text read from a file and written back is unchanged. Malformed UTF-8 bytes
// map to U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);

bool StartsWith(std::string_view s, std::string_view prefix);
bool EndsWith(std::string_view s, std::string_view suffix);

// Parses a whole decimal integer (optional sign, no blanks); false when the
// text is not one or does not fit.
bool TryStrToInt64(std::string_view s, int64_t& value);

}  // namespace pellucid::core
