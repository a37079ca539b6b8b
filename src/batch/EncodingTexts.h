#pragma once

// The texts that the encoding lists and the encoding name label show.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Encodings.h"

namespace pellucid::batch {

// One item per installed encoding, carrying its encoding number. Plain: the
// list texts. Otherwise the UTF-16 variants, 65000 and 65001 show their
// table text; another code page shows its number and, in parentheses, the
// converter's name for it (else the table text, else the number again).
std::vector<platform::EncodingListEntry> EncodingComboItems(bool plain);

// The text under the encoding list: the (X)HTML name of the encoding (0 is
// the ANSI code page), or the notice that "windows-<number>" will be used.
std::string EncodingNameText(uint32_t number);

}  // namespace pellucid::batch
