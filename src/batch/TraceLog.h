#pragma once

// The program-wide trace: any thread hands it a line, which goes to the
// debugger output (standard error here), to the trace file, to both or to
// neither. Free functions over process-wide state.
//
// The trace file is written in the ANSI code page, one line per call ended
// by "\n" (the line end of this platform's text tools), each line written
// whole and unbuffered under a lock, so that lines of different threads
// never mix.

#include <pthread.h>

#include <string>
#include <string_view>

namespace pellucid::batch {

inline constexpr std::string_view kTraceFileName = "debuglog.txt";
inline constexpr std::string_view kSecondTraceFileName = "debuglog2.txt";

// Writes one line. Throws platform::SystemError when the trace file cannot
// be written.
void Trace(std::string_view text);

void SetDebuggerOutput(bool on);
bool GetDebuggerOutput();

// Switching it off closes an open trace file and clears its name; switching
// it on opens nothing until OpenTraceFile.
void SetTraceFileOutput(bool on);
bool GetTraceFileOutput();

// On: OpenTraceFile empties the file; off: it appends.
void SetRewriteTrace(bool on);
bool GetRewriteTrace();

// Closes the open trace file, then opens the named one. An empty name
// succeeds and leaves the trace file closed; with the trace file switch off
// any other name fails, as does a file that cannot be opened.
bool OpenTraceFile(const std::string& name);
std::string GetTraceFileName();

// The name that a companion program uses for its own trace; kept and shown
// only. Always true.
bool SetSecondTraceFileName(const std::string& name);
std::string GetSecondTraceFileName();

// The names of the two trace files in the data folder, set at start-up
// while no trace file is open.
void SetDefaultTraceFileNames(const std::string& dataFolder);

// The program name that prefixes debugger output ("Pellucid:[EXE]:text");
// until it is set, lines start with "[EXE]:".
void SetTraceProgramName(std::string_view name);

// Names a thread for debuggers and crash reports: the system keeps at most
// 15 bytes of it, the whole name is recorded here.
void SetThreadTraceName(std::string_view name, pthread_t thread = pthread_self());
// The recorded name, or empty.
std::string GetThreadTraceName(pthread_t thread = pthread_self());

}  // namespace pellucid::batch
