/*
 * Provides the built-in source editor page. TSourceEdit is a Scintilla control that refuses typed
 * characters its code page cannot hold and hands context menus to its owner. TfrmEditor wraps it
 * with opening and saving in a chosen code page, a recent-files list, watching the file on disk,
 * search and replace through shared settings, and its menu actions. The methods share fileName_
 * (an absolute path, or empty for an unnamed text), codePage_ and byteOrderMark_ (how the text is
 * written back), dirty_ beside the control's modified flag, and the file's time and size snapshot.
 * Opening and saving stop watching first and start again afterwards. Callbacks such as
 * OnEditedFileChanged and SignalInconsistency keep the owning window informed.
 */
#include "ui/editor/EditorFrame.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include "core/Messages.h"
#include "core/StringList.h"
#include "platform/CodePage.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/FormUtils.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/editor/EditorLook.h"
#include "ui/editor/EditorSearch.h"
#include "ui/editor/EditorSettingsDialog.h"
#include "ui/editor/EncodingDialog.h"
#include "ui/editor/Highlighters.h"
#include "ui/editor/KeyOwner.h"
#include "ui/editor/SearchDialogs.h"
#include "ui/editor/TextCodec.h"
#include "platform/SafeWrite.h"

namespace pellucid::ui {

namespace {

using Sci = QsciScintillaBase;

// Looks up a message by key and turns its CR LF line ends into LF for widgets.
QString Msg(std::string_view key) { return DisplayText(core::MessageText(key)); }

// Caps the recent-files list. AddRecent trims the list back to this size after each change.
constexpr int kMaxRecentFiles = 9;

}  // namespace

TSourceEdit::TSourceEdit(QWidget* parent) : QsciScintilla(parent) {
  setObjectName(QStringLiteral("edSourceCode"));
  // The control holds its text as UTF-8. CodePage is used only when a key is typed, and the file's
  // code page only when reading and writing.
  setUtf8(true);
  // Shift+Enter and F1 belong to the window's menus.
  SendScintilla(SCI_CLEARCMDKEY, static_cast<unsigned long>(SCK_RETURN | (SCMOD_SHIFT << 16)));
  // The horizontal scroll width grows to the widest line shown, so long lines stay reachable.
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 1UL);
  // The control shows annotations by default, and while they are shown it
  // lays out every inserted line at once to know its height: with word
  // wrap that is the whole document on each load or large replacement.
  // The editor has none, so lines are wrapped as they come into view and
  // the rest on idle time.
  SendScintilla(SCI_ANNOTATIONSETVISIBLE, static_cast<unsigned long>(ANNOTATION_HIDDEN));
}

void TSourceEdit::keyPressEvent(QKeyEvent* event) {
  // A printable key without Ctrl on a writable editor is swallowed with a beep when CodePage
  // cannot store the character. Shortcuts and read-only editors go straight to the control.
  const QString text = event->text();
  if (!text.isEmpty() && text.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier) &&
      !isReadOnly() && !IsCharRepresentable(text, CodePage)) {
    QApplication::beep();
    event->accept();
    return;
  }
  QsciScintilla::keyPressEvent(event);
}

void TSourceEdit::contextMenuEvent(QContextMenuEvent* event) {
  // When the owner's handler is set, it replaces the control's own context menu.
  if (OnContextMenu) OnContextMenu(event->globalPos());
  else QsciScintilla::contextMenuEvent(event);
}

TfrmEditor::TfrmEditor(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmEditor"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  ed_ = new TSourceEdit(this);
  layout->addWidget(ed_);
  ed_->OnContextMenu = [this](const QPoint& p) { ShowContextMenu(p); };
  keys_ = new TKeyOwner(this);
  keys_->Watch(ed_);
  keys_->Watch(ed_->viewport());
  CreateActions();
  css_ = new TEmbeddedCss(*ed_);
  // Text changes made while loading_ is set are ignored in TextChanged, so loading a file does not
  // count as an edit.
  connect(ed_, &QsciScintilla::textChanged, this, [this] { TextChanged(); });
  connect(ed_, &QsciScintilla::modificationChanged, this, [this] {
    UpdateCommands();
    if (OnEditedFileChanged) OnEditedFileChanged();
  });
  connect(ed_, &QsciScintilla::selectionChanged, this, [this] { UpdateCommands(); });
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { UpdateCommands(); });
  // Every watcher notification goes through Changed, which drops those where the file's time and
  // size still match the snapshot.
  connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { Changed(); });

  // Only the newest editor enables Find Next from the shared search text.
  TSearchSettings& search = TSearchReplaceSettings::Shared().SearchSettings;
  // Keeps the previous editor's listener, and the destructor puts it back. Only the newest editor
  // refreshes its Find Next state from the shared search text.
  previousSearchListener_ = search.OnSearchTextChanged;
  search.OnSearchTextChanged = [this] { UpdateCommands(); };

  // These calls come last. CloseText goes through SetHighlighter, which uses css_, and through
  // UpdateCommands, which finds the actions by name and so needs CreateActions to have run.
  ApplyLook();
  CloseText();
}

