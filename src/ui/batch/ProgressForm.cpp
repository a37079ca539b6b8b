/*
 * TProgressForm is the run's progress window, built in code from named widgets. Its buttons
 * forward to the indicator's commands, and it can hide itself behind a tray icon. It refuses to
 * close until CloseForGood, turning the close box and Escape into an abort request, and from its
 * first showing it blocks tool tips in the program's dialogs and main windows through an
 * application event filter. TQtProgressView receives reports from any thread: each report stores
 * its latest value in pending_ under a mutex, and a coalesced call applies them to the form on the
 * user-interface thread. OpenWindow creates the form on first use, and CloseWindow and
 * RestoreWindow queue their work.
 */
#include "ui/batch/ProgressForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "core/ProductInfo.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

namespace {

// Widgets get object names so they can be found by name.
QLabel* Label(const char* name, const QString& text = {}) {
  auto* label = new QLabel(text);
  label->setObjectName(QLatin1String(name));
  return label;
}

QPushButton* Button(const char* name, const QString& caption) {
  auto* button = new QPushButton(caption);
  button->setObjectName(QLatin1String(name));
  // Without auto-default, only the button set as default reacts to Enter.
  button->setAutoDefault(false);
  return button;
}

// A path shortened to the label's width; "&" doubled so that it shows.
QString FileLine(const std::string& text, bool isPath, const QLabel* label) {
  QString shown = ToQ(text);
  if (isPath) {
    const QFontMetrics metrics(label->font());
    // At least 200 pixels are used, because a label that has not been laid out yet may still
    // report a tiny width.
    shown = ToQ(batch::ShortenPath(text, std::max(label->width(), 200),
                                   [&](std::string_view s) { return metrics.horizontalAdvance(ToQ(s)); }));
  }
  shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
  return shown;
}

}  // namespace

TProgressForm::TProgressForm(batch::TIntfProgressIndicator& indicator, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      indicator_(indicator) {
  setObjectName(QStringLiteral("fmProgress"));
  setWindowTitle(ToQ(indicator.Title()));
  setCursor(Qt::BusyCursor);
  auto* layout = new QVBoxLayout(this);

  auto* header = new QGroupBox;
  header->setObjectName(QStringLiteral("gbHeader"));
  header_ = header;
  auto* hl = new QGridLayout(header);
  lbHeader_ = Label("lbHeader");
  QFont bold = lbHeader_->font();
  bold.setBold(true);
  lbHeader_->setFont(bold);
  lbHeader_->setAlignment(Qt::AlignCenter);
  hl->addWidget(lbHeader_, 0, 0, 1, 4);
  hl->addWidget(Label("lbItemElapsedTimeCap", QStringLiteral("Elapsed time")), 1, 0);
  hl->addWidget(lbItemElapsedTime_ = Label("lbItemElapsedTime", QStringLiteral("0:00:00")), 1, 1);
  hl->addWidget(Label("lbItemTimeLeftCap", QStringLiteral("Estimated time left")), 1, 2);
  hl->addWidget(lbItemTimeLeft_ = Label("lbItemTimeLeft", QStringLiteral("0:00:00")), 1, 3);
  layout->addWidget(header);

  auto* files = new QGridLayout;
  files->addWidget(lbInputFileCap_ = Label("lbInputFileCap", QStringLiteral("Input file:")), 0, 0);
  files->addWidget(lbInputFile_ = Label("lbInputFile"), 0, 1);
  files->addWidget(lbOutputFileCap_ = Label("lbOutputFileCap", QStringLiteral("Output file:")), 1, 0);
  files->addWidget(lbOutputFile_ = Label("lbOutputFile"), 1, 1);
  files->setColumnStretch(1, 1);
  // Both file labels get 380 pixels of minimum width, so paths have room before they are
  // shortened.
  lbInputFile_->setMinimumWidth(380);
  lbOutputFile_->setMinimumWidth(380);
  layout->addLayout(files);

  overall_ = new QWidget;
  overall_->setObjectName(QStringLiteral("pnlOverall"));
  auto* ol = new QGridLayout(overall_);
  ol->setContentsMargins(0, 0, 0, 0);
  ol->addWidget(Label("lbElapsedTimeCap", QStringLiteral("Elapsed time")), 0, 0);
  ol->addWidget(lbElapsedTime_ = Label("lbElapsedTime", QStringLiteral("0:00:00")), 0, 1);
  ol->addWidget(Label("lbTimeLeftCap", QStringLiteral("Estimated time left")), 0, 2);
  ol->addWidget(lbTimeLeft_ = Label("lbTimeLeft", QStringLiteral("0:00:00")), 0, 3);
  lbOverall_ = Label("lbOverall", QStringLiteral("Overall progress, approx."));
  lbOverall_->setAlignment(Qt::AlignCenter);
  ol->addWidget(lbOverall_, 1, 0, 1, 4);
  pgOverall_ = new QProgressBar;
  pgOverall_->setObjectName(QStringLiteral("pgOverall"));
  pgOverall_->setRange(0, 100);
  pgOverall_->setTextVisible(false);
  ol->addWidget(pgOverall_, 2, 0, 1, 4);
  layout->addWidget(overall_);

  auto* action = new QHBoxLayout;
  action->addWidget(Label("lbCurActionCap", QStringLiteral("Current action:")));
  lbCurAction_ = Label("lbCurAction");
  lbCurAction_->setFont(bold);
  action->addWidget(lbCurAction_, 1);
  layout->addLayout(action);
  pgCurAction_ = new QProgressBar;
  pgCurAction_->setObjectName(QStringLiteral("pgCurAction"));
  pgCurAction_->setRange(0, 100);
  pgCurAction_->setTextVisible(false);
  layout->addWidget(pgCurAction_);
  lbHint_ = Label("lbHint");
  lbHint_->setAlignment(Qt::AlignCenter);
  lbHint_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(lbHint_);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnMinimizeToTray_ = Button("btnMinimizeToTray", QStringLiteral("&Minimize to Tray")));
  buttons->addStretch();
  buttons->addWidget(btnAbort_ = Button("btnAbort", QStringLiteral("&Abort")));
  buttons->addWidget(btnPauseRun_ = Button("btnPauseRun", QStringLiteral("&Pause/Run")));
  buttons->addWidget(btnSkip_ = Button("btnSkip", QStringLiteral("&Skip")));
  // Enter aborts, and the Pause/Run button's checked state is what Paused() reports.
  btnAbort_->setDefault(true);
  btnPauseRun_->setCheckable(true);
  layout->addLayout(buttons);
  // The window always takes its contents' size, so it shrinks when the header or the overall panel
  // is hidden.
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(btnAbort_, &QPushButton::clicked, this, [this] { Abort(); });
  connect(btnPauseRun_, &QPushButton::clicked, this, [this] { PauseRun(); });
  connect(btnSkip_, &QPushButton::clicked, this, [this] { Skip(); });
  connect(btnMinimizeToTray_, &QPushButton::clicked, this, [this] { MinimizeToTray(); });
}

