/*
 * Stores an object's published properties as INI-style text and reads them back into the object.
 * Values are written as 8-bit text: bytes are escaped as %XX and UTF-16 code units as %XXXX.
 * Numbers are written with the locale's decimal separator. The writer lays out a fixed shape of
 * sections. An object starts at its own section, nested objects go under "section.Name",
 * collection items under "sectionItemN", and object-list slots under "section.N" with a "__Type"
 * key. The reader walks the same shape from a parsed TIniFile. In strict mode, bad input throws
 * EIniFormatError; otherwise it leaves properties unchanged.
 */
#include "options/IniSerializer.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <type_traits>

#include "core/ClassRegistry.h"
#include "core/Collection.h"
#include "core/ObjectList.h"
#include "core/PropertyText.h"
#include "core/StringList.h"
#include "core/StringUtils.h"
#include "engine/Options.h"
#include "options/IniText.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

namespace pellucid::options {

using core::ObjectKind;
using core::PropInfo;
using core::PropKind;
using core::TPersistent;

// ---------------------------------------------------------------------------
// Escapes

namespace {

// Indexed by a nibble (0 to 15) to give the upper-case hex digit.
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Characters that are not hex digits count as 0, so an escape such as "%G1" reads as 0x01.
unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return 0;
}

// The number that the (up to) `digits` characters after the "%" at `i`
// spell, and where scanning resumes.
unsigned TakeEscape(std::string_view text, size_t i, size_t digits, size_t& next) {
  // At most the characters left after the '%' are taken. For "ab%4" with i = 2 and digits = 2:
  // take = 1, value = 4, next = 4. A '%' at the very end takes nothing and yields 0.
  const size_t take = std::min(digits, text.size() - i - 1);
  unsigned value = 0;
  for (size_t k = 1; k <= take; ++k) value = value * 16 + HexValue(text[i + k]);
  next = i + 1 + take;
  return value;
}

// ASCII bytes widen one for one; anything else goes through the system ANSI code page as a whole
// run, so multi-byte characters stay intact.
void AppendAnsiRun(std::u16string& out, std::string_view run) {
  if (IsAscii(run)) {
    for (char c : run) out.push_back(static_cast<char16_t>(c));
  } else {
    out += platform::MultiByteToWide(run, platform::SystemAnsiCodePage());
  }
}

}  // namespace

// Control bytes, the space and '%' become %XX, for example a space becomes "%20" and '%' becomes
// "%25". Bytes from 0x80 up pass through unchanged. The output therefore has no blanks or line
// breaks that could split an INI line.
std::string EscapeAnsi(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u == 0x25) {
      out.push_back('%');
      out.push_back(kHexDigits[u >> 4]);
      out.push_back(kHexDigits[u & 0xF]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Each '%' consumes up to two following characters as hex, which reverses EscapeAnsi. All other
// bytes, high ones included, are copied as they are.
std::string UnescapeAnsi(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      out.push_back(text[i++]);
      continue;
    }
    out.push_back(static_cast<char>(TakeEscape(text, i, 2, i)));
  }
  return out;
}

namespace {

// Code units of UTF-16, or ASCII bytes, which are their own code units.
template <typename Unit>
std::string EscapeUnits(std::basic_string_view<Unit> units) {
  // Units up to 0x20, '%' and every unit from 0x80 become four hex digits; for example 0xE9
  // becomes "%00E9". For char, make_unsigned gives unsigned char, so the output is plain ASCII
  // either way.
  std::string out;
  out.reserve(units.size());
  for (const Unit unit : units) {
    const auto u = static_cast<std::make_unsigned_t<Unit>>(unit);
    if (u <= 0x20 || u == 0x25 || u >= 0x80) {
      out.push_back('%');
      out.push_back(kHexDigits[(u >> 12) & 0xF]);
      out.push_back(kHexDigits[(u >> 8) & 0xF]);
      out.push_back(kHexDigits[(u >> 4) & 0xF]);
      out.push_back(kHexDigits[u & 0xF]);
    } else {
      out.push_back(static_cast<char>(u));
    }
  }
  return out;
}

}  // namespace

// A surrogate pair comes out as two separate %XXXX escapes.
std::string EscapeWideUnits(std::u16string_view units) {
  return EscapeUnits(units);
}

// Text between escapes is gathered as runs and decoded through AppendAnsiRun. Each escape adds
// exactly one code unit, so the two escapes of a surrogate pair join again in the output.
std::u16string UnescapeWideUnits(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  // Start of the pending run of plain text that has not been appended yet.
  size_t run = 0;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '%') {
      ++i;
      continue;
    }
    AppendAnsiRun(out, text.substr(run, i - run));
    out.push_back(static_cast<char16_t>(TakeEscape(text, i, 4, i)));
    run = i;
  }
  AppendAnsiRun(out, text.substr(run));
  return out;
}

// ASCII UTF-8 bytes equal their UTF-16 code units, so the conversion round trip can be skipped
// with the same result.
std::string EscapeWide(std::string_view utf8) {
  if (IsAscii(utf8)) return EscapeUnits(utf8);
  return EscapeWideUnits(core::Utf8ToUtf16(utf8));
}

