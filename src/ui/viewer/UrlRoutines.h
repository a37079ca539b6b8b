#pragma once

// File names to and from addresses, and the private temporary copy through
// which the browser shows the editor's unsaved text.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace pellucid::ui {

// A file name as a file URL ("file:///a/b%20c.html"); every character that
// an address cannot carry is escaped, so "#", "?", "%" and "&" survive.
QString FileNameToUrl(const QString& fileName);
// UTF-8; blanks, "%" and bytes of 128 or more become "%" and two lower-case
// hexadecimal digits, other bytes stay.
QString PercentEncode(const QString& text);
// The plain file name of a file address ("file:///", "file://localhost/",
// a bare path); a fragment or query is cut. False for an empty text or an
// address of another scheme.
bool UrlToFileName(const QString& url, QString& fileName);
// `text` fit to stand inside an HTML attribute value.
QString HtmlEscape(const QString& text);

// The copy lives in a folder of its own (mode 0700) that only this user can
// enter; its file is created exclusively. Removed with the object.
class TTempCopy {
 public:
  TTempCopy();
  bool IsValid() const { return !fileName_.isEmpty(); }
  const QString& FileName() const { return fileName_; }
  const QString& Error() const { return error_; }
  // Replaces the copy's content; false with Error() on failure.
  bool Write(const QByteArray& bytes);

 private:
  std::unique_ptr<QTemporaryDir> dir_;
  QString fileName_;
  QString error_;
};

// Puts <base href="folder address"> (and target "_self") into an HTML text
// so that relative addresses resolve against the folder of `fileName`:
// after the opening <head> tag, else at the front. An existing BASE element
// keeps its place: its address is replaced. With `copyFileName` (the file
// the text is shown from), links within the page ("#name" in an A element)
// point at that file, so that they do not lead to the folder.
QString RebaseHtml(const QString& html, const QString& fileName, const QString& copyFileName = {});

}  // namespace pellucid::ui
