/*
 * Runs the program's start in a fixed order: one-shot switches that end at once, the Qt
 * application, the command-line options, the single-instance handshake, trace logging, the main
 * window and the signal watcher. A second instance only forwards its file or an activation request
 * and then exits. The first keeps serving later instances through signals wired to the main
 * window. The browser list is loaded before the window starts and saved after the event loop ends.
 */
#include "ui/app/Startup.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "batch/BatchConvOpt.h"
#include "batch/TraceLog.h"
#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "options/CommandLineOptions.h"
#include "options/ParamParser.h"
#include "platform/SettingsFolder.h"
#include "ui/app/AppData.h"
#include "ui/app/DesktopEntry.h"
#include "ui/app/SingleInstance.h"
#include "ui/common/BrowserList.h"
#include "ui/common/CommonObjects.h"
#include "ui/services/ServiceWindows.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/main/MainWindow.h"

namespace pellucid::ui {

namespace {

// Debug log files that cannot be set are reported in boxes, and the program carries on.
void SetUpTraceLog(const options::TCommandLineOptions& options) {
  batch::SetTraceProgramName("pellucid");
  batch::SetDefaultTraceFileNames(options.SettingsFolder());
  batch::SetRewriteTrace(options.RewriteDebugLog());
  batch::SetDebuggerOutput(options.OutputDebugString());
  batch::SetTraceFileOutput(options.UseDebugLogFile());
  if (!options.UseDebugLogFile()) return;
  if (!batch::OpenTraceFile(options.DebugLogFileName()))
    Boxes().MessageBox(nullptr, QStringLiteral("Unable to set debug log file name to %1").arg(ToQ(options.DebugLogFileName())),
                       TMsgDlgType::mtError, mbOK, QStringLiteral("Error"));
  if (!batch::SetSecondTraceFileName(options.DebugLogFileName2()))
    Boxes().MessageBox(nullptr, QStringLiteral("Unable to set debug log file 2 name to %1").arg(ToQ(options.DebugLogFileName2())),
                       TMsgDlgType::mtError, mbOK, QStringLiteral("Error"));
}

// SIGTERM, SIGHUP and SIGINT close the program as its close box does
// (the save query included); a second one ends it at once.
class TSignalWatcher {
 public:
  explicit TSignalWatcher(QWidget* window) {
    if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
    writeEnd_ = pipe_[1];
    struct sigaction action {};
    // A lambda without captures converts to a plain signal handler, which is why the state it uses
    // is static. It only sets a flag and writes one byte to the pipe, leaving the real work to the
    // event loop. While the flag is still set, a further signal ends the process with status 128 +
    // SIGTERM, whichever signal it was.
    action.sa_handler = [](int) {
      const char c = 1;
      if (received_) ::_exit(128 + SIGTERM);
      received_ = 1;
      [[maybe_unused]] ssize_t n = ::write(writeEnd_, &c, 1);
    };
    sigemptyset(&action.sa_mask);
    for (int s : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(s, &action, nullptr);
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, window, [this, window] {
      char buffer[16];
      // The read end is non-blocking, so draining stops as soon as the pipe is empty.
      while (::read(pipe_[0], buffer, sizeof buffer) > 0) {
      }
      // Clearing the flag lets the next signal ask again instead of ending the program.
      if (!window->close()) received_ = 0;  // the user kept the program open
    });
  }
  ~TSignalWatcher() {
    // The notifier goes before the pipe it watches is closed, and the default handlers return
    // before the write end disappears.
    notifier_.reset();
    for (int s : {SIGTERM, SIGHUP, SIGINT}) ::signal(s, SIG_DFL);
    for (int fd : pipe_)
      if (fd >= 0) ::close(fd);
  }

