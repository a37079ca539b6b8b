/*
 * Builds the program's self-description once, from the build's version string, and hands out that
 * single record.
 */
#include "ui/app/AppData.h"

#include <QStringList>

#include "core/ProductInfo.h"
#include "options/CommandLineOptions.h"
#include "ui/common/QtText.h"

namespace pellucid::ui {

TAppData TAppData::FromVersion(const QString& version) {
  TAppData d;
  d.programName = ToQ(core::kProductName);
  QString numbers = version;
  const qsizetype dash = numbers.indexOf(QLatin1Char('-'));
  if (dash >= 0) {
    // Only text after the first dash counts: "1.2.3-beta2" is a beta build, "1.2.3-rc1" is not.
    d.beta = numbers.mid(dash + 1).startsWith(QStringLiteral("beta"), Qt::CaseInsensitive);
    numbers.truncate(dash);
  }
  const QStringList parts = numbers.split(QLatin1Char('.'));
  d.majorVersion = parts.value(0).toInt();
  d.minorVersion = parts.value(1).toInt();
  // The minor number is padded to two digits, so "1.2.3-beta" gives "v 1.02 BETA"; a missing part
  // reads as 0.
  d.versionText = QStringLiteral("v %1.%2").arg(d.majorVersion).arg(d.minorVersion, 2, 10, QLatin1Char('0'));
  if (d.beta) d.versionText += QStringLiteral(" BETA");
  d.productTitle = d.programName + QLatin1Char(' ') + d.versionText;
  d.runningMessageName = QStringLiteral("Pellucid.Running.{FFA34C52-60EE-4BFA-84FE-569AD9587A44}");
  d.batchMutexName = QStringLiteral("Pellucid.Batch.Running.{13B812CB-45CF-4AC5-ACF9-6520AD7F6EFA}");
  d.settingsFolder = ToQ(options::ProgramSettingsFolder()) + QLatin1Char('/');
  return d;
}

const TAppData& AppData() {
  // A function-local static is filled on first use, once, even when several threads ask at the
  // same moment.
  static const TAppData data = TAppData::FromVersion(ToQ(core::kProductVersion));
  return data;
}

}  // namespace pellucid::ui
