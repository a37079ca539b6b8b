// The windows of the application services: About, system information,
// debug log settings, and the update check's windows against a local server.

#include <QCheckBox>
#include <QClipboard>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <QTextEdit>

// Path to the signing script, built from PELLUCID_TEST_DATA. It is defined ahead of the includes,
// so every header included after it sees the macro.
#define PELLUCID_SIGN_UPDATE PELLUCID_TEST_DATA "/../../scripts/sign-update.sh"

#include "batch/BatchConvOpt.h"
#include "batch/ConversionLogger.h"
#include "batch/TraceLog.h"
#include "engine/Options.h"
#include "options/IniFile.h"
#include "services/WebUpdater.h"
#include "support/ScopedEnv.h"
#include "support/ScriptedBoxes.h"
#include "support/TestFiles.h"
#include "support/UpdateFixture.h"
#include "ui/common/QtText.h"
#include "ui/services/AboutWindow.h"
#include "ui/services/DebugLogSettings.h"
#include "ui/services/ServiceWindows.h"
#include "ui/services/SystemInfoWindow.h"
#include "ui/services/UpdateWindows.h"

using namespace pellucid;
using namespace pellucid::ui;
using Boxes_ = pellucid::ui::test::TScriptedBoxes;

namespace {

// Finds a named child widget of type T. If the child is absent it logs a warning naming the child
// and returns null, so a renamed widget shows in the output before the test dereferences it.
template <typename T>
T* Child(QWidget* w, const char* name) {
  T* child = w->findChild<T*>(QLatin1String(name));
  if (!child) qWarning("no child %s", name);
  return child;
}

// Fixed system sources: files under the test data root, set values in place of the system's own,
// and one 1280 x 800 screen. This keeps the system-info report independent of the machine running
// the test.
services::TSystemSources FixtureSources() {
  services::TSystemSources s;
  s.root = std::string(PELLUCID_TEST_DATA) + "/services/root";
  s.sysname = "Linux";
  s.machine = "x86_64";
  s.screens = {{1280, 800, 24, 96, 60, "Virtual-1"}};
  return s;
}

}  // namespace

class ServiceWindowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Every test in this class shares the folder settings_ as its settings folder, set once before
  // the first test.
  void initTestCase() { qputenv("PELLUCID_SETTINGS_DIR", QByteArray::fromStdString(settings_.Path())); }

  void aboutTexts() {
    // Build numbers are padded to at least three digits: 7 becomes "007", and 1234 stays as it is.
    QCOMPARE(TfmAbout::BuildText(7), QStringLiteral("Build 007"));
    QCOMPARE(TfmAbout::BuildText(1234), QStringLiteral("Build 1234"));
    // Dates given as year-month-day are shown in parentheses as day.month.year.
    QCOMPARE(TfmAbout::BuildDateText(QStringLiteral("2026-03-09")), QStringLiteral("(09.03.2026)"));
    QCOMPARE(TfmAbout::LinkTarget(QStringLiteral("www.example.org")), QStringLiteral("https://www.example.org"));
    QCOMPARE(TfmAbout::LinkTarget(QStringLiteral("help@example.org")), QStringLiteral("mailto:help@example.org"));
    QCOMPARE(TfmAbout::LinkTarget(QStringLiteral("mailto:help@example.org")),
             QStringLiteral("mailto:help@example.org"));
    QCOMPARE(TfmAbout::LinkTarget(QStringLiteral("https://example.org/")), QStringLiteral("https://example.org/"));
  }

  void aboutEscapeWritesTheUpdateSettingsBack() {
    services::TWebUpdater updater(46000);
    updater.AutoUpdate = true;
    updater.AutoUpdateInterval = 7;
    TfmAbout about(nullptr, nullptr, &updater);
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QCOMPARE(about.windowTitle(), QStringLiteral("Pellucid - About"));
    QVERIFY(Child<QLabel>(&about, "lbProgramName")->text().startsWith(QStringLiteral("Pellucid v ")));
    QVERIFY(Child<QLabel>(&about, "lbBuild")->text().contains(QRegularExpression(QStringLiteral("^Build \\d{3,}$"))));
    auto* beta = Child<QCheckBox>(&about, "cbCheckForBeta");
    beta->setChecked(true);
    // The beta box writes to the updater as soon as it is toggled; the interval and auto-update
    // values are written only when the window closes.
    QVERIFY(updater.CheckForBeta);  // at once
    Child<QSpinBox>(&about, "seInterval")->setValue(12);
    Child<QCheckBox>(&about, "cbAutoUpdate")->setChecked(false);
    // Unchecking auto-update disables the interval box.
    QVERIFY(!Child<QSpinBox>(&about, "seInterval")->isEnabled());
    // Esc closes the window with an Accepted result and writes back AutoUpdate false and interval
    // 12.
    QTest::keyClick(&about, Qt::Key_Escape);
    QVERIFY(!about.isVisible());
    QCOMPARE(about.result(), int(QDialog::Accepted));
    QCOMPARE(updater.AutoUpdate, false);
    QCOMPARE(updater.AutoUpdateInterval, 12);
  }

  // Without an updater, the update group and the Check-now button are absent, so the window's
  // preferred height is smaller.
  void aboutWithoutUpdaterIsShorter() {
    services::TWebUpdater updater(46000);
    TfmAbout with(nullptr, nullptr, &updater);
    TfmAbout without(nullptr, nullptr, nullptr);
    QVERIFY(Child<QGroupBox>(&with, "gbUpdates"));
    QVERIFY(!without.findChild<QGroupBox*>(QStringLiteral("gbUpdates")));
    QVERIFY(!without.findChild<QPushButton*>(QStringLiteral("btnCheckNow")));
    QVERIFY(without.sizeHint().height() < with.sizeHint().height());
  }

  void systemInfoReportCopyAndSave() {
    Boxes_ boxes;
    batch::TBatchConvOpt project(engine::TOpt::StaticClassInfo());
    const services::TSystemSources sources = FixtureSources();
    // The report is built from the project and the fixture sources.
    TfmSystemInfo info(nullptr, &project, nullptr, &sources);
    QCOMPARE(info.windowTitle(), QStringLiteral("Pellucid - System Info"));
    const QString text = info.Report()->toPlainText();
    QVERIFY(text.startsWith(QStringLiteral("Pellucid:\n  Pellucid version:\tPellucid v ")));
    QVERIFY(text.contains(QStringLiteral("\nOS:\n")));
    // Each entry is a name, a tab, the value and a trailing space; KernelRelease reads (none)
    // here.
    QVERIFY(text.contains(QStringLiteral("  PrettyName:\tTestix GNU/Linux 12 (fixture) \n")));
    QVERIFY(text.contains(QStringLiteral("  KernelRelease:\t(none) \n")));
    // The project appears under "--Current project--", starting with its [Batch.Items] section.
    QVERIFY(text.contains(QStringLiteral("\n--Current project--\n[Batch.Items]\n")));
    QVERIFY(!text.contains(QStringLiteral("ProductID")));

    // Copy puts the whole report on the clipboard and leaves no selection behind in the report.
    info.Copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), text);
    QVERIFY(!info.Report()->textCursor().hasSelection());

    const QString file = QString::fromStdString(settings_.Path("sysinfo.txt"));
    // SaveAs takes this queued name after asking with the title and default name checked below.
    boxes.saveFiles.push_back(file);
    info.SaveAs();
    QCOMPARE(boxes.fileRequests.back().title, QStringLiteral("Select file to where to save system information"));
    QCOMPARE(boxes.fileRequests.back().fileName, QStringLiteral("sysinfo.txt"));
    const std::string bytes = pellucid::test::ReadFile(file.toStdString());
    // The file begins with FF FE, the UTF-16 little-endian byte order mark. It then holds the
    // report with one final newline added and every newline written as CR LF. It is decoded from
    // byte 2 as (size - 2) / 2 code units.
    QCOMPARE(bytes.substr(0, 2), std::string("\xFF\xFE"));
    QString expected = text + QStringLiteral("\n");
    expected.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QCOMPARE(QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2),
             expected);
    QCOMPARE(boxes.unexpected, 0);
  }

  void systemInfoToolMissingShowsTheSystemError() {
    Boxes_ boxes;
    // With PATH pointing at a folder that does not exist, the tool that ViewMoreInfo runs cannot
    // be found. The error box shows the system's message.
    pellucid::test::ScopedEnv path("PATH", "/nonexistent");
    const services::TSystemSources sources = FixtureSources();
    TfmSystemInfo info(nullptr, nullptr, nullptr, &sources);
    // Without a project, the report has no current-project section.
    QVERIFY(!info.Report()->toPlainText().contains(QStringLiteral("--Current")));
    boxes.answers.push_back(TModalResult::mrOk);
    info.ViewMoreInfo();
    QCOMPARE(boxes.shown.size(), size_t(1));
    QCOMPARE(boxes.shown[0].type, TMsgDlgType::mtError);
    QCOMPARE(boxes.LastText(), QStringLiteral("No such file or directory"));
  }

  void debugLogSettings() {
    Boxes_ boxes;
    const std::string folder = settings_.Path();
    // File output is turned on and trace.txt opened first, so the dialog starts from an open trace
    // file.
    batch::SetTraceFileOutput(true);
    QVERIFY(batch::OpenTraceFile(folder + "/trace.txt"));
    {
      TfmDebugLogSettings dialog;
      QVERIFY(Child<QCheckBox>(&dialog, "cbWriteDebugLogToFile")->isChecked());
      QCOMPARE(Child<QLineEdit>(&dialog, "edDebugLogFile")->text(), QString::fromStdString(folder + "/trace.txt"));
      // The second file field is hidden.
      QVERIFY(Child<QLineEdit>(&dialog, "edDebugLogFile2")->isHidden());
      // Unchecking closes the trace file and opens none.
      Child<QCheckBox>(&dialog, "cbWriteDebugLogToFile")->setChecked(false);
      // Unchecking disables the name field. Accept then turns file output off and clears the name,
      // with no box shown.
      QVERIFY(!Child<QLineEdit>(&dialog, "edDebugLogFile")->isEnabled());
      dialog.accept();
      QVERIFY(!batch::GetTraceFileOutput());
      QVERIFY(batch::GetTraceFileName().empty());
      QVERIFY(boxes.shown.empty());
    }
    {
      // A file in a missing folder: the error, and the switches set anyway.
      TfmDebugLogSettings dialog;
      Child<QCheckBox>(&dialog, "cbWriteDebugLogToFile")->setChecked(true);
      Child<QCheckBox>(&dialog, "cbEnableOutputDebugString")->setChecked(true);
      const QString missing = QString::fromStdString(folder + "/no/such/folder/log.txt");
      Child<QLineEdit>(&dialog, "edDebugLogFile")->setText(missing);
      boxes.answers.push_back(TModalResult::mrOk);
      // A file in a missing folder gives one error box (answered OK), yet both switches end up on.
      // The test turns them off so the next block starts clean.
      dialog.accept();
      QCOMPARE(boxes.LastText(), QStringLiteral("Unable to set debug log file name to ") + missing);
      QVERIFY(batch::GetTraceFileOutput());
      QVERIFY(batch::GetDebuggerOutput());
      batch::SetDebuggerOutput(false);
      batch::SetTraceFileOutput(false);
    }
    {
      TfmDebugLogSettings dialog;
      const QString missing = QString::fromStdString(folder + "/not-yet.txt");
      Child<QLineEdit>(&dialog, "edDebugLogFile")->setText(QStringLiteral("  ") + missing);
      boxes.answers.push_back(TModalResult::mrOk);
      // View(0) checks the first field. The name is reported without its leading spaces, and
      // because the file does not exist the box says so.
      dialog.View(0);
      QCOMPARE(boxes.LastText(), QStringLiteral("Debug log file (%1) does not exist").arg(missing));
      // Browse starts in the name's folder with the name preselected.
      boxes.saveFiles.push_back(QStringLiteral(" /tmp/chosen.txt "));
      // Browse trims the chosen name before writing it to the field.
      dialog.Browse(0);
      QCOMPARE(boxes.fileRequests.back().directory, QString::fromStdString(folder));
      QCOMPARE(boxes.fileRequests.back().fileName, QStringLiteral("not-yet.txt"));
      QCOMPARE(Child<QLineEdit>(&dialog, "edDebugLogFile")->text(), QStringLiteral("/tmp/chosen.txt"));
    }
    QCOMPARE(boxes.unexpected, 0);
  }

  void updateCheckShowsItsWindowsInOrder() {
    Boxes_ boxes;
    pellucid::test::TempDir keys;
    pellucid::test::UpdateSite site(keys);
    site.server.Set("/changes.txt", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Version 9.1\\par faster\\'e9}");
    std::string ini = site.Section("Main", pellucid::test::UpdateSite::Newer());
    // Replaces the 17 characters of "ChangeInfoIsRTF=0" with "ChangeInfoIsRTF=1", so the change
    // log served above is read as RTF.
    ini.replace(ini.find("ChangeInfoIsRTF=0"), 17, "ChangeInfoIsRTF=1");
    site.server.Set("/update_info.ini", ini);
    services::TWebUpdater updater(46000);
    updater.WorkFolder = settings_.Path("work");
    updater.PublicKeyFile = site.publicKeyFile;
    updater.UpdateFileURL = site.server.Url("/update_info.ini");

    QString yours, found, changeLog, license;
    // Handlers are taken in the order the dialogs open: update prompt, change log, then licence.
    boxes.dialogs.push_back([&](QDialog* d) {
      yours = Child<QLabel>(d, "lbYourVersion")->text();
      found = Child<QLabel>(d, "lbNewVersion")->text();
      return 2;  // View Change Log
    });
    boxes.dialogs.push_back([&](QDialog* d) {
      changeLog = Child<QTextBrowser>(d, "reDocument")->toPlainText();
      return int(QDialog::Accepted);  // Update Now
    });
    boxes.dialogs.push_back([&](QDialog* d) {
      license = Child<QTextBrowser>(d, "reDocument")->toPlainText();
      return int(QDialog::Rejected);  // Decline
    });
    // Declining the licence ends the check with no message box, as the zero box count below
    // confirms.
    CheckForUpdatesNow(nullptr, updater, true);
    QCOMPARE(boxes.dialogNames,
             QStringList({QStringLiteral("fmUpdatePrompt"), QStringLiteral("fmChangeLog"), QStringLiteral("fmLicense")}));
    const auto section = services::ReadUpdateSection(options::TIniFile::FromText(ini), "Main");
    QVERIFY(section.has_value());
    QCOMPARE(found, QString::fromStdString(section->version.DisplayText()));
    QCOMPARE(yours, QString::fromStdString(services::RunningVersion().DisplayText()));
    // The RTF control words are dropped, \par becomes a newline, and the escaped character comes
    // through as the character in the expected string.
    QCOMPARE(changeLog, QString::fromUtf8("Version 9.1\nfaster\xC3\xA9"));
    QCOMPARE(license, QStringLiteral("You may use it."));
    QCOMPARE(int(boxes.shown.size()), 0);

    // An interactive check with nothing newer says so in a box; a missing
    // file on the server is an error box.
    site.server.Set("/update_info.ini", site.Section("Main", pellucid::test::UpdateSite::Same()));
    boxes.answers.push_back(TModalResult::mrOk);
    CheckForUpdatesNow(nullptr, updater, true);
    QCOMPARE(boxes.LastText(), QStringLiteral("Your version is up to date. No update is necessary."));
    QCOMPARE(boxes.shown.back().type, TMsgDlgType::mtInformation);
    // A URL with no file behind it gives an error box with the HTTP status and the URL.
    updater.UpdateFileURL = site.server.Url("/gone.ini");
    boxes.answers.push_back(TModalResult::mrOk);
    CheckForUpdatesNow(nullptr, updater, true);
    QCOMPARE(boxes.LastText(), QStringLiteral("HTTP error #404 on ") + QString::fromStdString(updater.UpdateFileURL));
    QCOMPARE(boxes.shown.back().type, TMsgDlgType::mtError);
    QCOMPARE(boxes.unexpected, 0);
  }

  void progressWithoutLengthRunsIndeterminate() {
    TUpdateProgressDialog progress;
    progress.SetStageProgress(40);
    // Events are processed before each read of the bar so the new value has reached it.
    QCoreApplication::processEvents();
    auto* bar = Child<QProgressBar>(&progress, "pbProgress");
    QCOMPARE(bar->value(), 40);
    // -1 sets the maximum to 0, which in a QProgressBar with minimum 0 shows a busy indicator with
    // no length.
    progress.SetStageProgress(-1);
    QCoreApplication::processEvents();
    QCOMPARE(bar->maximum(), 0);
    // Esc asks the worker to stop but leaves the window until it has.
    bool cancelled = false;
    progress.onCancel = [&] { cancelled = true; };
    progress.show();
    // Esc calls onCancel, yet the window stays visible.
    QTest::keyClick(&progress, Qt::Key_Escape);
    QVERIFY(cancelled);
    QVERIFY(progress.isVisible());
  }

 private:
  // One temporary folder for the whole test object. It serves as the settings folder and holds
  // files the tests write, and it lives as long as the test object.
  pellucid::test::TempDir settings_;
};

// Creates the application and runs every private slot as a test. The moc include is needed for the
// Q_OBJECT class declared in this file.
QTEST_MAIN(ServiceWindowsTest)
#include "ServiceWindowsTest.moc"
