/*
 * Format walks the pattern, copying plain text and parsing each specifier into index, alignment,
 * width, precision and type. It picks the argument by explicit index or by running position.
 * FormatOne converts that one value by the type letter, and Pad applies the width. Every mismatch
 * becomes "?" instead of an error.
 */
#include "core/Format.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

namespace pellucid::core {
namespace {

// Width 0 or text already at least width long leaves it unchanged; otherwise spaces go after
// (left) or before. Example: "7", width 3 gives "  7".
std::string Pad(std::string s, int width, bool left) {
  if (width > 0 && static_cast<int>(s.size()) < width) {
    const std::string fill(static_cast<size_t>(width) - s.size(), ' ');
    s = left ? s + fill : fill + s;
  }
  return s;
}

std::string FormatOne(const FormatArg& arg, char type, int precision) {
  const auto& v = arg.value();
  char buf[128];
  // Both integer alternatives are accepted; a uint64 above INT64_MAX wraps to a negative int64
  // here.
  auto asInt = [&](bool& ok) -> int64_t {
    ok = true;
    if (auto p = std::get_if<int64_t>(&v)) return *p;
    if (auto p = std::get_if<uint64_t>(&v)) return static_cast<int64_t>(*p);
    ok = false;
    return 0;
  };
  bool ok = false;
  switch (type) {
    case 'd': {
      const int64_t i = asInt(ok);
      if (!ok) return "?";
      // The magnitude is taken in unsigned arithmetic so INT64_MIN negates correctly; zero padding
      // goes before the sign is added. Example: -5 with precision 3 gives "-005".
      std::string digits = std::to_string(i < 0 ? -static_cast<uint64_t>(i) : static_cast<uint64_t>(i));
      if (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
      return (i < 0 ? "-" : "") + digits;
    }
    case 'u': {
      const int64_t i = asInt(ok);
      if (!ok) return "?";
      // Delphi-style %u shows the 32-bit unsigned view of a negative number.
      const uint64_t u = std::holds_alternative<int64_t>(v) && i < 0
                             ? static_cast<uint32_t>(i)
                             : static_cast<uint64_t>(i);
      // Example: -1 gives 4294967295. Any negative signed value is cut to its low 32 bits here.
      std::string digits = std::to_string(u);
      if (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
      return digits;
    }
    case 'x': {
      const int64_t i = asInt(ok);
      if (!ok) return "?";
      // Only negatives in int32 range get the 32-bit view. Example: -1 gives "FFFFFFFF", while
      // -4294967296 gives "FFFFFFFF00000000".
      const uint64_t u = (std::holds_alternative<int64_t>(v) && i < 0 && i >= INT32_MIN)
                             ? static_cast<uint32_t>(i)
                             : static_cast<uint64_t>(i);
      std::snprintf(buf, sizeof buf, "%" PRIX64, u);
      std::string digits(buf);
      if (precision > 0 && static_cast<int>(digits.size()) < precision)
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
      return digits;
    }
    case 's': {
      if (auto p = std::get_if<std::string>(&v)) {
        // Precision truncates the text; -1 means none. Example: "abcdef" with ".3" gives "abc",
        // and ".0" gives an empty string.
        if (precision >= 0 && static_cast<size_t>(precision) < p->size())
          return p->substr(0, static_cast<size_t>(precision));
        return *p;
      }
      return "?";
    }
    case 'f':
    case 'e':
    case 'g':
    case 'n': {
      double d;
      if (auto p = std::get_if<double>(&v))
        d = *p;
      else if (auto pi = std::get_if<int64_t>(&v))
        d = static_cast<double>(*pi);
      else if (auto pu = std::get_if<uint64_t>(&v))
        d = static_cast<double>(*pu);
      else
        return "?";
      // Defaults are 15 digits for g and 2 otherwise; n is printed as f, so it gets no grouping.
      // Example: 3.14159 with "%n" gives "3.14".
      const int prec = precision >= 0 ? precision : (type == 'g' ? 15 : 2);
      const char conversion = type == 'n' ? 'f' : type;
      // Builds "%.*" plus the conversion at run time so precision is passed as an argument.
      const char fmt[] = {'%', '.', '*', conversion, 0};
      std::snprintf(buf, sizeof buf, fmt, prec, d);
      return buf;
    }
    default:
      return "?";
  }
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<FormatArg> args) {
  // initializer_list has no indexing, so pointers are collected to let an explicit index address
  // any argument without copying strings.
  const std::vector<const FormatArg*> list = [&] {
    std::vector<const FormatArg*> l;
    for (const auto& a : args) l.push_back(&a);
    return l;
  }();
  std::string out;
  out.reserve(pattern.size() + 16);
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c != '%') {
      out.push_back(c);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    size_t j = i + 1;
    // Reads digits from j into n and reports whether any were read.
    auto readNumber = [&](int& n) {
      bool any = false;
      n = 0;
      while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
        n = n * 10 + (pattern[j] - '0');
        ++j;
        any = true;
      }
      return any;
    };
    int n = 0;
    size_t index = next;
    const size_t save = j;
    // Digits count as an index only when a colon follows; otherwise j is rewound so the same
    // digits are read again as the width. Example: "%5d" gives width 5, and "%1:s" gives index 1.
    if (readNumber(n) && j < pattern.size() && pattern[j] == ':') {
      index = static_cast<size_t>(n);
      ++j;
    } else {
      j = save;
    }
    bool left = false;
    if (j < pattern.size() && pattern[j] == '-') {
      left = true;
      ++j;
    }
    int width = 0;
    readNumber(width);
    int precision = -1;
    if (j < pattern.size() && pattern[j] == '.') {
      ++j;
      readNumber(precision);
    }
    // Everything from that percent sign to the end of the pattern is copied, and parsing stops.
    if (j >= pattern.size()) {  // a dangling "%" is written as it stands
      out.append(pattern.substr(i));
      break;
    }
    char type = pattern[j];
    // Type letters are case-folded, so "%D" equals "%d"; x still prints upper-case digits.
    if (type >= 'A' && type <= 'Z') type = static_cast<char>(type - 'A' + 'a');
    // An index past the last argument yields "?", which is still padded to the width.
    std::string text = index < list.size() ? FormatOne(*list[index], type, precision) : "?";
    out += Pad(std::move(text), width, left);
    // Position continues after the argument just used. Example: "%1:s %s" reads argument 1, then
    // argument 2. An unknown type letter still uses up its argument.
    next = index + 1;
    // The loop's ++i then steps past the type letter.
    i = j;
  }
  return out;
}

}  // namespace pellucid::core