std::string UnescapeWide(std::string_view text) {
  return core::Utf16ToUtf8(UnescapeWideUnits(text));
}

// ---------------------------------------------------------------------------
// Numbers

namespace {
// Zero means the separator has not been determined yet; the first DecimalSeparator call fills it
// in from the locale.
std::atomic<char> gDecimalSeparator{0};
}  // namespace

// Threads that race on the first call each read the locale and store the same answer, so relaxed
// ordering is enough.
char DecimalSeparator() {
  char c = gDecimalSeparator.load(std::memory_order_relaxed);
  if (c != 0) return c;
  const std::lconv* lc = std::localeconv();
  // A separator of more than one byte cannot be used here.
  c = (lc && lc->decimal_point && lc->decimal_point[0] && !lc->decimal_point[1])
          ? lc->decimal_point[0]
          : '.';
  gDecimalSeparator.store(c, std::memory_order_relaxed);
  return c;
}

// Passing 0 makes the next DecimalSeparator call read the locale again.
void SetDecimalSeparator(char separator) {
  gDecimalSeparator.store(separator, std::memory_order_relaxed);
}

// Negative zero also compares equal to 0 and is written as "0".
std::string FloatToStr(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  if (value == 0) return "0";

  // 15 significant digits, rounded once; the exponent is the rounded one.
  char buffer[64];
  // Precision 14 in scientific form gives 15 significant digits; for example 1234.5 becomes
  // "1.23450000000000e+03".
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
  std::string_view s(buffer, static_cast<size_t>(result.ptr - buffer));
  const bool negative = s.front() == '-';
  if (negative) s.remove_prefix(1);
  // The digits are the leading digit plus those after the point. Precision 14 always produces a
  // point, so the check on e only guards that part.
  const size_t e = s.find('e');
  std::string digits(1, s[0]);
  if (e > 2) digits.append(s.substr(2, e - 2));
  int exponent = 0;
  std::string_view expText = s.substr(e + 1);
  if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
  // from_chars does not accept a leading '+', so it was stripped above.
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  const char separator = DecimalSeparator();
  std::string out = negative ? "-" : "";
  // Fixed notation is used for exponents from -5 to 14. For 1234.5 the exponent is 3, giving 4
  // integer digits from "12345", so the result is "1234" + separator + "5". For 100 the digits are
  // "1" padded with "00". For 0.00012 the exponent is -4, giving "0" + separator + "000" + "12".
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      const size_t integerDigits = static_cast<size_t>(exponent) + 1;
      if (digits.size() <= integerDigits) {
        out += digits;
        out.append(integerDigits - digits.size(), '0');
      } else {
        out.append(digits, 0, integerDigits);
        out.push_back(separator);
        out.append(digits, integerDigits);
      }
    } else {
      out.push_back('0');
      out.push_back(separator);
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    }
  } else {
    // Scientific form uses one digit, an optional fraction and 'E' without padding: 1.5e20 becomes
    // "1.5E20" and 1e-7 becomes "1E-7".
    out.push_back(digits[0]);
    if (digits.size() > 1) {
      out.push_back(separator);
      out.append(digits, 1);
    }
    out.push_back('E');
    out += std::to_string(exponent);
  }
  return out;
}

// Accepts an optional sign, digits, the current separator with more digits, and an optional
// exponent. It rebuilds the number with '.' so that the locale-independent from_chars reads it.
// With ',' as separator, "-1,5E3" becomes "-1.5e3", which gives -1500. A lone separator, trailing
// text, an exponent without digits and overflow to infinity all fail. On failure, value is left
// unchanged.
bool TryStrToFloat(std::string_view text, double& value) {
  text = core::Trim(text);
  const char separator = DecimalSeparator();
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  std::string plain;  // the number as from_chars reads it
  size_t i = 0;
  const size_t n = text.size();
  // A '+' is dropped because from_chars rejects it.
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') plain.push_back('-');
    ++i;
  }
  const size_t integerStart = i;
  while (i < n && isDigit(text[i])) ++i;
  std::string_view integer = text.substr(integerStart, i - integerStart);
  std::string_view fraction;
  // Only the current separator counts here: "1.5" under a ',' locale stops at the '.' and then
  // fails the end check. Readers call NormalizeSeparators first.
  if (i < n && text[i] == separator) {
    const size_t fractionStart = ++i;
    while (i < n && isDigit(text[i])) ++i;
    fraction = text.substr(fractionStart, i - fractionStart);
  }
  if (integer.empty() && fraction.empty()) return false;
  // An empty integer part is written as "0", so ",5" becomes "0.5".
  plain += integer.empty() ? std::string_view("0") : integer;
  if (!fraction.empty()) {
    plain.push_back('.');
    plain += fraction;
  }
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-') plain.push_back('-');
      ++i;
    }
    const size_t expStart = i;
    while (i < n && isDigit(text[i])) ++i;
    if (i == expStart) return false;
    plain += text.substr(expStart, i - expStart);
  }
  if (i != n) return false;
  double d = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), d);
  if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(d)) return false;
  value = d;
  return true;
}

// Surrounding blanks are trimmed before parsing.
bool TryTextToInteger(std::string_view text, int64_t& value) {
  return core::TryStrToInt64(core::Trim(text), value);
}

