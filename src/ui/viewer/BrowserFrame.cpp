/*
 * Hosts a web view that shows result files from disk, single images on a generated page, or the
 * editor's unsaved text written to a temporary copy, with a pop-up of history, edit, external-view
 * and next/previous-result commands. BrowseFile, LoadFromEditor and ShowImage each stop the
 * current load, set loading_ and record the browsed file. LoadFinished then clears loading_,
 * matches the browsed file to the page's final address, and notifies the owner through
 * OnBrowsedFileChanged and LoadEnded. The owner supplies behaviour through std::function hooks,
 * and each hook is checked before it is called.
 */
#include "ui/viewer/BrowserFrame.h"

#include <QBoxLayout>
#include <QChildEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>
#include <QWebEngineHistory>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "core/Messages.h"
#include "platform/Encodings.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/editor/KeyOwner.h"
#include "ui/editor/TextCodec.h"
#include "ui/viewer/UrlRoutines.h"

namespace pellucid::ui {

TfrmBrowser2::TfrmBrowser2(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmBrowser"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  view_->setObjectName(QStringLiteral("wbBrowser"));
  page_ = new TBrowserPage(view_);
  view_->setPage(page_);
  view_->setAcceptDrops(false);
  // A custom policy replaces the engine's own context menu with pmWebBrowser_, which the
  // customContextMenuRequested handler below shows.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  QWebEngineSettings* s = page_->settings();
  s->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, true);
  s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
  // Scripts cannot open windows, and TBrowserPage::createWindow returns the page itself, so every
  // navigation stays in this one view.
  s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  layout->addWidget(view_);
  keys_ = new TKeyOwner(this);
  keys_->Watch(view_);

  // Each trigger is connected with this frame as the context object, so the connection ends when
  // the frame is destroyed.
  auto on = [this](QAction* a, auto f) { connect(a, &QAction::triggered, this, f); };
  on(MakeAction("pmBack", QStringLiteral("&Back"), QKeySequence(QStringLiteral("Alt+Left"))), [this] { view_->back(); });
  on(MakeAction("pmForward", QStringLiteral("&Forward"), QKeySequence(QStringLiteral("Alt+Right"))),
     [this] { view_->forward(); });
  on(MakeAction("pmEditBuiltIn", QStringLiteral("&Edit HTML in the Built-In Editor"),
                QKeySequence(QStringLiteral("Ctrl+E"))),
     [this] { EditInBuiltInEditor(); });
  on(MakeAction("pmEditExternal", QStringLiteral("Edit HTML in the External Editor")), [this] {
    if (OnEditBrowsedFileExt) OnEditBrowsedFileExt();
  });
  on(MakeAction("pmViewExternal", QStringLiteral("View HTML in the External Browser")), [this] {
    if (!TCommonObjects::Instance().ShellOpen(browsedFile_, false, this))
      Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sErrorOpening, {FromQ(browsedFile_)})));
  });
  on(MakeAction("pmBrowseNext", QStringLiteral("Browse &Next Resulted File"), QKeySequence(QStringLiteral("Ctrl+N"))),
     [this] {
       if (OnNavigateResult) OnNavigateResult(true);
     });
  on(MakeAction("pmBrowsePrevious", QStringLiteral("Browse &Previous Resulted File"),
                QKeySequence(QStringLiteral("Ctrl+P"))),
     [this] {
       if (OnNavigateResult) OnNavigateResult(false);
     });
  pmWebBrowser_ = new QMenu(this);
  pmWebBrowser_->setObjectName(QStringLiteral("pmWebBrowser"));
  FillMenu(pmWebBrowser_, this, {"pmBack", "pmForward", "", "pmEditBuiltIn", "pmEditExternal", "pmViewExternal", "",
                        "pmBrowseNext", "pmBrowsePrevious"});
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    // Enabled states are refreshed just before the menu opens, so Back and Forward follow the
    // current history and the edit commands follow the current file.
    UpdateCommands();
    pmWebBrowser_->exec(view_->mapToGlobal(p));
  });
  // loadStarted also fires for navigations the frame did not start, such as link clicks, so
  // loading_ covers those too.
  connect(page_, &QWebEnginePage::loadStarted, this, [this] { loading_ = true; });
  connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { LoadFinished(ok); });
  UpdateCommands();
}

