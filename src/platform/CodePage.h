#pragma once

// Conversion between 8-bit text in a code page and wide text.
//
// Code pages are named by their Windows numbers: 0 is the system's ANSI code
// page, 65001 is UTF-8, 1200/1201 are UTF-16 little/big endian. Wide text is
// held as UTF-16 (std::u16string) here; the rest of the program keeps wide
// text as UTF-8 std::string and converts with core/StringUtils.h.

#include <string>
#include <string_view>

namespace pellucid::platform {

// The system's ANSI code page: the number in the environment variable
// PELLUCID_ANSI_CODEPAGE when it is set to one, else 65001 (UTF-8).
unsigned SystemAnsiCodePage();

// True when the code page can be converted on this machine.
bool IsCodePageAvailable(unsigned codePage);

// The converter's own name for the code page ("ibm-5348_P100-1997" for
// 1252, "JOHAB" for 1361); empty when the code page cannot be converted.
std::string CodePageDisplayName(unsigned codePage);

// Which converter serves the code page, for reports: "ICU windows-1252",
// "iconv JOHAB", "built-in UTF-8"; empty when none does.
std::string CodePageConverterName(unsigned codePage);

// 8-bit text to UTF-16. Bytes that do not map become U+FFFD. Throws
// std::invalid_argument for a code page that cannot be converted.
std::u16string MultiByteToWide(std::string_view bytes, unsigned codePage);

// UTF-16 to 8-bit text, without best-fit mappings: a character that the code
// page cannot represent becomes "?" and `*lossless` (when given) is set to
// false. Throws std::invalid_argument for a code page that cannot be
// converted.
std::string WideToMultiByte(std::u16string_view text, unsigned codePage, bool* lossless = nullptr);

// True when every character of `text` has an exact representation.
bool IsRepresentable(std::u16string_view text, unsigned codePage);

}  // namespace pellucid::platform