// Doubles are truncated toward zero. Outside about ±9.2e18 the conversion to int64_t would be
// undefined, so those values, and NaN, yield 0.
int64_t IntegerOf(const core::PropValue& v) {
  if (const auto* i = std::get_if<int64_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v))
    return *d >= -9.2e18 && *d <= 9.2e18 ? static_cast<int64_t>(*d) : 0;
  return 0;
}

double FloatOf(const core::PropValue& v) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<int64_t>(&v)) return static_cast<double>(*i);
  return 0;
}

std::string TextOf(const core::PropValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  return {};
}

// For three identifiers the mask is 0b111. The case of 64 identifiers is handled apart because
// shifting a 64-bit 1 by 64 is undefined.
uint64_t SetMembersMask(const core::EnumType& type) {
  const size_t n = std::min<size_t>(type.identifiers.size(), 64);
  return n == 64 ? ~uint64_t{0} : (uint64_t{1} << n) - 1;
}

// ---------------------------------------------------------------------------
// Text files

namespace {

// Appends UTF-16 text (an odd last byte is dropped) as UTF-8. Settings files
// are big and almost all ASCII: blocks of ASCII units are narrowed in one
// pass into room made for all-ASCII text; the runs of other units take the
// general conversion, and the room grows only for them.
template <bool kBigEndian>
void AppendUtf16AsUtf8(std::string& out, std::string_view bytes) {
  // Only whole two-byte units are read; a trailing odd byte is ignored.
  const size_t count = bytes.size() / 2;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  auto unit = [data](size_t k) {
    const unsigned a = data[2 * k];
    const unsigned b = data[2 * k + 1];
    return kBigEndian ? (a << 8) | b : (b << 8) | a;
  };
  // A block of 16 units is tested with a single OR. Any unit at 0x80 or above stops the block
  // loop, and the unit-by-unit loop below takes over.
  constexpr size_t kBlock = 16;
  // Invariant: there is room for what is written and for the rest of the
  // units as ASCII.
  size_t used = out.size();
  // Room for every remaining unit as one ASCII byte each; non-ASCII runs grow the string later if
  // they need more.
  out.resize(used + count);
  std::u16string wide;
  size_t k = 0;
  while (k < count) {
    char* dst = out.data() + used;
    size_t ascii = 0;
    for (; k + ascii + kBlock <= count; ascii += kBlock) {
      unsigned any = 0;
      for (size_t j = 0; j < kBlock; ++j) any |= unit(k + ascii + j);
      if (any >= 0x80) break;
      for (size_t j = 0; j < kBlock; ++j) dst[ascii + j] = static_cast<char>(unit(k + ascii + j));
    }
    // Finishes the ASCII units that do not fill a whole block, stopping at the first non-ASCII
    // unit.
    for (; k + ascii < count && unit(k + ascii) < 0x80; ++ascii)
      dst[ascii] = static_cast<char>(unit(k + ascii));
    k += ascii;
    used += ascii;
    if (k == count) break;

    wide.clear();
    // The whole run of non-ASCII units is converted together, so a surrogate pair inside it stays
    // paired.
    for (; k < count && unit(k) >= 0x80; ++k) wide.push_back(static_cast<char16_t>(unit(k)));
    const std::string run = core::Utf16ToUtf8(wide);
    // The size needed covers what is written, this run and the remaining units as ASCII, which
    // keeps the invariant. Growing by at least half the current size keeps repeated growth cheap.
    const size_t needed = used + run.size() + (count - k);
    if (needed > out.size()) out.resize(std::max(needed, out.size() + out.size() / 2));
    std::memcpy(out.data() + used, run.data(), run.size());
    used += run.size();
  }
  // Drops the unused room reserved for ASCII.
  out.resize(used);
}

void AppendUtf16AsUtf8(std::string& out, std::string_view bytes, bool bigEndian) {
  if (bigEndian)
    AppendUtf16AsUtf8<true>(out, bytes);
  else
    AppendUtf16AsUtf8<false>(out, bytes);
}

// Decodes text as DecodeText does while its bytes arrive piece by piece.
// UTF-16 goes to UTF-8 as it comes, so that a big file never lies in memory
// in both forms; other text is decoded whole at the end.
class PieceDecoder {
 public:
  // The first two bytes are examined only once at least three bytes have gathered. A file shorter
  // than three bytes stays undecided, and Finish hands it to DecodeText.
  void Take(std::string_view piece, size_t fileSize) {
    switch (mode_) {
      case Mode::kUndecided: {
        head_.append(piece);
        if (head_.size() < 3) return;
        const bool little = head_.starts_with(std::string_view("\xFF\xFE", 2));
        if (!little && !head_.starts_with(std::string_view("\xFE\xFF", 2))) {
          mode_ = Mode::kWhole;
          // Without a UTF-16 marker, every byte is kept and decoded at the end; reserving the file
          // size spares reallocations.
          head_.reserve(fileSize);
          return;
        }
        mode_ = Mode::kUtf16;
        bigEndian_ = !little;
        // UTF-16 text that is mostly ASCII takes about half its byte count as UTF-8.
        text_.reserve(fileSize / 2);
        // The bytes are moved out and head_ is cleared so that it is left in a known empty state.
        // The two marker bytes are then skipped.
        const std::string head = std::move(head_);
        head_.clear();
        Decode(std::string_view(head).substr(2));
        return;
      }
      case Mode::kWhole:
        head_.append(piece);
        return;
      case Mode::kUtf16:
        // Bytes held back from the last piece go in front of this one, completing a split unit or
        // a waiting high surrogate.
        if (carry_.empty()) {
          Decode(piece);
        } else {
          std::string joined = std::move(carry_);
          carry_.clear();
          joined.append(piece);
          Decode(joined);
        }
        return;
    }
  }

