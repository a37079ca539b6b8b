/*
 * Declares a dialog whose report sits in a text edit reached through Report, with Copy, SaveAs and
 * ViewMoreInfo as its commands. The private Fill takes the options and project, and takes the
 * sources as a reference.
 */
#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "services/SystemInfo.h"

class QTextEdit;

namespace pellucid::ui {

// The system report for support requests, with copy and save.
class TfmSystemInfo : public QDialog {
 public:
  TfmSystemInfo(engine::TProgramOptions* options, batch::TBatchConvOpt* project, QWidget* parent = nullptr,
                const services::TSystemSources* sources = nullptr);

  QTextEdit* Report() const { return report_; }
  void Copy();
  void SaveAs();
  void ViewMoreInfo();

 private:
  void Fill(engine::TProgramOptions* options, batch::TBatchConvOpt* project, const services::TSystemSources& sources);
  QTextEdit* report_;
};

}  // namespace pellucid::ui
