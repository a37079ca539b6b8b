#include "services/RtfText.h"

#include <cctype>
#include <cstdlib>
#include <vector>


namespace pellucid::services {

namespace {

// At most three bytes are written, covering code points below 0x10000. For example, 0xE9 becomes
// C3 A9.
void AppendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Windows-1252's characters 0x80..0x9F; the rest of the upper half is Latin-1.
constexpr unsigned short kCp1252[32] = {0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,  0x017D, 0x8F,
                                        0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,  0x017E, 0x0178};

}  // namespace

bool LooksLikeRtf(std::string_view bytes) { return bytes.substr(0, 5) == "{\\rtf"; }

std::string RtfToText(std::string_view rtf) {
  std::string out;
  // Per group: whether its text is skipped.
  std::vector<bool> skip{false};
  int skipChars = 0;  // the fallback characters after a \uN
  size_t i = 0;
  auto emit = [&](unsigned cp) {
    // The fallback character is consumed even inside a skipped group.
    if (skipChars > 0) {
      --skipChars;
      return;
    }
    if (!skip.back()) AppendUtf8(out, cp);
  };
  while (i < rtf.size()) {
    const char c = rtf[i];
    if (c == '{') {
      skip.push_back(skip.back());
      ++i;
    } else if (c == '}') {
      if (skip.size() > 1) skip.pop_back();
      ++i;
    } else if (c == '\\') {
      ++i;
      if (i >= rtf.size()) break;
      const char n = rtf[i];
      if (n == '\\' || n == '{' || n == '}') {
        emit(static_cast<unsigned char>(n));
        ++i;
      } else if (n == '*') {
        skip.back() = true;
        ++i;
      } else if (n == '\'') {
        // Reads the two hex digits after \'. For example, \'e9 gives 0xE9, which lies outside
        // 0x80..0x9F and is emitted as U+00E9.
        const unsigned byte = static_cast<unsigned>(std::strtoul(std::string(rtf.substr(i + 1, 2)).c_str(), nullptr, 16));
        emit(byte >= 0x80 && byte < 0xA0 ? kCp1252[byte - 0x80] : byte);
        i += 3;
      } else if (std::isalpha(static_cast<unsigned char>(n))) {
        size_t end = i;
        while (end < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[end]))) ++end;
        const std::string word(rtf.substr(i, end - i));
        size_t numEnd = end;
        if (numEnd < rtf.size() && rtf[numEnd] == '-') ++numEnd;
        while (numEnd < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[numEnd]))) ++numEnd;
        const long param = std::strtol(std::string(rtf.substr(end, numEnd - end)).c_str(), nullptr, 10);
        i = numEnd;
        // One space after a control word is its delimiter, not text.
        if (i < rtf.size() && rtf[i] == ' ') ++i;
        if (word == "par" || word == "line") {
          emit('\n');
        } else if (word == "tab") {
          emit('\t');
        } else if (word == "u") {
          emit(static_cast<unsigned>(param < 0 ? param + 65536 : param));
          skipChars = 1;
        } else if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info" ||
                   word == "pict" || word == "header" || word == "footer") {
          skip.back() = true;
        }
      } else {
        ++i;  // a control symbol such as "\~" or "\-"
      }
    } else if (c == '\r' || c == '\n') {
      ++i;
    } else {
      emit(static_cast<unsigned char>(c));
      ++i;
    }
  }
  return out;
}

}  // namespace pellucid::services
