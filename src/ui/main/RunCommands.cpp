// Starting a cleaning run from the main window: the run's objects, its
// conversion thread, and what the run reports back to the window.

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTreeView>
#include <set>
#include <thread>

#include "batch/BatchConvOpt.h"
#include "batch/BatchRun.h"
#include "batch/BatchSignals.h"
#include "batch/ConversionLogger.h"
#include "batch/HTMLFileConverter.h"
#include "batch/ProgressIndicator.h"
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
  std::set<std::string> skipped;
  if (!TCommandQuestion::Instance().Confirm(*project_, kind, stOpt_.AutoStart, logger_.get(), this,
                                            skipped))
    return;
  converter_->SetCommandFilter(
      [skipped](const std::string& command) { return skipped.count(command) == 0; });

  auto signals = std::make_shared<batch::TBatchSignals>();
  auto indicator = std::make_shared<batch::TIntfProgressIndicator>();
  indicator->SetBatchSignals(signals);
  indicator->SetQuestion(questions_.get());
  indicator->SetWatchdog(converter_.get());
  indicator->SetTitle("HTML Optimization progress...");
  converter_->SetBatchSignals(signals);
  converter_->SetProgressIndicator(indicator.get());
  converter_->SetConversionLog(logger_.get());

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

  auto run = std::make_shared<batch::TBatchRun>(*project_, *converter_, logger_.get(), indicator.get());
  run->KeepAlive(project_);
  run->KeepAlive(converter_);
  run->KeepAlive(logger_);
  run->KeepAlive(indicator);
  run->KeepAlive(signals);

  model_->Freeze();
  running_ = true;
  UpdateCommands();

  // The progress window: the conversion thread starts once it is shown,
  // and the run's end closes it.
  std::shared_ptr<TQtProgressView> view(new TQtProgressView(*indicator, this),
                                        [](TQtProgressView* v) { v->deleteLater(); });
  progressView_ = view;
  indicator->SetView(view.get());
  run->KeepAlive(view);
  view->OnFormCreated = [self](TProgressForm* form) {
    form->OnTray = [self](bool toTray) {
      if (!self) return;
      if (toTray)
        self->showMinimized();
      else
        self->showNormal();
    };
  };
  if (statisticsSaver_) statisticsSaver_->DetachStatistics();
  indicator->SetStartCallback([run, kind, self] {
    batch::Trace("Starting conversion thread");
    std::thread([run, kind, self] {
      batch::TBatchOutcome outcome = batch::TBatchOutcome::boFinished;
      try {
        outcome = batch::TBatchRun::RunOnConversionThread(run, kind);
      } catch (const std::exception& e) {
        batch::Trace(std::string("Run ended with an exception: ") + e.what());
      }
      QMetaObject::invokeMethod(qApp, [self, outcome] {
        if (self) self->RunEndedOnUiThread(static_cast<int>(outcome));
      });
    }).detach();
    return true;
  });
  indicator->StartProgress(false);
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
  Q_EMIT RunEnded();
  if (stOpt_.AutoClose) close();
}

}  // namespace pellucid::ui