 private:
  static inline volatile sig_atomic_t received_ = 0;
  static inline int writeEnd_ = -1;
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

int InstallerSwitch(const std::vector<std::string>& arguments) {
  // -1 means no installer switch, so the caller goes on. A switch counts only when it is the
  // single argument.
  if (arguments.size() != 2) return -1;
  const std::string& arg = arguments[1];
  if (arg == "/install") return 0;
  if (arg != "/integrate" && arg != "/uninstall") return -1;
  QString error;
  const bool ok = arg == "/integrate"
                      ? IntegrateWithDesktop(ToQ(platform::ExecutablePath()), error)
                      : RemoveDesktopIntegration(error);
  if (!ok) std::fprintf(stderr, "pellucid: %s\n", error.toLocal8Bit().constData());
  return ok ? 0 : 1;
}

// Only the first argument after the program name that names an existing file or folder becomes
// "/addfile=" plus its absolute path; e.g. with both files existing, "pellucid a.html b.html"
// turns a.html into an /addfile argument and passes b.html unchanged.
std::vector<std::string> ProgramArguments(const QStringList& qtArguments) {
  std::vector<std::string> arguments;
  bool haveFile = false;
  for (qsizetype i = 0; i < qtArguments.size(); ++i) {
    const QString& arg = qtArguments[i];
    if (i > 0 && !haveFile && !arg.isEmpty() && QFileInfo::exists(arg)) {
      haveFile = true;
      arguments.push_back("/addfile=" + FromQ(QFileInfo(arg).absoluteFilePath()));
      continue;
    }
    arguments.push_back(FromQ(arg));
  }
  return arguments;
}

options::TCommandLineOptions* ReadCommandLine(const std::vector<std::string>& arguments) {
  try {
    return &options::InitCommandLineOptions(arguments, batch::kProjectFileExtension, &Boxes());
  } catch (const std::exception& e) {
    Boxes().MessageBox(nullptr, DisplayText(e.what()), TMsgDlgType::mtError, mbOK,
                       QStringLiteral("Error"));
    return nullptr;
  }
}

int InformationSwitch(const std::vector<std::string>& arguments) {
  for (size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i] == "--version") {
      std::printf("%s %s\n", std::string(core::kProductName).c_str(),
                  std::string(core::kProductVersion).c_str());
      return 0;
    }
  const std::string help = options::CommandLineHelp(arguments);
  if (help.empty()) return -1;
  // Started from a terminal: the help goes there; from the desktop: a box.
  if (::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO) || ::isatty(STDERR_FILENO)) {
    std::fwrite(help.data(), 1, help.size(), stdout);
    std::fflush(stdout);
    return 0;
  }
  // A minimal QApplication exists here only so that the help box can be shown.
  int argc = 1;
  char name[] = "pellucid";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  Boxes().MessageBox(nullptr, ToQ(help), TMsgDlgType::mtInformation, mbOK,
                     ToQ(core::kProductName));
  return 0;
}

int ProgramMain(int argc, char** argv) {
  const std::vector<std::string> arguments(argv, argv + argc);
  // For both switch functions, -1 means go on; any other value is the exit status.
  const int installer = InstallerSwitch(arguments);
  if (installer >= 0) return installer;
  // The help and the version end the program before anything is read or
  // written.
  const int information = InformationSwitch(arguments);
  if (information >= 0) return information;

  // The built-in browser's engine refuses to run as root with its sandbox,
  // and shares its GL contexts with the widgets.
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // This attribute must be set before the QApplication is constructed.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Pellucid"));
  // No display name: the window manager would append it to every caption.
  QApplication::setApplicationVersion(AppData().versionText.mid(2));
  QApplication::setWindowIcon(ProgramIcon());
  batch::RegisterProjectClasses();

  options::TCommandLineOptions* options = ReadCommandLine(ProgramArguments(QApplication::arguments()));
  // Options that cannot be read were already reported in a box; the exit status is 2.
  if (!options) return 2;

  TInstanceServer instances(AppData().batchMutexName);
  switch (instances.Start()) {
    case TInstanceServer::TRole::Second:
      // A second instance with a file hands it over and exits with 0 once it is acknowledged, or 1
      // if not. Without a file, it activates the first instance only when just one instance is
      // allowed; otherwise it runs on as its own window.
      if (!options->FileToAdd().empty()) {
        if (instances.SendFile(ToQ(options->FileToAdd()))) return 0;
        Boxes().Error(nullptr, QStringLiteral("The running Pellucid did not take \"%1\".")
                                   .arg(ToQ(options->FileToAdd())));
        return 1;
      }
      if (options->AllowOnlyOneInstance) return instances.SendActivate() ? 0 : 1;
      break;  // several instances may run
    case TInstanceServer::TRole::Failed:
      // Without the socket the program still runs, only without handing files between instances.
      batch::Trace("Single instance: unable to use " + FromQ(instances.SocketPath()));
      break;
    case TInstanceServer::TRole::First:
      break;
  }

  SetUpTraceLog(*options);
  batch::SetThreadTraceName("Main");
  InstallStartupUpdateCheck();
  TfmMain window(*options);
  // The connections exist before the event loop runs, so messages from later instances reach the
  // window once app.exec starts.
  QObject::connect(&instances, &TInstanceServer::FileReceived, &window, &TfmMain::AddFileFromInstance);
  QObject::connect(&instances, &TInstanceServer::ActivateRequested, &window, &TfmMain::BringToFront);
  TSignalWatcher signalWatcher(&window);
  TCommonObjects::Instance().Browsers().Load(BrowserListFileName());
  window.Start();
  const int status = app.exec();
  TCommonObjects::Instance().Browsers().Save(BrowserListFileName());
  return status;
}

}  // namespace pellucid::ui
