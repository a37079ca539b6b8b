// Start-up: the installer switches and the desktop entry, the arguments as
// the switches see them, command-line errors, and the hand-over between two
// real instances of the program.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <thread>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "core/ProductInfo.h"
#include "support/ScriptedBoxes.h"
#include "ui/app/AppData.h"
#include "ui/app/DesktopEntry.h"
#include "ui/app/SingleInstance.h"
#include "ui/app/Startup.h"
#include "ui/common/QtText.h"

using namespace pellucid;
using namespace pellucid::ui;

// Qt Test calls init before every test function, so each test gets a fresh temporary folder with
// its own settings, runtime and data folders.
class StartupTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> dir_;

  // The program as a user's desktop starts it, with its own settings and
  // runtime folders.
  QProcessEnvironment Environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the started program make its windows without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PELLUCID_SETTINGS_DIR"), dir_->path() + QStringLiteral("/settings"));
    // The single-instance socket is created in the runtime folder, which the hand-over tests wait
    // for.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_->path() + QStringLiteral("/run"));
    // The desktop entry is written under this data folder, which is where
    // desktopEntryIsWrittenAndRemoved looks for it.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir_->path() + QStringLiteral("/data"));
    return env;
  }
  void Start(QProcess& p, const QStringList& args) const {
    p.setProcessEnvironment(Environment());
    p.setWorkingDirectory(dir_->path());
    // Standard error goes straight through to the test's output, while standard output stays
    // readable through the QProcess.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(PELLUCID_GUI), args);
    // On failure QVERIFY returns only from Start, so the caller goes on and the failure is still
    // recorded.
    QVERIFY(p.waitForStarted());
  }
  int Run(const QStringList& args, int timeoutMs = 30000) const {
    QProcess p;
    Start(p, args);
    if (!p.waitForFinished(timeoutMs)) {
      p.kill();
      p.waitForFinished();
      // -1000 marks a timeout; it cannot be confused with a crash, which gives -1, or with any
      // exit code, which lies from 0 to 255.
      return -1000;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }

 private Q_SLOTS:
  // The help switches and --version print and end: no window, no settings.
  // The help goes to a terminal when there is one: `script` gives the
  // program one.
  void helpAndVersionPrintAndEndWithoutTouchingTheSettings_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("terminal");
    QTest::addColumn<QString>("expected");
    // Each help row looks for one word that the printed help is expected to contain; --version is
    // run without a terminal.
    QTest::newRow("/?") << QStringLiteral("/?") << true << QStringLiteral("project");
    QTest::newRow("-h") << QStringLiteral("-h") << true << QStringLiteral("oneinstance");
    QTest::newRow("--help") << QStringLiteral("--help") << true << QStringLiteral("settings");
    QTest::newRow("--version") << QStringLiteral("--version") << false
                               << QStringLiteral("Pellucid ") + ToQ(core::kProductVersion);
  }
  void helpAndVersionPrintAndEndWithoutTouchingTheSettings() {
    QFETCH(QString, argument);
    QFETCH(bool, terminal);
    QFETCH(QString, expected);
    QProcess p;
    p.setProcessEnvironment(Environment());
    p.setWorkingDirectory(dir_->path());
    // script -qec runs the command under a pseudo-terminal, quietly, and returns the command's
    // exit code; the typescript goes to /dev/null. The single quotes keep the shell that script
    // starts from expanding "/?" as a pattern.
    if (terminal)
      p.start(QStringLiteral("script"),
              {QStringLiteral("-qec"),
               QStringLiteral("'%1' '%2'").arg(QStringLiteral(PELLUCID_GUI), argument),
               QStringLiteral("/dev/null")});
    else
      p.start(QStringLiteral(PELLUCID_GUI), {argument});
    QVERIFY(p.waitForStarted());
    // A program that opened its window never ends by itself, so a 30 s wait tells the two cases
    // apart.
    if (!p.waitForFinished(30000)) {
      p.kill();
      p.waitForFinished();
      QFAIL("the program did not end: it opened its window");
    }
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out));
    // Nothing may create the settings folder that the environment names.
    QVERIFY(!QFileInfo::exists(dir_->path() + QStringLiteral("/settings")));
  }

  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    // The runtime folder is made owner-only, the mode a runtime folder is expected to have.
    QDir().mkpath(dir_->path() + QStringLiteral("/run"));
    QFile::setPermissions(dir_->path() + QStringLiteral("/run"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  }

  void versionTexts() {
    const TAppData release = TAppData::FromVersion(QStringLiteral("1.2.3"));
    // From the two cases here, the minor part is padded to two digits and the release part is
    // dropped; a pre-release suffix becomes "BETA".
    QCOMPARE(release.versionText, QStringLiteral("v 1.02"));
    QCOMPARE(release.productTitle, QStringLiteral("Pellucid v 1.02"));
    QCOMPARE(TAppData::FromVersion(QStringLiteral("2.15.0-beta1")).versionText, QStringLiteral("v 2.15 BETA"));
  }

  void installerSwitchesAreExactAndAlone() {
    // Only the exact lower-case switch as the one argument gives 0; other case, an extra switch or
    // no switch at all gives -1.
    QCOMPARE(InstallerSwitch({"pellucid", "/install"}), 0);
    QCOMPARE(InstallerSwitch({"pellucid", "/Install"}), -1);
    QCOMPARE(InstallerSwitch({"pellucid", "/INTEGRATE"}), -1);
    QCOMPARE(InstallerSwitch({"pellucid", "/install", "/autostart"}), -1);
    QCOMPARE(InstallerSwitch({"pellucid"}), -1);
  }

  void desktopEntryIsWrittenAndRemoved() {
    const QString entry = dir_->path() + QStringLiteral("/data/applications/pellucid-add.desktop");
    QCOMPARE(Run({QStringLiteral("/integrate")}), 0);
    QFile f(entry);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    QVERIFY(text.contains(QStringLiteral("Name=Add to Pellucid processing queue\n")));
    // The file arrives as an argument of its own, never inside another.
    QVERIFY(text.contains(QStringLiteral("Exec=") + QStringLiteral(PELLUCID_GUI) + QStringLiteral(" %f\n")));
    QVERIFY(text.contains(
        QStringLiteral("MimeType=text/html;application/xhtml+xml;application/x-php;inode/directory;\n")));
    QCOMPARE(Run({QStringLiteral("/uninstall")}), 0);
    QVERIFY(!QFile::exists(entry));
    // A data folder that cannot hold the entry is a failure, not silence.
    QFile blocker(dir_->path() + QStringLiteral("/data"));
    QDir(dir_->path() + QStringLiteral("/data")).removeRecursively();
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QVERIFY(Run({QStringLiteral("/integrate")}) != 0);
  }

  void execQuotesProgramPathsWithBlanks() {
    const QString text = DesktopEntryText(QStringLiteral("/opt/my apps/pel\"lucid"));
    // The path is quoted because of its blank; the quote inside it is escaped with a backslash,
    // and that backslash is doubled again by the entry's string escaping, leaving two backslashes
    // before the quote.
    QVERIFY(text.contains(QStringLiteral("Exec=\"/opt/my apps/pel\\\\\"lucid\" %f\n")));
    // With no blank the path stays unquoted, but % is doubled because a single % starts a field
    // code.
    QVERIFY(DesktopEntryText(QStringLiteral("/a/100%/p")).contains(QStringLiteral("Exec=/a/100%%/p %f")));
  }

  void freeStandingPathsAreTheFileToAdd() {
    const QString file = dir_->path() + QStringLiteral("/a b.html");
    QFile(file).open(QIODevice::WriteOnly);
    // The relative "a b.html" below is resolved against the current folder.
    QDir::setCurrent(dir_->path());
    const std::vector<std::string> args = ProgramArguments(
        {QStringLiteral("pellucid"), QStringLiteral("/autosave"), QStringLiteral("a b.html")});
    // Switches pass through unchanged, and a free-standing path becomes one /addfile= argument
    // with its absolute path, the blank kept inside it.
    QCOMPARE(args.size(), size_t{3});
    QCOMPARE(args[1], std::string("/autosave"));
    QCOMPARE(ToQ(args[2]), QStringLiteral("/addfile=") + file);
    // An absolute path is a path, not a switch.
    QCOMPARE(ToQ(ProgramArguments({QStringLiteral("pellucid"), QStringLiteral("/tmp")})[1]),
             QStringLiteral("/addfile=/tmp"));
  }

  void commandLineErrorsAreShownNotThrown() {
    // ReadCommandLine runs inside this process, so the settings folder is set in this process's
    // own environment.
    qputenv("PELLUCID_SETTINGS_DIR", (dir_->path() + QStringLiteral("/settings")).toUtf8());
    test::TScriptedBoxes boxes;
    // One OK answers the one error box.
    boxes.answers = {TModalResult::mrOk};
    // Giving /tray twice is an error: the result is a null pointer and a box, not an exception.
    QVERIFY(ReadCommandLine({"pellucid", "/tray", "/tray"}) == nullptr);
    QCOMPARE(boxes.shown.size(), size_t{1});
    QCOMPARE(boxes.shown[0].type, TMsgDlgType::mtError);
    QVERIFY(!boxes.LastText().isEmpty());
  }

  void secondInstanceHandsOverAndFirstKeepsTheFile() {
    const QString file = dir_->path() + QStringLiteral("/folder with blanks/page one.html");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile(file).open(QIODevice::WriteOnly);
    QProcess first;
    Start(first, {QStringLiteral("/autosave")});
    // The socket's name comes from batchMutexName; once it exists, the first instance is
    // listening.
    const QString socket = dir_->path() + QStringLiteral("/run/") + AppData().batchMutexName +
                           QStringLiteral(".socket");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);
    // The file given relative to the second instance's folder arrives whole.
    QCOMPARE(Run({QStringLiteral("folder with blanks/page one.html")}), 0);
    // Without a file the second instance asks the first to come forward.
    QCOMPARE(Run({}), 0);
    QCOMPARE(first.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    QVERIFY(first.waitForFinished(20000));
    QCOMPARE(first.exitCode(), 0);
    // The project classes have to be registered before a project file can be loaded in this
    // process.
    batch::RegisterProjectClasses();
    batch::TBatchConvOpt project;
    project.LoadFromFile(FromQ(dir_->path() + QStringLiteral("/settings/default.pelcd")));
    QCOMPARE(project.Count(), 1);
    // The one item holds the full absolute path, blanks and all.
    QCOMPARE(ToQ(project.Item(0)->RI.InputFileName), file);
  }

  void secondInstanceRunsWhenOneInstanceIsOff() {
    QProcess first;
    Start(first, {QStringLiteral("/autosave")});
    const QString socket = dir_->path() + QStringLiteral("/run/") + AppData().batchMutexName +
                           QStringLiteral(".socket");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 20000);
    QProcess second;
    Start(second, {QStringLiteral("/oneinstance=false")});
    // With /oneinstance=false the second instance does not hand over and end, so it is still
    // running after 3 s.
    QVERIFY(!second.waitForFinished(3000));
    // The second instance is stopped before the first.
    for (QProcess* p : {&second, &first}) {
      ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
      QVERIFY(p->waitForFinished(20000));
    }
  }

  void secondStartFindsTheFirst() {
    // TInstanceServer runs in this process and places its socket in the runtime folder, so that
    // folder is set here.
    qputenv("XDG_RUNTIME_DIR", (dir_->path() + QStringLiteral("/run")).toUtf8());
    TInstanceServer c(QStringLiteral("race"));
    // The first Start on a name finds no server and becomes First.
    QCOMPARE(c.Start(), TInstanceServer::TRole::First);
    QSignalSpy files(&c, &TInstanceServer::FileReceived);
    // The first instance answers from its event loop; the second runs on a
    // thread of its own so that this one can run it.
    bool second = false, sent = false;
    // The second side runs on its own thread because SendFile blocks for up to 10 s waiting for
    // the first to answer, and the first answers only while this thread's event loop runs, which
    // QTRY_COMPARE keeps turning.
    std::thread sender([&] {
      TInstanceServer d(QStringLiteral("race"));
      second = d.Start() == TInstanceServer::TRole::Second;
      sent = second && d.SendFile(QStringLiteral("/x/y z.html"), 10000);
    });
    QTRY_COMPARE(files.count(), 1);
    // second and sent are written by the thread, so they are read only after the join.
    sender.join();
    QVERIFY(second);
    QVERIFY(sent);
    QCOMPARE(files[0][0].toString(), QStringLiteral("/x/y z.html"));
  }
};

// QTEST_MAIN supplies main, which makes the application object and runs each private slot in turn.
QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