TProgressForm::~TProgressForm() {
  // The filter is removed only when it is still installed, so tool tips return once the form is
  // gone.
  if (tooltipFilter_) qApp->removeEventFilter(this);
  if (tray_) tray_->hide();
}

void TProgressForm::Setup(const batch::TProgressWindowSetup& setup) {
  setWindowTitle(ToQ(setup.caption));
  // The header shows only in batch mode and the overall panel only when asked for; ApplyHeader can
  // change the header's visibility again later.
  header_->setVisible(setup.batchMode);
  overall_->setVisible(setup.showOverall);
}

void TProgressForm::ApplyDisplay(const batch::TProgressDisplay& d) {
  pgCurAction_->setValue(d.currentActionPercent);
  lbCurAction_->setText(ToQ(d.currentAction));
  pgOverall_->setValue(d.overallPercent);
  lbOverall_->setText(ToQ(d.overallText));
  const QString caption = ToQ(d.caption);
  setWindowTitle(caption);
  if (tray_) tray_->setToolTip(caption);
  lbElapsedTime_->setText(ToQ(d.elapsedTime));
  // Without a time-left value, the previous estimate stays on screen.
  if (d.timeLeft) lbTimeLeft_->setText(ToQ(*d.timeLeft));
  lbHint_->setText(ToQ(d.hint));
}

void TProgressForm::ApplyFiles(const batch::TProgressFiles& files) {
  files_ = files;
  lbInputFileCap_->setText(ToQ(files.inputCaption));
  lbOutputFileCap_->setText(ToQ(files.outputCaption));
  lbInputFile_->setText(FileLine(files.inputFile, files.inputIsPath, lbInputFile_));
  // The output is always treated as a path, the input only when inputIsPath; the tool tips carry
  // the full, unshortened text.
  lbOutputFile_->setText(FileLine(files.outputFile, true, lbOutputFile_));
  lbInputFile_->setToolTip(ToQ(files.inputFile));
  lbOutputFile_->setToolTip(ToQ(files.outputFile));
}

