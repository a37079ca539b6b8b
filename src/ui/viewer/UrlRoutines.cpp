/*
 * Converts between file names and file URLs, escapes text for addresses and HTML attributes, keeps
 * a private temporary HTML file, and rewrites HTML so that relative addresses resolve against a
 * chosen folder. RebaseHtml first sends in-page anchors to the temporary copy through
 * AnchorsToCopy, then calls itself once without a copy name to insert or replace the BASE element.
 * Each address written into markup passes through HtmlEscape.
 */
#include "ui/viewer/UrlRoutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace pellucid::ui {

QString FileNameToUrl(const QString& fileName) {
  // toEncoded yields percent-encoded ASCII, so fromLatin1 loses nothing.
  return QString::fromLatin1(QUrl::fromLocalFile(fileName).toEncoded());
}

QString PercentEncode(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  QString out;
  // Works on the UTF-8 bytes: "a é" becomes "a%20%c3%a9", where the blank is 0x20 and é is the two
  // bytes c3 a9.
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ' || c == '%' || c >= 128) out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0'));
    else out += QLatin1Char(static_cast<char>(c));
  }
  return out;
}

bool UrlToFileName(const QString& input, QString& fileName) {
  const QString text = input.trimmed();
  if (text.isEmpty()) return false;
  // A leading slash counts as a bare path and is returned as it is, without decoding any "%"
  // sequence.
  if (text.startsWith(QLatin1Char('/'))) {
    fileName = text;
    return true;
  }
  const QUrl url(text, QUrl::StrictMode);
  // StrictMode rejects malformed escapes; a scheme other than "file", compared without case, gives
  // false.
  if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0) return false;
  const QString host = url.host();
  if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) return false;
  QUrl plain(url);
  plain.setHost(QString());
  plain.setFragment(QString());
  plain.setQuery(QString());
  fileName = plain.toLocalFile();
  return !fileName.isEmpty();
}

// toHtmlEscaped covers &, <, > and the double quote; the apostrophe is added so that the result
// also fits inside single-quoted values.
QString HtmlEscape(const QString& text) { return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;")); }

TTempCopy::TTempCopy() : dir_(std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/pellucid-XXXXXX"))) {
  if (!dir_->isValid()) {
    error_ = dir_->errorString();
    return;
  }
  // Owner-only read, write and enter; QTemporaryDir deletes the folder and its file when dir_ is
  // destroyed.
  QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString name = dir_->filePath(QStringLiteral("html.html"));
  QFile file(name);
  // NewOnly fails if html.html already exists; on any failure fileName_ stays empty and IsValid is
  // false.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    error_ = file.errorString();
    return;
  }
  fileName_ = name;
}

bool TTempCopy::Write(const QByteArray& bytes) {
  if (!IsValid()) return false;
  QFile file(fileName_);
  // Truncate removes the tail of a longer old content, and a short write counts as a failure.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
    error_ = file.errorString();
    return false;
  }
  return true;
}

namespace {

// Points "#name" addresses of A elements at `copyFileName`.
QString AnchorsToCopy(const QString& html, const QString& copyFileName) {
  // Matches "<a", its attributes, "href=", an optional quote and the "#", so the captured end
  // falls just past the "#".
  static const QRegularExpression anchor(QStringLiteral("(<a\\b[^>]*?\\shref\\s*=\\s*)([\"']?)#"),
                                         QRegularExpression::CaseInsensitiveOption);
  // The address is fully encoded and then HTML-escaped, because it goes inside the attribute
  // value.
  const QString copy = HtmlEscape(QUrl::fromLocalFile(copyFileName).toString(QUrl::FullyEncoded));
  QString out;
  out.reserve(html.size());
  qsizetype last = 0;
  for (auto it = anchor.globalMatch(html); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    // Copies up to but not including the "#", so href="#x" becomes href="<copy address>#x".
    out += QStringView(html).mid(last, m.capturedEnd() - 1 - last);
    out += copy;
    out += QLatin1Char('#');
    last = m.capturedEnd();
  }
  out += QStringView(html).mid(last);
  return out;
}

}  // namespace

QString RebaseHtml(const QString& html, const QString& fileName, const QString& copyFileName) {
  // The inner call has an empty copy name, so it runs only the BASE step.
  if (!copyFileName.isEmpty()) return RebaseHtml(AnchorsToCopy(html, copyFileName), fileName);
  const QString folder = QFileInfo(fileName).absolutePath();
  QString address = FileNameToUrl(folder);
  if (!address.endsWith(QLatin1Char('/'))) address += QLatin1Char('/');
  const QString href = HtmlEscape(address);
  static const QRegularExpression base(QStringLiteral("<base\\b[^>]*>"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QString tag = QStringLiteral("<base href=\"%1\" target=\"_self\">").arg(href);
  QString out = html;
  const QRegularExpressionMatch m = base.match(out);
  // Only the first BASE element is replaced; any later one stays as it is.
  if (m.hasMatch()) return out.replace(m.capturedStart(), m.capturedLength(), tag);
  static const QRegularExpression head(QStringLiteral("<head\\b[^>]*>"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch h = head.match(out);
  // The tag goes right after the opening HEAD tag; with no HEAD it goes in front of the whole
  // text.
  if (h.hasMatch()) return out.insert(h.capturedEnd(), tag);
  return tag + out;
}

}  // namespace pellucid::ui
