/*
 * Converts between Windows-style code page numbers and UTF-16 text. RouteOf maps each number to
 * built-in UTF-8 or UTF-16 code, an ICU converter name, or one of a few glibc iconv names. The
 * public functions first turn 0 into SystemAnsiCodePage, then check a cached availability probe,
 * then dispatch on the route. Undecodable bytes become U+FFFD; characters that cannot be encoded
 * become "?" and mark the result lossy. ICU converters are cached per thread, and availability
 * results in one process-wide map behind a mutex.
 */
#include "platform/CodePage.h"

#include <errno.h>
#include <iconv.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace pellucid::platform {

namespace {

// kNone marks a number no backend serves.
enum class Backend { kNone, kUtf8, kUtf16LE, kUtf16BE, kIcu, kIconv };

struct Route {
  Backend backend = Backend::kNone;
  std::string name;  // the converter's name for kIcu and kIconv
};

// Code pages whose ICU name is not "windows-<number>", mostly the IBM tables
// and the ISO-2022 family. Sorted by number.
constexpr std::pair<unsigned, const char*> kIcuNames[] = {
    {37, "ibm-37"},          {500, "ibm-500"},       {708, "ASMO-708"},      {860, "ibm-860"},
    {863, "ibm-863"},        {864, "ibm-864"},       {865, "ibm-865"},       {870, "ibm-870"},
    {875, "ibm-875"},        {1026, "ibm-1026"},     {1047, "ibm-1047"},     {1140, "ibm-1140"},
    {1141, "ibm-1141"},      {1142, "ibm-1142"},     {1143, "ibm-1143"},     {1144, "ibm-1144"},
    {1145, "ibm-1145"},      {1146, "ibm-1146"},     {1147, "ibm-1147"},     {1148, "ibm-1148"},
    {1149, "ibm-1149"},      {12000, "UTF-32LE"},    {12001, "UTF-32BE"},    {20273, "ibm-273"},
    {20277, "ibm-277"},      {20278, "ibm-278"},     {20280, "ibm-280"},     {20284, "ibm-284"},
    {20285, "ibm-285"},      {20290, "ibm-290"},     {20297, "ibm-297"},     {20420, "ibm-420"},
    {20424, "ibm-424"},      {20838, "ibm-838"},     {20871, "ibm-871"},     {20932, "EUC-JP"},
    {20936, "GB2312"},       {20949, "EUC-KR"},      {21025, "ibm-1025"},    {28591, "ISO-8859-1"},
    {38598, "ISO-8859-8-I"}, {50220, "ISO-2022-JP"}, {50221, "ISO-2022-JP"}, {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},  {50227, "ISO-2022-CN"}, {51932, "EUC-JP"},      {51936, "EUC-CN"},
    {52936, "HZ-GB-2312"},
};

// ICU has no tables for these; glibc does.
constexpr std::pair<unsigned, const char*> kIconvNames[] = {
    {1361, "JOHAB"}, {10017, "MAC-UK"}, {10079, "MAC-IS"}};

// Code page numbers end below 2^24; larger encoding numbers carry flag bits.
constexpr unsigned kCodePageLimit = 1u << 24;

// Only picks a route; whether a converter opens is checked later. For example, 1252 gives ICU
// "windows-1252", 20932 gives ICU "EUC-JP", 1361 gives iconv "JOHAB", and 0 or 2^24 and above give
// kNone.
Route RouteOf(unsigned codePage) {
  switch (codePage) {
    case 65001:
      return {Backend::kUtf8, "UTF-8"};
    case 1200:
      return {Backend::kUtf16LE, "UTF-16LE"};
    case 1201:
      return {Backend::kUtf16BE, "UTF-16BE"};
    default:
      break;
  }
  if (codePage == 0 || codePage >= kCodePageLimit) return {};
  for (const auto& [number, name] : kIconvNames)
    if (number == codePage) return {Backend::kIconv, name};
  // lower_bound relies on kIcuNames being sorted by number. An entry out of order would be missed
  // and fall back to "windows-<number>".
  auto it = std::lower_bound(std::begin(kIcuNames), std::end(kIcuNames), codePage,
                             [](const auto& entry, unsigned n) { return entry.first < n; });
  if (it != std::end(kIcuNames) && it->first == codePage) return {Backend::kIcu, it->second};
  return {Backend::kIcu, "windows-" + std::to_string(codePage)};
}

unsigned Resolve(unsigned codePage) {
  // Zero stands for the system ANSI code page.
  return codePage == 0 ? SystemAnsiCodePage() : codePage;
}

[[noreturn]] void ThrowUnavailable(unsigned codePage) {
  throw std::invalid_argument("Code page " + std::to_string(codePage) + " cannot be converted");
}

// ---- UTF-8 and UTF-16 without converters ----

bool IsHighSurrogate(char16_t c) {
  return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
  return c >= 0xDC00 && c <= 0xDFFF;
}

// For example, U+1F600: 0x1F600 - 0x10000 = 0xF600; 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600 &
// 0x3FF = 0x200 gives 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<char16_t>(c));
  } else {
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
  }
}

