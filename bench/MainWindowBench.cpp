// Timings of the desktop program's main window on the offscreen platform:
// process start to the window shown (empty project and 10,000 items),
// sorting by every column, selecting and checking all, scrolling through
// the list, and adding 100,000 names with the longest stall of the event
// loop. Prints one line per figure.
//
// usage: pellucid_ui_bench [ITEMS]      (run with QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <random>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "engine/Statistics.h"
#include "options/CommandLineOptions.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectFileModel.h"

using namespace pellucid;
using namespace pellucid::ui;

namespace {

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

// A project of `count` existing files, half of them with statistics.
void MakeProject(const QString& folder, const QString& projectFile, int count) {
  batch::TBatchConvOpt project;
  std::mt19937 random(42);
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    const QString name = folder + QStringLiteral("/page%1.html").arg(i, 5, 10, QLatin1Char('0'));
    QFile(name).open(QIODevice::WriteOnly);
    auto item = project.CreateItem(FromQ(name), false);
    if (i % 2 == 0) {
      auto stats = std::make_unique<engine::TStatistics>();
      stats->InputFileName = FromQ(name);
      stats->InputFileSize = static_cast<int32_t>(random() % 100000 + 1);
      stats->AddOutputFile(FromQ(name), static_cast<int32_t>(random() % 50000), true);
      item->SetStatistics(std::move(stats));
    }
    project.AddItem(std::move(item));
  }
  if (!project.SaveToFile(FromQ(projectFile)))
    std::printf("could not save %s\n", qPrintable(projectFile));
  std::printf("project of %d items: %lld bytes\n", project.Count(), QFileInfo(projectFile).size());
}

// Child mode: start as the program starts and say when the list is shown.
int Startup(int argc, char** argv, const QString& project) {
  QApplication app(argc, argv);
  batch::RegisterProjectClasses();
  std::vector<std::string> args{"pellucid"};
  if (!project.isEmpty()) args.push_back("/project=" + FromQ(project));
  auto& options = options::InitCommandLineOptions(args, ".pelcd");
  TfmMain window(options);
  window.Start();
  QTimer::singleShot(0, [&] {
    std::printf("shown %d\n", window.Model()->rowCount());
    std::fflush(stdout);
    app.quit();
  });
  return app.exec();
}

double TimeStartup(const QString& project, int& rows) {
  QElapsedTimer timer;
  QProcess child;
  // A settings folder of its own: the program saves its settings at close,
  // and the next start must not find the big project named there.
  QTemporaryDir settings;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PELLUCID_SETTINGS_DIR"), settings.path());
  child.setProcessEnvironment(env);
  QStringList args{QStringLiteral("--startup")};
  if (!project.isEmpty()) args << project;
  timer.start();
  child.start(QCoreApplication::applicationFilePath(), args);
  child.waitForFinished(60000);
  const double ms = Ms(timer);
  const QByteArray out = child.readAllStandardOutput();
  if (!out.startsWith("shown")) return -1;
  rows = out.mid(6).trimmed().toInt();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && QByteArray(argv[1]) == "--startup")
    return Startup(argc, argv, argc >= 3 ? QString::fromLocal8Bit(argv[2]) : QString());

  QApplication app(argc, argv);
  batch::RegisterProjectClasses();
  const int items = argc >= 2 ? std::max(1, atoi(argv[1])) : 10000;
  QTemporaryDir dir;
  qputenv("PELLUCID_SETTINGS_DIR", (dir.path() + QStringLiteral("/settings")).toUtf8());
  const QString project = dir.path() + QStringLiteral("/big.pelcd");
  MakeProject(dir.path() + QStringLiteral("/docs"), project, items);

  // Best of three starts, so that a cold disk cache does not count.
  double empty = 1e9, full = 1e9;
  int emptyRows = 0, fullRows = 0;
  for (int i = 0; i < 3; ++i) {
    empty = std::min(empty, TimeStartup({}, emptyRows));
    full = std::min(full, TimeStartup(project, fullRows));
  }
  std::printf("start to window shown, empty project:      %8.1f ms (%d rows)\n", empty, emptyRows);
  std::printf("start to window shown, %d-item project: %8.1f ms (%d rows)\n", items, full, fullRows);

  auto& options = options::InitCommandLineOptions({"pellucid", FromQ(QStringLiteral("/project=") + project)}, ".pelcd");
  TfmMain window(options);
  window.Start();
  QCoreApplication::processEvents();
  std::printf("items in the list:                        %8d\n", window.Project().Count());
  QTreeView* view = window.FileList();

  for (int column = 0; column < TProjectFileModel::colCount; ++column) {
    QElapsedTimer t;
    t.start();
    window.SortByColumn(column);
    QCoreApplication::processEvents();
    std::printf("sort by column %d:                          %8.1f ms\n", column, Ms(t));
  }
  {
    QElapsedTimer t;
    t.start();
    view->selectAll();
    window.SetCheckedOfSelected(false);
    QCoreApplication::processEvents();
    std::printf("select all and uncheck them:                %8.1f ms\n", Ms(t));
    t.restart();
    window.SetCheckedOfAll(true);
    QCoreApplication::processEvents();
    std::printf("check all:                                  %8.1f ms\n", Ms(t));
  }
  {
    // A page at a time from top to bottom, each page painted.
    window.resize(1100, 700);
    window.show();
    double worst = 0;
    QElapsedTimer total;
    total.start();
    const int page = std::max(1, view->viewport()->height() / std::max(1, view->sizeHintForRow(0)));
    for (int row = 0; row < items; row += page) {
      QElapsedTimer t;
      t.start();
      view->scrollTo(window.Model()->index(row, 0), QAbstractItemView::PositionAtTop);
      view->viewport()->repaint();
      worst = std::max(worst, Ms(t));
    }
    std::printf("scrolling through the list, worst page:     %8.1f ms (all pages %.0f ms)\n", worst, Ms(total));
  }
  {
    // 100,000 names at once, as a drop of a big folder's files: the event
    // loop must keep turning.
    QStringList names;
    for (int i = 0; i < 100000; ++i) names << dir.path() + QStringLiteral("/many/file%1.html").arg(i);
    QElapsedTimer gap;
    gap.start();
    double worst = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      worst = std::max(worst, Ms(gap));
      gap.restart();
    });
    tick.start(5);
    QElapsedTimer t;
    t.start();
    window.AddNames(names, false);
    tick.stop();
    std::printf("adding 100,000 names:                       %8.1f ms, longest stall %.1f ms, %d items\n",
                Ms(t), worst, window.Project().Count());
  }
  std::fflush(stdout);
  window.Project().Items().Clear();
  return 0;
}
