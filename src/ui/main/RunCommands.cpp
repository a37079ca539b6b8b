// Starting a cleaning run from the main window: the run's objects, its
// conversion thread, and what the run reports back to the window.

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTreeView>
#include <set>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "batch/ConversionLogger.h"
#include "batch/HTMLFileConverter.h"
#include "batch/ProgressIndicator.h"
#include "batch/ProjectRun.h"
#include "batch/TraceLog.h"
#include "options/CommandLineOptions.h"
#include "ui/batch/ProgressForm.h"
#include "ui/batch/StatisticsView.h"
#include "ui/common/MessageBoxes.h"
#include "ui/common/QtText.h"
#include "ui/main/MainWindow.h"
#include "ui/main/ProjectFileModel.h"
#include "ui/options/CommandQuestion.h"

namespace pellucid::ui {

void TfmMain::StartRun(bool all) {
  if (running_) return;
  convertAll_ = all;
  const batch::TRunKind kind = all ? batch::TRunKind::rkAllChecked : batch::TRunKind::rkSelected;
  RecordSelection();
  if (all) {
    project_->ItemsToProcess = project_->CheckedCount();
  } else {
    int selected = 0;
    for (int i = 0; i < project_->Count(); ++i) selected += project_->Item(i)->Tag & 1;
    project_->ItemsToProcess = selected;
  }
  if (!TCommandQuestion::Instance().ConfirmOutsideResults(*project_, kind, stOpt_.AutoStart,
                                                          logger_.get(), this))
    return;
  std::set<std::string> skipped;
  if (!TCommandQuestion::Instance().Confirm(*project_, kind, stOpt_.AutoStart, logger_.get(), this,
                                            skipped))
    return;
  converter_->SetCommandFilter(
      [skipped](const std::string& command) { return skipped.count(command) == 0; });

  // The log tells which item got which state; the window takes it on its
  // own thread (the list shows a copy of the rows while the run owns the
  // items).
  QPointer<TfmMain> self(this);
  logger_->SetOnUpdateBatchState([self](int position, uint8_t state) {
    QMetaObject::invokeMethod(qApp, [self, position, state] {
      if (!self) return;
      self->model_->SetRowState(position, state);
      self->SetSaved(false);
    });
  });
  logger_->SetOnShowMessageBox([self] {
    QMetaObject::invokeMethod(qApp, [self] {
      if (self && self->inTray_) self->RestoreFromTray();
    });
  });

  model_->Freeze();
  running_ = true;
  UpdateCommands();
  if (statisticsSaver_) statisticsSaver_->DetachStatistics();

  batch::TProjectRunSetup setup;
  setup.project = project_;
  setup.converter = converter_;
  setup.log = logger_;
  setup.question = questions_.get();
  setup.title = "HTML Optimization progress...";
  // The progress window: the conversion thread starts once it is shown,
  // and the run's end closes it.
  setup.makeView = [this](batch::TIntfProgressIndicator& indicator) {
    std::shared_ptr<TQtProgressView> view(new TQtProgressView(indicator, this),
                                          [](TQtProgressView* v) { v->deleteLater(); });
    progressView_ = view;
    connect(view.get(), &TQtProgressView::FormCreated, this, [this](TProgressForm* form) {
      connect(form, &TProgressForm::TrayChanged, this, [this](bool toTray) {
        minimizedByRun_ = toTray;
        if (toTray)
          showMinimized();
        else
          showNormal();
      });
    });
    return std::static_pointer_cast<batch::IProgressView>(view);
  };
  setup.onEnd = [self](batch::TBatchOutcome outcome, std::exception_ptr) {
    QMetaObject::invokeMethod(qApp, [self, outcome] {
      if (self) self->RunEndedOnUiThread(static_cast<int>(outcome));
    });
  };
  batch::RunProject(std::move(setup), kind);
}

void TfmMain::RunEndedOnUiThread(int outcome) {
  if (outcome == static_cast<int>(batch::TBatchOutcome::boTerminated)) {
    // The abandoned conversion may still hold the project's item in work.
    Boxes().Error(this, DisplayText(batch::kConversionThreadAborted));
  }
  running_ = false;
  if (progressView_ && progressView_->Form()) progressView_->Form()->CloseForGood();
  progressView_.reset();
  logger_->SetOnUpdateBatchState(nullptr);
  model_->Thaw();
  RestoreSelection();
  // A run over no item changed nothing worth saving.
  RefreshList(false, saved_ && project_->ItemsToProcess == 0);
  if (statisticsSaver_) {
    statisticsSaver_->Forget();
    ShowSelectedItemInfo();
  }
  // Hidden with the progress window: back once the run is over, unless the
  // window's own tray icon stays to bring it back.
  if (minimizedByRun_ && !inTray_) {
    showNormal();
    raise();
    activateWindow();
  }
  minimizedByRun_ = false;
  Q_EMIT RunEnded();
  if (stOpt_.AutoClose) close();
}

}  // namespace pellucid::ui
