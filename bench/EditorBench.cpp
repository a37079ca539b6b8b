// Timings of the source editor and the built-in browser on the offscreen
// platform: opening the largest document of the corpus in the editor
// (read, decoded and wholly highlighted; and read, decoded and its first
// screen painted) and in the browser (loaded), and Replace All of a common
// word in a 2 MB text (alone and with the repaint that follows). Prints one
// line per figure.
//
// usage: pellucid_editor_bench [DOCUMENT]   (run with QT_QPA_PLATFORM=offscreen)

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "ui/editor/EditorFrame.h"
#include "ui/editor/EditorSearch.h"
#include "ui/editor/Qsci.h"
#include "ui/viewer/BrowserFrame.h"

using namespace pellucid::ui;

namespace {

double Ms(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e6; }

QString LargestDocument() {
  QString best;
  qint64 size = -1;
  QDirIterator it(QStringLiteral(PELLUCID_CORPUS_DIR), {QStringLiteral("*.htm"), QStringLiteral("*.html")},
                  QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo f(it.next());
    if (f.size() > size) size = f.size(), best = f.absoluteFilePath();
  }
  return best;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  const QString document = argc > 1 ? QString::fromLocal8Bit(argv[1]) : LargestDocument();
  if (document.isEmpty()) {
    std::printf("no corpus document found in %s\n", PELLUCID_CORPUS_DIR);
    return 0;
  }
  std::printf("document: %s (%lld bytes)\n", qPrintable(document), QFileInfo(document).size());

  TfrmEditor editor;
  editor.resize(900, 700);
  editor.show();
  // Opening and closing the document five times; `finish` ends each open.
  auto timeOpen = [&](const char* what, const std::function<void()>& finish) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
      editor.CloseText();
      QElapsedTimer t;
      t.start();
      editor.OpenFile(document, 65001);
      finish();
      times.push_back(Ms(t));
    }
    std::printf("editor open, %s: median %.1f ms, best %.1f ms\n", what, Median(times),
                *std::min_element(times.begin(), times.end()));
  };
  timeOpen("highlighted",
           [&] { editor.SynEditor()->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0UL, -1L); });
  // What the user waits for: the first screen painted, highlighted (the
  // rest is styled and wrapped as it comes into view or on idle time).
  timeOpen("first screen painted", [&] { editor.SynEditor()->viewport()->repaint(); });

  TfrmBrowser2 browser;
  browser.resize(900, 700);
  browser.show();
  std::vector<double> load;
  for (int i = 0; i < 4; ++i) {
    browser.Clear();
    browser.WaitForLoad(30000);
    QElapsedTimer t;
    t.start();
    browser.BrowseFile(document, 65001, nullptr, nullptr);
    if (!browser.WaitForLoad(60000)) std::printf("browser: no load within 60 s\n");
    if (i > 0) load.push_back(Ms(t));  // the first load also starts the web engine
  }
  std::printf("browser load: median %.1f ms, best %.1f ms\n", Median(load),
              *std::min_element(load.begin(), load.end()));

  // A 2 MB text of the document's words.
  QString text = editor.Text();
  while (text.toUtf8().size() < 2 * 1024 * 1024) text += text;
  text.truncate(2 * 1024 * 1024);
  std::vector<double> replace, painted;
  int count = 0;
  for (int i = 0; i < 5; ++i) {
    editor.SetText(text);
    QElapsedTimer t;
    t.start();
    count = RunEditorSearch(*editor.SynEditor(), FromReplaceOptions(QStringLiteral("the"), QStringLiteral("THE"),
                                                                    {roReplaceAll, roWholeWords, roEntireScope}));
    replace.push_back(Ms(t));
    // The view then shows the last replacement near the end of the text.
    editor.SynEditor()->viewport()->repaint();
    painted.push_back(Ms(t));
  }
  std::printf(
      "replace all \"the\" in %lld bytes: %d replacements, median %.1f ms, with the repaint %.1f "
      "ms\n",
      static_cast<long long>(text.toUtf8().size()), count, Median(replace), Median(painted));
  editor.SynEditor()->setModified(false);
  return 0;
}