TfrmBrowser2::~TfrmBrowser2() {
  // The page goes before the profile it uses.
  view_->setPage(nullptr);
  delete page_;
}

QAction* TfrmBrowser2::MakeAction(const char* name, const QString& caption, const QKeySequence& key) {
  return keys_->MakeAction(this, name, caption, key);
}

QAction* TfrmBrowser2::Action(const char* name) const {
  // Looks only among direct children by object name. UpdateCommands calls through the result
  // without a null check, so every name it uses must resolve to an action.
  return findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

void TfrmBrowser2::UpdateCommands() {
  // An empty name, or a path that is not an existing regular file (for example after Clear),
  // disables the three edit and external-view commands.
  const bool file = !browsedFile_.isEmpty() && QFileInfo(browsedFile_).isFile();
  for (const char* n : {"pmEditBuiltIn", "pmEditExternal", "pmViewExternal"}) Action(n)->setEnabled(file);
  Action("pmBack")->setEnabled(view_->history()->canGoBack());
  Action("pmForward")->setEnabled(view_->history()->canGoForward());
  // The web view's own input widget takes the keys once it exists.
  if (QWidget* proxy = view_->focusProxy()) keys_->Watch(proxy);
}

void TfrmBrowser2::SetCharset(uint32_t codePage) {
  // The name becomes the page's default text encoding, which applies only to documents that
  // declare no charset of their own.
  const auto name = platform::EncodingName(codePage, "UTF-8", true);
  page_->settings()->setDefaultTextEncoding(ToQ(name.text));
}

void TfrmBrowser2::SetBrowsed(const QString& fileName, const engine::TStatistics* doc,
                              const engine::TStatistics* item) {
  // Records the browsed file and its statistics only; nothing is loaded.
  browsedFile_ = fileName;
  doc_ = doc;
  item_ = item;
}

void TfrmBrowser2::BrowseFile(const QString& fileName, uint32_t codePage, const engine::TStatistics* doc,
                              const engine::TStatistics* item) {
  // For a file open in the editor there are three cases. If the editor text changed and the file
  // counts as modified (with no IsEditedFileChanged hook it always does), the editor text is shown
  // instead of the disk copy. If the editor text did not change, nothing is reloaded. If it
  // changed but the file is not modified, control falls through and the disk copy is loaded.
  if (BrowsedFileOpenedInEditor && BrowsedFileOpenedInEditor(fileName)) {
    SetBrowsed(fileName, doc, item);
    const bool modified = !IsEditedFileChanged || IsEditedFileChanged();
    if (EditorChanged && modified) {
      LoadFromEditor(fileName, EditorCodePage ? EditorCodePage() : codePage);
      if (OnFocusWebBrowser) OnFocusWebBrowser();
      if (OnBrowsedFileChanged) OnBrowsedFileChanged();
      return;
    }
    if (!EditorChanged) {
      if (OnFocusWebBrowser) OnFocusWebBrowser();
      return;
    }
  }
  if (OnFocusWebBrowser) OnFocusWebBrowser();
  view_->stop();
  SetCharset(codePage);
  showingEditorText_ = false;
  loading_ = true;
  page_->load(QUrl::fromLocalFile(fileName));
  view_->setFocus();
  // The disk copy is now shown, so earlier editor changes no longer count as unseen.
  EditorChanged = false;
  SetBrowsed(fileName, doc, item);
}

bool TfrmBrowser2::LoadFromEditor(const QString& baseFile, uint32_t codePage) {
  // TempCopy is required. The error names TempCopy's own reason only when a copy object exists.
  if (!TempCopy || !TempCopy->IsValid()) {
    Boxes().Error(this, DisplayText(core::MessageText(core::msg::sUnableAccessDocBrowser)) +
                            (TempCopy ? QStringLiteral("\n") + TempCopy->Error() : QString()));
    return false;
  }
  QString text = EditorText ? EditorText() : QString();
  // With an empty baseFile the editor text is written unchanged.
  if (!baseFile.isEmpty()) text = RebaseHtml(text, baseFile, TempCopy->FileName());
  QByteArray bytes;
  try {
    // A failed encoding arrives as a std::exception. Its message is shown and the page keeps its
    // current content.
    bytes = EncodeText(text, codePage, false);
  } catch (const std::exception& e) {
    Boxes().Error(this, ToQ(e.what()));
    return false;
  }
  if (!TempCopy->Write(bytes)) {
    Boxes().Error(this, TempCopy->Error());
    return false;
  }
  view_->stop();
  SetCharset(codePage);
  // While this is set, EditInBuiltInEditor uses browsedFile_ rather than the temporary copy's
  // address.
  showingEditorText_ = true;
  loading_ = true;
  page_->load(QUrl::fromLocalFile(TempCopy->FileName()));
  // Called once the load has started, not once it has finished.
  if (OnGetStatFromEditor) OnGetStatFromEditor();
  EditorChanged = false;
  return true;
}

void TfrmBrowser2::ShowImage(const QString& image, const engine::TStatistics* doc, const engine::TStatistics* item) {
  // The image path is turned into a URL and HTML-escaped, so quotes or ampersands in it cannot
  // break the src attribute.
  const QString html =
      QStringLiteral(
          "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
          "\"http://www.w3.org/TR/html4/loose.dtd\">\n<html>\n<head>\n"
          "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<title></title>\n</head>\n"
          "<body>\n<div align=\"center\">\n<img src=\"%1\" border=\"0\" alt=\"\">\n</div>\n</body>\n</html>\n")
          .arg(HtmlEscape(FileNameToUrl(image)));
  view_->stop();
  showingEditorText_ = false;
  loading_ = true;
  page_->setHtml(html, QUrl::fromLocalFile(image));
  EditorChanged = false;
  SetBrowsed(image, doc, item);
  if (OnFocusWebBrowser) OnFocusWebBrowser();
}

void TfrmBrowser2::Clear() {
  view_->stop();
  // The empty page's load ends at a blank or data address, which LoadFinished leaves alone, so the
  // browsed file stays empty.
  page_->setHtml(QString());
  SetBrowsed({}, nullptr, nullptr);
  showingEditorText_ = false;
}

void TfrmBrowser2::LoadFinished(bool ok) {
  loading_ = false;
  const QUrl url = page_->url();
  // A failed load keeps the browsed file and flags, but still refreshes the commands and notifies
  // the owner below.
  hasDocument_ = ok;
  if (ok) {
    QString file;
    const QString address = url.toString();
    // An address that cannot be turned into a file name is compared as the address itself.
    if (!UrlToFileName(address, file)) file = address;
    const bool temp = TempCopy && TempCopy->IsValid() && file == TempCopy->FileName();
    const bool blank = address.isEmpty() || address == QLatin1String("about:blank") ||
                       url.scheme() == QLatin1String("data");
    // An ordinary page whose name differs, ignoring case, becomes the browsed file without
    // statistics. For example, following a link from a.html to b.html sets browsedFile_ to b.html
    // with doc_ and item_ null. The temporary copy counts as editor text only while a browsed file
    // is set; blank and data addresses change nothing.
    if (!temp && !blank) {
      if (file.compare(browsedFile_, Qt::CaseInsensitive) != 0) SetBrowsed(file, nullptr, nullptr);
      showingEditorText_ = false;
    } else if (temp && !browsedFile_.isEmpty()) {
      showingEditorText_ = true;
    }
  }
  UpdateCommands();
  if (OnBrowsedFileChanged) OnBrowsedFileChanged();
  Q_EMIT LoadEnded(ok);
}

// Runs a nested event loop that also processes other events, and quits on LoadEnded or on the
// timer. WaitForLoad(5000) returns true if LoadFinished runs within 5 seconds, and false
// otherwise.
bool TfrmBrowser2::WaitForLoad(int ms) {
  if (!loading_) return true;
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(this, &TfrmBrowser2::LoadEnded, &loop, &QEventLoop::quit);
  timer.start(ms);
  loop.exec();
  return !loading_;
}

void TfrmBrowser2::EditInBuiltInEditor() {
  QString file;
  // While editor text is shown, the page address is the temporary copy, so the browsed file is
  // converted to a URL instead, which makes the check below apply to the edited file.
  const QString address = showingEditorText_ ? FileNameToUrl(browsedFile_) : page_->url().toString();
  if (!UrlToFileName(address, file)) {
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sUnableParseURL, {FromQ(address)})));
    return;
  }
  if (!QFileInfo::exists(file)) {
    Boxes().Error(this, DisplayText(core::FormatMessage(core::msg::sFileNotFound, {FromQ(file)})));
    return;
  }
  if (OnEditBrowsedFile) OnEditBrowsedFile();
}

}  // namespace pellucid::ui