  // In UTF-16 mode, what is still held back is converted now: a lone high surrogate converts by
  // itself, and an odd byte is dropped.
  std::string Finish() {
    if (mode_ != Mode::kUtf16) return DecodeText(head_);
    AppendUtf16AsUtf8(text_, carry_, bigEndian_);
    return std::move(text_);
  }

 private:
  enum class Mode { kUndecided, kWhole, kUtf16 };

  // Whole units only, and a high surrogate at the end waits for the next
  // piece: its pair is converted together.
  void Decode(std::string_view bytes) {
    // For example, a 7-byte piece whose units at bytes 4 and 5 form a high surrogate gives usable
    // = 6 - 2 = 4. The last 3 bytes are then carried over to the next piece.
    size_t usable = bytes.size() & ~size_t{1};
    if (usable >= 2) {
      const auto a = static_cast<unsigned char>(bytes[usable - 2]);
      const auto b = static_cast<unsigned char>(bytes[usable - 1]);
      const unsigned last = bigEndian_ ? (a << 8) | b : (b << 8) | a;
      if (last >= 0xD800 && last <= 0xDBFF) usable -= 2;
    }
    AppendUtf16AsUtf8(text_, bytes.substr(0, usable), bigEndian_);
    carry_.assign(bytes.substr(usable));
  }

  Mode mode_ = Mode::kUndecided;
  bool bigEndian_ = false;
  // Its comment has the two uses: before the marker is known, and in whole mode.
  std::string head_;   // the bytes before the marker is known, or all of them
  std::string carry_;  // bytes held back for the next piece
  // The UTF-8 result built up so far in UTF-16 mode.
  std::string text_;
};

}  // namespace

// The byte-order marks are tested in order: UTF-16 LE, UTF-16 BE, then UTF-8. Text without a mark
// is kept as is when it is ASCII and is otherwise read in the system ANSI code page, so UTF-8
// without a mark is decoded as ANSI.
std::string DecodeText(std::string_view bytes) {
  std::string text;
  if (bytes.starts_with(std::string_view("\xFF\xFE", 2))) {
    AppendUtf16AsUtf8(text, bytes.substr(2), false);
    return text;
  }
  if (bytes.starts_with(std::string_view("\xFE\xFF", 2))) {
    AppendUtf16AsUtf8(text, bytes.substr(2), true);
    return text;
  }
  if (bytes.starts_with(std::string_view("\xEF\xBB\xBF", 3))) {
    // Malformed bytes become replacement characters on the way.
    bytes.remove_prefix(3);
    return IsAscii(bytes) ? std::string(bytes) : core::Utf16ToUtf8(core::Utf8ToUtf16(bytes));
  }
  if (IsAscii(bytes)) return std::string(bytes);
  return core::Utf16ToUtf8(platform::MultiByteToWide(bytes, platform::SystemAnsiCodePage()));
}

std::vector<std::string> DecodeTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  ForEachTextLine(DecodeText(bytes), [&](std::string_view line) { lines.emplace_back(line); });
  return lines;
}

// The file arrives in pieces; PieceDecoder keeps only the decoded form of UTF-16 files.
std::string ReadTextFile(const std::string& fileName) {
  PieceDecoder decoder;
  ReadFilePieces(fileName,
                 [&](std::string_view piece, size_t fileSize) { decoder.Take(piece, fileSize); });
  return decoder.Finish();
}

// The whole file is read into memory first, unlike ReadTextFile.
std::vector<std::string> ReadTextFileLines(const std::string& fileName) {
  return DecodeTextLines(ReadFileBytes(fileName));
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// An empty filter; Accepts lets every property through when it meets one.
const PropertyFilter kNoFilter;

bool Accepts(const PropertyFilter& filter, const std::string& section, const std::string& name) {
  return !filter || filter(section, name);
}

bool IsStringList(ObjectKind kind) {
  return kind == ObjectKind::StringList || kind == ObjectKind::WideStringList;
}

// Writes each entry's object as a signed integer, separated by commas, for example "0,12,0".
std::string ObjectsText(const core::TStringList& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    if (i) text.push_back(',');
    text += std::to_string(static_cast<int64_t>(list.Object(i)));
  }
  return text;
}

