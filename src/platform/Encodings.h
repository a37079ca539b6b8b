#pragma once

// Encoding numbers and their names.
//
// An encoding number is a Windows code page number (below 2^24), 0 for the
// system's ANSI code page, or one of four UTF-16 variants: the UTF-8 code
// page 65001 plus one flag bit.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pellucid::platform {

inline constexpr uint32_t kEncodingUtf16Msb = 65001 + (1u << 30);
inline constexpr uint32_t kEncodingUtf16Lsb = 65001 + (1u << 29);
inline constexpr uint32_t kEncodingUtf16BE = 65001 + (1u << 28);
inline constexpr uint32_t kEncodingUtf16LE = 65001 + (1u << 27);

inline constexpr bool IsUtf16Encoding(uint32_t number) {
  return number == kEncodingUtf16Msb || number == kEncodingUtf16Lsb || number == kEncodingUtf16BE ||
         number == kEncodingUtf16LE;
}

struct EncodingTableRow {
  uint32_t number;
  std::string_view name;         // the name written into (X)HTML and XML
  std::string_view description;  // for lists; empty for code pages
};

// The code pages in ascending order, then the four UTF-16 variants.
std::span<const EncodingTableRow> EncodingTable();

struct EncodingNameResult {
  std::string text;
  bool found = false;
};

// The row's name (htmlName) or its description, else its name; 0 looks up
// the ANSI code page. Without a row: defaultText and found = false.
EncodingNameResult EncodingName(uint32_t number, std::string_view defaultText, bool htmlName);

struct EncodingListEntry {
  std::string text;
  uint32_t number;
};

// The code pages of the table that this machine can convert, ascending, then
// the four UTF-16 variants. Each text is the row's description, else its
// name. Built on first use and kept until the program ends.
const std::vector<EncodingListEntry>& InstalledEncodings();

// Position of the number in InstalledEncodings(), or -1.
int EncodingListIndex(uint32_t number);

}  // namespace pellucid::platform
