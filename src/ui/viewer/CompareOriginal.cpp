#include "ui/viewer/CompareOriginal.h"

#include <QBoxLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace pellucid::ui {

namespace {

constexpr int kContextWords = 6;
constexpr int kResyncWindow = 200;  // words tried on each side to find the texts together again
constexpr int kResyncRun = 3;       // equal words that count as together again

QString Join(const QStringList& w, qsizetype from, qsizetype to) {
  return w.mid(from, std::max<qsizetype>(0, to - from)).join(QLatin1Char(' '));
}

QString WithContext(const QStringList& w, qsizetype from, qsizetype to) {
  const qsizetype before = std::max<qsizetype>(0, from - kContextWords);
  const qsizetype after = std::min<qsizetype>(w.size(), to + kContextWords);
  QString s;
  if (before > 0) s += QStringLiteral("\u2026");
  s += Join(w, before, from);
  s += QStringLiteral(" [") + Join(w, from, to) + QStringLiteral("] ");
  s += Join(w, to, after);
  if (after < w.size()) s += QStringLiteral("\u2026");
  return s.simplified();
}

// Loads a page; the original (`base` set) as if it stood in the folder of
// `base`, so that its relative images and style sheets are found.
void LoadPage(QWebEnginePage* page, const QString& fileName, const QString& base) {
  // Beyond this size the engine takes no content by value.
  constexpr qsizetype kContentLimit = 2 * 1000 * 1000 - 1000;
  QFile file(fileName);
  if (!base.isEmpty() && file.size() < kContentLimit && file.open(QIODevice::ReadOnly)) {
    page->setContent(file.readAll(), QStringLiteral("text/html"),
                     QUrl::fromLocalFile(QFileInfo(base).absolutePath() + QLatin1Char('/') +
                                         QFileInfo(fileName).fileName()));
    return;
  }
  page->load(QUrl::fromLocalFile(fileName));
}

void ApplyNoScripts(QWebEnginePage* page) {
  QWebEngineSettings* s = page->settings();
  s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  s->setAttribute(QWebEngineSettings::AutoLoadImages, true);
}

}  // namespace

QStringList VisibleWords(const QString& text) {
  // The rendered text has white space collapsed wherever the page collapses
  // it: two or more blanks (or a tab) in a row are white space that the page
  // keeps (PRE, TEXTAREA, "white-space: pre") and count as a word of their
  // own, shown as middle dots and arrows. A line end is one blank: the
  // number of block breaks may differ without a visible change.
  QStringList words;
  QString word, blanks;
  auto endWord = [&] {
    if (!word.isEmpty()) words << word;
    word.clear();
  };
  for (const QChar c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
      endWord();
      blanks.clear();
    } else if (c.isSpace()) {
      endWord();
      blanks += c;
    } else {
      if (blanks.size() >= 2 || blanks.contains(QLatin1Char('\t'))) {
        QString shown;
        for (const QChar b : blanks) shown += b == QLatin1Char('\t') ? QChar(0x2192) : QChar(0x00B7);
        words << shown;
      }
      blanks.clear();
      word += c;
    }
  }
  endWord();
  return words;
}

TTextComparison CompareVisibleText(const QString& original, const QString& cleaned, int maxDifferences) {
  const QStringList a = VisibleWords(original), b = VisibleWords(cleaned);
  TTextComparison r;
  qsizetype i = 0, j = 0;
  auto runEqual = [&](qsizetype x, qsizetype y) {
    for (int k = 0; k < kResyncRun; ++k) {
      const bool endA = x + k >= a.size(), endB = y + k >= b.size();
      if (endA || endB) return endA && endB;
      if (a[x + k] != b[y + k]) return false;
    }
    return true;
  };
  while ((i < a.size() || j < b.size()) && static_cast<int>(r.differences.size()) < maxDifferences) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      ++i, ++j;
      continue;
    }
    // Find the nearest place where both texts run on together again.
    qsizetype di = -1, dj = -1;
    for (qsizetype d = 1; d <= 2 * kResyncWindow && di < 0; ++d)
      for (qsizetype x = 0; x <= d; ++x) {
        const qsizetype y = d - x;
        if (i + x > a.size() || j + y > b.size()) continue;
        if (runEqual(i + x, j + y)) {
          di = x, dj = y;
          break;
        }
      }
    if (di < 0) di = a.size() - i, dj = b.size() - j;
    r.differences.push_back({WithContext(a, i, i + di), WithContext(b, j, j + dj)});
    i += di, j += dj;
  }
  r.same = r.differences.empty();
  return r;
}

QString TTextComparison::Report() const {
  if (same) return QStringLiteral("The cleaned page shows the same text as the original");
  QString s = QStringLiteral("The cleaned page does not show the same text as the original. First differences:");
  for (const TTextDifference& d : differences)
    s += QStringLiteral("\n\nOriginal: %1\nCleaned:  %2").arg(d.original, d.cleaned);
  return s;
}

