/*
 * Builds the About dialog from product constants and, when an update checker is passed, adds an
 * update group bound to that checker. The constructor copies the checker's AutoUpdate,
 * AutoUpdateInterval and CheckForBeta into the controls. CheckForBeta goes back to the checker at
 * once on each toggle, while the other two go back only in accept. Because reject also calls
 * accept, closing with Esc keeps those edits too. Check Now runs a check and then refreshes the
 * last-check label. The static helpers format the build number, the build date and link targets,
 * and need no dialog.
 */
#include "ui/services/AboutWindow.h"

#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/ProductInfo.h"
#include "services/UpdateInfo.h"
#include "services/WebUpdater.h"
#include "ui/common/CommonObjects.h"
#include "ui/common/QtText.h"
#include "ui/services/ServiceWindows.h"
#include "ui/services/UpdateWindows.h"

namespace pellucid::ui {

namespace {

// Sets the object name and hands the same label back, so a label can be created, named and added
// in one expression.
QLabel* Named(QLabel* label, const char* name) {
  label->setObjectName(QLatin1String(name));
  return label;
}

}  // namespace

// Field width 3 with '0' fill pads only short numbers: 42 gives "Build 042", while 1234 stays
// "Build 1234".
QString TfmAbout::BuildText(int build) { return QStringLiteral("Build %1").arg(build, 3, 10, QLatin1Char('0')); }

QString TfmAbout::BuildDateText(const QString& isoDate) {
  const QDate date = QDate::fromString(isoDate, Qt::ISODate);
  // An unparsable or empty string yields an empty label rather than the text of an invalid date.
  return date.isValid() ? date.toString(QStringLiteral("(dd.MM.yyyy)")) : QString();
}

QString TfmAbout::LinkTarget(const QString& text) {
  if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) return QStringLiteral("https://") + text;
  if (text.contains(QLatin1Char('@')) && !text.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
    return QStringLiteral("mailto:") + text;
  return text;
}

TfmAbout::TfmAbout(engine::TProgramOptions* options, batch::TBatchConvOpt* project, services::TWebUpdater* updater,
                   QWidget* parent)
    : QDialog(parent), options_(options), project_(project), updater_(updater) {
  setObjectName(QStringLiteral("fmAbout"));
  const QString product = ToQ(core::kProductName);
  setWindowTitle(product + QStringLiteral(" - About"));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(48, 48));
  top->addWidget(icon);
  auto* name = Named(new QLabel(ToQ(services::ProductVersionText()), this), "lbProgramName");
  QFont big = name->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 2);
  name->setFont(big);
  top->addWidget(name, 1);
  auto* buildBox = new QVBoxLayout;
  // atoi reads the leading digits of the build constant; text with none gives 0, shown as "Build
  // 000".
  const int build = std::atoi(std::string(core::kBuildNumber).c_str());
  buildBox->addWidget(Named(new QLabel(BuildText(build), this), "lbBuild"), 0, Qt::AlignRight);
  buildBox->addWidget(Named(new QLabel(BuildDateText(ToQ(core::kBuildDate)), this), "lbBuildDate"), 0, Qt::AlignRight);
  top->addLayout(buildBox);
  layout->addLayout(top);

  auto* legal = Named(new QLabel(ToQ(core::kLegalCopyright) +
                                     QStringLiteral("\nThis program comes with no warranty, to the extent "
                                                    "permitted by law."),
                                 this),
                      "lbLegal");
  legal->setWordWrap(true);
  layout->addWidget(legal);

  // Without an updater the whole group is skipped and its member pointers stay null;
  // RefreshLastCheck and accept guard on updater_ before touching them.
  if (updater_) {
    gbUpdates_ = new QGroupBox(QStringLiteral("Updates"), this);
    gbUpdates_->setObjectName(QStringLiteral("gbUpdates"));
    auto* grid = new QGridLayout(gbUpdates_);
    cbAutoUpdate_ = new QCheckBox(QStringLiteral("Check for &updates automatically"), gbUpdates_);
    cbAutoUpdate_->setObjectName(QStringLiteral("cbAutoUpdate"));
    seInterval_ = new QSpinBox(gbUpdates_);
    seInterval_->setObjectName(QStringLiteral("seInterval"));
    seInterval_->setRange(1, 30);
    auto* intervalLabel = new QLabel(QStringLiteral("&Interval, days (1..30)"), gbUpdates_);
    intervalLabel->setBuddy(seInterval_);
    cbCheckForBeta_ = new QCheckBox(QStringLiteral("Check for beta versions"), gbUpdates_);
    cbCheckForBeta_->setObjectName(QStringLiteral("cbCheckForBeta"));
    lbLastCheck_ = Named(new QLabel(gbUpdates_), "lbLastCheck");
    auto* checkNow = new QPushButton(QStringLiteral("Check &Now"), gbUpdates_);
    checkNow->setObjectName(QStringLiteral("btnCheckNow"));
    // Not auto-default, so Enter in the dialog still reaches OK.
    checkNow->setAutoDefault(false);
    grid->addWidget(cbAutoUpdate_, 0, 0, 1, 2);
    grid->addWidget(intervalLabel, 1, 0);
    grid->addWidget(seInterval_, 1, 1);
    grid->addWidget(cbCheckForBeta_, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Last check:"), gbUpdates_), 3, 0);
    grid->addWidget(lbLastCheck_, 3, 1);
    grid->addWidget(checkNow, 4, 0, 1, 2, Qt::AlignLeft);
    layout->addWidget(gbUpdates_);

    cbAutoUpdate_->setChecked(updater_->AutoUpdate);
    seInterval_->setValue(updater_->AutoUpdateInterval);
    cbCheckForBeta_->setChecked(updater_->CheckForBeta);
    // The interval and beta controls matter only with automatic checks on. The lambda is called
    // once for the initial state and then again on each toggle.
    auto linked = [this, intervalLabel](bool on) {
      intervalLabel->setEnabled(on);
      seInterval_->setEnabled(on);
      cbCheckForBeta_->setEnabled(on);
    };
    linked(cbAutoUpdate_->isChecked());
    connect(cbAutoUpdate_, &QCheckBox::toggled, this, linked);
    // Beta is written through at once, so the updater already holds the box's state when Check Now
    // runs; AutoUpdate and the interval wait for accept.
    connect(cbCheckForBeta_, &QCheckBox::toggled, this, [this](bool on) { updater_->CheckForBeta = on; });
    connect(checkNow, &QPushButton::clicked, this, [this] {
      CheckForUpdatesNow(this, *updater_, true);
      // The check may change the last check date, so the label is read again afterwards.
      RefreshLastCheck();
    });
    RefreshLastCheck();
  }

  auto* contact = new QGroupBox(QStringLiteral("Contact"), this);
  contact->setObjectName(QStringLiteral("gbContact"));
  auto* cgrid = new QGridLayout(contact);
  const QString homepage = TCommonObjects::HomepageUrl();
  const QString email = TCommonObjects::SupportEMail();
  auto* home = new TLinkLabel(homepage, contact);
  home->setObjectName(QStringLiteral("lbHomepage"));
  auto* mail = new TLinkLabel(email, contact);
  mail->setObjectName(QStringLiteral("lbEmail"));
  home->onClick = [this, homepage] { TCommonObjects::Instance().ShellOpen(LinkTarget(homepage), true, this); };
  mail->onClick = [this, email] { TCommonObjects::Instance().ShellOpenMail(LinkTarget(email), this); };
  cgrid->addWidget(new QLabel(QStringLiteral("Homepage:"), contact), 0, 0);
  cgrid->addWidget(home, 0, 1);
  cgrid->addWidget(new QLabel(QStringLiteral("Email:"), contact), 1, 0);
  cgrid->addWidget(mail, 1, 1);
  cgrid->setColumnStretch(1, 1);
  layout->addWidget(contact);

  auto* buttons = new QHBoxLayout;
  auto* sysInfo = new QPushButton(QStringLiteral("System Info"), this);
  sysInfo->setObjectName(QStringLiteral("btnSystemInfo"));
  sysInfo->setAutoDefault(false);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setDefault(true);
  buttons->addWidget(sysInfo);
  buttons->addStretch(1);
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  connect(sysInfo, &QPushButton::clicked, this, [this] { ShowSystemInfo(this, options_, project_); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  ok->setFocus();
  // Without the update group the window is shorter by its height.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TfmAbout::RefreshLastCheck() {
  // lbLastCheck_ exists only when an updater was given, so without one this returns before using
  // it.
  if (!updater_) return;
  // The date-time counts days from 1899-12-30.
  const QDateTime when = QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                             .addMSecs(static_cast<qint64>(updater_->LastUpdateDate() * 86400000.0));
  // The stored value is in days, with the fraction as time of day, converted to milliseconds
  // above. For example, 2.5 gives noon on 1 January 1900, shown as "01.01.00".
  lbLastCheck_->setText(when.toString(QStringLiteral("dd.MM.yy")));
}

void TfmAbout::accept() {
  if (updater_) {
    // Controls are copied back only when they were built; the spin box has already limited the
    // interval to 1..30.
    updater_->AutoUpdate = cbAutoUpdate_->isChecked();
    updater_->CheckForBeta = cbCheckForBeta_->isChecked();
    updater_->AutoUpdateInterval = seInterval_->value();
  }
  QDialog::accept();
}

// Esc acts as OK.
void TfmAbout::reject() { accept(); }

}  // namespace pellucid::ui