// Each maximal ill-formed subsequence becomes one U+FFFD (the practice that
// Unicode recommends and that current Windows follows).
std::u16string DecodeUtf8(std::string_view bytes) {
  std::u16string out;
  // No input byte yields more than one UTF-16 unit, and a 4-byte sequence yields two, so the byte
  // count is enough.
  out.reserve(bytes.size());
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int trail;
    // lo and hi bound only the first trail byte and are reset to 80..BF after it. E0 needs A0 or
    // more (no overlong forms), ED at most 9F (no surrogates), F0 90 or more, and F4 at most 8F
    // (nothing above U+10FFFF).
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      trail = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      trail = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;  // no encoded surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      trail = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: 0x1F for one trail byte, 0x0F for two, 0x07 for three.
    char32_t c = b & (0x3F >> trail);
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < trail; ++k, ++j) {
      // On failure j still points at the offending byte, which then starts the next sequence. For
      // example, E2 82 41 gives U+FFFD and then 'A'.
      if (j >= n || s[j] < lo || s[j] > hi) {
        ok = false;
        break;
      }
      c = (c << 6) | (s[j] & 0x3F);
      lo = 0x80;
      hi = 0xBF;
    }
    if (ok)
      AppendCodePoint(out, c);
    else
      out.push_back(0xFFFD);
    i = j;
  }
  return out;
}

// lossless is only ever set to false, so the caller must start it at true.
std::string EncodeUtf8(std::u16string_view text, bool& lossless) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i])) {
      // UTF-8 has no form for a lone surrogate.
      out.push_back('?');
      lossless = false;
      continue;
    }
    if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    }
    // The final continuation byte, common to all three lengths. For example, U+00E9 gives C3 A9.
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
  return out;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::u16string out;
  out.reserve(bytes.size() / 2 + 1);
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t pairs = bytes.size() / 2;
  for (size_t i = 0; i < pairs; ++i) {
    unsigned char a = s[2 * i], b = s[2 * i + 1];
    // bigEndian picks which byte is high. A byte order mark is not stripped; it passes through as
    // U+FEFF.
    out.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
  }
  // A trailing odd byte becomes one U+FFFD.
  if (bytes.size() % 2 != 0) out.push_back(0xFFFD);
  return out;
}

// Writes every unit as it is, lone surrogates included, so this path never reports a loss.
std::string EncodeUtf16(std::u16string_view text, bool bigEndian) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t c : text) {
    char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    out.push_back(bigEndian ? high : low);
    out.push_back(bigEndian ? low : high);
  }
  return out;
}

// The same rule EncodeUtf8 applies when it writes '?': a surrogate that is not part of a high-low
// pair.
bool HasLoneSurrogate(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
      ++i;
    else if (IsHighSurrogate(text[i]) || IsLowSurrogate(text[i]))
      return true;
  }
  return false;
}

