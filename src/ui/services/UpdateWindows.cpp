/*
 * Builds the update dialogs and the bridge the update worker uses to show them. TQtUpdateWindows
 * runs each modal window through RunOnUiThread and turns its exit code into a result. The prompt
 * ends with done(0), done(1) or done(2), and the change-log/licence window ends with accept or
 * reject. TUpdateProgressDialog takes progress calls from any thread by queueing them onto its own
 * event loop. On Cancel it only calls onCancel and stays open until Finish closes it. TLinkLabel
 * supplies the clickable homepage line of the prompt.
 */
#include "ui/services/UpdateWindows.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "core/Format.h"
#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "services/RtfText.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

// Built once at static initialisation from the product name, for the window titles below.
const QString kProduct = ToQ(core::kProductName);

// Adds a captioned button in the given role and gives it an object name so it can be found by
// name. The caller keeps the pointer to wire clicks or set the default.
QPushButton* Button(QDialogButtonBox* box, const char* name, const QString& caption,
                    QDialogButtonBox::ButtonRole role) {
  QPushButton* b = box->addButton(caption, role);
  b->setObjectName(QLatin1String(name));
  return b;
}

}  // namespace

// Starts in the idle navy look; the enter and leave events switch it between red and navy.
TLinkLabel::TLinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  QFont f = font();
  f.setUnderline(true);
  setFont(f);
  SetColor("navy");
}

// The colour is set through a style sheet, so each call replaces the label's whole style sheet.
void TLinkLabel::SetColor(const char* color) { setStyleSheet(QStringLiteral("color: %1;").arg(QLatin1String(color))); }

void TLinkLabel::enterEvent(QEnterEvent* event) {
  SetColor("red");
  QLabel::enterEvent(event);
}

void TLinkLabel::leaveEvent(QEvent* event) {
  SetColor("navy");
  QLabel::leaveEvent(event);
}

// Only a left-button release fires onClick, and only when a handler is set; the base handler still
// runs afterwards.
void TLinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && onClick) onClick();
  QLabel::mouseReleaseEvent(event);
}

TfmUpdatePrompt::TfmUpdatePrompt(const services::TUpdateVersion& running, const services::TUpdateVersion& found,
                                 QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("fmUpdatePrompt"));
  setWindowTitle(kProduct + QStringLiteral(" update..."));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("New version is available"), this);
  title->setObjectName(QStringLiteral("lbTitle"));
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title->setFont(bold);
  layout->addWidget(title);
  auto* grid = new QGridLayout;
  auto* yours = new QLabel(ToQ(running.DisplayText()), this);
  yours->setObjectName(QStringLiteral("lbYourVersion"));
  auto* newer = new QLabel(ToQ(found.DisplayText()), this);
  newer->setObjectName(QStringLiteral("lbNewVersion"));
  grid->addWidget(new QLabel(QStringLiteral("Your version:"), this), 0, 0);
  grid->addWidget(yours, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("New version:"), this), 1, 0);
  grid->addWidget(newer, 1, 1);
  layout->addLayout(grid);
  layout->addWidget(new QLabel(QStringLiteral("Press \"Update Now\" to install the newer version"), this));
  auto* home = new TLinkLabel(QStringLiteral("Visit program's homepage"), this);
  home->setObjectName(QStringLiteral("lbHomepage"));
  // The homepage opens through the shared objects with this dialog as parent, and the prompt
  // itself stays open.
  home->onClick = [this] { TCommonObjects::Instance().ShellOpen(TCommonObjects::HomepageUrl(), true, this); };
  layout->addWidget(home);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* log = Button(buttons, "btnViewChangeLog", QStringLiteral("View Change Log"), QDialogButtonBox::ActionRole);
  QPushButton* now = Button(buttons, "btnUpdateNow", QStringLiteral("Update Now"), QDialogButtonBox::AcceptRole);
  Button(buttons, "btnDoNotUpdate", QStringLiteral("Do not update"), QDialogButtonBox::RejectRole);
  // Enter triggers Update Now.
  now->setDefault(true);
  // These exit codes are what ShowUpdatePrompt maps. Do not update emits rejected and ends with 0,
  // and Esc or closing the window goes through QDialog::reject, which also gives 0.
  connect(log, &QPushButton::clicked, this, [this] { done(2); });
  connect(now, &QPushButton::clicked, this, [this] { done(1); });
  connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(0); });
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

