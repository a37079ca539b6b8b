/*
 * Builds the texts that the encoding lists and the encoding name label show, from the platform's
 * encoding queries and the message templates.
 */
#include "batch/EncodingTexts.h"

#include "core/Messages.h"
#include "platform/CodePage.h"

namespace pellucid::batch {

namespace {

// 0 stands for the system ANSI code page. Example: 1252 with a converter name gives "1252
// (<name>)"; without one, the table text is used, with "1252" as its default.
std::string ComboText(uint32_t number) {
  if (number == 0) number = platform::SystemAnsiCodePage();
  if (platform::IsUtf16Encoding(number) || number == 65000 || number == 65001)
    return platform::EncodingName(number, "", false).text;
  std::string decimal = std::to_string(number);
  std::string name = platform::CodePageDisplayName(number);
  if (name.empty()) name = platform::EncodingName(number, decimal, false).text;
  return decimal + " (" + name + ")";
}

}  // namespace

std::vector<platform::EncodingListEntry> EncodingComboItems(bool plain) {
  std::vector<platform::EncodingListEntry> items = platform::InstalledEncodings();
  // Plain items keep the texts that InstalledEncodings gave them.
  if (!plain)
    for (platform::EncodingListEntry& item : items) item.text = ComboText(item.number);
  return items;
}

std::string EncodingNameText(uint32_t number) {
  if (number == 0) number = platform::SystemAnsiCodePage();
  // "windows-%d", built by hand: Format with a number argument trips a false
  // uninitialised-use warning of GCC 12 in sanitizer builds.
  std::string defaultName = "windows-" + std::to_string(number);
  platform::EncodingNameResult name = platform::EncodingName(number, defaultName, true);
  if (name.found) return core::FormatMessage(core::msg::sEncodingHTMLName, {name.text});
  // With no (X)HTML name found, the notice names the windows-<number> default, so 0 shows the ANSI
  // page's number.
  return core::FormatMessage(core::msg::sEncodingNotFound, {defaultName});
}

}  // namespace pellucid::batch
