#pragma once

// Wires the source editor and the browser of a window together: what the
// browser page shows when it is activated, the page captions and file
// lines, the editor's unsaved text in the browser, next and previous result
// file, opening results and "Compare with Original".

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QTabWidget;
class QWidget;

namespace pellucid::batch {
class TAggrConvOpt;
class TBatchConvOpt;
}  // namespace pellucid::batch
namespace pellucid::engine {
class TStatistics;
}

namespace pellucid::ui {

class TfrmBrowser2;
class TfrmEditor;
class TTempCopy;
class TfmCompareOriginal;
class TStatisticsSaver;

class TBrowseEditViewController : public QObject {
  Q_OBJECT

 public:
  TBrowseEditViewController(TfrmEditor* editor, TfrmBrowser2* browser, QTabWidget* pages, QLabel* editedLine,
                            QLabel* browsedLine, QObject* parent = nullptr);
  ~TBrowseEditViewController() override;

  // The project whose result files next/previous walk; the items to walk
  // (empty: all) and whether saved images count.
  std::function<batch::TBatchConvOpt*()> Project;
  QList<int> SequenceItems;
  std::function<bool()> IncludeImages;
  // The external edit command ("!.!" stands for the file).
  std::function<QString()> EditCommand;
  // Opens the statistics row in focus again on the shown page (the result
  // viewer's "Follow selection"); called when the source or the browser
  // page is shown with nothing new of its own to show.
  std::function<void()> ReapplyFollowSelection;

  void SetEncodingMenu(QMenu* menu);
  // The statistics view's commands open files in this window's browser and
  // editor; "Compare with Original" opens its window over `parent`.
  void BindStatisticsSaver(TStatisticsSaver& saver, QWidget* parent);
  TTempCopy& TempCopy() const { return *tempCopy_; }
  TfrmEditor* Editor() const { return editor_; }
  TfrmBrowser2* Browser() const { return browser_; }

  // Entry points for the windows that show results.
  void BrowseFile(const QString& fileName, uint32_t codePage = 0, const engine::TStatistics* doc = nullptr,
                  const engine::TStatistics* item = nullptr);
  void EditFile(const QString& fileName, uint32_t codePage = 0, const engine::TStatistics* doc = nullptr,
                const engine::TStatistics* item = nullptr);
  // The first result file of the given items, in the browser or the editor.
  void OpenFirstResulted(const QList<int>& items, bool inBrowser);
  void NavigateResult(bool forward, bool inBrowser);
  // Compares an item's original with its first cleaned document (a folder
  // item: its first document with a result); false with an error box when
  // there is none.
  bool CompareWithOriginal(const batch::TAggrConvOpt& item, QWidget* parent);
  TfmCompareOriginal* CompareFiles(const QString& original, const QString& cleaned, QWidget* parent);

  // Keeps the lines, captions and menus up to date.
  void OnEditedFileChanged();
  void OnBrowsedFileChanged();
  void PageChanged();
  bool BrowsedFileOpenedInEditor(const QString& fileName) const;

 private:
  void EditBrowsedFile();
  void RunEditCommand(const QString& fileName);
  void OpenResult(const QString& fileName, uint32_t codePage, const engine::TStatistics* doc,
                  const engine::TStatistics* item, bool image, bool inBrowser);
  void SetPageCaption(QWidget* page, const QString& base, bool star);

  TfrmEditor* editor_;
  TfrmBrowser2* browser_;
  QTabWidget* pages_;
  QPointer<QLabel> editedLine_;
  QPointer<QLabel> browsedLine_;
  QPointer<QMenu> encodingMenu_;
  std::unique_ptr<TTempCopy> tempCopy_;
  bool inPageChange_ = false;
};

}  // namespace pellucid::ui