// ---- ICU ----

// Converters keep state and are not thread-safe: each thread opens its own
// and keeps it for the thread's lifetime.
class IcuConverters {
 public:
  IcuConverters() = default;
  IcuConverters(const IcuConverters&) = delete;
  IcuConverters& operator=(const IcuConverters&) = delete;
  ~IcuConverters() {
    // Runs when the owning thread ends and closes each converter that thread opened.
    for (auto& entry : converters_) ucnv_close(entry.second);
  }

  // A reset converter, or nullptr when ICU cannot open the name.
  UConverter* Get(unsigned codePage, const std::string& name) {
    auto it = converters_.find(codePage);
    if (it != converters_.end()) {
      // A reused converter is reset so that shift state or partial input from the previous call
      // does not carry over.
      ucnv_reset(it->second);
      return it->second;
    }
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name.c_str(), &err);
    // A name ICU cannot open is not cached here; Available caches the probe result instead.
    if (U_FAILURE(err)) return nullptr;
    // No best fit: a character without its own mapping must be reported,
    // not silently replaced by a look-alike.
    ucnv_setFallback(cnv, false);
    // Keyed by code page number, which RouteOf maps to a single name.
    converters_.emplace(codePage, cnv);
    return cnv;
  }

 private:
  std::unordered_map<unsigned, UConverter*> converters_;
};

UConverter* IcuConverter(unsigned codePage, const std::string& name) {
  // Each thread gets its own cache, built on first use and destroyed at thread exit.
  thread_local IcuConverters converters;
  return converters.Get(codePage, name);
}

void ToUnicodeReplace(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                      UConverterCallbackReason reason, UErrorCode* err) {
  if (reason > UCNV_IRREGULAR) return;  // reset, close, clone
  // ICU's own substitution gives U+001A for some single bytes; the
  // contract is U+FFFD for every byte sequence that does not map.
  static const UChar kReplacement = 0xFFFD;
  *err = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, err);
}

// lossy records that some character could not be encoded. stopAtFirst makes that first character
// end the conversion, which is all IsRepresentable needs.
struct FromUnicodeState {
  bool lossy = false;
  bool stopAtFirst = false;
};

void FromUnicodeQuestionMark(const void* context, UConverterFromUnicodeArgs* args, const UChar*,
                             int32_t, UChar32, UConverterCallbackReason reason, UErrorCode* err) {
  // Reset and close arrive after the call that set the context has ended.
  if (reason > UCNV_IRREGULAR) return;
  // The context is the FromUnicodeState that IcuEncode passes, alive only during that call.
  auto* state = static_cast<FromUnicodeState*>(const_cast<void*>(context));
  state->lossy = true;
  if (state->stopAtFirst) return;  // leaving the error set ends the conversion
  // Written through the converter so that EBCDIC pages get their own "?"
  // and stateful encodings shift correctly.
  static const UChar kQuestion = u'?';
  const UChar* source = &kQuestion;
  *err = U_ZERO_ERROR;
  ucnv_cbFromUWriteUChars(args, &source, source + 1, 0, err);
}

std::u16string IcuDecode(UConverter* cnv, std::string_view bytes) {
  UErrorCode err = U_ZERO_ERROR;
  // The callback is set before every conversion, because the per-thread converter is shared by all
  // calls for its code page.
  ucnv_setToUCallBack(cnv, ToUnicodeReplace, nullptr, nullptr, nullptr, &err);
  std::u16string out(bytes.size() + 16, u'\0');
  const char* source = bytes.data();
  const char* sourceEnd = source + bytes.size();
  size_t used = 0;
  for (;;) {
    err = U_ZERO_ERROR;
    UChar* target = out.data() + used;
    UChar* const targetStart = target;
    // flush is true, so incomplete trailing input reaches the callback as well. After an overflow,
    // source and target have advanced, and the next pass resumes at used.
    ucnv_toUnicode(cnv, &target, out.data() + out.size(), &source, sourceEnd, nullptr, true, &err);
    used += static_cast<size_t>(target - targetStart);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2);
      continue;
    }
    if (U_FAILURE(err))
      throw std::runtime_error(std::string("Code page conversion failed: ") + u_errorName(err));
    break;
  }
  out.resize(used);
  return out;
}

