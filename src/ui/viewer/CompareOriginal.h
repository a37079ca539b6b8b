#pragma once

// "Compare with Original": the text that the original and the cleaned page
// show as the browser renders it (scripts off; white space collapsed only
// where the page collapses it) compared word by word, and a window with the
// report above both pages side by side. The original is shown as if it
// stood beside the cleaned page, whose folder its relative addresses meant.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QTextBrowser;
class QWebEnginePage;
class QWebEngineView;

namespace pellucid::ui {

struct TTextDifference {
  QString original;  // the words only the original shows, with context
  QString cleaned;   // the words only the cleaned page shows, with context
};

struct TTextComparison {
  bool same = true;
  std::vector<TTextDifference> differences;  // the first few
  QString Report() const;
};

// The words of the rendered text: split at white space, a run of white
// space that the page keeps being a word of its own.
QStringList VisibleWords(const QString& text);
TTextComparison CompareVisibleText(const QString& original, const QString& cleaned, int maxDifferences = 3);

// Loads both files in hidden pages without scripts and hands their texts
// over once both are loaded (or the time limit passed: the text is then
// empty and `error` says which page did not load).
class TVisibleTextLoader : public QObject {
  Q_OBJECT

 public:
  using Done = std::function<void(const QString& original, const QString& cleaned, const QString& error)>;
  TVisibleTextLoader(const QString& original, const QString& cleaned, Done done, int timeLimitMs = 30000,
                     QObject* parent = nullptr);
  ~TVisibleTextLoader() override;

 private:
  void Loaded(int which, bool ok);
  void Finish(const QString& error);
  QWebEnginePage* pages_[2];
  QString texts_[2];
  bool loaded_[2] = {false, false};
  bool textRead_[2] = {false, false};
  bool finished_ = false;
  QString names_[2];
  Done done_;
};

class TfmCompareOriginal : public QWidget {
  Q_OBJECT

 public:
  TfmCompareOriginal(const QString& original, const QString& cleaned, QWidget* parent = nullptr);
  ~TfmCompareOriginal() override;
  QTextBrowser* ReportView() const { return report_; }
  bool Finished() const { return finished_; }
  const TTextComparison& Result() const { return result_; }

 Q_SIGNALS:
  void Compared();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QTextBrowser* report_;
  QWebEngineView* views_[2];
  TTextComparison result_;
  bool finished_ = false;
};

// Opens the window (it deletes itself on close).
TfmCompareOriginal* ShowCompareWithOriginal(const QString& original, const QString& cleaned, QWidget* parent);

}  // namespace pellucid::ui
