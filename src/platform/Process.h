#pragma once

// Starting other programs on the user's behalf: the post-cleaning command,
// an external editor, the desktop's "open".

#include <string>
#include <string_view>
#include <vector>

namespace pellucid::platform {

// Splits a command text into arguments: white space (codes 1 to 32)
// separates them, double quotes group a stretch that may hold blanks and are
// dropped, two double quotes inside a quoted stretch stand for one.
std::vector<std::string> SplitCommandLine(std::string_view text);

// Runs a user's command template for a file. The template is split into
// arguments first; then, inside single arguments, the first "!.!" becomes the
// file name, the first "!-!" the file's path (there are no short names here)
// and the first "<EC>" the decimal `showCode`. Because the program is
// started directly (never through a shell), no file name can add a command.
// `mode` 0 normal, 1 minimized, 2 maximized has no meaning for a program
// without windows and is passed on to nothing. Does not wait for the
// program. Returns true when it started; otherwise false with `showCode` set
// to -1 for an empty program or to the system's error code.
bool RunCommandTemplate(int mode, std::string_view commandTemplate, const std::string& fileName,
                        int& showCode);

// Opens a file or address with the desktop's default program (xdg-open).
// False with `errorCode` set when it could not be started.
bool ShellOpen(const std::string& target, int& errorCode);

}  // namespace pellucid::platform