TfrmEditor::~TfrmEditor() {
  TSearchSettings& search = TSearchReplaceSettings::Shared().SearchSettings;
  search.OnSearchTextChanged = previousSearchListener_;
  // The restored editor is called once so its Find Next commands catch up with the current search
  // text.
  if (previousSearchListener_) previousSearchListener_();
  // Removes the filter that showEvent installed on the top-level window.
  if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

QAction* TfrmEditor::MakeAction(const char* name, const QString& caption, const QKeySequence& key) {
  return keys_->MakeAction(this, name, caption, key);
}

QAction* TfrmEditor::Action(const char* name) const {
  // The search covers direct children only; the actions are found by the object names given in
  // CreateActions.
  return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TfrmEditor::CreateActions() {
  auto on = [this](QAction* a, auto f) { connect(a, &QAction::triggered, this, f); };
  on(MakeAction("miNew", QStringLiteral("New"), QKeySequence(QStringLiteral("Ctrl+N"))), [this] { NewText(); });
  on(MakeAction("miOpen", QStringLiteral("&Open..."), QKeySequence(QStringLiteral("Ctrl+O"))), [this] {
    // Unsaved changes are settled here, and alreadyAsked is passed as true so OpenFile does not
    // ask again.
    if (!CloseCheck()) return;
    TFileDialogRequest r;
    r.title = QStringLiteral("Select file to open in the built-in editor");
    r.filter = QtFilter(QStringLiteral(
        "HTML-files (*.htm;*.html;*.xhtml)|*.htm;*.html;*.xhtml|Cascading Stylesheets (*.css)|*.css|"
        "JavaScript files (*.js)|*.js|All files (*.*)|*.*"));
    r.defaultSuffix = QStringLiteral("html");
    const QStringList names = Boxes().OpenFileNames(this, r);
    // Only the first chosen name is opened, decoded with the current code page.
    if (!names.isEmpty()) OpenFile(names.first(), codePage_, false, true);
  });
  on(MakeAction("miSave", QStringLiteral("&Save"), QKeySequence(QStringLiteral("Ctrl+S"))),
     [this] { Save(fileName_, codePage_, false); });
  on(MakeAction("miSaveAs", QStringLiteral("Save &As..."), QKeySequence(QStringLiteral("Ctrl+Shift+S"))),
     [this] { SaveAs(codePage_); });
  on(MakeAction("miSaveInEncoding", QStringLiteral("Save in another encoding...")),
     [this] { SaveInAnotherEncoding(); });
  on(MakeAction("miClose", QStringLiteral("Close"), QKeySequence(QStringLiteral("Ctrl+F4"))), [this] {
    if (CloseCheck()) CloseText();
  });
  on(MakeAction("miExit", QStringLiteral("&Exit")), [this] {
    if (OnExitClick) OnExitClick();
  });
  on(MakeAction("miUndo", QStringLiteral("Undo"), QKeySequence(QStringLiteral("Ctrl+Z"))), [this] { ed_->undo(); });
  on(MakeAction("miRedo", QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))),
     [this] { ed_->redo(); });
  on(MakeAction("miCut", QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X"))), [this] { ed_->cut(); });
  on(MakeAction("miCopy", QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C"))), [this] { ed_->copy(); });
  on(MakeAction("miPaste", QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V"))),
     [this] { ed_->paste(); });
  on(MakeAction("miDelete", QStringLiteral("Delete")), [this] {
    if (ed_->hasSelectedText()) ed_->removeSelectedText();
  });
  on(MakeAction("miSelectAll", QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A"))),
     [this] { ed_->selectAll(); });
  on(MakeAction("miFind", QStringLiteral("Find..."), QKeySequence(QStringLiteral("Ctrl+F"))), [this] { Find(0); });
  on(MakeAction("miFindNext", QStringLiteral("Find Next"), QKeySequence(Qt::Key_F3)), [this] { FindNext(false); });
  on(MakeAction("miFindPrevious", QStringLiteral("Find Previous"), QKeySequence(QStringLiteral("Shift+F3"))),
     [this] { FindNext(true); });
  on(MakeAction("miReplace", QStringLiteral("Replace..."), QKeySequence(QStringLiteral("Ctrl+R"))),
     [this] { Find(1); });
  on(MakeAction("miGoToLine", QStringLiteral("Go to Line Number..."), QKeySequence(QStringLiteral("Ctrl+G"))),
     [this] { GoToLine(); });
  on(MakeAction("miEditorSettings", QStringLiteral("&Editor Options...")), [this] { EditorSettings(); });
  on(MakeAction("pmViewInBrowser", QStringLiteral("View HTML in the Built-In Browser")), [this] {
    if (!fileName_.isEmpty()) {
      if (OnBrowseFile) OnBrowseFile(fileName_, codePage_);
    } else if (OnShowTextInBrowser) {
      OnShowTextInBrowser();
    }
  });
  // Both external views need a file on disk. An unnamed text only gets an error box, as does a
  // failed shell open.
  auto external = [this] {
    if (fileName_.isEmpty()) {
      Boxes().Error(this, Msg(core::msg::sFirstSaveText));
      return;
    }
    if (!TCommonObjects::Instance().ShellOpen(fileName_, false, this))
      Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sErrorOpening, {FromQ(fileName_)})));
  };
  on(MakeAction("pmViewExternal", QStringLiteral("View HTML in the External Browser")), external);
  on(MakeAction("pmOpenExternal", QStringLiteral("Open in the External Program")), [this, external] {
    // Any non-HTML text opens in the external program just as the external view does. HTML goes to
    // the owner's external-edit callback, after the file-name check.
    if (highlighter_ != &TSynEditObjects::Instance().SynHTML) return external();
    if (fileName_.isEmpty()) return Boxes().Error(this, Msg(core::msg::sFirstSaveText));
    if (OnEditEditedFileExt) OnEditEditedFileExt();
  });
  // Ctrl+N is New here; the browser page has Browse Next on it.
  on(MakeAction("pmEditNext", QStringLiteral("Edit &Next Resulted File")), [this] {
    if (OnNavigateResult) OnNavigateResult(true);
  });
  on(MakeAction("pmEditPrevious", QStringLiteral("Edit &Previous Resulted File"),
                QKeySequence(QStringLiteral("Ctrl+P"))),
     [this] {
       if (OnNavigateResult) OnNavigateResult(false);
     });

  pmEditor_ = new QMenu(this);
  pmEditor_->setObjectName(QStringLiteral("pmEditor"));
  FillMenu(pmEditor_, this, {"miUndo", "miRedo", "", "miCut", "miCopy", "miPaste", "miDelete", "",
                        "miSelectAll", "", "miFind", "miFindNext", "miFindPrevious", "miReplace",
                        "miGoToLine"});

  pmEditSource_ = new QMenu(this);
  pmEditSource_->setObjectName(QStringLiteral("pmEditSource"));
  FillMenu(pmEditSource_, this, {"pmViewInBrowser", "pmViewExternal", "pmOpenExternal", "", "miNew", "miOpen"});
  // The recent files submenu sits between Open and Save and is filled by RebuildRecentMenu.
  recentMenu_ = pmEditSource_->addMenu(QStringLiteral("Recent Files"));
  recentMenu_->setObjectName(QStringLiteral("miRecentFiles"));
  FillMenu(pmEditSource_, this, {"miSave", "miSaveAs", "miSaveInEncoding", "miClose", "", "pmEditNext",
                        "pmEditPrevious", "", "miEditorSettings"});
  RebuildRecentMenu();
}

void TfrmEditor::ShowContextMenu(const QPoint& pos) {
  // Commands are refreshed first so enabled states match the current selection and clipboard. The
  // temporary menu reuses the actions, which stay owned by this widget.
  UpdateCommands();
  QMenu menu;
  for (QAction* a : pmEditSource_->actions()) menu.addAction(a);
  menu.addSeparator();
  QMenu* edit = menu.addMenu(QStringLiteral("&Edit"));
  for (QAction* a : pmEditor_->actions()) edit->addAction(a);
  menu.exec(pos);
}

void TfrmEditor::UpdateCommands() {
  const bool editable = !ed_->isReadOnly();
  const bool html = highlighter_ == &TSynEditObjects::Instance().SynHTML;
  const bool selection = ed_->hasSelectedText();
  // A text without a file name can always be saved.
  Action("miSave")->setEnabled(editable && (Modified() || fileName_.isEmpty()));
  for (const char* n : {"miSaveAs", "miSaveInEncoding", "miClose", "miReplace"})
    Action(n)->setEnabled(editable);
  Action("miUndo")->setEnabled(editable && ed_->isUndoAvailable());
  Action("miRedo")->setEnabled(editable && ed_->isRedoAvailable());
  Action("miCut")->setEnabled(editable && selection);
  Action("miDelete")->setEnabled(editable && selection);
  Action("miCopy")->setEnabled(selection);
  // Paste is enabled only while the clipboard holds text. The clipboard's dataChanged signal,
  // connected in the constructor, keeps this current.
  Action("miPaste")->setEnabled(editable && !QApplication::clipboard()->text().isEmpty());
  const bool searchText = !TSearchReplaceSettings::Shared().SearchSettings.SearchText().empty();
  Action("miFindNext")->setEnabled(searchText);
  Action("miFindPrevious")->setEnabled(searchText);
  // Viewing in the browser works for HTML with a file name, or for an unnamed HTML text that is
  // still editable; a closed, read-only editor has neither.
  Action("pmViewInBrowser")
      ->setEnabled((html && !fileName_.isEmpty()) || (fileName_.isEmpty() && html && editable));
  Action("pmViewExternal")->setEnabled(html && !fileName_.isEmpty());
  Action("pmOpenExternal")->setEnabled(!fileName_.isEmpty());
}

void TfrmEditor::TextChanged() {
  if (loading_) return;
  // The owner gets true after a user edit, and false after a load, save or clear.
  if (SignalInconsistency) SignalInconsistency(true);
  UpdateCommands();
}

void TfrmEditor::MarkModified() {
  // dirty_ marks the text as differing from the file on disk without touching the control's own
  // modified flag. HandleFileChange uses it when the user keeps the editor's text.
  dirty_ = true;
  UpdateCommands();
  if (OnEditedFileChanged) OnEditedFileChanged();
}

void TfrmEditor::SetHighlighter(THighlighter* h) {
  highlighter_ = h;
  // A null highlighter gives plain text with no lexer.
  ed_->setLexer(h ? h->Lexer() : nullptr);
  ApplyLook();
  TSynEditObjects& objects = TSynEditObjects::Instance();
  // Embedded CSS colouring is switched on only for HTML.
  css_->SetHighlighter(h == &objects.SynHTML ? &objects.SynCSS : nullptr);
}

void TfrmEditor::ApplyLook() {
  ApplyEditorLook(TEditorLook::Shared(), *ed_, highlighter_);
  if (css_) css_->ApplyColours();
}

QString TfrmEditor::Text() const { return ed_->text(); }

void TfrmEditor::SetText(const QString& text) {
  // loading_ is set during setText so that TextChanged does not report the load as an edit.
  loading_ = true;
  ed_->setText(text);
  loading_ = false;
  // The first screen's CSS at once; the rest follows on idle time.
  css_->ColourShown();
}

QByteArray TfrmEditor::EncodedText() const {
  // The current text is encoded in the document's code page with the byte-order-mark state from
  // the last load or save.
  return EncodeText(ed_->text(), codePage_, byteOrderMark_);
}

bool TfrmEditor::CloseCheck() {
  if (!Modified()) return true;
  const QString name = fileName_.isEmpty() ? QStringLiteral("the file") : fileName_;
  // Yes returns Save's result, so a failed or cancelled save keeps the text and stops the caller.
  // No lets the caller discard the text. Cancel, or closing the box, returns false.
  switch (Boxes().MessageBox(this, DisplayText(core::FormatMessage(core::msg::sSaveChangesPrompt, {FromQ(name)})),
                             TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
    case TModalResult::mrYes: return Save(fileName_, codePage_, false);
    case TModalResult::mrNo: return true;
    default: return false;
  }
}

void TfrmEditor::NewText() {
  if (!CloseCheck()) return;
  ClearText(false);
}

void TfrmEditor::CloseText() { ClearText(true); }

// New passes false and gets an empty, editable, unnamed text. Close passes true and gets a
// read-only editor whose undo history is emptied.
void TfrmEditor::ClearText(bool closed) {
  StopWatching();
  fileName_.clear();
  // The statistics pointers are not owned; they are only forgotten here.
  docStats_ = itemStats_ = nullptr;
  SetHighlighter(nullptr);
  // The control is made writable before SetText, because a read-only Scintilla document refuses
  // new text.
  ed_->setReadOnly(false);
  SetText(QString());
  if (closed) {
    // Nothing to edit and nothing to undo until a file is opened.
    ed_->setReadOnly(true);
    ed_->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
  }
  ed_->setModified(false);
  dirty_ = false;
  if (SignalInconsistency) SignalInconsistency(false);
  UpdateCommands();
  if (OnEditedFileChanged) OnEditedFileChanged();
}

void TfrmEditor::Stop() {
  CloseText();
  // Monitoring is also switched off, so nothing is watched until SetMonitorChanges(true).
  monitor_ = false;
}

bool TfrmEditor::EncodingWarning(uint32_t codePage) {
  const int line = FirstUnrepresentableLine(ed_->text(), codePage);
  // A line of 0 means the whole text fits the code page. Otherwise the warning names the returned
  // line.
  if (line == 0) return true;
  const QString text = DisplayText(core::FormatMessage(
      core::msg::sEncodingWarning, {FromQ(EncodingDisplayName(codePage)), line}));
  // Only Yes goes on. No, Cancel or closing the box stop the save or the encoding change.
  return Boxes().MessageBox(this, text, TMsgDlgType::mtWarning, mbYesNoCancel) == TModalResult::mrYes;
}

bool TfrmEditor::OpenFile(const QString& fileName, uint32_t codePage, bool createIfEmpty,
                          bool alreadyAsked, const engine::TStatistics* doc,
                          const engine::TStatistics* item) {
  // An empty name gives a new text when createIfEmpty is set, and a closed editor otherwise.
  if (fileName.isEmpty()) {
    if (createIfEmpty) NewText();
    else CloseText();
    return true;
  }
  if (Modified()) {
    // When the same file is open with changes, Yes reverts it from disk. No keeps the edited text
    // but takes the new statistics pointers. Cancel, or closing the box, fails. The names are
    // compared case-insensitively.
    if (fileName.compare(fileName_, Qt::CaseInsensitive) == 0) {
      if (!alreadyAsked) {
        switch (Boxes().MessageBox(this, DisplayText(core::FormatMessage(core::msg::sRevertPrompt, {FromQ(fileName)})),
                                   TMsgDlgType::mtConfirmation, mbYesNoCancel)) {
          case TModalResult::mrYes: break;
          case TModalResult::mrNo: docStats_ = doc, itemStats_ = item; return true;
          default: return false;
        }
      }
    } else if (!alreadyAsked && !CloseCheck()) {
      return false;
    }
  }
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) {
    Boxes().Error(this, file.errorString());
    return false;
  }
  TDecodedText decoded;
  // If reading or decoding fails, an error box is shown and the editor's state is still untouched.
  try {
    decoded = DecodeText(file.readAll(), codePage);
  } catch (const std::exception& e) {
    Boxes().Error(this, ToQ(e.what()));
    return false;
  }
  file.close();
  // The old name is kept so AddRecent can move it to the top of the recent list.
  const QString previous = fileName_;
  // Watching is stopped before fileName_ changes and started again after, so the snapshot
  // describes the new file.
  StopWatching();
  codePage_ = decoded.codePage;
  ed_->CodePage = codePage_;
  byteOrderMark_ = decoded.byteOrderMark;
  // Names are stored absolute, so later comparisons and the watcher all use one form.
  fileName_ = QFileInfo(fileName).absoluteFilePath();
  ed_->setReadOnly(false);
  SetHighlighter(TSynEditObjects::Instance().ForFileName(fileName_));
  SetText(decoded.text);
  // The undo history is emptied so Undo cannot step back into the previous document. The modified
  // flag is cleared only after the text has been set.
  ed_->SendScintilla(Sci::SCI_EMPTYUNDOBUFFER);
  ed_->setModified(false);
  dirty_ = false;
  docStats_ = doc;
  itemStats_ = item;
  StartWatching();
  AddRecent(previous, fileName_);
  if (SignalInconsistency) SignalInconsistency(false);
  UpdateCommands();
  if (OnEditedFileChanged) OnEditedFileChanged();
  if (OnSetEditorFocus) OnSetEditorFocus();
  ed_->setFocus();
  return true;
}

void TfrmEditor::OnEditFile(const QString& fileName, uint32_t codePage, const engine::TStatistics* doc,
                            const engine::TStatistics* item) {
  OpenFile(fileName, codePage, false, false, doc, item);
}

bool TfrmEditor::OnEditFileIfNotAlready(const QString& fileName, uint32_t codePage,
                                        const engine::TStatistics* doc, const engine::TStatistics* item) {
  // Returns false when the file is already in the editor and only focus was moved. Returns true
  // after an open attempt, whatever its outcome.
  if (!fileName_.isEmpty() && QFileInfo(fileName).absoluteFilePath().compare(fileName_, Qt::CaseInsensitive) == 0) {
    if (OnSetEditorFocus) OnSetEditorFocus();
    ed_->setFocus();
    return false;
  }
  OpenFile(fileName, codePage, false, false, doc, item);
  return true;
}

bool TfrmEditor::SaveAs(uint32_t codePage) {
  TFileDialogRequest r;
  r.title = QStringLiteral("Select file to save the content from the built-in editor");
  // The highlighter's own filter comes first, then all files. The default suffix comes from its
  // first mask: "*.htm;*.html" after the bar gives "*.htm", then "htm". Without a bar, indexOf
  // gives -1 and the whole string is used.
  r.filter = QtFilter(highlighter_ ? highlighter_->FileFilter() + QStringLiteral("|All files(*.*)|*.*")
                                   : QStringLiteral("All files(*.*)|*.*"));
  if (highlighter_) {
    const QString f = highlighter_->FileFilter();
    const qsizetype bar = f.indexOf(QLatin1Char('|'));
    QString mask = f.mid(bar + 1).section(QLatin1Char(';'), 0, 0);
    r.defaultSuffix = mask.mid(mask.lastIndexOf(QLatin1Char('.')) + 1);
  }
  r.fileName = fileName_;
  const QString name = Boxes().SaveFileName(this, r);
  if (name.isEmpty()) return false;
  return Save(name, codePage, true);
}

bool TfrmEditor::Save(const QString& fileName, uint32_t codePage, bool saveAs) {
  // An unnamed text is sent to Save As.
  if (fileName.isEmpty()) return SaveAs(codePage);
  if (!EncodingWarning(codePage)) return false;
  // Code pages from 1<<24 upward, and 65001, count as Unicode here. A byte-order mark is written
  // only for these, and only when the text already had one. Saving a UTF-8 file with a mark as
  // 1252, for example, drops the mark and clears byteOrderMark_.
  const bool unicode = codePage >= (1u << 24) || codePage == 65001;
  const bool mark = unicode && byteOrderMark_;
  bool lossless = true;
  QByteArray bytes;
  try {
    // lossless turns false when characters could not be stored, which is possible after Yes to the
    // encoding warning.
    bytes = EncodeText(ed_->text(), codePage, mark, &lossless);
  } catch (const std::exception& e) {
    Boxes().Error(this, ToQ(e.what()));
    return false;
  }
  // Written beside the file and renamed over it: a failed save keeps the
  // old file whole.
  StopWatching();
  std::string error;
  if (!platform::WriteFileSafely(FromQ(fileName), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), &error)) {
    StartWatching();
    Boxes().Error(this, ToQ(error));
    return false;
  }
  const uint32_t previousCodePage = codePage_;
  const QString previous = fileName_;
  codePage_ = codePage;
  ed_->CodePage = codePage;
  byteOrderMark_ = mark;
  // After a lossy save the editor shows the decoded bytes, so it matches what is on disk. The
  // first visible document line is converted through visible-line numbers, because wrapping
  // renumbers visible lines.
  if (!lossless) {
    // Show what was stored, from the same line of the text (kept as a
    // line of the document: the new text is wrapped anew as it is shown).
    const long line = ed_->SendScintilla(Sci::SCI_DOCLINEFROMVISIBLE,
                                         ed_->SendScintilla(Sci::SCI_GETFIRSTVISIBLELINE));
    SetText(DecodeText(bytes, codePage).text);
    ed_->SendScintilla(
        Sci::SCI_SETFIRSTVISIBLELINE,
        ed_->SendScintilla(Sci::SCI_VISIBLEFROMDOCLINE, static_cast<unsigned long>(line)));
  }
  if (previousCodePage != codePage)
    Boxes().MessageBox(this, Msg(core::msg::sEncodingDifferent), TMsgDlgType::mtWarning, mbOK);
  // Each save pass sets these fields, although the name only changes on Save As.
  fileName_ = QFileInfo(fileName).absoluteFilePath();
  ed_->setModified(false);
  dirty_ = false;
  if (saveAs) docStats_ = itemStats_ = nullptr;
  StartWatching();
  AddRecent(previous, fileName_);
  // The highlighter is chosen again because Save As may have changed the extension.
  SetHighlighter(TSynEditObjects::Instance().ForFileName(fileName_));
  if (SignalInconsistency) SignalInconsistency(false);
  UpdateCommands();
  if (OnEditedFileChanged) OnEditedFileChanged();
  return true;
}

void TfrmEditor::SaveInAnotherEncoding() {
  uint32_t number = codePage_;
  // Cancelling the encoding choice does nothing. Otherwise the text is saved under a new name in
  // the chosen encoding.
  if (SelectEncoding(this, number)) SaveAs(number);
}

void TfrmEditor::ChangeCodePage(uint32_t codePage, bool warn) {
  if (codePage == codePage_) return;
  // A text backed by a file is reloaded from disk in the new code page; OpenFile asks about
  // unsaved changes first. Otherwise the text is round-tripped through the new encoding below.
  if (!fileName_.isEmpty() && QFileInfo::exists(fileName_)) {
    if (!OpenFile(fileName_, codePage, false, false, docStats_, itemStats_)) return;
    if (OnEditedFileChanged) OnEditedFileChanged();
    if (SignalInconsistency) SignalInconsistency(true);
    return;
  }
  if (!EncodingWarning(codePage)) return;
  const uint32_t previous = codePage_;
  codePage_ = codePage;
  ed_->CodePage = codePage;
  const bool modified = Modified();
  // Characters the new code page cannot hold change just as they would on saving. The modified
  // flag is restored afterwards, because SetText sets it.
  SetText(DecodeText(EncodeText(ed_->text(), codePage, false), codePage).text);
  ed_->setModified(modified);
  if (warn && previous != codePage)
    Boxes().MessageBox(this, Msg(core::msg::sEncodingDifferent), TMsgDlgType::mtWarning, mbOK);
  if (OnEditedFileChanged) OnEditedFileChanged();
  if (SignalInconsistency) SignalInconsistency(true);
}

void TfrmEditor::AddRecent(const QString& previous, const QString& current) {
  if (!RecentFiles) return;
  core::TStringList& list = *RecentFiles;
  // The list holds files left behind: the file just opened is removed, and the previous one moves
  // to the front. With [b, c] and a open, opening c gives [b] and then [a, b]. Names are compared
  // case-insensitively.
  auto remove = [&list](const QString& name) {
    for (int i = list.Count() - 1; i >= 0; --i)
      if (ToQ(list[i]).compare(name, Qt::CaseInsensitive) == 0) list.Delete(i);
  };
  remove(current);
  if (!previous.isEmpty() && previous.compare(current, Qt::CaseInsensitive) != 0) {
    remove(previous);
    list.Insert(0, FromQ(previous));
  }
  while (list.Count() > kMaxRecentFiles) list.Delete(list.Count() - 1);
  RebuildRecentMenu();
}

void TfrmEditor::RebuildRecentMenu() {
  QStringList entries;
  if (RecentFiles)
    for (int i = 0; i < RecentFiles->Count(); ++i) entries << ToQ((*RecentFiles)[i]);
  // The menu gets two callbacks: one clears the list, the other opens a chosen entry.
  FillRecentMenu(
      recentMenu_, entries,
      [this] {
        if (RecentFiles) RecentFiles->Clear();
        RebuildRecentMenu();
      },
      [this](const QString& name) { OpenRecent(name); });
}

void TfrmEditor::OpenRecent(const QString& name) {
  if (!CloseCheck()) return;
  if (QFileInfo::exists(name)) {
    // alreadyAsked is true because CloseCheck has just run.
    OpenFile(name, codePage_, false, true);
    return;
  }
  // For a missing file, only Yes removes it from the list. The exact name is then looked up, and
  // an error box appears when it is not found.
  if (Boxes().MessageBox(this, DisplayText(core::FormatMessage(core::msg::sMRUEntryNotFoundPrompt, {FromQ(name)})),
                         TMsgDlgType::mtError, mbYesNoCancel) != TModalResult::mrYes)
    return;
  const int index = RecentFiles ? RecentFiles->IndexOf(FromQ(name)) : -1;
  if (index < 0) {
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sMRUEntryNotFound, {FromQ(name)})));
    return;
  }
  RecentFiles->Delete(index);
  RebuildRecentMenu();
}

