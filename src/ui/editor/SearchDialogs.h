#pragma once

// The find/replace dialog, the go-to-line dialog and the question asked
// before each replacement.

#include <QAbstractButton>
#include <QDialog>
#include <QString>
#include <utility>
#include <vector>

#include "ui/editor/SearchReplaceSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pellucid::ui {

class TfmSearchReplaceDlg : public QDialog {
  Q_OBJECT

 public:
  // Result of the dialog when "Replace &All" closed it.
  static constexpr int kReplaceAll = 2;

  TfmSearchReplaceDlg(TSearchReplaceSettings& settings, bool readOnly, QWidget* parent = nullptr);
  // Writes the pages back into the settings after OK or "Replace &All".
  void Store(bool replaceAll);
  QTabWidget* Pages() const { return pages_; }

  void accept() override;

 private:
  struct Page {
    QComboBox* search = nullptr;
    QComboBox* replace = nullptr;
    QCheckBox* caseSensitive = nullptr;
    QCheckBox* wholeWords = nullptr;
    QCheckBox* regex = nullptr;
    QCheckBox* prompt = nullptr;
    QRadioButton* backward = nullptr;
    QRadioButton* selected = nullptr;
    QRadioButton* entire = nullptr;
  };
  QWidget* BuildPage(Page& page, const char* prefix, bool replace);
  // Each page's option boxes with the options they stand for; the dialog
  // shows and reads the stored options through these.
  std::vector<std::pair<QAbstractButton*, TSearchOption>> FindChecks() const;
  std::vector<std::pair<QAbstractButton*, TReplaceOption>> ReplaceChecks() const;
  template <typename Option, typename Set>
  static void ShowOptions(const std::vector<std::pair<QAbstractButton*, Option>>& checks, Set set) {
    for (const auto& [box, option] : checks) box->setChecked(set.Contains(option));
  }
  template <typename Set, typename Option>
  static Set ReadOptions(const std::vector<std::pair<QAbstractButton*, Option>>& checks) {
    Set set;
    for (const auto& [box, option] : checks)
      if (box->isChecked()) set.Include(option);
    return set;
  }
  void PageChanged();
  bool SearchTextBlank();

  TSearchReplaceSettings& settings_;
  QTabWidget* pages_;
  Page find_, repl_;
  QPushButton* btnReplaceAll_;
};

// Runs the dialog for an editor; true when it closed with OK or "Replace
// &All" (the settings then hold the request and Mode the page).
bool RunSearchReplaceDialog(QWidget* parent, TSearchReplaceSettings& settings, bool readOnly);

// Reads "line" or "line, column". On failure `error` holds the message.
bool ParseLineEntry(const QString& text, int firstLine, int lineCount, int& line, int& column,
                    QString& error);

class TfmGoToLineNumber : public QDialog {
  Q_OBJECT

 public:
  TfmGoToLineNumber(TLineNumberSettings& settings, int firstLine, int lineCount,
                    QWidget* parent = nullptr);
  void accept() override;
  QComboBox* LineBox() const { return cbLine_; }

 private:
  TLineNumberSettings& settings_;
  int firstLine_;
  int lineCount_;
  QComboBox* cbLine_;
};

// The question before one replacement: "&Yes", "&No", "Yes to &All",
// "&Cancel"; the result is one of the codes below.
class TReplacePromptDlg : public QDialog {
  Q_OBJECT

 public:
  enum { kCancel = 0, kYes = 1, kNo = 3, kAll = 4 };
  explicit TReplacePromptDlg(QWidget* parent = nullptr);
  void SetFound(const QString& found);
  QLabel* Label() const { return label_; }

 private:
  QLabel* label_;
};

}  // namespace pellucid::ui