TVisibleTextLoader::TVisibleTextLoader(const QString& original, const QString& cleaned, Done done,
                                       int timeLimitMs, QObject* parent)
    : QObject(parent), names_{original, cleaned}, done_(std::move(done)) {
  for (int k = 0; k < 2; ++k) {
    pages_[k] = new QWebEnginePage(this);
    ApplyNoScripts(pages_[k]);
    connect(pages_[k], &QWebEnginePage::loadFinished, this, [this, k](bool ok) { Loaded(k, ok); });
    LoadPage(pages_[k], names_[k], k == 0 ? names_[1] : QString());
  }
  QTimer::singleShot(timeLimitMs, this, [this] {
    for (int k = 0; k < 2; ++k)
      if (!textRead_[k]) return Finish(QStringLiteral("The page \"%1\" did not load in time.").arg(names_[k]));
  });
}

TVisibleTextLoader::~TVisibleTextLoader() {
  for (QWebEnginePage* p : pages_) delete p;
}

void TVisibleTextLoader::Loaded(int k, bool ok) {
  if (finished_ || loaded_[k]) return;
  loaded_[k] = true;
  if (!ok) return Finish(QStringLiteral("Unable to load \"%1\".").arg(names_[k]));
  // The text as the page renders it; the page's own scripts stay off.
  pages_[k]->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                           QWebEngineScript::ApplicationWorld, [this, k](const QVariant& text) {
    if (finished_) return;
    texts_[k] = text.toString();
    textRead_[k] = true;
    if (textRead_[0] && textRead_[1]) Finish({});
  });
}

void TVisibleTextLoader::Finish(const QString& error) {
  if (finished_) return;
  finished_ = true;
  if (done_) done_(texts_[0], texts_[1], error);
}

TfmCompareOriginal::TfmCompareOriginal(const QString& original, const QString& cleaned, QWidget* parent)
    : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("fmCompareOriginal"));
  setWindowTitle(QStringLiteral("Compare with Original - %1").arg(QFileInfo(cleaned).fileName()));
  auto* layout = new QVBoxLayout(this);
  report_ = new QTextBrowser;
  report_->setObjectName(QStringLiteral("tbCompareResult"));
  report_->setPlainText(QStringLiteral("Comparing the text of both pages..."));
  report_->setMaximumHeight(160);
  layout->addWidget(report_);
  auto* split = new QSplitter(Qt::Horizontal);
  const QString names[] = {original, cleaned};
  const char* titles[] = {"Original: %1", "Cleaned: %1"};
  const char* objectNames[] = {"wbOriginal", "wbCleaned"};
  for (int k = 0; k < 2; ++k) {
    auto* pane = new QWidget;
    auto* l = new QVBoxLayout(pane);
    l->setContentsMargins(0, 0, 0, 0);
    auto* label = new QLabel(QString::fromLatin1(titles[k]).arg(names[k]));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long path must not widen the window beyond its screen.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setToolTip(names[k]);
    l->addWidget(label);
    views_[k] = new QWebEngineView;
    views_[k]->setObjectName(QLatin1String(objectNames[k]));
    views_[k]->setMinimumSize(100, 100);
    ApplyNoScripts(views_[k]->page());
    LoadPage(views_[k]->page(), names[k], k == 0 ? cleaned : QString());
    l->addWidget(views_[k], 1);
    split->addWidget(pane);
  }
  layout->addWidget(split, 1);
  // Esc closes the window wherever its focus is; the pages would take the
  // key for themselves.
  qApp->installEventFilter(this);
  // On the screen of the window that opened it, within its free area.
  QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1000, 700);
  QRect frame(0, 0, std::min(1000, area.width() - 40), std::min(700, area.height() - 80));
  frame.moveCenter(area.center());
  setGeometry(frame);
  new TVisibleTextLoader(
      original, cleaned,
      [this](const QString& a, const QString& b, const QString& error) {
        if (!error.isEmpty()) {
          report_->setPlainText(error);
        } else {
          result_ = CompareVisibleText(a, b);
          report_->setPlainText(result_.Report());
        }
        finished_ = true;
        Q_EMIT Compared();
        // The loader has done its work.
        if (auto* loader = findChild<TVisibleTextLoader*>()) loader->deleteLater();
      },
      30000, this);
}

TfmCompareOriginal::~TfmCompareOriginal() { qApp->removeEventFilter(this); }

bool TfmCompareOriginal::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      if (event->type() == QEvent::KeyPress) close();
      event->accept();
      return event->type() == QEvent::KeyPress;
    }
  }
  return QWidget::eventFilter(watched, event);
}

TfmCompareOriginal* ShowCompareWithOriginal(const QString& original, const QString& cleaned, QWidget* parent) {
  auto* w = new TfmCompareOriginal(original, cleaned, parent);
  w->setAttribute(Qt::WA_DeleteOnClose);
  w->show();
  return w;
}

}  // namespace pellucid::ui
