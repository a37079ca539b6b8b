#pragma once

// Conversions between the core's UTF-8 strings and Qt's strings, and the
// line ends of the message table (CR LF) for Qt's widgets (LF).

#include <QString>
#include <string>
#include <string_view>

namespace pellucid::ui {

inline QString ToQ(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string FromQ(const QString& text) { return text.toStdString(); }

// "a\r\nb" -> "a\nb": message texts keep Windows line ends, widgets want LF.
inline QString DisplayText(std::string_view text) {
  QString q = ToQ(text);
  q.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return q;
}

}  // namespace pellucid::ui
