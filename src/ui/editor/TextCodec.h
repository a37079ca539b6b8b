#pragma once

// Reading and writing the editor's text in an encoding number: a code page
// (0 the system ANSI code page) or one of the four UTF-16 forms. A byte
// order mark decides the form on reading and the encoding number is
// corrected from it; writing keeps a mark that the file had.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace pellucid::ui {

struct TDecodedText {
  QString text;
  uint32_t codePage = 0;  // corrected from what was found
  bool byteOrderMark = false;
};

// Throws std::invalid_argument for a code page this machine cannot convert.
TDecodedText DecodeText(const QByteArray& bytes, uint32_t codePage);

// `byteOrderMark`: the text was read with one (UTF-8 and UTF-16 only; the
// "UTF-16" forms always write one). `lossless` is cleared when a character
// had to be replaced.
QByteArray EncodeText(const QString& text, uint32_t codePage, bool byteOrderMark,
                      bool* lossless = nullptr);

// The first line (from 1) holding a character that the encoding cannot
// store, or 0 when all can.
int FirstUnrepresentableLine(const QString& text, uint32_t codePage);
bool IsCharRepresentable(const QString& chars, uint32_t codePage);

// The encoding's name for messages: its table name, else the number in
// parentheses.
QString EncodingDisplayName(uint32_t codePage);

bool IsLittleEndianUtf16(uint32_t codePage);
bool IsBigEndianUtf16(uint32_t codePage);

}  // namespace pellucid::ui