std::string IcuEncode(UConverter* cnv, std::u16string_view text, FromUnicodeState& state) {
  UErrorCode err = U_ZERO_ERROR;
  ucnv_setFromUCallBack(cnv, FromUnicodeQuestionMark, &state, nullptr, nullptr, &err);
  // Sized by ICU's worst-case macro, though an overflow is still handled.
  std::string out(UCNV_GET_MAX_BYTES_FOR_STRING(text.size(), ucnv_getMaxCharSize(cnv)), '\0');
  const UChar* source = text.data();
  const UChar* sourceEnd = source + text.size();
  size_t used = 0;
  for (;;) {
    err = U_ZERO_ERROR;
    char* target = out.data() + used;
    char* const targetStart = target;
    ucnv_fromUnicode(cnv, &target, out.data() + out.size(), &source, sourceEnd, nullptr, true,
                     &err);
    used += static_cast<size_t>(target - targetStart);
    if (err == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(out.size() * 2 + 16);
      continue;
    }
    // With stopAtFirst, an error left set after a loss is the expected stop, not a failure, and
    // the partial output is returned.
    if (U_FAILURE(err) && !(state.stopAtFirst && state.lossy))
      throw std::runtime_error(std::string("Code page conversion failed: ") + u_errorName(err));
    break;
  }
  out.resize(used);
  return out;
}

// ---- glibc iconv ----

class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  // iconv_open reports failure by returning (iconv_t)-1.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Native-order UTF-16 lets char16_t buffers be handed to iconv directly.
constexpr const char* kNativeUtf16 =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

