#pragma once

namespace pellucid::ui {

// The desktop program's entry: installer switches, single instance, the
// debug trace log, the main window and the event loop. Returns the exit
// status.
int ProgramMain(int argc, char** argv);

}  // namespace pellucid::ui