// File monitoring.

void TfrmEditor::SetMonitorChanges(bool on) {
  monitor_ = on;
  if (on) StartWatching();
  else StopWatching();
}

void TfrmEditor::StartWatching() {
  // Any old path is dropped first. The snapshot is taken even with monitoring off: an invalid time
  // and size -1 when the file is absent. The path is added only when monitoring is on and the file
  // exists.
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  const QFileInfo info(fileName_);
  fileTime_ = info.exists() ? info.lastModified() : QDateTime();
  fileSize_ = info.exists() ? info.size() : -1;
  if (monitor_ && !fileName_.isEmpty() && info.exists()) watcher_.addPath(fileName_);
}

void TfrmEditor::StopWatching() {
  if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
  // A pending change is forgotten together with the watch.
  changePending_ = false;
}

void TfrmEditor::Changed() {
  const QFileInfo info(fileName_);
  // Notifications are ignored while the time and size still match the snapshot, which
  // StartWatching refreshes after each save. A deleted file always counts as changed.
  if (info.exists() && info.lastModified() == fileTime_ && info.size() == fileSize_) return;
  QWidget* w = window();
  // The change is handled at once only in an active window and when not already handling one.
  // Otherwise it waits for the window to be activated, which eventFilter catches.
  if (w && w->isActiveWindow() && !handling_) HandleFileChange();
  else changePending_ = true;
}

