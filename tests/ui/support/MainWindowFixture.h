#pragma once

// What the suites that drive the main window share: a private folder with a
// settings folder inside, scripted message boxes, and windows made the way
// the program makes them (the command line first). A suite derives from the
// fixture next to QObject and calls SetUpWindowTest() from its init() slot
// and TearDownWindowTest() from its cleanup() slot.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "options/CommandLineOptions.h"
#include "support/ScriptedBoxes.h"
#include "ui/common/QtText.h"
#include "ui/main/MainWindow.h"

namespace pellucid::ui::test {

inline void WriteText(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

inline QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

template <typename Boxes = TScriptedBoxes>
class TMainWindowFixture {
 protected:
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<Boxes> boxes_;
  std::unique_ptr<options::TCommandLineOptions> options_;

  QString Settings() const { return dir_->path() + QStringLiteral("/settings"); }
  QString Path(const QString& name) const { return dir_->path() + QLatin1Char('/') + name; }

  void SetUpWindowTest() {
    dir_ = std::make_unique<QTemporaryDir>();
    qputenv("PELLUCID_SETTINGS_DIR", Settings().toUtf8());
    boxes_ = std::make_unique<Boxes>();
  }

  // Fails the test when a box came that the test did not answer.
  void TearDownWindowTest() {
    const int unexpected = boxes_->unexpected;
    const QString last = boxes_->LastText();
    boxes_.reset();
    options_.reset();
    dir_.reset();
    QVERIFY2(unexpected == 0, qPrintable(QStringLiteral("unexpected box, last: ") + last));
  }

  // A window started with the given command-line switches.
  std::unique_ptr<TfmMain> Window(const QStringList& switches = {}) {
    std::vector<std::string> args{"pellucid"};
    for (const QString& s : switches) args.push_back(FromQ(s));
    options_ = std::make_unique<options::TCommandLineOptions>(args, FromQ(Settings()), ".pelcd", boxes_.get());
    auto window = std::make_unique<TfmMain>(*options_);
    window->Start();
    QCoreApplication::processEvents();
    return window;
  }
};

}  // namespace pellucid::ui::test
