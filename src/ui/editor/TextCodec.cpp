/*
 * Converts editor text between bytes and QString by code page, and checks whether text fits a code
 * page. Code page 0 means the system ANSI page, values from 1 << 24 up are flagged forms whose low
 * 16 bits name the page, and the UTF-16 constants take their own byte path. DecodeText reports the
 * page it used and whether it found a byte order mark; EncodeText takes both back to write the
 * same form.
 */
#include "ui/editor/TextCodec.h"

#include <string>

#include "platform/CodePage.h"
#include "platform/Encodings.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

std::u16string_view Wide(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

// Keeps the low 16 bits, e.g. (1 << 24) | 1252 gives 1252.
uint32_t EffectiveCodePage(uint32_t codePage) {
  if (codePage == 0) return platform::SystemAnsiCodePage();
  return codePage & 0xFFFFu;
}

bool AlwaysRepresentable(uint32_t codePage) {
  return codePage >= (1u << 24) || codePage == 65000 || codePage == 65001 ||
         EffectiveCodePage(codePage) == 65001;
}

// An odd trailing byte is dropped: 7 bytes with offset 2 give n = 2. In little-endian order the
// pair 41 00 gives 0x0041.
QString Utf16FromBytes(const QByteArray& bytes, qsizetype offset, bool bigEndian) {
  QString text;
  const qsizetype n = (bytes.size() - offset) / 2;
  text.resize(n);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData()) + offset;
  for (qsizetype i = 0; i < n; ++i) {
    const unsigned hi = bigEndian ? p[2 * i] : p[2 * i + 1];
    const unsigned lo = bigEndian ? p[2 * i + 1] : p[2 * i];
    text[i] = QChar(static_cast<char16_t>((hi << 8) | lo));
  }
  return text;
}

}  // namespace

bool IsLittleEndianUtf16(uint32_t codePage) {
  return codePage == platform::kEncodingUtf16Lsb || codePage == platform::kEncodingUtf16LE;
}
bool IsBigEndianUtf16(uint32_t codePage) {
  return codePage == platform::kEncodingUtf16Msb || codePage == platform::kEncodingUtf16BE;
}

TDecodedText DecodeText(const QByteArray& bytes, uint32_t codePage) {
  TDecodedText r;
  r.codePage = codePage;
  // Marks are checked before any code page. A little- or big-endian constant the caller already
  // chose is kept; any other code page is replaced by the Lsb or Msb form.
  if (bytes.startsWith("\xFF\xFE")) {
    r.text = Utf16FromBytes(bytes, 2, false);
    r.byteOrderMark = true;
    if (!IsLittleEndianUtf16(codePage)) r.codePage = platform::kEncodingUtf16Lsb;
    return r;
  }
  if (bytes.startsWith("\xFE\xFF")) {
    r.text = Utf16FromBytes(bytes, 2, true);
    r.byteOrderMark = true;
    if (!IsBigEndianUtf16(codePage)) r.codePage = platform::kEncodingUtf16Msb;
    return r;
  }
  if (bytes.startsWith("\xEF\xBB\xBF")) {
    r.text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    r.byteOrderMark = true;
    r.codePage = 65001;
    return r;
  }
  // Without a mark a UTF-16 form reads as UTF-8, the code page under its flag.
  if (codePage >= (1u << 24)) r.codePage = 65001;
  const uint32_t cp = EffectiveCodePage(r.codePage);
  if (cp == 65001) {
    r.text = QString::fromUtf8(bytes);
    return r;
  }
  const std::u16string wide = platform::MultiByteToWide(
      std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), cp);
  r.text = QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
  return r;
}

QByteArray EncodeText(const QString& text, uint32_t codePage, bool byteOrderMark, bool* lossless) {
  // Only WideToMultiByte can clear it; the UTF-16 and UTF-8 paths leave it true.
  if (lossless) *lossless = true;
  const bool le = IsLittleEndianUtf16(codePage);
  // The Lsb and Msb forms always write a mark; the LE and BE forms write one only when asked.
  if (le || IsBigEndianUtf16(codePage)) {
    const bool mark = byteOrderMark || codePage == platform::kEncodingUtf16Lsb ||
                      codePage == platform::kEncodingUtf16Msb;
    QByteArray out;
    out.reserve(text.size() * 2 + 2);
    // 'A' (0x0041) is written 41 00 in little-endian order and 00 41 in big-endian order. The mark
    // 0xFEFF becomes FF FE, the prefix DecodeText checks first.
    auto put = [&](char16_t c) {
      const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
      out.append(le ? lo : hi);
      out.append(le ? hi : lo);
    };
    if (mark) put(0xFEFF);
    for (QChar c : text) put(c.unicode());
    return out;
  }
  const uint32_t cp = EffectiveCodePage(codePage);
  if (cp == 65001) {
    QByteArray out = text.toUtf8();
    if (byteOrderMark) out.prepend("\xEF\xBB\xBF");
    return out;
  }
  const std::string bytes = platform::WideToMultiByte(Wide(text), cp, lossless);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool IsCharRepresentable(const QString& chars, uint32_t codePage) {
  if (AlwaysRepresentable(codePage)) return true;
  // Any exception from the platform check counts as not representable.
  try {
    return platform::IsRepresentable(Wide(chars), EffectiveCodePage(codePage));
  } catch (const std::exception&) {
    return false;
  }
}

int FirstUnrepresentableLine(const QString& text, uint32_t codePage) {
  if (IsCharRepresentable(text, codePage)) return 0;
  int line = 1;
  qsizetype start = 0;
  while (start <= text.size()) {
    qsizetype end = text.indexOf(QLatin1Char('\n'), start);
    if (end < 0) end = text.size();
    if (!IsCharRepresentable(text.mid(start, end - start), codePage)) return line;
    start = end + 1;
    ++line;
  }
  return 1;
}

// Falls back to the number in parentheses, e.g. "(1252)".
QString EncodingDisplayName(uint32_t codePage) {
  const auto name = platform::EncodingName(codePage, {}, false);
  if (name.found) return ToQ(name.text);
  return QStringLiteral("(%1)").arg(codePage);
}

}  // namespace pellucid::ui