void TProgressForm::ApplyHeader(const batch::TProgressHeader& header) {
  lbHeader_->setText(ToQ(header.text));
  header_->setVisible(header.batchMode);
  lbItemElapsedTime_->setText(ToQ(header.itemElapsedTime));
  lbItemTimeLeft_->setText(ToQ(header.itemTimeLeft));
}

void TProgressForm::SetButtonsEnabled(bool enabled) {
  btnAbort_->setEnabled(enabled);
  btnPauseRun_->setEnabled(enabled);
  btnSkip_->setEnabled(enabled);
  // Disabling also releases Pause, so the window does not show "paused" when the buttons come
  // back.
  if (!enabled) btnPauseRun_->setChecked(false);
}

bool TProgressForm::Paused() const { return btnPauseRun_->isChecked(); }

void TProgressForm::CloseForGood() {
  // closable_ is set before close() so that closeEvent accepts the close instead of turning it
  // into an abort.
  closable_ = true;
  if (tray_) tray_->hide();
  close();
}

void TProgressForm::Abort() {
  // Escape and the close box reach this method even while the Abort button is disabled, so its
  // enabled state is checked here. The form is restored from the tray first, so the abort is seen.
  if (!btnAbort_->isEnabled()) return;
  RestoreFromTray();
  indicator_.AbortCommand();
}

void TProgressForm::PauseRun() {
  // The button is checked while the run is paused (it toggles itself).
  indicator_.PauseRunCommand();
}

void TProgressForm::Skip() {
  // When the indicator refuses the skip, the user gets an error box and the pause state is left as
  // it was; after a successful skip the button is unchecked.
  if (!indicator_.SkipCommand()) {
    Boxes().Error(this, ToQ(batch::kSkipWithoutSignal));
    return;
  }
  btnPauseRun_->setChecked(false);
}

void TProgressForm::MinimizeToTray() {
  // Without a system tray the window is only minimized, but TrayChanged(true) is still emitted.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    showMinimized();
    Q_EMIT TrayChanged(true);
    return;
  }
  // The tray icon is created once and reused for later minimizes; a click, a double click or its
  // Restore item brings the window back.
  if (!tray_) {
    tray_ = new QSystemTrayIcon(TCommonObjects::Instance().Image(img::Tray), this);
    auto* menu = new QMenu(this);
    QAction* restore = menu->addAction(QStringLiteral("Restore"));
    menu->setDefaultAction(restore);
    connect(restore, &QAction::triggered, this, [this] { RestoreFromTray(); });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) RestoreFromTray();
    });
  }
  // ApplyDisplay keeps this tool tip current while the window is hidden.
  tray_->setToolTip(windowTitle());
  tray_->show();
  Q_EMIT TrayChanged(true);
  hide();
}

void TProgressForm::RestoreFromTray() {
  // Read before the tray icon is hidden: for a window that is already visible, only the icon goes,
  // with no signal and no re-showing.
  const bool wasHidden = !isVisible() || isMinimized();
  if (tray_) tray_->hide();
  if (!wasHidden) return;
  Q_EMIT TrayChanged(false);
  showNormal();
  raise();
  activateWindow();
}

void TProgressForm::closeEvent(QCloseEvent* event) {
  // Only after CloseForGood.
  if (closable_) {
    event->accept();
    return;
  }
  // The window goes when the run ends; closing it asks to abort.
  event->ignore();
  Abort();
}

// Escape asks for an abort instead of closing the window, until CloseForGood.
void TProgressForm::reject() {
  if (closable_) {
    QDialog::reject();
    return;
  }
  Abort();
}

void TProgressForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Installed on the first showing; it stays while the form is hidden in the tray, because
  // hideEvent removes it only once closable_ is set.
  if (!tooltipFilter_) {
    qApp->installEventFilter(this);
    tooltipFilter_ = true;
  }
}

void TProgressForm::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  // Tool tips come back only once the run is over (the tray hides the
  // window meanwhile).
  if (closable_ && tooltipFilter_) {
    qApp->removeEventFilter(this);
    tooltipFilter_ = false;
  }
}

