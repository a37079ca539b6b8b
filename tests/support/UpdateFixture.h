#pragma once

// What the tests of the update check share: a local server with a release
// file signed by a key made for the test (scripts/sign-update.sh), the
// description file that announces it, and recorders for the log, the
// message boxes and the update windows.

#include <stdio.h>
#include <stdlib.h>

#include <mutex>
#include <string>
#include <vector>

#include "batch/ConversionLogger.h"
#include "core/Format.h"
#include "services/UpdateInfo.h"
#include "services/WebUpdater.h"
#include "support/TestFiles.h"
#include "support/TestHttpServer.h"

namespace pellucid::test {

// Log lines and message boxes of the logger, in order.
class LogRecorder : public batch::IConversionLogSink, public batch::ILogMessageBox {
 public:
  void AddLogLine(const batch::TLogLine& line) override {
    std::lock_guard lock(mutex_);
    lines.push_back(line.message);
    icons.push_back(line.icon);
  }
  void ShowLogMessage(const std::string& text, batch::TLogMessageKind) override {
    std::lock_guard lock(mutex_);
    boxes.push_back(text);
  }
  std::vector<std::string> lines;
  std::vector<int> icons;
  std::vector<std::string> boxes;

 private:
  std::mutex mutex_;
};

// Answers the update windows from a script and records what they showed.
class ScriptedUpdateWindows : public services::IUpdateWindows {
 public:
  services::TUpdatePromptResult prompt = services::TUpdatePromptResult::upDoNotUpdate;
  bool changeLogAnswer = true;
  bool licenseAnswer = true;

  int prompts = 0;
  services::TUpdateVersion offered;
  std::string changeLogText, licenseText, savedFile, savedFolder;

  services::TUpdatePromptResult ShowUpdatePrompt(const services::TUpdateVersion&,
                                                 const services::TUpdateVersion& found) override {
    ++prompts;
    offered = found;
    return prompt;
  }
  bool ShowChangeLog(const std::string& file, bool, const services::TUpdateVersion&) override {
    changeLogText = ReadFile(file);
    return changeLogAnswer;
  }
  bool ShowLicense(const std::string& file, bool) override {
    licenseText = ReadFile(file);
    return licenseAnswer;
  }
  void UpdateSaved(const std::string& file, const std::string& folder) override {
    savedFile = file;
    savedFolder = folder;
  }
};

// The signed release and its server.
class UpdateSite {
 public:
  // A script that would leave a marker if anyone ran it.
  std::string release;
  std::string releaseSize, releaseCrc;  // as sign-update.sh printed them
  std::string publicKeyFile;
  TestHttpServer server;

  explicit UpdateSite(const TempDir& keys) {
    marker = keys.Path("ran-the-update");
    release = "#!/bin/sh\ntouch '" + marker + "'\n" + std::string(70000, '#') + "\n";
    const std::string priv = keys.Path("private.pem");
    publicKeyFile = keys.Path("public.pem");
    Run(std::string(PELLUCID_SIGN_UPDATE) + " --new-key '" + priv + "' '" + publicKeyFile + "'");
    const std::string file = keys.Path("pellucid-9.1.deb");
    WriteFile(file, release);
    const std::string printed = Run(std::string(PELLUCID_SIGN_UPDATE) + " '" + priv + "' '" + file + "'");
    releaseSize = Field(printed, "InstallFileSize=");
    releaseCrc = Field(printed, "InstallFileCRC=");
    signature = ReadFile(file + ".sig");
    server.Set("/dl/pellucid-9.1.deb", release);
    server.Set("/dl/pellucid-9.1.deb.sig", signature);
    server.Set("/changes.txt", "Version 9.1: faster.");
    server.Set("/license.txt", "You may use it.");
  }

  std::string marker;
  std::string signature;

  // A section of the description file; `version` "9.1.0.0" style.
  std::string Section(const std::string& name, const std::string& version, bool beta = false,
                      const std::string& omit = {}) const {
    int v[4] = {0, 0, 0, 0};
    sscanf(version.c_str(), "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
    const std::pair<std::string, std::string> keys[] = {
        {"IsBeta", beta ? "1" : "0"},
        {"MajorVersion", std::to_string(v[0])},
        {"MinorVersion", std::to_string(v[1])},
        {"Release", std::to_string(v[2])},
        {"Build", std::to_string(v[3])},
        {"InstallFileURL", server.Url("/dl/pellucid-9.1.deb")},
        {"InstallFileCRC", releaseCrc},
        {"InstallFileSize", releaseSize},
        {"LicenseAgreementURL", server.Url("/license.txt")},
        {"LicenseAgreementSize", "15"},
        {"LicenseAgreementIsRTF", "0"},
        {"ChangeInfoFileURL", server.Url("/changes.txt")},
        {"ChangeInfoIsRTF", "0"},
    };
    std::string text = "[" + name + "]\r\n";
    for (const auto& [key, value] : keys)
      if (key != omit) text += key + "=" + value + "\r\n";
    return text;
  }

  // The running version with one part raised.
  static std::string Newer() {
    const services::TUpdateVersion v = services::RunningVersion();
    return core::Format("%d.%d.%d.%d", {v.major, v.minor + 1, 0, 0});
  }
  static std::string Same() {
    const services::TUpdateVersion v = services::RunningVersion();
    return core::Format("%d.%d.%d.%d", {v.major, v.minor, v.release, v.build});
  }

  static std::string Run(const std::string& command) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[256];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
    return out;
  }
  static std::string Field(const std::string& text, const std::string& name) {
    const size_t at = text.find(name);
    if (at == std::string::npos) return {};
    const size_t start = at + name.size();
    return text.substr(start, text.find('\n', start) - start);
  }
};

}  // namespace pellucid::test
