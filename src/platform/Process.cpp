#include "platform/Process.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

namespace pellucid::platform {
namespace {

// Replaces the first occurrence of `placeholder` over all arguments, in
// argument order.
void ReplaceFirst(std::vector<std::string>& args, std::string_view placeholder,
                  const std::string& value) {
  for (size_t i = 0; i < args.size(); ++i) {
    const size_t at = args[i].find(placeholder);
    if (at == std::string::npos) continue;
    args[i].replace(at, placeholder.size(), value);
    return;
  }
}

// Starts the program without waiting; a detached thread collects its exit
// so that no zombie is left behind.
bool Spawn(const std::vector<std::string>& args, int& errorCode) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  if (rc != 0) {
    errorCode = rc;
    return false;
  }
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  errorCode = 0;
  return true;
}

}  // namespace

std::vector<std::string> SplitCommandLine(std::string_view text) {
  std::vector<std::string> args;
  size_t p = 0;
  const size_t n = text.size();
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  while (p < n) {
    while (p < n && blank(text[p])) ++p;
    if (p >= n) break;
    std::string arg;
    bool quoted = false;
    while (p < n && (quoted || !blank(text[p]))) {
      if (text[p] == '"') {
        if (quoted && p + 1 < n && text[p + 1] == '"') {
          arg.push_back('"');
          p += 2;
          continue;
        }
        quoted = !quoted;
        ++p;
        continue;
      }
      arg.push_back(text[p++]);
    }
    args.push_back(std::move(arg));
  }
  return args;
}

bool RunCommandTemplate(int /*mode*/, std::string_view commandTemplate,
                        const std::string& fileName, int& showCode) {
  std::vector<std::string> args = SplitCommandLine(commandTemplate);
  if (args.empty() || args[0].empty()) {
    showCode = -1;
    return false;
  }
  const std::string code = std::to_string(showCode);
  // A relative name that begins with "-" would reach the program as an
  // option: it is passed as "./-name".
  const std::string file =
      !fileName.empty() && fileName.front() == '-' ? "./" + fileName : fileName;
  ReplaceFirst(args, "!.!", file);
  ReplaceFirst(args, "!-!", file);
  ReplaceFirst(args, "<EC>", code);
  int error = 0;
  if (!Spawn(args, error)) {
    showCode = error;
    return false;
  }
  showCode = 33;  // anything above 32 means started
  return true;
}

bool ShellOpen(const std::string& target, int& errorCode) {
  return Spawn({"xdg-open", target}, errorCode);
}

}  // namespace pellucid::platform
