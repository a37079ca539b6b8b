#pragma once

#include <QStringList>
#include <string>
#include <vector>

namespace pellucid::options {
class TCommandLineOptions;
}

namespace pellucid::ui {

// The installer switches "/install", "/integrate", "/uninstall", taken only
// as the single argument (program path first) and spelt exactly: the exit
// status of the work done, or -1 for any other command line.
int InstallerSwitch(const std::vector<std::string>& arguments);

// "--version", /?, -h and --help: the version or the help on standard
// output (the help in a box when no terminal is attached), then the exit
// status; -1 for any other command line. Nothing is read or written.
int InformationSwitch(const std::vector<std::string>& arguments);

// The arguments as the program's switches see them: a free-standing
// argument that names an existing file or folder is the file to add (made
// absolute), even when it starts with "/".
std::vector<std::string> ProgramArguments(const QStringList& arguments);

// Reads the command line into the program's single options object; an
// error of the command line is shown in an error box and gives null.
options::TCommandLineOptions* ReadCommandLine(const std::vector<std::string>& arguments);

// The desktop program's entry: installer switches, single instance, the
// debug trace log, the main window and the event loop. Returns the exit
// status.
int ProgramMain(int argc, char** argv);

}  // namespace pellucid::ui