void TfrmEditor::HandleFileChange() {
  // handling_ stops re-entry, because the boxes below run an event loop during which the watcher
  // may fire again.
  if (handling_ || fileName_.isEmpty()) return;
  handling_ = true;
  changePending_ = false;
  const QFileInfo info(fileName_);
  if (info.exists()) {
    // The snapshot is refreshed before asking, so further notifications of this same change are
    // ignored. The path is re-added when the watcher no longer lists it.
    fileTime_ = info.lastModified();
    fileSize_ = info.size();
    if (watcher_.files().isEmpty() && monitor_) watcher_.addPath(fileName_);
    if (Boxes().MessageBox(this, Msg(core::msg::sReloadPrompt), TMsgDlgType::mtConfirmation, mbYesNoCancel) ==
        TModalResult::mrYes)
      OpenFile(fileName_, codePage_, false, true, docStats_, itemStats_);
    else
      MarkModified();
  } else {
    // When the file is gone, Yes writes the text back under the same name. Any other answer marks
    // the text modified.
    if (Boxes().MessageBox(this, Msg(core::msg::sOverwritePrompt), TMsgDlgType::mtConfirmation, mbYesNoCancel) ==
        TModalResult::mrYes)
      Save(fileName_, codePage_, false);
    else
      MarkModified();
  }
  handling_ = false;
}

void TfrmEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A widget may move to another window, so the filter follows the current top-level window.
  if (window() != watchedWindow_) {
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
}

bool TfrmEditor::eventFilter(QObject* watched, QEvent* event) {
  // A pending change is handled when a non-minimised window is activated, through a zero-delay
  // timer that runs after activation finishes. The timer checks the flag again in case the change
  // was handled meanwhile.
  if (watched == watchedWindow_ && event->type() == QEvent::WindowActivate && changePending_ &&
      !watchedWindow_->isMinimized())
    QTimer::singleShot(0, this, [this] {
      if (changePending_) HandleFileChange();
    });
  // The base result is returned, so activation events still reach the window.
  return QWidget::eventFilter(watched, event);
}

// Searching.

void TfrmEditor::Find(int mode) {
  TSearchReplaceSettings& s = TSearchReplaceSettings::Shared();
  // Mode 0 searches and mode 1 replaces. The dialog may switch the mode, so s.Mode is used after
  // it closes.
  s.Mode = mode;
  if (s.UseTextAtCaret) {
    int l1, i1, l2, i2;
    ed_->getSelection(&l1, &i1, &l2, &i2);
    QString proposal;
    // The proposal is a selection within one line; otherwise it is the word at the caret. A
    // selection over several lines also falls back to the word.
    if (ed_->hasSelectedText() && l1 == l2) proposal = ed_->selectedText();
    else proposal = ed_->wordAtLineIndex(ed_->SendScintilla(Sci::SCI_LINEFROMPOSITION, ed_->SendScintilla(Sci::SCI_GETCURRENTPOS)),
                                         static_cast<int>(ed_->SendScintilla(Sci::SCI_GETCOLUMN, ed_->SendScintilla(Sci::SCI_GETCURRENTPOS))));
    if (mode == 0) s.SearchSettings.SetSearchText(FromQ(proposal), false);
    else s.ReplaceSettings.SetSearchText(FromQ(proposal), false);
  }
  if (!RunSearchReplaceDialog(this, s, ed_->isReadOnly())) return;
  RunSearch(s.Mode);
}