std::u16string IconvDecode(unsigned codePage, const std::string& name, std::string_view bytes) {
  // A new descriptor is opened for each call; none is cached.
  Iconv cd(kNativeUtf16, name.c_str());
  if (!cd.ok()) ThrowUnavailable(codePage);
  std::u16string out(bytes.size() + 16, u'\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  size_t used = 0;  // in char16_t units
  while (inLeft > 0) {
    char* target = reinterpret_cast<char*>(out.data() + used);
    size_t outLeft = (out.size() - used) * sizeof(char16_t);
    size_t rc = iconv(cd.get(), &in, &inLeft, &target, &outLeft);
    int error = errno;
    // outLeft is in bytes, so it is converted back to units.
    used = out.size() - outLeft / sizeof(char16_t);
    // iconv returns something other than -1 only after consuming all input.
    if (rc != static_cast<size_t>(-1)) break;
    if (error == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // EILSEQ: an invalid byte is skipped; EINVAL: the input ends inside
      // a character. Either way one U+FFFD stands for it.
      if (used == out.size()) out.resize(out.size() * 2);
      out[used++] = 0xFFFD;
      // EILSEQ skips one byte and goes on, while EINVAL (input ending inside a character) stops
      // after its U+FFFD.
      if (error != EILSEQ) break;
      ++in;
      --inLeft;
    }
  }
  out.resize(used);
  return out;
}

std::string IconvEncode(unsigned codePage, const std::string& name, std::u16string_view text,
                        FromUnicodeState& state) {
  Iconv cd(name.c_str(), kNativeUtf16);
  if (!cd.ok()) ThrowUnavailable(codePage);
  std::string out(text.size() * 2 + 16, '\0');
  char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
  size_t inLeft = text.size() * sizeof(char16_t);
  size_t used = 0;
  for (;;) {
    char* target = out.data() + used;
    size_t outLeft = out.size() - used;
    // Once the input is used up, a call without input writes the bytes that
    // return a stateful encoding to its initial state.
    const bool flushing = inLeft == 0;
    // The loop ends only after a successful flush. An E2BIG during the flush grows the buffer and
    // flushes again.
    size_t rc = flushing ? iconv(cd.get(), nullptr, nullptr, &target, &outLeft)
                         : iconv(cd.get(), &in, &inLeft, &target, &outLeft);
    int error = errno;
    used = out.size() - outLeft;
    if (rc != static_cast<size_t>(-1)) {
      if (flushing) break;
      // All input has been consumed, so the next pass flushes.
      continue;
    }
    if (error == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ or EINVAL: the character at `in` has no mapping or is a lone
    // surrogate. The pages served here are ASCII-based, so "?" is 0x3F.
    state.lossy = true;
    // With stopAtFirst, nothing more is written or flushed, because only the lossy flag matters.
    if (state.stopAtFirst) break;
    if (used == out.size()) out.resize(out.size() * 2);
    out[used++] = '?';
    const auto* unit = reinterpret_cast<const char16_t*>(in);
    // A valid surrogate pair (4 bytes) is replaced by one '?', anything else by one unit (2
    // bytes). The min keeps the pointer within the input.
    size_t skip = inLeft >= 4 && IsHighSurrogate(unit[0]) && IsLowSurrogate(unit[1]) ? 4 : 2;
    skip = std::min(skip, inLeft);
    in += skip;
    inLeft -= skip;
  }
  out.resize(used);
  return out;
}

// ---- availability ----

bool Probe(unsigned codePage) {
  // The built-in routes are always available. ICU counts only if this thread can open the
  // converter, which also caches it. iconv must open in both directions.
  Route route = RouteOf(codePage);
  switch (route.backend) {
    case Backend::kNone:
      return false;
    case Backend::kUtf8:
    case Backend::kUtf16LE:
    case Backend::kUtf16BE:
      return true;
    case Backend::kIcu:
      return IcuConverter(codePage, route.name) != nullptr;
    case Backend::kIconv:
      return Iconv(route.name.c_str(), kNativeUtf16).ok() &&
             Iconv(kNativeUtf16, route.name.c_str()).ok();
  }
  return false;
}

bool Available(unsigned codePage) {
  // The lock is released during Probe, so two threads may probe the same page. emplace keeps
  // whichever result was stored first.
  static std::mutex mutex;
  static std::unordered_map<unsigned, bool> known;
  {
    std::lock_guard lock(mutex);
    auto it = known.find(codePage);
    if (it != known.end()) return it->second;
  }
  bool available = Probe(codePage);
  std::lock_guard lock(mutex);
  known.emplace(codePage, available);
  return available;
}

std::string EncodeChecked(std::u16string_view text, unsigned codePage, FromUnicodeState& state) {
  codePage = Resolve(codePage);
  if (!Available(codePage)) ThrowUnavailable(codePage);
  // The availability check comes first, so even empty text throws for an unavailable page.
  if (text.empty()) return {};
  Route route = RouteOf(codePage);
  switch (route.backend) {
    case Backend::kUtf8: {
      bool lossless = true;
      std::string out = EncodeUtf8(text, lossless);
      state.lossy = !lossless;
      return out;
    }
    case Backend::kUtf16LE:
      return EncodeUtf16(text, false);
    case Backend::kUtf16BE:
      return EncodeUtf16(text, true);
    case Backend::kIcu:
      return IcuEncode(IcuConverter(codePage, route.name), text, state);
    case Backend::kIconv:
      return IconvEncode(codePage, route.name, text, state);
    case Backend::kNone:
      break;
  }
  // Reached only for kNone, which Available never lets through.
  ThrowUnavailable(codePage);
}

}  // namespace

// Accepts only digits. Parsing stops once the number reaches 2^24, so it cannot overflow, and the
// leftover characters then reject the value. For example, "1252" gives 1252 if available, while
// "12a", "0" or an unavailable page gives 65001.
unsigned SystemAnsiCodePage() {
  // Read on every call so that tests (and a user's shell) can change it.
  const char* value = std::getenv("PELLUCID_ANSI_CODEPAGE");
  if (value != nullptr && *value != '\0') {
    unsigned long number = 0;
    const char* p = value;
    while (*p >= '0' && *p <= '9' && number < kCodePageLimit)
      number = number * 10 + static_cast<unsigned>(*p++ - '0');
    if (*p == '\0' && number != 0 && number < kCodePageLimit &&
        Available(static_cast<unsigned>(number)))
      return static_cast<unsigned>(number);
  }
  return 65001;
}

bool IsCodePageAvailable(unsigned codePage) {
  return Available(Resolve(codePage));
}

// Returns an empty string for unavailable pages. Non-ICU routes return their route name, such as
// "UTF-8" or "JOHAB".
std::string CodePageDisplayName(unsigned codePage) {
  codePage = Resolve(codePage);
  if (!Available(codePage)) return {};
  Route route = RouteOf(codePage);
  if (route.backend != Backend::kIcu) return route.name;
  UConverter* cnv = IcuConverter(codePage, route.name);
  UErrorCode err = U_ZERO_ERROR;
  UChar buffer[128];
  // A name longer than the buffer sets an overflow error, so the route name is returned instead.
  int32_t length = ucnv_getDisplayName(cnv, "en", buffer, 128, &err);
  if (U_FAILURE(err)) return route.name;
  // ICU's display names are converter names: plain ASCII.
  std::string name;
  for (int32_t i = 0; i < length; ++i)
    name.push_back(buffer[i] < 0x80 ? static_cast<char>(buffer[i]) : '?');
  return name;
}

// For example, 1252 gives "ICU windows-1252" and 65001 gives "built-in UTF-8".
std::string CodePageConverterName(unsigned codePage) {
  codePage = Resolve(codePage);
  if (!Available(codePage)) return {};
  Route route = RouteOf(codePage);
  switch (route.backend) {
    case Backend::kIcu:
      return "ICU " + route.name;
    case Backend::kIconv:
      return "iconv " + route.name;
    default:
      return "built-in " + route.name;
  }
}

std::u16string MultiByteToWide(std::string_view bytes, unsigned codePage) {
  codePage = Resolve(codePage);
  // Checked before the empty test, so an unavailable page throws even for empty input.
  if (!Available(codePage)) ThrowUnavailable(codePage);
  Route route = RouteOf(codePage);
  if (bytes.empty()) return {};
  switch (route.backend) {
    case Backend::kUtf8:
      return DecodeUtf8(bytes);
    case Backend::kUtf16LE:
      return DecodeUtf16(bytes, false);
    case Backend::kUtf16BE:
      return DecodeUtf16(bytes, true);
    case Backend::kIcu:
      return IcuDecode(IcuConverter(codePage, route.name), bytes);
    case Backend::kIconv:
      return IconvDecode(codePage, route.name, bytes);
    case Backend::kNone:
      break;
  }
  ThrowUnavailable(codePage);
}

std::string WideToMultiByte(std::u16string_view text, unsigned codePage, bool* lossless) {
  FromUnicodeState state;
  std::string out = EncodeChecked(text, codePage, state);
  // lossless is optional; pass null when the flag is not wanted.
  if (lossless != nullptr) *lossless = !state.lossy;
  return out;
}

bool IsRepresentable(std::u16string_view text, unsigned codePage) {
  // UTF-8 fails only on lone surrogates, so no encoding is done. UTF-16 pages always give true,
  // because EncodeUtf16 never sets lossy.
  if (Resolve(codePage) == 65001) {
    if (!Available(65001)) ThrowUnavailable(65001);
    return !HasLoneSurrogate(text);
  }
  FromUnicodeState state;
  state.stopAtFirst = true;
  // The encoded bytes are discarded; only the flag is kept.
  EncodeChecked(text, codePage, state);
  return !state.lossy;
}

}  // namespace pellucid::platform
