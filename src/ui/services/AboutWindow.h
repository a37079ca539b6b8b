#pragma once

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace pellucid::batch {
class TBatchConvOpt;
}
namespace pellucid::engine {
class TProgramOptions;
}
namespace pellucid::services {
class TWebUpdater;
}

namespace pellucid::ui {

// The About window: name, version, build, legal notice, links, the
// automatic update settings and the system information button.
class TfmAbout : public QDialog {
 public:
  TfmAbout(engine::TProgramOptions* options, batch::TBatchConvOpt* project, services::TWebUpdater* updater,
           QWidget* parent = nullptr);

  // "Build 007": at least three digits.
  static QString BuildText(int build);
  // "(dd.mm.yyyy)" from "yyyy-mm-dd".
  static QString BuildDateText(const QString& isoDate);
  // What a link's text opens: "https://" before "www.", "mailto:" before
  // an address with "@".
  static QString LinkTarget(const QString& text);

  void accept() override;
  void reject() override;

 private:
  void RefreshLastCheck();

  engine::TProgramOptions* options_;
  batch::TBatchConvOpt* project_;
  services::TWebUpdater* updater_;
  QGroupBox* gbUpdates_ = nullptr;
  QCheckBox* cbAutoUpdate_ = nullptr;
  QSpinBox* seInterval_ = nullptr;
  QCheckBox* cbCheckForBeta_ = nullptr;
  QLabel* lbLastCheck_ = nullptr;
};

}  // namespace pellucid::ui