bool TfrmEditor::RunSearch(int mode) {
  TSearchReplaceSettings& s = TSearchReplaceSettings::Shared();
  TSearchRequest request =
      mode == 0 ? FromSearchOptions(ToQ(s.SearchSettings.SearchText()), s.SearchSettings.SearchOptions)
                : FromReplaceOptions(ToQ(s.ReplaceSettings.SearchText), ToQ(s.ReplaceSettings.ReplaceText),
                                     s.ReplaceSettings.ReplaceOptions);
  // Replacing in a read-only editor is refused quietly with false.
  if (request.replace && ed_->isReadOnly()) return false;
  TReplacePromptDlg* promptDialog = nullptr;
  // The prompt dialog is created on the first match that needs confirmation, reused for later
  // matches and deleted after the search. Each time it is placed next to the match.
  TReplacePrompt prompt = [&](const QString& found, int start, int) {
    if (!promptDialog) promptDialog = new TReplacePromptDlg(this);
    promptDialog->SetFound(found);
    ReplacePromptPlace(promptDialog, start);
    switch (Boxes().Exec(promptDialog)) {
      case TReplacePromptDlg::kYes: return TReplaceAnswer::Yes;
      case TReplacePromptDlg::kNo: return TReplaceAnswer::No;
      case TReplacePromptDlg::kAll: return TReplaceAnswer::All;
      default: return TReplaceAnswer::Cancel;
    }
  };
  const int found = RunEditorSearch(*ed_, request, prompt);
  delete promptDialog;
  // When nothing matched, a beep and an error box follow. The selection is then collapsed to its
  // start for a backward search, or to its end otherwise, and the next search starts there.
  if (found > 0) return true;
  QApplication::beep();
  Boxes().Error(this, Msg(core::msg::sSearchTextNotFound));
  const long anchor = ed_->SendScintilla(request.moveBack ? Sci::SCI_GETSELECTIONSTART : Sci::SCI_GETSELECTIONEND);
  ed_->SendScintilla(Sci::SCI_SETSEL, static_cast<unsigned long>(anchor), anchor);
  return false;
}