// The written value (8-bit text) of a scalar property, or nothing for the
// kinds that are not stored.
std::optional<std::string> EncodeScalar(const PropInfo& p, const TPersistent& obj) {
  switch (p.kind) {
    case PropKind::Integer:
    case PropKind::Char:
    case PropKind::WChar:
      return std::to_string(IntegerOf(p.Get(obj)));
    case PropKind::Enumeration:
      return EscapeAnsi(p.enumType ? p.enumType->NameOf(static_cast<int>(IntegerOf(p.Get(obj))))
                                   : std::string_view());
    case PropKind::Float:
      return EscapeAnsi(FloatToStr(FloatOf(p.Get(obj))));
    case PropKind::Set:
      return p.enumType ? EscapeAnsi(core::SetToText(*p.enumType,
                                                     static_cast<uint64_t>(IntegerOf(p.Get(obj)))))
                        : std::string();
    case PropKind::String:
      return EscapeAnsi(TextOf(p.Get(obj)));
    case PropKind::WString:
      return EscapeWide(TextOf(p.Get(obj)));
    // The kind of value held picks the format, so a variant holding a double goes through
    // FloatToStr.
    case PropKind::Variant: {
      const core::PropValue v = p.Get(obj);
      if (std::holds_alternative<int64_t>(v)) return EscapeAnsi(std::to_string(IntegerOf(v)));
      if (std::holds_alternative<double>(v)) return EscapeAnsi(FloatToStr(FloatOf(v)));
      return EscapeAnsi(TextOf(v));
    }
    case PropKind::Int64:
    case PropKind::Object:
    case PropKind::Method:
      break;
  }
  return std::nullopt;
}

class ObjectWriter {
 public:
  // Without a spiller, the whole text builds up in out.
  explicit ObjectWriter(std::string& out, TIniSerializer* spiller = nullptr)
      : out_(out), spiller_(spiller) {}

  // The section header is written lazily, just before the first key, so an object that writes no
  // keys leaves no empty section behind. Passing headerWritten = true means the caller already
  // wrote the header.
  void Write(TPersistent& obj, bool recursive, bool headerWritten, const PropertyFilter& filter,
             const std::string& section) {
    const core::ClassInfo& cls = obj.GetClassInfo();
    auto header = [&] {
      if (headerWritten) return;
      Header(section);
      headerWritten = true;
    };

    core::TObjectList* list =
        cls.Kind() == ObjectKind::ObjectList ? dynamic_cast<core::TObjectList*>(&obj) : nullptr;
    if (list) {
      // An object list that is itself a slot of a list already sits under its
      // header, next to its "__Type"; the block joins it there.
      header();
      Key("Count", std::to_string(list->Count()));
      Key("OwnsObjects", list->OwnsObjects() ? "1" : "0");
    }

    // The first pass writes string-list properties, and only when recursive. It also writes scalar
    // properties. A string list becomes the key Name with its comma text and the key
    // "Name.Objects" with its objects.
    for (const PropInfo* p : cls.Properties()) {
      if (p->kind == PropKind::Object) {
        if (!recursive || !p->Readable()) continue;
        TPersistent* held = p->GetObject(obj);
        if (!held || !IsStringList(held->GetClassInfo().Kind())) continue;
        auto* strings = dynamic_cast<core::TStringList*>(held);
        if (!strings || !Accepts(filter, section, p->name)) continue;
        header();
        Key(p->name, held->GetClassInfo().Kind() == ObjectKind::WideStringList
                         ? EscapeWide(strings->CommaText())
                         : EscapeAnsi(strings->CommaText()));
        Key(p->name + ".Objects", ObjectsText(*strings));
        continue;
      }
      if (!p->stored || !Accepts(filter, section, p->name) || !p->Readable()) continue;
      std::optional<std::string> value = EncodeScalar(*p, obj);
      if (!value) continue;
      header();
      Key(p->name, *value);
    }

    // The slots come after the list's own keys, so that those stay in its
    // section instead of landing in the last slot's.
    if (list) {
      for (int i = 0; i < list->Count(); ++i) {
        // Every slot gets its own header, even an empty one. "__Type" and the item's keys follow
        // only when the slot holds an object; the item is written with no filter.
        const std::string slot = section + "." + std::to_string(i);
        Header(slot);
        if (TPersistent* item = (*list)[i]) {
          Key("__Type", item->GetClassInfo().Name());
          Write(*item, true, true, kNoFilter, slot);
        }
        if (spiller_) spiller_->SpillIfFull(out_);
      }
    }

    if (cls.Kind() == ObjectKind::Collection) {
      if (auto* collection = dynamic_cast<core::TCollection*>(&obj)) {
        for (int i = 0; i < collection->Count(); ++i) {
          // Item sections append "ItemN" to the section name with no dot, and the caller's filter
          // still applies to them.
          Write(*(*collection)[i], true, false, filter, section + "Item" + std::to_string(i));
          if (spiller_) spiller_->SpillIfFull(out_);
        }
      }
    }

    // Nested objects get "section.Name" sections. Fonts are written with no filter and all others
    // inherit it. String lists are skipped because the first pass already wrote them.
    if (!recursive) return;
    for (const PropInfo* p : cls.Properties()) {
      if (p->kind != PropKind::Object) continue;
      TPersistent* held = p->GetObject(obj);
      if (!held) continue;
      const ObjectKind kind = held->GetClassInfo().Kind();
      if (IsStringList(kind) || !Accepts(filter, section, p->name)) continue;
      Write(*held, true, false, kind == ObjectKind::Font ? kNoFilter : filter,
            section + "." + p->name);
    }
  }

