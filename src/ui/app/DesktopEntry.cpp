#include "ui/app/DesktopEntry.h"
#include "platform/SafeWrite.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

namespace pellucid::ui {

namespace {

// The desktop entry format's rule for arguments of Exec: quoted when they
// hold reserved characters, with the characters that stay special inside
// double quotes escaped; every "%" doubled so it is no field code.
QString ExecArgument(const QString& argument) {
  QString escaped = argument;
  escaped.replace(QLatin1Char('%'), QStringLiteral("%%"));
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  bool quote = false;
  for (QChar c : escaped)
    if (reserved.contains(c)) quote = true;
  if (!quote) return escaped;
  QString quoted;
  for (QChar c : escaped) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    quoted += c;
  }
  // Inside the key's value a backslash is itself escaped once more.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void RefreshDatabase(const QString& folder) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
  if (!tool.isEmpty()) QProcess::execute(tool, {QStringLiteral("-q"), folder});
}

}  // namespace

QString DesktopApplicationsFolder() {
  QString data = qEnvironmentVariable("XDG_DATA_HOME");
  // The XDG Base Directory rules take only an absolute path in the
  // variable; anything else counts as unset.
  if (data.isEmpty() || !QDir::isAbsolutePath(data))
    data = QDir::homePath() + QStringLiteral("/.local/share");
  return data + QStringLiteral("/applications");
}

QString DesktopEntryText(const QString& programPath) {
  return QStringLiteral(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Version=1.0\n"
             "Name=%1\n"
             "GenericName=HTML clean-up\n"
             "Comment=Adds the file or folder to the list of the running Pellucid\n"
             "Icon=pellucid\n"
             "Exec=%2 %f\n"
             "TryExec=%3\n"
             "Terminal=false\n"
             "NoDisplay=true\n"
             "MimeType=text/html;application/xhtml+xml;application/x-php;inode/directory;\n"
             "Categories=Development;WebDevelopment;\n")
      .arg(QString::fromLatin1(kShellVerb), ExecArgument(programPath), programPath);
}

bool IntegrateWithDesktop(const QString& programPath, QString& error) {
  const QString folder = DesktopApplicationsFolder();
  if (!QDir().mkpath(folder)) {
    error = QStringLiteral("Unable to create the folder %1").arg(folder);
    return false;
  }
  const QString fileName = folder + QLatin1Char('/') + QString::fromLatin1(kDesktopEntryName);
  std::string message;
  if (!platform::WriteFileSafely(fileName.toStdString(),
                                 DesktopEntryText(programPath).toUtf8().toStdString(), &message)) {
    error = QStringLiteral("Unable to write %1: %2").arg(fileName, QString::fromStdString(message));
    return false;
  }
  RefreshDatabase(folder);
  return true;
}

bool RemoveDesktopIntegration(QString& error) {
  const QString folder = DesktopApplicationsFolder();
  QFile file(folder + QLatin1Char('/') + QString::fromLatin1(kDesktopEntryName));
  if (file.exists() && !file.remove()) {
    error = QStringLiteral("Unable to remove %1: %2").arg(file.fileName(), file.errorString());
    return false;
  }
  RefreshDatabase(folder);
  return true;
}

}  // namespace pellucid::ui