TfmChangeLog::TfmChangeLog(TUse use, const QString& fileName, bool richText,
                           const services::TUpdateVersion& running, QWidget* parent)
    : QDialog(parent) {
  // One class serves both uses. The use picks the object name, title, explanation and button
  // captions, and only the change log appends the running version to its explanation.
  const bool license = use == TUse::cuLicense;
  setObjectName(license ? QStringLiteral("fmLicense") : QStringLiteral("fmChangeLog"));
  setWindowTitle(license ? QStringLiteral("License Agreement") : QStringLiteral("%1 Change Log").arg(kProduct));
  setMinimumSize(423, 248);
  resize(560, 420);
  auto* layout = new QVBoxLayout(this);
  const QString info =
      license ? QStringLiteral("Below you see license agreement for the program. Read it carefully, and press "
                               "Accept button to continue the installation. If you do not agree to it, press "
                               "Decline button.")
              : QStringLiteral("Below you see change log for the program. If you are interested in any of the "
                               "mentioned features, press \"Update Now\" to download and install the latest "
                               "version.") +
                    ToQ(core::Format(" Your version is: %2d.%2.2d R%2d Build %d%s",
                                     {running.major, running.minor, running.release, running.build,
                                      running.beta ? " BETA" : ""}));
  auto* label = new QLabel(info, this);
  label->setObjectName(QStringLiteral("lbInfo"));
  label->setWordWrap(true);
  layout->addWidget(label);
  document_ = new QTextBrowser(this);
  document_->setObjectName(QStringLiteral("reDocument"));
  // Clicking a link in the text does not navigate the browser away from the document.
  document_->setOpenLinks(false);
  QFile file(fileName);
  // A file that cannot be opened yields no bytes, so the window shows an empty document instead of
  // failing.
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  const std::string_view view(bytes.constData(), static_cast<size_t>(bytes.size()));
  // RTF is tested first on the raw bytes and shown as extracted plain text. Anything else is
  // decoded as UTF-8 and shown as HTML when the caller says it is rich text or Qt's heuristic
  // thinks it might be; otherwise it is shown as plain text.
  if (services::LooksLikeRtf(view)) {
    document_->setPlainText(ToQ(services::RtfToText(view)));
  } else {
    const QString text = QString::fromUtf8(bytes);
    if (richText || Qt::mightBeRichText(text)) document_->setHtml(text);
    else document_->setPlainText(text);
  }
  // Stretch 1 gives the document all the extra height when the window is resized.
  layout->addWidget(document_, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = Button(buttons, "btnOK", license ? QStringLiteral("Accept") : QStringLiteral("Update Now"),
                           QDialogButtonBox::AcceptRole);
  Button(buttons, "btnCancel", license ? QStringLiteral("Decline") : QStringLiteral("Do not update"),
         QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  // Accept makes exec return QDialog::Accepted, which is the value ShowChangeLog and ShowLicense
  // test for.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// The URL, target and status labels start empty; the worker fills them through the queued setters.
TUpdateProgressDialog::TUpdateProgressDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("fmUpdateProgress"));
  setWindowTitle(DisplayText(core::FormatMessage(core::msg::sUpdatingS, {core::kProductName})));
  setMinimumWidth(460);
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  url_ = new QLabel(this);
  url_->setObjectName(QStringLiteral("lbUrl"));
  target_ = new QLabel(this);
  target_->setObjectName(QStringLiteral("lbTarget"));
  grid->addWidget(new QLabel(QStringLiteral("URL:"), this), 0, 0);
  grid->addWidget(url_, 0, 1);
  grid->addWidget(new QLabel(ToQ(core::MessageText(core::msg::sTargetFile)), this), 1, 0);
  grid->addWidget(target_, 1, 1);
  grid->setColumnStretch(1, 1);
  layout->addLayout(grid);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("lbStatus"));
  layout->addWidget(status_);
  bar_ = new QProgressBar(this);
  bar_->setObjectName(QStringLiteral("pbProgress"));
  bar_->setRange(0, 100);
  bar_->setValue(0);
  layout->addWidget(bar_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  // Cancel and Esc both reach the overridden reject, so neither one closes the window while the
  // worker is still running.
  connect(buttons, &QDialogButtonBox::rejected, this, &TUpdateProgressDialog::reject);
  layout->addWidget(buttons);
}

// Queues the call to run later in this dialog's thread, so callers on other threads never touch
// the widgets directly. The setters capture their arguments by value because the caller's strings
// may be gone by the time the call runs.
void TUpdateProgressDialog::Post(std::function<void()> call) {
  QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void TUpdateProgressDialog::SetInputFileName(const std::string& name) {
  Post([this, name] { url_->setText(ToQ(name)); });
}

void TUpdateProgressDialog::SetOutputFileName(const std::string& name) {
  Post([this, name] { target_->setText(ToQ(name)); });
}

void TUpdateProgressDialog::SetStageProgress(float percent) {
  Post([this, percent] {
    if (percent < 0) {
      bar_->setRange(0, 0);
    } else {
      bar_->setRange(0, 100);
      bar_->setValue(static_cast<int>(std::min(100.0f, percent)));
    }
  });
}

void TUpdateProgressDialog::SetStatusText(const std::string& text) {
  Post([this, text] { status_->setText(DisplayText(text)); });
}

// finished_ is set before done, so a reject that arrives after this point closes the window
// instead of signalling a cancel.
void TUpdateProgressDialog::Finish() {
  Post([this] {
    finished_ = true;
    done(QDialog::Accepted);
  });
}

// Before Finish, each press only shows the cancelling status and calls onCancel again. After
// Finish, it rejects normally.
void TUpdateProgressDialog::reject() {
  // The window stays until the worker has stopped.
  if (finished_) {
    QDialog::reject();
    return;
  }
  status_->setText(QStringLiteral("Cancelling..."));
  if (onCancel) onCancel();
}

services::TUpdatePromptResult TQtUpdateWindows::ShowUpdatePrompt(const services::TUpdateVersion& running,
                                                                 const services::TUpdateVersion& found) {
  // The lambda writes result through its reference capture, and the prompt lives on the stack only
  // while that lambda runs.
  int result = 0;
  RunOnUiThread([&] {
    TfmUpdatePrompt prompt(running, found, parent_);
    result = Boxes().Exec(&prompt);
  });
  // Any code other than 1 or 2, including 0 from Do not update or Esc, means do not update.
  return result == 1   ? services::TUpdatePromptResult::upUpdateNow
         : result == 2 ? services::TUpdatePromptResult::upViewChangeLog
                       : services::TUpdatePromptResult::upDoNotUpdate;
}

// True only when the user pressed the change log's accept button, Update Now.
bool TQtUpdateWindows::ShowChangeLog(const std::string& fileName, bool richText,
                                     const services::TUpdateVersion& running) {
  bool ok = false;
  RunOnUiThread([&] {
    TfmChangeLog window(TfmChangeLog::TUse::cuChangeLog, ToQ(fileName), richText, running, parent_);
    ok = Boxes().Exec(&window) == QDialog::Accepted;
  });
  return ok;
}

bool TQtUpdateWindows::ShowLicense(const std::string& fileName, bool richText) {
  bool ok = false;
  RunOnUiThread([&] {
    // The licence text does not use the version, but the shared constructor needs one, so the
    // running version is passed.
    TfmChangeLog window(TfmChangeLog::TUse::cuLicense, ToQ(fileName), richText, services::RunningVersion(), parent_);
    ok = Boxes().Exec(&window) == QDialog::Accepted;
  });
  return ok;
}

// Tells the user where the verified download was saved, then opens the folder to install from.
void TQtUpdateWindows::UpdateSaved(const std::string& fileName, const std::string& folder) {
  RunOnUiThread([&] {
    Boxes().Information(parent_, QStringLiteral("The new version was downloaded and its signature verified. "
                                                "It was saved as\n%1\n\nInstall it the way you install other "
                                                "software on this system; the folder opens now.")
                                     .arg(ToQ(fileName)));
    TCommonObjects::Instance().ShellOpen(ToQ(folder), true, parent_);
  });
}

}  // namespace pellucid::ui
