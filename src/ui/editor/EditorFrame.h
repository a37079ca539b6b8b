#pragma once

// The built-in source editor frame: opens, edits and saves text files in a
// chosen encoding, warns about characters the encoding cannot store,
// watches the edited file for outside changes, keeps the recent files and
// colours HTML (with its CSS and JavaScript), CSS and JavaScript.

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "ui/editor/Qsci.h"

class QAction;
class QMenu;

namespace pellucid::core {
class TStringList;
}
namespace pellucid::engine {
class TStatistics;
}

namespace pellucid::ui {

class TEmbeddedCss;
class THighlighter;
class TKeyOwner;

// The editor control: refuses typed characters that the encoding cannot
// store.
class TSourceEdit : public QsciScintilla {
  Q_OBJECT

 public:
  explicit TSourceEdit(QWidget* parent = nullptr);
  uint32_t CodePage = 65001;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 public:
  std::function<void(const QPoint&)> OnContextMenu;
};

class TfrmEditor : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmEditor(QWidget* parent = nullptr);
  ~TfrmEditor() override;

  TSourceEdit* SynEditor() const { return ed_; }
  const QString& FileName() const { return fileName_; }
  uint32_t CodePage() const { return codePage_; }
  bool Modified() const { return ed_->isModified() || dirty_; }
  // Counts the text as changed (the control itself only clears the mark).
  void MarkModified();
  bool ReadOnly() const { return ed_->isReadOnly(); }
  THighlighter* Highlighter() const { return highlighter_; }
  const engine::TStatistics* DocStatistics() const { return docStats_; }
  const engine::TStatistics* ItemStatistics() const { return itemStats_; }
  bool AutoDetectEncoding = true;
  // The settings' recent files (not owned; may be null).
  core::TStringList* RecentFiles = nullptr;
  // The settings file and options file the editor settings go to.
  std::string SettingsFile;
  std::string OptionsFile;
  bool SaveLastUsedPage = false;

  // Events for the owner.
  std::function<void()> OnEditedFileChanged;
  std::function<void()> OnExitClick;
  std::function<void()> OnSetEditorFocus;
  std::function<void(bool)> SignalInconsistency;
  std::function<void(const QString&, uint32_t)> OnBrowseFile;
  std::function<void()> OnShowTextInBrowser;
  std::function<void()> OnEditEditedFileExt;
  std::function<void(bool forward)> OnNavigateResult;

  // Opens a file (an empty name clears the editor). False when the user
  // cancelled or the file could not be read.
  bool OpenFile(const QString& fileName, uint32_t codePage, bool createIfEmpty = false,
                bool alreadyAsked = false, const engine::TStatistics* doc = nullptr,
                const engine::TStatistics* item = nullptr);
  void OnEditFile(const QString& fileName, uint32_t codePage, const engine::TStatistics* doc = nullptr,
                  const engine::TStatistics* item = nullptr);
  bool OnEditFileIfNotAlready(const QString& fileName, uint32_t codePage,
                              const engine::TStatistics* doc = nullptr,
                              const engine::TStatistics* item = nullptr);
  // Saves to `fileName` in `codePage`; an empty name asks for one.
  bool Save(const QString& fileName, uint32_t codePage, bool saveAs);
  bool SaveAs(uint32_t codePage);
  void SaveInAnotherEncoding();
  void ChangeCodePage(uint32_t codePage, bool warn);
  // True when the text may be dropped: saved, not modified or the user said so.
  bool CloseCheck();
  void NewText();
  void CloseText();
  void Stop();
  void SetText(const QString& text);
  QString Text() const;
  // The text in the editor's encoding, for the browser's copy.
  QByteArray EncodedText() const;

  void SetMonitorChanges(bool on);
  bool MonitorChanges() const { return monitor_; }
  // Handles a noticed outside change (normally on window activation).
  void HandleFileChange();
  bool ChangePending() const { return changePending_; }

  void Find(int mode);
  void FindNext(bool backward);
  void GoToLine();
  // Runs the stored search (mode 0) or replace (mode 1).
  bool RunSearch(int mode);
  void EditorSettings();
  void ApplyLook();
  void RebuildRecentMenu();

  QAction* Action(const char* name) const;
  QMenu* SourceMenu() const { return pmEditSource_; }
  QMenu* EditorMenu() const { return pmEditor_; }
  QMenu* RecentMenu() const { return recentMenu_; }
  // Enables the commands for the current text and file.
  void UpdateCommands();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QAction* MakeAction(const char* name, const QString& caption, const QKeySequence& key = {});
  void CreateActions();
  // Empties the editor: a new text, or (closed) read-only with no undo.
  void ClearText(bool closed);
  void TextChanged();
  void SetHighlighter(THighlighter* highlighter);
  bool EncodingWarning(uint32_t codePage);
  void AddRecent(const QString& previous, const QString& current);
  void OpenRecent(const QString& fileName);
  void StartWatching();
  void StopWatching();
  void Changed();
  void ShowContextMenu(const QPoint& pos);
  void ReplacePromptPlace(QWidget* dialog, int start);

  TSourceEdit* ed_;
  QString fileName_;
  uint32_t codePage_ = 65001;
  bool byteOrderMark_ = false;
  const engine::TStatistics* docStats_ = nullptr;
  const engine::TStatistics* itemStats_ = nullptr;
  THighlighter* highlighter_ = nullptr;
  QFileSystemWatcher watcher_;
  QDateTime fileTime_;
  qint64 fileSize_ = -1;
  bool monitor_ = false;
  bool changePending_ = false;
  bool handling_ = false;
  bool loading_ = false;
  bool dirty_ = false;
  QPointer<QWidget> watchedWindow_;
  QMenu* pmEditSource_ = nullptr;
  QMenu* pmEditor_ = nullptr;
  QMenu* recentMenu_ = nullptr;
  TEmbeddedCss* css_ = nullptr;
  TKeyOwner* keys_ = nullptr;
  std::function<void()> previousSearchListener_;
};

}  // namespace pellucid::ui