 private:
  void Header(const std::string& section) {
    AppendUtf8AsUtf16(out_, "[");
    AppendUtf8AsUtf16(out_, section);
    AppendUtf8AsUtf16(out_, "]");
    AppendCrLf(out_);
  }

  // Values are 8-bit text; they reach the file through the system code page.
  void Key(std::string_view name, std::string_view value) {
    if (IsAscii(name) && IsAscii(value)) {
      // The usual line, widened in one go: the high bytes are the zeros
      // that the growth brings.
      const size_t at = out_.size();
      // Each character takes two bytes, and the 3 covers '=', CR and LF, so "A=1" takes 10 bytes.
      // Resizing zero-fills, so writing every other byte leaves the high bytes of the UTF-16LE
      // units at zero.
      out_.resize(at + 2 * (name.size() + value.size() + 3));
      char* p = out_.data() + at;
      auto put = [&p](char c) {
        *p = c;
        p += 2;
      };
      for (const char c : name) put(c);
      put('=');
      for (const char c : value) put(c);
      put('\r');
      put('\n');
      return;
    }
    // Names arrive as UTF-8, while values are 8-bit ANSI text and are widened through the code
    // page.
    AppendUtf8AsUtf16(out_, name);
    AppendUtf8AsUtf16(out_, "=");
    AppendAnsiAsUtf16(out_, value);
    AppendCrLf(out_);
  }

  std::string& out_;
  TIniSerializer* spiller_;
};

}  // namespace

// The UTF-16LE mark goes in only at the very start of the output. After a spill the stream
// restarts empty but must not get a second mark. This always returns true.
bool TIniSerializer::WriteObject(TPersistent& obj, std::string& stream, bool recursive,
                                 bool headerWritten, const PropertyFilter& filter,
                                 const std::string& section) {
  if (stream.empty() && !spilled_) stream.append(kUtf16LeBom);
  ObjectWriter(stream, this).Write(obj, recursive, headerWritten, filter, section);
  return true;
}

// Does nothing unless a Spill callback is set and the stream has reached SpillSize. The callback
// gets the full text, and the stream is then emptied.
void TIniSerializer::SpillIfFull(std::string& stream) {
  if (!Spill || stream.size() < SpillSize) return;
  Spill(stream);
  stream.clear();
  spilled_ = true;
}

