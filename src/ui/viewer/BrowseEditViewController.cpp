/*
 * Connects a source editor and an HTML browser that share a tab widget by filling the callback
 * members of each with lambdas that route back into this controller. The controller keeps the
 * status lines, tab captions and encoding menu in step with both views. It decides what the
 * browser shows when its page is activated and walks the project's result files for next and
 * previous. It owns the temporary copy lent to the browser and takes that pointer back on
 * destruction. Compare with Original pairs an item's input or backup with its first HTML result.
 */
#include "ui/viewer/BrowseEditViewController.h"

#include <QActionGroup>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QWebEngineView>

#include "batch/AggrConvOpt.h"
#include "batch/BatchConvOpt.h"
#include "core/Messages.h"
#include "engine/OutputFileInfo.h"
#include "engine/Statistics.h"
#include "platform/CodePage.h"
#include "platform/Encodings.h"
#include "platform/Process.h"
#include "ui/common/MessageBoxes.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/QtText.h"
#include "ui/editor/EditorFrame.h"
#include "ui/editor/TextCodec.h"
#include "ui/viewer/BrowserFrame.h"
#include "ui/viewer/CompareOriginal.h"
#include "ui/viewer/ResultSequence.h"
#include "ui/viewer/UrlRoutines.h"

namespace pellucid::ui {

namespace {

// Formats a message by key and converts it for display; every status line and error box below is
// built this way.
QString Fmt(std::string_view key, std::initializer_list<core::FormatArg> args) {
  return DisplayText(core::FormatMessage(key, args));
}

}  // namespace

// pages, editedLine and browsedLine may be null, and each use below checks them first.
TBrowseEditViewController::TBrowseEditViewController(TfrmEditor* editor, TfrmBrowser2* browser, QTabWidget* pages,
                                                     QLabel* editedLine, QLabel* browsedLine, QObject* parent)
    : QObject(parent),
      editor_(editor),
      browser_(browser),
      pages_(pages),
      editedLine_(editedLine),
      browsedLine_(browsedLine),
      tempCopy_(std::make_unique<TTempCopy>()) {
  editor_->OnEditedFileChanged = [this] { OnEditedFileChanged(); };
  editor_->OnSetEditorFocus = [this] {
    // Switches to the tab that holds the editor's parent widget.
    if (pages_) pages_->setCurrentWidget(pages_->widget(pages_->indexOf(editor_->parentWidget())));
  };
  // A change is only recorded here; a false value never clears EditorChanged.
  editor_->SignalInconsistency = [this](bool changed) {
    if (changed) browser_->EditorChanged = true;
  };
  editor_->OnBrowseFile = [this](const QString& file, uint32_t cp) {
    browser_->BrowseFile(file, cp, editor_->DocStatistics(), editor_->ItemStatistics());
  };
  // Clears the browsed file and statistics first, so the browser treats its content as the
  // editor's unsaved text, then loads that text with the editor's code page.
  editor_->OnShowTextInBrowser = [this] {
    if (pages_) pages_->setCurrentWidget(browser_->parentWidget());
    browser_->SetBrowsed({}, nullptr, nullptr);
    browser_->LoadFromEditor(QString(), editor_->CodePage());
  };
  editor_->OnEditEditedFileExt = [this] { RunEditCommand(editor_->FileName()); };
  editor_->OnNavigateResult = [this](bool forward) { NavigateResult(forward, false); };
  editor_->SetMonitorChanges(true);

  browser_->TrackEditedDocChanges = true;
  // The browser gets the temp copy as a raw pointer, while tempCopy_ keeps ownership.
  browser_->TempCopy = tempCopy_.get();
  browser_->BrowsedFileOpenedInEditor = [this](const QString& f) { return BrowsedFileOpenedInEditor(f); };
  browser_->IsEditedFileChanged = [this] { return editor_->Modified(); };
  browser_->EditorText = [this] { return editor_->Text(); };
  browser_->EditorCodePage = [this] { return editor_->CodePage(); };
  browser_->OnBrowsedFileChanged = [this] { OnBrowsedFileChanged(); };
  browser_->OnEditBrowsedFile = [this] { EditBrowsedFile(); };
  browser_->OnEditBrowsedFileExt = [this] { RunEditCommand(browser_->BrowsedFile()); };
  browser_->OnFocusWebBrowser = [this] {
    if (pages_) pages_->setCurrentWidget(browser_->parentWidget());
  };
  browser_->OnNavigateResult = [this](bool forward) { NavigateResult(forward, true); };
  if (pages_) connect(pages_, &QTabWidget::currentChanged, this, [this] { PageChanged(); });
  // An unusable temp copy is reported once, and construction goes on.
  if (!tempCopy_->IsValid())
    Boxes().Error(nullptr, QStringLiteral("Unable to create the temporary copy for the browser:\n%1")
                               .arg(tempCopy_->Error()));
  // Fills both status lines and both captions now instead of waiting for the first change.
  OnEditedFileChanged();
  OnBrowsedFileChanged();
}

TBrowseEditViewController::~TBrowseEditViewController() {
  // Takes back the browser's pointer to the temp copy, which tempCopy_ destroys right after this
  // body.
  if (browser_) browser_->TempCopy = nullptr;
}

// Appends a separator and one exclusive, checkable action per installed encoding. The encoding
// number is stored as the action's data, so OnEditedFileChanged can check the one in use. Choosing
// an action changes the editor's code page. A null menu only clears the stored one.
void TBrowseEditViewController::SetEncodingMenu(QMenu* menu) {
  encodingMenu_ = menu;
  if (!menu) return;
  auto* group = new QActionGroup(menu);
  group->setExclusive(true);
  menu->addSeparator();
  for (const auto& entry : platform::InstalledEncodings()) {
    QAction* a = menu->addAction(ToQ(entry.text));
    a->setCheckable(true);
    a->setData(QVariant::fromValue<uint>(entry.number));
    group->addAction(a);
    const uint32_t number = entry.number;
    connect(a, &QAction::triggered, this, [this, number] { editor_->ChangeCodePage(number, true); });
  }
  OnEditedFileChanged();
}

// Browsing and editing go through this controller, while images go straight to the browser and the
// encoding is dropped.
void TBrowseEditViewController::BindStatisticsSaver(TStatisticsSaver& saver, QWidget* parent) {
  auto browse = [this](const std::string& fileName, uint32_t encoding, const engine::TStatistics* row,
                       const engine::TStatistics* top) { BrowseFile(ToQ(fileName), encoding, row, top); };
  saver.OnBrowseFile = browse;
  saver.OnBrowseImage = [this](const std::string& fileName, uint32_t, const engine::TStatistics* row,
                               const engine::TStatistics* top) { browser_->ShowImage(ToQ(fileName), row, top); };
  saver.OnEditFileIfNotAlready = [this](const std::string& fileName, uint32_t encoding,
                                        const engine::TStatistics* row, const engine::TStatistics* top) {
    EditFile(ToQ(fileName), encoding, row, top);
  };
  // Held as a QPointer so that a parent deleted before the command runs is passed as null.
  QPointer<QWidget> owner(parent);
  saver.OnCompareWithOriginal = [this, owner](const batch::TAggrConvOpt& item) {
    CompareWithOriginal(item, owner.data());
  };
}

// Captions carry the one-based tab position and an optional star; the editor on tab index 0 with
// unsaved changes reads "1. Source Code *". Pages not in the tab widget are left alone.
void TBrowseEditViewController::SetPageCaption(QWidget* page, const QString& base, bool star) {
  if (!pages_ || !page) return;
  const int index = pages_->indexOf(page);
  if (index < 0) return;
  pages_->setTabText(index, QStringLiteral("%1. %2%3").arg(index + 1).arg(base, star ? QStringLiteral(" *") : QString()));
}

void TBrowseEditViewController::OnEditedFileChanged() {
  // Code page 0 means the system ANSI page, so the line and the menu show the page actually in
  // use.
  const uint32_t cp = editor_->CodePage() == 0 ? platform::SystemAnsiCodePage() : editor_->CodePage();
  const QString encoding = EncodingDisplayName(cp);
  if (editedLine_)
    editedLine_->setText(QStringLiteral(" ") +
                         (editor_->FileName().isEmpty()
                              ? Fmt(core::msg::sFileNoneEncodingS, {FromQ(encoding)})
                              : Fmt(core::msg::sFileSEncodingS, {FromQ(editor_->FileName()), FromQ(encoding)})));
  SetPageCaption(editor_->parentWidget(), QStringLiteral("Source Code"), editor_->Modified());
  if (encodingMenu_)
    for (QAction* a : encodingMenu_->actions()) {
      // The automatic-detection item only mirrors the editor's setting and cannot be toggled here.
      // Every other checkable action is checked when its stored number equals cp, and separators
      // are skipped.
      if (a->objectName() == QLatin1String("miAutomaticEncoding")) {
        a->setChecked(editor_->AutoDetectEncoding);
        a->setEnabled(false);
      } else if (a->isCheckable()) {
        a->setChecked(a->data().toUInt() == cp);
      }
    }
}

void TBrowseEditViewController::OnBrowsedFileChanged() {
  const QString file = browser_->BrowsedFile();
  // The temp copy's name is internal, so it is shown as none, the same as an empty name.
  const bool temp = tempCopy_->IsValid() && file == tempCopy_->FileName();
  const QString shown = file.isEmpty() || temp ? DisplayText(core::MessageText(core::msg::sNone)) : file;
  QString line;
  // Three states: nothing loaded at all, the editor's unsaved text shown from memory, or a file on
  // disk.
  if (!browser_->HasDocument() && file.isEmpty() && !browser_->ShowingEditorText())
    line = QStringLiteral("(Document not loaded)");
  else if (browser_->ShowingEditorText())
    line = Fmt(core::msg::sFileSInMemory, {FromQ(shown)});
  else
    line = Fmt(core::msg::sFileS, {FromQ(shown)});
  if (browsedLine_) browsedLine_->setText(QStringLiteral(" ") + line);
  // The star marks that the browser is showing the editor's unsaved text.
  SetPageCaption(browser_->parentWidget(), QStringLiteral("HTML Browser"), browser_->ShowingEditorText());
}

// True only while changes are tracked, the editor has a file, and the absolute path of fileName
// matches that file case-insensitively. In addition, fileName must be the browsed file or the
// editor must have changed.
bool TBrowseEditViewController::BrowsedFileOpenedInEditor(const QString& fileName) const {
  if (!browser_->TrackEditedDocChanges || editor_->FileName().isEmpty()) return false;
  if (QFileInfo(fileName).absoluteFilePath().compare(editor_->FileName(), Qt::CaseInsensitive) != 0) return false;
  return fileName.compare(browser_->BrowsedFile(), Qt::CaseInsensitive) == 0 || browser_->EditorChanged;
}

void TBrowseEditViewController::PageChanged() {
  // inPageChange_ stops re-entry when the focusing or loading below switches the current tab
  // again.
  if (inPageChange_ || !pages_) return;
  inPageChange_ = true;
  // The page shown takes the keys.
  if (pages_->currentWidget() == editor_->parentWidget()) {
    editor_->SynEditor()->setFocus();
    if (ReapplyFollowSelection) ReapplyFollowSelection();
  }
  if (pages_->currentWidget() == browser_->parentWidget()) {
    browser_->View()->setFocus();
    const QString browsed = browser_->BrowsedFile();
    const QString edited = editor_->FileName();
    // The first matching case wins. If the browsed file is the edited one and the editor changed,
    // it is browsed again. If the editor is read-only or another file is browsed, only the
    // follow-selection is reapplied. If nothing is browsed, unsaved text is loaded from memory, or
    // else the saved edited file is browsed.
    if (!browsed.isEmpty() && browsed.compare(edited, Qt::CaseInsensitive) == 0 && browser_->EditorChanged) {
      browser_->BrowseFile(edited, editor_->CodePage(), editor_->DocStatistics(), editor_->ItemStatistics());
    } else if (editor_->ReadOnly() || !browsed.isEmpty()) {
      if (ReapplyFollowSelection) ReapplyFollowSelection();
    } else if (editor_->Modified()) {
      browser_->SetBrowsed(edited, editor_->DocStatistics(), editor_->ItemStatistics());
      browser_->LoadFromEditor(edited, editor_->CodePage());
    } else if (!edited.isEmpty()) {
      browser_->BrowseFile(edited, editor_->CodePage(), editor_->DocStatistics(), editor_->ItemStatistics());
    }
  }
  inPageChange_ = false;
}

void TBrowseEditViewController::BrowseFile(const QString& fileName, uint32_t codePage,
                                           const engine::TStatistics* doc, const engine::TStatistics* item) {
  browser_->BrowseFile(fileName, codePage, doc, item);
}

void TBrowseEditViewController::EditFile(const QString& fileName, uint32_t codePage,
                                         const engine::TStatistics* doc, const engine::TStatistics* item) {
  editor_->OnEditFileIfNotAlready(fileName, codePage, doc, item);
}

// If the browsed file is already the edited one, this only brings the editor forward. Otherwise
// the file opens with the output encoding of the document statistics, or else that of the item
// statistics, or else 0.
void TBrowseEditViewController::EditBrowsedFile() {
  const QString browsed = browser_->BrowsedFile();
  if (browsed.compare(editor_->FileName(), Qt::CaseInsensitive) == 0) {
    if (editor_->OnSetEditorFocus) editor_->OnSetEditorFocus();
    editor_->SynEditor()->setFocus();
    return;
  }
  const engine::TStatistics* doc = browser_->DocStatistics();
  const engine::TStatistics* item = browser_->ItemStatistics();
  const uint32_t cp = doc ? doc->OutputEncoding : item ? item->OutputEncoding : 0;
  editor_->OnEditFile(browsed, cp, doc, item);
}

void TBrowseEditViewController::RunEditCommand(const QString& fileName) {
  // Without a configured command, xdg-open is used with "!.!" standing for the file. The exit code
  // is not checked, only whether the command could be run.
  const QString command = EditCommand ? EditCommand() : QStringLiteral("xdg-open \"!.!\"");
  int code = 0;
  if (!platform::RunCommandTemplate(0, FromQ(command), FromQ(fileName), code))
    Boxes().Error(editor_, Fmt(core::msg::sErrorEditing, {FromQ(fileName)}));
}

// An image always goes to the browser's image view, whatever inBrowser says.
void TBrowseEditViewController::OpenResult(const QString& fileName, uint32_t codePage,
                                           const engine::TStatistics* doc, const engine::TStatistics* item,
                                           bool image, bool inBrowser) {
  if (image) browser_->ShowImage(fileName, doc, item);
  else if (inBrowser) browser_->BrowseFile(fileName, codePage, doc, item);
  else editor_->OnEditFile(fileName, codePage, doc, item);
}

// Without a project this does nothing. Otherwise it searches forward from the start of the items'
// result files and shows an error box when there are none.
void TBrowseEditViewController::OpenFirstResulted(const QList<int>& items, bool inBrowser) {
  batch::TBatchConvOpt* project = Project ? Project() : nullptr;
  if (!project) return;
  const auto files = ResultFiles(*project, items);
  bool found = false;
  const int next = NextResultFile(files, {}, nullptr, nullptr, true, inBrowser && IncludeImages && IncludeImages(), found);
  if (next < 0) {
    Boxes().Error(editor_, DisplayText(core::MessageText(core::msg::sNoResultedFilesInProject)));
    return;
  }
  const TResultFile& f = files[static_cast<size_t>(next)];
  OpenResult(f.fileName, f.codePage, f.doc, f.item, f.image, inBrowser);
}

// Walks from the file now shown in the chosen view. Missing statistics lead to a Yes/No/Cancel
// prompt to start at the first result, and anything but Yes stops. When the end is reached, the
// user may wrap around to the other end.
void TBrowseEditViewController::NavigateResult(bool forward, bool inBrowser) {
  QWidget* parent = inBrowser ? static_cast<QWidget*>(browser_) : editor_;
  batch::TBatchConvOpt* project = Project ? Project() : nullptr;
  QString current = inBrowser ? browser_->BrowsedFile() : editor_->FileName();
  const engine::TStatistics* doc = inBrowser ? browser_->DocStatistics() : editor_->DocStatistics();
  const engine::TStatistics* item = inBrowser ? browser_->ItemStatistics() : editor_->ItemStatistics();
  const bool images = inBrowser && IncludeImages && IncludeImages();
  const auto files = project ? ResultFiles(*project, SequenceItems) : std::vector<TResultFile>{};
  bool fromStart = false;
  for (;;) {
    if (!doc && !item) {
      if (Boxes().MessageBox(parent, DisplayText(core::MessageText(core::msg::sNotInSequence)),
                             TMsgDlgType::mtConfirmation, mbYesNoCancel) != TModalResult::mrYes)
        return;
      current.clear();
      forward = true;
      fromStart = true;
    }
    bool found = false;
    const int next = NextResultFile(files, current, doc, item, forward, images, found);
    if (!found) {
      // The current file is not in the sequence, so clearing the statistics sends the next pass to
      // the start-over prompt.
      doc = item = nullptr;
      continue;
    }
    if (next >= 0) {
      const TResultFile& f = files[static_cast<size_t>(next)];
      return OpenResult(f.fileName, f.codePage, f.doc, f.item, f.image, inBrowser);
    }
    // found without a next file means the end in this direction has been reached.
    break;
  }
  // A search that already started from the beginning, or one with no project, has nothing to wrap
  // around to.
  if (fromStart || !project) {
    Boxes().Error(parent, DisplayText(core::MessageText(core::msg::sNoResultedFilesInProject)));
    return;
  }
  const QString bound = DisplayText(core::MessageText(forward ? core::msg::sEnd : core::msg::sBeginning));
  const QString other = DisplayText(core::MessageText(forward ? core::msg::sBeginning : core::msg::sEnd));
  if (Boxes().MessageBox(parent, Fmt(core::msg::sReachedBound, {FromQ(bound), FromQ(other)}),
                         TMsgDlgType::mtConfirmation, mbYesNo) != TModalResult::mrYes)
    return;
  bool found = false;
  // Searches again with no current file and no statistics, keeping the same direction.
  const int next = NextResultFile(files, {}, nullptr, nullptr, forward, images, found);
  if (next < 0) {
    Boxes().Error(parent, DisplayText(core::MessageText(core::msg::sNoResultedFilesInProject)));
    return;
  }
  const TResultFile& f = files[static_cast<size_t>(next)];
  OpenResult(f.fileName, f.codePage, f.doc, f.item, f.image, inBrowser);
}

// The first file that does not exist gets an error box and null is returned; otherwise the window
// from ShowCompareWithOriginal is returned.
TfmCompareOriginal* TBrowseEditViewController::CompareFiles(const QString& original, const QString& cleaned,
                                                            QWidget* parent) {
  for (const QString& f : {original, cleaned})
    if (!QFileInfo::exists(f)) {
      Boxes().Error(parent, Fmt(core::msg::sFileNotFound, {FromQ(f)}));
      return nullptr;
    }
  return ShowCompareWithOriginal(original, cleaned, parent);
}

bool TBrowseEditViewController::CompareWithOriginal(const batch::TAggrConvOpt& item, QWidget* parent) {
  const engine::TStatistics* stats = item.Statistics();
  // A result written over its input without a backup left no original.
  QString overwritten;
  // Takes a document's first named HTML output as the cleaned file, and its backup, or its input
  // when there is no backup, as the original. It fails when either file is missing. It also fails
  // when both name the same file, and then records that file in overwritten.
  auto pair = [&overwritten](const engine::TStatistics& doc, QString& original, QString& cleaned) {
    for (int i = 0; i < doc.OutputFileNames2.Count(); ++i) {
      const auto* f = doc.OutputFileNames2.At<engine::TOutputFileInfo>(i);
      if (f && f->FileType == engine::oftHTML && !f->Filename.empty()) {
        cleaned = ToQ(f->Filename);
        // A result written over its input left the original as the backup
        // (the plain backup name holds the newest).
        original = ToQ(doc.BackupFile.empty() ? doc.InputFileName : doc.BackupFile);
        if (QFileInfo(original) == QFileInfo(cleaned)) {
          if (overwritten.isEmpty()) overwritten = cleaned;
          return false;
        }
        return QFileInfo::exists(cleaned) && QFileInfo::exists(original);
      }
    }
    return false;
  };
  QString original, cleaned;
  bool found = false;
  // A folder item uses the first sub-document that pairs, any other item is paired directly, and
  // no statistics means nothing is found.
  if (stats && stats->IsFolder) {
    for (int d = 0; d < stats->SubItems.Count() && !found; ++d)
      if (const auto* doc = stats->SubItems.At<engine::TStatistics>(d)) found = pair(*doc, original, cleaned);
  } else if (stats) {
    found = pair(*stats, original, cleaned);
  }
  // The in-place message is shown only when no document paired at all.
  if (!found && !overwritten.isEmpty()) {
    Boxes().Error(parent, QStringLiteral("The original of \"%1\" is no longer there: it was cleaned in "
                                         "place without a backup, so there is nothing to compare it with.")
                              .arg(overwritten));
    return false;
  }
  if (!found) {
    Boxes().Error(parent, DisplayText(core::MessageText(core::msg::sNoResultedFilesInProject)));
    return false;
  }
  return CompareFiles(original, cleaned, parent) != nullptr;
}

}  // namespace pellucid::ui