void TfrmEditor::ReplacePromptPlace(QWidget* dialog, int start) {
  // The match's point and the line height are mapped to screen coordinates. These rectangles and
  // the dialog's real size, taken after adjustSize, decide where ReplacePromptPosition puts the
  // dialog.
  const int x = static_cast<int>(ed_->SendScintilla(Sci::SCI_POINTXFROMPOSITION, 0UL, static_cast<long>(start)));
  const int y = static_cast<int>(ed_->SendScintilla(Sci::SCI_POINTYFROMPOSITION, 0UL, static_cast<long>(start)));
  const int h = static_cast<int>(ed_->SendScintilla(Sci::SCI_TEXTHEIGHT, 0UL));
  QWidget* view = ed_->viewport();
  const QRect editor(view->mapToGlobal(QPoint(0, 0)), view->size());
  const QRect line(view->mapToGlobal(QPoint(x, y)), QSize(1, h));
  dialog->adjustSize();
  dialog->move(ReplacePromptPosition(editor, line, dialog->size()));
}

void TfrmEditor::FindNext(bool backward) {
  TSearchSettings& s = TSearchReplaceSettings::Shared().SearchSettings;
  if (s.SearchText().empty()) {
    Boxes().Error(this, Msg(core::msg::sSearchTextEmpty));
    return;
  }
  // Find Next always searches the whole text from the caret in the given direction. It changes the
  // shared options, which the search dialog also uses.
  s.SearchOptions.Exclude(soOnlySelection);
  s.SearchOptions.Exclude(soEntireScope);
  if (backward) s.SearchOptions.Include(soMoveBack);
  else s.SearchOptions.Exclude(soMoveBack);
  RunSearch(0);
}

