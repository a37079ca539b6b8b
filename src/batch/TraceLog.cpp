/*
 * Keeps one process-wide TraceState and writes each trace line to standard error, the open trace
 * file, both or neither. The switches are atomics so that Trace can return without locking when no
 * output is active. Opening, closing and naming the file, and the thread-name table, change only
 * under the mutex. No file is written until OpenTraceFile succeeds, and that needs
 * SetTraceFileOutput(true) first.
 */
#include "batch/TraceLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "core/StringUtils.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

namespace pellucid::batch {

namespace {

// The mutex guards fd, the names and threadNames; the atomics are also read without it.
struct TraceState {
  std::mutex mutex;
  std::atomic<bool> debuggerOutput{false};
  std::atomic<bool> traceFileOutput{false};
  std::atomic<bool> rewrite{false};
  // Lets Trace return without locking when there is nothing to do.
  std::atomic<bool> fileOpen{false};
  int fd = -1;
  std::string fileName;
  std::string secondFileName;
  std::string programName;
  std::vector<std::pair<pthread_t, std::string>> threadNames;
};

// Never destroyed: threads may still trace while the program exits.
TraceState& State() {
  static TraceState* state = new TraceState;
  return *state;
}

// The caller holds the mutex. Clearing fileName makes GetTraceFileName return empty after a close.
void CloseLocked(TraceState& s) {
  if (s.fd >= 0) ::close(s.fd);
  s.fd = -1;
  s.fileOpen = false;
  s.fileName.clear();
}

// False with errno set when the bytes could not all be written.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // A partial write continues with the remaining bytes, and an interrupted write is retried.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The longest prefix of at most maxBytes that does not cut a UTF-8 sequence.
std::string_view Utf8Prefix(std::string_view text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t end = maxBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

void Trace(std::string_view text) {
  TraceState& s = State();
  // Under the lock the file is tested through fd, which changes only under the mutex.
  if (!s.debuggerOutput && !s.fileOpen) return;
  std::lock_guard lock(s.mutex);
  if (s.debuggerOutput) {
    std::string line;
    if (!s.programName.empty()) line.append(s.programName).append(":");
    line.append("[EXE]:").append(text).append("\n");
    WriteAll(STDERR_FILENO, line);  // like a debugger channel, this never fails the caller
  }
  if (s.fd >= 0) {
    std::string line(text);
    line.push_back('\n');
    // The UTF-8 line passes through UTF-16 into multi-byte text for code page 0.
    std::string bytes = platform::WideToMultiByte(core::Utf8ToUtf16(line), 0);
    // The lock guard releases the mutex as the exception leaves.
    if (!WriteAll(s.fd, bytes)) throw platform::SystemError(errno);
  }
}

void SetDebuggerOutput(bool on) {
  State().debuggerOutput = on;
}
bool GetDebuggerOutput() {
  return State().debuggerOutput;
}

void SetTraceFileOutput(bool on) {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  s.traceFileOutput = on;
  // Switching on only sets the flag; an open file stays as it is.
  if (!on && s.fd >= 0) CloseLocked(s);
}
bool GetTraceFileOutput() {
  return State().traceFileOutput;
}

void SetRewriteTrace(bool on) {
  State().rewrite = on;
}
bool GetRewriteTrace() {
  return State().rewrite;
}

bool OpenTraceFile(const std::string& name) {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  // The current file is closed in every case, so a refused or failed open leaves no trace file
  // open.
  CloseLocked(s);
  if (name.empty()) return true;
  if (!s.traceFileOutput) return false;
  // O_APPEND places each write at the end of the file; with rewrite, O_TRUNC empties the file when
  // it is opened.
  int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (s.rewrite ? O_TRUNC : 0);
  int fd = ::open(name.c_str(), flags, 0666);
  if (fd < 0) return false;
  s.fd = fd;
  s.fileName = name;
  s.fileOpen = true;
  return true;
}

std::string GetTraceFileName() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  return s.fileName;
}

bool SetSecondTraceFileName(const std::string& name) {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  s.secondFileName = name;
  return true;
}

std::string GetSecondTraceFileName() {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  return s.secondFileName;
}

void SetDefaultTraceFileNames(const std::string& dataFolder) {
  std::string folder = platform::IncludeTrailingPathDelimiter(dataFolder);
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  // An open file keeps its name; the second name is always replaced.
  if (s.fd < 0) s.fileName = folder + std::string(kTraceFileName);
  s.secondFileName = folder + std::string(kSecondTraceFileName);
}

void SetTraceProgramName(std::string_view name) {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  s.programName = name;
}

void SetThreadTraceName(std::string_view name, pthread_t thread) {
  // Linux keeps 15 bytes and a terminating zero; a longer name is refused
  // outright, so it is cut, at a character boundary.
  std::string systemName(Utf8Prefix(name, 15));
  ::pthread_setname_np(thread, systemName.c_str());  // naming is a courtesy; failure is ignored
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  // A thread that is named again replaces its entry. Entries are never removed, so the table grows
  // with each distinct thread named.
  for (auto& entry : s.threadNames) {
    if (::pthread_equal(entry.first, thread)) {
      entry.second = name;
      return;
    }
  }
  s.threadNames.emplace_back(thread, std::string(name));
}

std::string GetThreadTraceName(pthread_t thread) {
  TraceState& s = State();
  std::lock_guard lock(s.mutex);
  for (const auto& entry : s.threadNames)
    if (::pthread_equal(entry.first, thread)) return entry.second;
  return {};
}

}  // namespace pellucid::batch
