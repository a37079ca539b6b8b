#pragma once

// The text of a rich-text (RTF) document, for showing a change log or
// licence that was published as RTF: control words are dropped, "\par"
// and "\line" end lines, "\tab" is a tab, "\'hh" is a Windows-1252 byte,
// "\uN" a Unicode character, and ignorable groups ("{\*...}", font and
// colour tables) are skipped. The result is UTF-8.

#include <string>
#include <string_view>

namespace pellucid::services {

bool LooksLikeRtf(std::string_view bytes);
std::string RtfToText(std::string_view rtf);

}  // namespace pellucid::services