bool TProgressForm::eventFilter(QObject* watched, QEvent* event) {
  // The tool tips of the program's windows stay off while a run is shown;
  // a tray icon's tip (its own plain top-level widget) stays: it is the
  // only sign of a run hidden in the tray.
  if (event->type() == QEvent::ToolTip)
    if (auto* widget = qobject_cast<QWidget*>(watched);
        widget && (qobject_cast<QDialog*>(widget->window()) ||
                   qobject_cast<QMainWindow*>(widget->window())))
      return true;
  return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

TQtProgressView::TQtProgressView(batch::TIntfProgressIndicator& indicator, QWidget* owner)
    : indicator_(indicator), owner_(owner), flush_(this, kRepaintIntervalMs, [this] { Flush(); }) {}

// Deletes a form that is still open.
TQtProgressView::~TQtProgressView() {
  if (form_) delete form_.data();
}

void TQtProgressView::OpenWindow(const batch::TProgressWindowSetup& setup) {
  // The form is created and shown on the user-interface thread, whichever thread asks.
  RunOnUiThread([this, setup] {
    if (!form_) {
      form_ = new TProgressForm(indicator_, owner_);
      // Closing deletes the form, and its destroyed signal becomes Closed.
      form_->setAttribute(Qt::WA_DeleteOnClose);
      connect(form_, &QObject::destroyed, this, [this] { Q_EMIT Closed(); });
      Q_EMIT FormCreated(form_);
      // The clock goes on while a document stalls: the times are redrawn
      // every second, without counting as progress.
      auto* clock = new QTimer(form_);
      connect(clock, &QTimer::timeout, this, [this] {
        if (form_) form_->ApplyDisplay(indicator_.CurrentDisplay());
      });
      // The timer is a child of the form and goes with it.
      clock->start(1000);
    }
    // Pending values are applied before Setup, so Setup's caption and panel visibility win over
    // any flushed header or display.
    flush_.Run();
    form_->Setup(setup);
    // Modal for the user, without an event loop of its own: the run's end
    // closes it from wherever the program's loop stands.
    form_->setWindowModality(Qt::ApplicationModal);
    form_->show();
    // The indicator hears that the window is shown only after the event loop has processed the
    // showing, and only while the form still exists.
    QTimer::singleShot(0, this, [this] {
      if (form_) indicator_.WindowShown();
    });
  });
}

void TQtProgressView::CloseWindow() {
  // Queued, so any thread may call this; the final values reach the form before it closes.
  QMetaObject::invokeMethod(this, [this] {
    flush_.Run();
    if (form_) form_->CloseForGood();
  }, Qt::QueuedConnection);
}

void TQtProgressView::RestoreWindow() {
  QMetaObject::invokeMethod(this, [this] {
    if (form_) form_->RestoreFromTray();
  }, Qt::QueuedConnection);
}

void TQtProgressView::ShowProgress(const batch::TProgressDisplay& display) {
  {
    std::lock_guard lock(mutex_);
    // Only the latest value of each kind is kept: a newer report replaces an unflushed older one.
    pending_.display = display;
  }
  flush_.Request();
}

void TQtProgressView::ShowFiles(const batch::TProgressFiles& files) {
  {
    std::lock_guard lock(mutex_);
    pending_.files = files;
  }
  flush_.Request();
}

void TQtProgressView::ShowHeader(const batch::TProgressHeader& header) {
  {
    std::lock_guard lock(mutex_);
    pending_.header = header;
  }
  // A header set by the window's own commands ("Aborting the process...")
  // is shown at once: the run's next header may follow within a repaint.
  if (QThread::currentThread() == thread()) {
    flush_.Run();
    return;
  }
  flush_.Request();
}

void TQtProgressView::EnableButtons(bool enabled) {
  {
    std::lock_guard lock(mutex_);
    pending_.buttons = enabled;
  }
  // The buttons answer the user: no waiting for the next repaint.
  if (QThread::currentThread() == thread()) {
    flush_.Run();
    return;
  }
  flush_.Request();
}

void TQtProgressView::Flush() {
  Pending taken;
  {
    std::lock_guard lock(mutex_);
    // The swap takes all pending values at once, and they are applied outside the lock. With no
    // form yet, the taken values are discarded.
    std::swap(taken, pending_);
  }
  if (!form_ || !(taken.header || taken.files || taken.display || taken.buttons)) return;
  if (taken.header) form_->ApplyHeader(*taken.header);
  if (taken.files) form_->ApplyFiles(*taken.files);
  if (taken.display) form_->ApplyDisplay(*taken.display);
  if (taken.buttons) form_->SetButtonsEnabled(*taken.buttons);
  // Updated is emitted only when something was actually applied to a form.
  Q_EMIT Updated();
}

}  // namespace pellucid::ui
