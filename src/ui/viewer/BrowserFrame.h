#pragma once

// The built-in browser frame: a web view with its file line handled by the
// owner, a pop-up of its own, the editor's unsaved text shown through a
// private temporary copy, and single images on a generated page.

#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>
#include <cstdint>
#include <functional>

class QAction;
class QMenu;
class QWebEngineView;

namespace pellucid::engine {
class TStatistics;
}

namespace pellucid::ui {

class TKeyOwner;
class TTempCopy;

// A page that keeps every navigation in its own view.
class TBrowserPage : public QWebEnginePage {
  Q_OBJECT

 public:
  using QWebEnginePage::QWebEnginePage;
  bool ShowScriptErrors = true;

 protected:
  QWebEnginePage* createWindow(WebWindowType) override { return this; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
};

class TfrmBrowser2 : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmBrowser2(QWidget* parent = nullptr);
  ~TfrmBrowser2() override;

  QWebEngineView* View() const { return view_; }
  TBrowserPage* Page() const { return page_; }
  const QString& BrowsedFile() const { return browsedFile_; }
  bool ShowingEditorText() const { return showingEditorText_; }
  bool HasDocument() const { return hasDocument_; }
  const engine::TStatistics* DocStatistics() const { return doc_; }
  const engine::TStatistics* ItemStatistics() const { return item_; }
  bool EditorChanged = false;  // the editor's text changed since it was last shown
  bool TrackEditedDocChanges = false;
  // The temporary copy (owned by the controller).
  TTempCopy* TempCopy = nullptr;

  std::function<bool(const QString&)> BrowsedFileOpenedInEditor;
  std::function<bool()> IsEditedFileChanged;
  // The editor's text and its encoding.
  std::function<QString()> EditorText;
  std::function<uint32_t()> EditorCodePage;
  std::function<void()> OnBrowsedFileChanged;
  std::function<void()> OnEditBrowsedFile;
  std::function<void()> OnEditBrowsedFileExt;
  std::function<void()> OnFocusWebBrowser;
  std::function<void()> OnGetStatFromEditor;
  std::function<void(bool forward)> OnNavigateResult;

  void BrowseFile(const QString& fileName, uint32_t codePage, const engine::TStatistics* doc,
                  const engine::TStatistics* item);
  // Shows the editor's text; relative addresses resolve against the folder
  // of `baseFile` (the edited file). False when the copy failed (shown).
  bool LoadFromEditor(const QString& baseFile, uint32_t codePage);
  void ShowImage(const QString& image, const engine::TStatistics* doc, const engine::TStatistics* item);
  void SetBrowsed(const QString& fileName, const engine::TStatistics* doc, const engine::TStatistics* item);
  void Clear();
  // Waits for the current load to end, at most `ms` milliseconds.
  bool WaitForLoad(int ms);
  bool Loading() const { return loading_; }

  QAction* Action(const char* name) const;
  QMenu* PopupMenu() const { return pmWebBrowser_; }
  void EditInBuiltInEditor();

 Q_SIGNALS:
  void LoadEnded(bool ok);

 private:
  void SetCharset(uint32_t codePage);
  void LoadFinished(bool ok);
  void UpdateCommands();
  QAction* MakeAction(const char* name, const QString& caption, const QKeySequence& key = {});

  QWebEngineView* view_;
  TBrowserPage* page_;
  QMenu* pmWebBrowser_;
  TKeyOwner* keys_;
  QString browsedFile_;
  const engine::TStatistics* doc_ = nullptr;
  const engine::TStatistics* item_ = nullptr;
  bool showingEditorText_ = false;
  bool hasDocument_ = false;
  bool loading_ = false;
};

}  // namespace pellucid::ui