void TfrmEditor::GoToLine() {
  const TEditorLook& look = TEditorLook::Shared();
  const int first = look.Gutter.Visible && look.Gutter.ZeroStart ? 0 : 1;
  TLineNumberSettings& s = TSearchReplaceSettings::Shared().LineNumberSettings;
  TfmGoToLineNumber dialog(s, first, ed_->lines(), this);
  if (Boxes().Exec(&dialog) != QDialog::Accepted) return;
  const int line = s.CurLine - first;  // zero-based
  ed_->setCursorPosition(line, s.CurPos);
  ed_->ensureLineVisible(line);
  ed_->setFocus();
}

void TfrmEditor::EditorSettings() {
  TSearchReplaceSettings& s = TSearchReplaceSettings::Shared();
  // The settings start on the first page unless the last one is remembered. The page is stored
  // even when the dialog is cancelled.
  if (!SaveLastUsedPage) s.ActiveEditorPage = 0;
  int page = s.ActiveEditorPage;
  const bool applied = ShowEditorSettings(this, TEditorLook::Shared(), TSynEditObjects::Instance().All(), &s,
                                          highlighter_, page);
  s.ActiveEditorPage = page;
  if (!applied) return;
  // Every editor in the window takes the new look, not only this one.
  for (TfrmEditor* e : window()->findChildren<TfrmEditor*>()) e->ApplyLook();
  ApplyLook();
  std::string error;
  // When saving fails, two boxes follow: first the detailed error, then the general message.
  if (!SaveEditorSettings(SettingsFile, OptionsFile, TEditorLook::Shared(), s, &error)) {
    Boxes().MessageBox(this, DisplayText(error), TMsgDlgType::mtError, mbOK, QStringLiteral("Error"));
    Boxes().MessageBox(this, QStringLiteral("Unable to save editor settings to file"), TMsgDlgType::mtError, mbOK,
                       QStringLiteral("Error"));
  }
}

}  // namespace pellucid::ui
