#pragma once

// The desktop's "open with" command for HTML files and folders: a
// freedesktop desktop entry that starts the program with the file as an
// argument of its own, so that the running instance adds it to its list.

#include <QString>

namespace pellucid::ui {

inline constexpr const char* kDesktopEntryName = "pellucid-add.desktop";
inline constexpr const char* kShellVerb = "Add to Pellucid processing queue";

// $XDG_DATA_HOME/applications, else ~/.local/share/applications.
QString DesktopApplicationsFolder();

// The entry's text for a program path.
QString DesktopEntryText(const QString& programPath);

// Writes (or removes) the entry and refreshes the desktop's database when
// update-desktop-database is installed. False with `error` when the file
// could not be written (or removed).
bool IntegrateWithDesktop(const QString& programPath, QString& error);
bool RemoveDesktopIntegration(QString& error);

}  // namespace pellucid::ui