// Returns false only when folder creation is asked for and fails. No spiller is passed here, so
// all the text is built before it is handed over. The mark is added only when the callback is told
// the write starts the file.
bool TIniSerializer::SaveObjectToFile(TPersistent& obj, const std::string& fileName, bool append,
                                      bool recursive, const PropertyFilter& filter,
                                      const std::string& rootSection) {
  if (CreateFolders && !platform::ForceDirectories(platform::ExtractFileDir(fileName)))
    return false;
  WriteFileBytes(fileName, append, [&](bool atStart) {
    std::string bytes(atStart ? kUtf16LeBom : std::string_view());
    ObjectWriter(bytes).Write(obj, recursive, false, filter, rootSection);
    return bytes;
  });
  return true;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// Nesting deeper than any settings file has: damaged files must not take the
// stack with them.
constexpr int kMaxNesting = 64;
// Slots that a read may create beyond one per line of the file (the writer
// gives every slot a line of its own): a damaged "Count" must not allocate
// without bound.
constexpr size_t kExtraSlots = 1024;

// Under a ',' locale, '.' becomes ','; otherwise ',' becomes the separator. Either spelling then
// reads, for example "1,5" becomes "1.5" when the separator is '.'.
std::string NormalizeSeparators(std::string text) {
  const char separator = DecimalSeparator();
  if (separator == ',')
    std::replace(text.begin(), text.end(), '.', ',');
  else
    std::replace(text.begin(), text.end(), ',', separator);
  return text;
}

// slotBudget_ is shared by every list in one read and shrinks by each count that is accepted.
class ObjectReader {
 public:
  ObjectReader(const TIniFile& ini, bool strict)
      : ini_(ini), slotBudget_(ini.SourceLineCount() + kExtraSlots), strict_(strict) {}

  // Nesting past kMaxNesting is ignored silently rather than reported.
  void Read(TPersistent& obj, const PropertyFilter& filter, const std::string& section, int depth) {
    if (depth > kMaxNesting) return;
    const core::ClassInfo& cls = obj.GetClassInfo();
    // Nothing to read, as for string lists (their owner reads them): no
    // section to look for.
    if (cls.Properties().empty() && cls.Kind() != ObjectKind::ObjectList &&
        cls.Kind() != ObjectKind::Collection)
      return;
    // The section may be absent (null); ReadFrom still runs so that nested objects stored in their
    // own sections are read.
    ReadFrom(obj, filter, section, ini_.FindSection(section), depth);
  }

 private:
  // Reads the object from its section `own` (null when absent).
  void ReadFrom(TPersistent& obj, const PropertyFilter& filter, const std::string& section,
                const TIniFile::Section* own, int depth) {
    const core::ClassInfo& cls = obj.GetClassInfo();
    // List slots are read before the list's own properties.
    if (cls.Kind() == ObjectKind::ObjectList) {
      if (auto* list = dynamic_cast<core::TObjectList*>(&obj))
        ReadList(*list, own, filter, section, depth);
    }

    for (const PropInfo* p : cls.Properties()) {
      // The nested object is read from its own section with no filter. The property then continues
      // below, because a string list's text sits in this section under the property's name.
      if (p->kind == PropKind::Object && Accepts(filter, section, p->name)) {
        if (TPersistent* held = p->GetObject(obj))
          Read(*held, kNoFilter, section + "." + p->name, depth + 1);
      }
      if (!p->stored || !Accepts(filter, section, p->name)) continue;
      // Object properties skip the writability test because a string list is filled through the
      // held object, not through a setter.
      if (!p->Writable() && p->kind != PropKind::Object) continue;
      if (!own) continue;
      const std::optional<std::string_view> raw = own->Find(p->name);
      if (!raw) continue;
      // In strict mode a value that does not convert stops the whole read with its line number;
      // otherwise it is skipped.
      if (!Decode(*p, obj, *raw, *own) && strict_)
        Refuse(section, p->name, "the value \"" + Utf8ToAnsi(*raw) + "\" of " + p->name +
                                     " is not valid");
    }

    if (cls.Kind() == ObjectKind::Collection) {
      if (auto* collection = dynamic_cast<core::TCollection*>(&obj)) {
        // Only items the collection already has are read; none are created here.
        for (int i = 0; i < collection->Count(); ++i)
          Read(*(*collection)[i], filter, section + "Item" + std::to_string(i), depth + 1);
      }
    }
  }

  // Reads "OwnsObjects" first. A list that does not own its objects gets no slots read and keeps
  // its items. A "Count" that is missing or not a whole number counts as 0. Even without strict
  // mode, the count is clamped to the remaining budget and INT_MAX.
  void ReadList(core::TObjectList& list, const TIniFile::Section* own, const PropertyFilter& filter,
                const std::string& section, int depth) {
    if (!own) return;
    int64_t number = 0;
    if (const auto owns = own->Find("OwnsObjects");
        owns && TryTextToInteger(Utf8ToAnsi(*owns), number))
      list.SetOwnsObjects(number != 0);
    if (!list.OwnsObjects()) return;
    int64_t count = 0;
    if (const auto text = own->Find("Count");
        !text || !TryTextToInteger(Utf8ToAnsi(*text), count)) {
      if (strict_) Refuse(section, "Count", "the count is not a whole number");
      count = 0;
    }
    if (strict_ && (count < 0 || count > static_cast<int64_t>(slotBudget_)))
      Refuse(section, "Count", "the count " + std::to_string(count) + " is not the number of items stored");
    count = std::clamp<int64_t>(count, 0,
                                std::min<int64_t>(static_cast<int64_t>(slotBudget_), INT_MAX));
    slotBudget_ -= static_cast<size_t>(count);
    // The list is emptied and resized, so slots whose section or "__Type" is missing, or whose
    // class is unknown, stay as SetCount leaves them.
    list.Clear();
    list.SetCount(static_cast<int>(count));
    for (int i = 0; i < list.Count(); ++i) {
      const std::string slot = section + "." + std::to_string(i);
      const TIniFile::Section* slotSection = ini_.FindSection(slot);
      const std::optional<std::string_view> type =
          slotSection ? slotSection->Find("__Type") : std::nullopt;
      if (!type) continue;
      std::unique_ptr<TPersistent> item = core::CreateInstance(core::Trim(*type));
      if (!item) continue;
      // Ownership passes to the list through Put.
      TPersistent* placed = item.release();
      list.Put(i, placed);
      // The slot's section is already found, so it is handed over directly instead of being looked
      // up again.
      if (depth < kMaxNesting) ReadFrom(*placed, filter, slot, slotSection, depth + 1);
    }
  }

  // A line of 0 means the position is unknown, and the message then has no "line N: " prefix.
  [[noreturn]] void Refuse(const std::string& section, std::string_view key,
                           const std::string& what) const {
    const size_t line = ini_.SourceLineOf(section, key);
    throw EIniFormatError(line, (line ? "line " + std::to_string(line) + ": " : std::string()) +
                                    what);
  }

  // False when the value does not convert or the property refuses it.
  bool Decode(const PropInfo& p, TPersistent& obj, std::string_view raw,
              const TIniFile::Section& own) {
    // Values were written as 8-bit text and were widened on the way out, so they are narrowed back
    // before decoding.
    const std::string value = Utf8ToAnsi(raw);
    switch (p.kind) {
      case PropKind::Char:
      case PropKind::WChar: {
        int64_t code = 0;
        // This conversion error is thrown outside the guard below, so it reaches the caller
        // whatever strict_ is.
        const int64_t limit = p.kind == PropKind::Char ? 0xFF : 0xFFFF;
        if (!TryTextToInteger(value, code) || code < 0 || code > limit)
          throw engine::EConvertError("'" + value + "' is not a valid integer value");
        p.Set(obj, code);
        return true;
      }
      case PropKind::WString:
        p.Set(obj, UnescapeWide(value));
        return true;
      case PropKind::Object:
        return DecodeStringList(p, obj, value, own);
      default:
        break;
    }
    // A value that does not convert, or that the property refuses, leaves
    // the property as it was; the next one is read all the same (unless the
    // reading is strict).
    try {
      return DecodeGuarded(p, obj, value);
    } catch (const std::exception&) {
      return false;
    }
  }

  // An integer must also lie within the property's minValue to maxValue range. Variants are read
  // back as strings. Kinds not listed are accepted without being set.
  static bool DecodeGuarded(const PropInfo& p, TPersistent& obj, const std::string& value) {
    switch (p.kind) {
      case PropKind::Integer: {
        int64_t v = 0;
        if (!TryTextToInteger(value, v) || v < p.minValue || v > p.maxValue) return false;
        p.Set(obj, v);
        return true;
      }
      case PropKind::Enumeration: {
        const int ordinal = p.enumType ? p.enumType->OrdinalOf(value) : -1;
        if (ordinal < 0) return false;
        p.Set(obj, int64_t{ordinal});
        return true;
      }
      case PropKind::Float: {
        double v = 0;
        if (!TryStrToFloat(NormalizeSeparators(value), v)) return false;
        p.Set(obj, v);
        return true;
      }
      case PropKind::Set: {
        uint64_t mask = 0;
        if (!p.enumType || !ParseSet(*p.enumType, "[" + value + "]", mask)) return false;
        p.Set(obj, static_cast<int64_t>(mask));
        return true;
      }
      case PropKind::String:
      case PropKind::Variant:
        p.Set(obj, UnescapeAnsi(value));
        return true;
      default:
        return true;
    }
  }

  // Identifiers between "[" and "]", separated by commas or blanks.
  static bool ParseSet(const core::EnumType& type, std::string_view text, uint64_t& mask) {
    auto separator = [](char c) { return c == ',' || c == ' ' || c == ']'; };
    size_t i = 0;
    while (i < text.size() && (text[i] == '[' || text[i] == ' ')) ++i;
    mask = 0;
    while (i < text.size()) {
      const size_t start = i;
      while (i < text.size() && !separator(text[i])) ++i;
      const std::string_view word = text.substr(start, i - start);
      while (i < text.size() && separator(text[i])) ++i;
      if (word.empty()) break;
      const int ordinal = type.OrdinalOf(word);
      if (ordinal < 0 || ordinal >= 64) return false;
      mask |= uint64_t{1} << ordinal;
    }
    return true;
  }

  // A quoted list item that is never closed: the list ended early.
  static bool EndsEarly(std::string_view text) {
    // An odd number of double quotes means a quoted item was left open.
    return std::count(text.begin(), text.end(), '"') % 2 != 0;
  }

  // It returns true when there is nothing to fill: the object is absent or is not a string list.
  // In "Name.Objects", entries are matched to strings by position up to the shorter count, and
  // entries that are not integers are skipped.
  static bool DecodeStringList(const PropInfo& p, TPersistent& obj, const std::string& value,
                               const TIniFile::Section& own) {
    TPersistent* held = p.GetObject(obj);
    if (!held) return true;
    const ObjectKind kind = held->GetClassInfo().Kind();
    auto* strings = IsStringList(kind) ? dynamic_cast<core::TStringList*>(held) : nullptr;
    if (!strings) return true;
    if (EndsEarly(value)) return false;
    strings->SetCommaText(kind == ObjectKind::WideStringList ? UnescapeWide(value)
                                                             : UnescapeAnsi(value));
    const std::optional<std::string_view> objects = own.Find(p.name + ".Objects");
    if (!objects) return true;
    const std::string entriesText = Utf8ToAnsi(*objects);
    if (entriesText.empty()) return true;
    core::TStringList entries;
    entries.SetCommaText(entriesText);
    const int n = std::min(entries.Count(), strings->Count());
    for (int i = 0; i < n; ++i) {
      int64_t slot = 0;
      if (TryTextToInteger(entries[i], slot)) strings->SetObject(i, static_cast<intptr_t>(slot));
    }
    return true;
  }

  const TIniFile& ini_;
  size_t slotBudget_;
  bool strict_;
};

}  // namespace

void TIniSerializer::ReadObject(TPersistent& obj, const TIniFile& ini, const PropertyFilter& filter,
                                const std::string& section) {
  // A strict read refuses a file whose parse recorded a fault before any property is touched.
  if (strict_ && ini.ParseFault())
    throw EIniFormatError(ini.ParseFault()->line, "line " + std::to_string(ini.ParseFault()->line) +
                                                      ": " + ini.ParseFault()->what);
  ObjectReader(ini, strict_).Read(obj, filter, section, 0);
}

void TIniSerializer::LoadObjectFromLines(TPersistent& obj, const std::vector<std::string>& lines,
                                         const PropertyFilter& filter,
                                         const std::string& rootSection) {
  ReadObject(obj, TIniFile::FromLines(lines), filter, rootSection);
}

void TIniSerializer::LoadObjectFromFile(TPersistent& obj, const std::string& fileName,
                                        const PropertyFilter& filter,
                                        const std::string& rootSection) {
  // The file is decoded to UTF-8 text before it is parsed.
  ReadObject(obj, TIniFile::FromText(ReadTextFile(fileName)), filter, rootSection);
}

}  // namespace pellucid::options
