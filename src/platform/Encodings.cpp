/*
 * Keeps one constant table of encoding numbers with their (X)HTML names and list descriptions, and
 * answers every lookup from it. FindRow scans the table by number. EncodingName maps a number to
 * text, turning 0 into the system ANSI code page first. InstalledEncodings filters the table once
 * through IsCodePageAvailable into a cached list, and EncodingListIndex reports positions in that
 * list. The four UTF-16 variants sit at the end of the table and skip the availability check, so
 * they are always listed, last, in table order.
 */
#include "platform/Encodings.h"

#include <algorithm>

#include "platform/CodePage.h"

namespace pellucid::platform {

namespace {

// The code page names are those Windows publishes with its code page
// identifiers.
constexpr EncodingTableRow kTable[] = {
    {37, "IBM037", ""},
    {437, "IBM437", ""},
    {500, "IBM500", ""},
    {708, "ASMO-708", ""},
    {720, "DOS-720", ""},
    {737, "ibm737", ""},
    {775, "ibm775", ""},
    {850, "ibm850", ""},
    {852, "ibm852", ""},
    {855, "IBM855", ""},
    {857, "ibm857", ""},
    {858, "IBM00858", ""},
    {860, "IBM860", ""},
    {861, "ibm861", ""},
    {862, "DOS-862", ""},
    {863, "IBM863", ""},
    {864, "IBM864", ""},
    {865, "IBM865", ""},
    {866, "cp866", ""},
    {869, "ibm869", ""},
    {870, "IBM870", ""},
    {874, "windows-874", ""},
    {875, "cp875", ""},
    {932, "shift_jis", ""},
    {936, "gb2312", ""},
    {949, "ks_c_5601-1987", ""},
    {950, "big5", ""},
    {1026, "IBM1026", ""},
    {1047, "IBM01047", ""},
    {1140, "IBM01140", ""},
    {1141, "IBM01141", ""},
    {1142, "IBM01142", ""},
    {1143, "IBM01143", ""},
    {1144, "IBM01144", ""},
    {1145, "IBM01145", ""},
    {1146, "IBM01146", ""},
    {1147, "IBM01147", ""},
    {1148, "IBM01148", ""},
    {1149, "IBM01149", ""},
    {1200, "utf-16", ""},
    {1201, "unicodeFFFE", ""},
    {1250, "windows-1250", ""},
    {1251, "windows-1251", ""},
    {1252, "Windows-1252", ""},
    {1253, "windows-1253", ""},
    {1254, "windows-1254", ""},
    {1255, "windows-1255", ""},
    {1256, "windows-1256", ""},
    {1257, "windows-1257", ""},
    {1258, "windows-1258", ""},
    {1361, "Johab", ""},
    {10000, "macintosh", ""},
    {10001, "x-mac-japanese", ""},
    {10002, "x-mac-chinesetrad", ""},
    {10003, "x-mac-korean", ""},
    {10004, "x-mac-arabic", ""},
    {10005, "x-mac-hebrew", ""},
    {10006, "x-mac-greek", ""},
    {10007, "x-mac-cyrillic", ""},
    {10008, "x-mac-chinesesimp", ""},
    {10010, "x-mac-romanian", ""},
    {10017, "x-mac-ukrainian", ""},
    {10021, "x-mac-thai", ""},
    {10029, "x-mac-ce", ""},
    {10079, "x-mac-icelandic", ""},
    {10081, "x-mac-turkish", ""},
    {10082, "x-mac-croatian", ""},
    {12000, "utf-32", ""},
    {12001, "utf-32BE", ""},
    {20000, "x-Chinese-CNS", ""},
    {20001, "x-cp20001", ""},
    {20002, "x-Chinese-Eten", ""},
    {20003, "x-cp20003", ""},
    {20004, "x-cp20004", ""},
    {20005, "x-cp20005", ""},
    {20105, "x-IA5", ""},
    {20106, "x-IA5-German", ""},
    {20107, "x-IA5-Swedish", ""},
    {20108, "x-IA5-Norwegian", ""},
    {20127, "us-ascii", ""},
    {20261, "x-cp20261", ""},
    {20269, "x-cp20269", ""},
    {20273, "IBM273", ""},
    {20277, "IBM277", ""},
    {20278, "IBM278", ""},
    {20280, "IBM280", ""},
    {20284, "IBM284", ""},
    {20285, "IBM285", ""},
    {20290, "IBM290", ""},
    {20297, "IBM297", ""},
    {20420, "IBM420", ""},
    {20423, "IBM423", ""},
    {20424, "IBM424", ""},
    {20833, "x-EBCDIC-KoreanExtended", ""},
    {20838, "IBM-Thai", ""},
    {20866, "koi8-r", ""},
    {20871, "IBM871", ""},
    {20880, "IBM880", ""},
    {20905, "IBM905", ""},
    {20924, "IBM00924", ""},
    {20932, "EUC-JP", ""},
    {20936, "x-cp20936", ""},
    {20949, "x-cp20949", ""},
    {21025, "cp1025", ""},
    {21866, "koi8-u", ""},
    {28591, "iso-8859-1", ""},
    {28592, "iso-8859-2", ""},
    {28593, "iso-8859-3", ""},
    {28594, "iso-8859-4", ""},
    {28595, "iso-8859-5", ""},
    {28596, "iso-8859-6", ""},
    {28597, "iso-8859-7", ""},
    {28598, "iso-8859-8", ""},
    {28599, "iso-8859-9", ""},
    {28603, "iso-8859-13", ""},
    {28605, "iso-8859-15", ""},
    {29001, "x-Europa", ""},
    {38598, "iso-8859-8-i", ""},
    {50220, "iso-2022-jp", ""},
    {50221, "csISO2022JP", ""},
    {50222, "iso-2022-jp", ""},
    {50225, "iso-2022-kr", ""},
    {50227, "x-cp50227", ""},
    {51932, "euc-jp", ""},
    {51936, "EUC-CN", ""},
    {51949, "euc-kr", ""},
    {52936, "hz-gb-2312", ""},
    {54936, "GB18030", ""},
    {57002, "x-iscii-de", ""},
    {57003, "x-iscii-be", ""},
    {57004, "x-iscii-ta", ""},
    {57005, "x-iscii-te", ""},
    {57006, "x-iscii-as", ""},
    {57007, "x-iscii-or", ""},
    {57008, "x-iscii-ka", ""},
    {57009, "x-iscii-ma", ""},
    {57010, "x-iscii-gu", ""},
    {57011, "x-iscii-pa", ""},
    {65000, "utf-7", ""},
    {65001, "utf-8", ""},
    {kEncodingUtf16Msb, "UTF-16", "UTF-16(MSB)"},
    {kEncodingUtf16Lsb, "UTF-16", "UTF-16(LSB)"},
    {kEncodingUtf16BE, "UTF-16BE", ""},
    {kEncodingUtf16LE, "UTF-16LE", ""},
};

// Scans in table order and compares the number alone, so the two rows named "UTF-16" are still
// told apart by their flag bits. Returns null for any number without a row, including 0.
const EncodingTableRow* FindRow(uint32_t number) {
  for (const EncodingTableRow& row : kTable)
    if (row.number == number) return &row;
  return nullptr;
}

// Only the MSB and LSB UTF-16 rows have a description, so 65001 shows "utf-8" while
// kEncodingUtf16Lsb shows "UTF-16(LSB)".
std::string_view ListText(const EncodingTableRow& row) {
  return row.description.empty() ? row.name : row.description;
}

// The first pass skips the UTF-16 variants, whose numbers are 65001 plus a flag bit rather than
// code pages a converter knows; 1200 and 1201 are ordinary rows and are checked like any other.
// The second pass appends the variants unconditionally in the order Msb, Lsb, BE, LE.
std::vector<EncodingListEntry> BuildInstalledList() {
  std::vector<EncodingListEntry> list;
  for (const EncodingTableRow& row : kTable)
    if (!IsUtf16Encoding(row.number) && IsCodePageAvailable(row.number))
      list.push_back({std::string(ListText(row)), row.number});
  for (uint32_t number : {kEncodingUtf16Msb, kEncodingUtf16Lsb, kEncodingUtf16BE, kEncodingUtf16LE})
    list.push_back({std::string(ListText(*FindRow(number))), number});
  return list;
}

}  // namespace

// The span views the static array directly, so it stays valid for the whole run.
std::span<const EncodingTableRow> EncodingTable() {
  return kTable;
}

EncodingNameResult EncodingName(uint32_t number, std::string_view defaultText, bool htmlName) {
  // With PELLUCID_ANSI_CODEPAGE unset, 0 becomes 65001, so EncodingName(0, "x", true) gives
  // {"utf-8", true}; a number with no row, such as 99, gives {"x", false}.
  const EncodingTableRow* row = FindRow(number == 0 ? SystemAnsiCodePage() : number);
  if (row == nullptr) return {std::string(defaultText), false};
  return {std::string(htmlName ? row->name : ListText(*row)), true};
}

const std::vector<EncodingListEntry>& InstalledEncodings() {
  // A function-local static is built on the first call, once even under concurrent first calls, so
  // availability is sampled then and never rechecked.
  static const std::vector<EncodingListEntry> list = BuildInstalledList();
  return list;
}

// Searches the cached list, so a code page in the table that this machine cannot convert, 0, and
// unknown numbers all give -1.
int EncodingListIndex(uint32_t number) {
  const auto& list = InstalledEncodings();
  auto it = std::find_if(list.begin(), list.end(), [number](const EncodingListEntry& entry) {
    return entry.number == number;
  });
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

}  // namespace pellucid::platform
