// Timings of the batch run windows on the offscreen platform: a run of many
// small documents through the desktop program against the same run through
// pellucid-cli with one job, the log view filled with 100,000 lines from the
// conversion thread, and the Item Info of a folder item of 20,000 documents.
// Prints one line per figure.
//
// usage: pellucid_batch_windows_bench PELLUCID-CLI [DOCUMENTS]
//        (run with QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <thread>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "batch/ConversionLogger.h"
#include "engine/Options.h"
#include "engine/Statistics.h"
#include "options/CommandLineOptions.h"
#include "ui/batch/LogView.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/main/MainWindow.h"

using namespace pellucid;
using namespace pellucid::ui;

namespace {

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

const QByteArray kDocument =
    "<html><head><title>Page</title></head><body>\n"
    "<p>One paragraph <b>with</b> some <i>markup</i></p>\n<!-- a comment -->\n"
    "<p>Another   paragraph</p><ul><li>one</li><li>two</li></ul>\n</body></html>\n";

void MakeDocuments(const QString& folder, int count) {
  QDir().mkpath(folder);
  for (int i = 0; i < count; ++i) {
    QFile f(folder + QStringLiteral("/page%1.html").arg(i, 5, 10, QLatin1Char('0')));
    if (f.open(QIODevice::WriteOnly)) f.write(kDocument);
  }
}

// Measures the longest time the event loop did not turn while `wait` runs.
class StallMeter {
 public:
  StallMeter() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      worst_ = std::max(worst_, Ms(since_));
      since_.restart();
    });
    since_.start();
    timer_.start(1);
  }
  double Worst() const { return worst_; }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  double worst_ = 0;
};

// Boxes are printed and answered at once: a benchmark never waits for a
// user.
class PrintedBoxes : public TQtMessageBoxes {
 public:
  TModalResult MessageBox(QWidget*, const QString& text, TMsgDlgType, TMsgDlgButtons buttons,
                          const QString& = {}) override {
    std::fprintf(stderr, "box: %s\n", qPrintable(text));
    return (buttons & mbYes) ? TModalResult::mrYes : TModalResult::mrOk;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PELLUCID-CLI [DOCUMENTS]\n", argv[0]);
    return 2;
  }
  const QString cli = QString::fromLocal8Bit(argv[1]);
  const int count = argc > 2 ? std::atoi(argv[2]) : 20000;
  QTemporaryDir dir;
  qputenv("PELLUCID_SETTINGS_DIR", (dir.path() + QStringLiteral("/settings")).toUtf8());
  batch::RegisterProjectClasses();
  PrintedBoxes boxes;
  SetBoxes(&boxes);

  // The same documents twice, one copy for each program.
  MakeDocuments(dir.path() + QStringLiteral("/cli"), count);
  MakeDocuments(dir.path() + QStringLiteral("/gui"), count);

  QElapsedTimer t;
  t.start();
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(cli, {QStringLiteral("clean"), QStringLiteral("-j"), QStringLiteral("1"),
                      dir.path() + QStringLiteral("/cli")});
  process.waitForFinished(-1);
  const double cliMs = Ms(t);
  std::printf("run of %d documents, pellucid-cli -j 1: %.0f ms (exit %d)\n", count, cliMs,
              process.exitCode());

  options::TCommandLineOptions options({"pellucid"}, FromQ(dir.path() + QStringLiteral("/settings")),
                                       ".pelcd", nullptr);
  TfmMain window(options);
  window.Start();
  QCoreApplication::processEvents();
  window.AddNames({dir.path() + QStringLiteral("/gui")}, true);
  {
    QSignalSpy ended(&window, &TfmMain::RunEnded);
    StallMeter stalls;
    t.restart();
    window.StartRun(true);
    ended.wait(3600 * 1000);
    const double guiMs = Ms(t);
    std::printf("run of %d documents, desktop program: %.0f ms (%+.1f %% against the command line), "
                "longest event loop stall %.1f ms\n",
                count, guiMs, (guiMs / cliMs - 1) * 100, stalls.Worst());
  }

  // Item Info of the folder item that run left.
  window.Pages()->setCurrentIndex(1);
  window.StatisticsSaver()->ShowText(QString());
  QCoreApplication::processEvents();
  t.restart();
  window.StatisticsSaver()->ShowItem(window.Project().Item(0));
  QCoreApplication::processEvents();
  std::printf("Item Info of a folder item of %d documents: %.1f ms (%d rows under it)\n", count, Ms(t),
              window.StatisticsSaver()->Model()->rowCount(window.StatisticsSaver()->Model()->index(0, 0)));

  // 100,000 log lines from another thread.
  {
    window.Pages()->setCurrentIndex(0);
    window.LogSink()->Clear();
    batch::TConversionLogger& logger = window.Logger();
    constexpr int kLines = 100000;
    StallMeter stalls;
    t.restart();
    std::thread writer([&] {
      for (int i = 0; i < kLines; ++i) logger.AddLine("Line number " + std::to_string(i), 1);
    });
    while (window.LogSink()->Model()->rowCount() < kLines) QCoreApplication::processEvents();
    writer.join();
    std::printf("log view, %d lines from the conversion thread: %.0f ms until all shown, "
                "longest event loop stall %.1f ms\n",
                kLines, Ms(t), stalls.Worst());
    t.restart();
    window.LogView()->scrollToTop();
    QCoreApplication::processEvents();
    window.LogView()->scrollToBottom();
    QCoreApplication::processEvents();
    std::printf("log view, scrolling through %d lines: %.1f ms\n", kLines, Ms(t));
  }
  window.close();
  return 0;
}
