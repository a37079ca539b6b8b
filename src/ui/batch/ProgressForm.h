#pragma once

// The progress window of a batch run and the view that feeds it: the
// indicator's calls arrive from the conversion thread, are kept, and reach
// the window on the user-interface thread at most once per repaint interval,
// so that a run of many small documents does not wait for the screen.

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <mutex>
#include <optional>

#include "batch/ProgressIndicator.h"
#include "ui/batch/CoalescedCall.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QWidget;

namespace pellucid::ui {

class TProgressForm : public QDialog {
  Q_OBJECT

 public:
  TProgressForm(batch::TIntfProgressIndicator& indicator, QWidget* parent = nullptr);
  ~TProgressForm() override;

  void Setup(const batch::TProgressWindowSetup& setup);
  void ApplyDisplay(const batch::TProgressDisplay& display);
  void ApplyFiles(const batch::TProgressFiles& files);
  void ApplyHeader(const batch::TProgressHeader& header);
  void SetButtonsEnabled(bool enabled);
  // The run ended: the window may close.
  void CloseForGood();
  void MinimizeToTray();
  void RestoreFromTray();
  bool Paused() const;

 Q_SIGNALS:
  // The window went to the tray (or was minimised) or came back; the main
  // window goes with it.
  void TrayChanged(bool toTray);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Abort();
  void PauseRun();
  void Skip();
  void FitHeight();

  batch::TIntfProgressIndicator& indicator_;
  bool closable_ = false;
  bool tooltipFilter_ = false;
  QWidget* header_ = nullptr;
  QWidget* overall_ = nullptr;
  QLabel* lbHeader_ = nullptr;
  QLabel* lbItemElapsedTime_ = nullptr;
  QLabel* lbItemTimeLeft_ = nullptr;
  QLabel* lbInputFileCap_ = nullptr;
  QLabel* lbInputFile_ = nullptr;
  QLabel* lbOutputFileCap_ = nullptr;
  QLabel* lbOutputFile_ = nullptr;
  QLabel* lbElapsedTime_ = nullptr;
  QLabel* lbTimeLeft_ = nullptr;
  QLabel* lbOverall_ = nullptr;
  QProgressBar* pgOverall_ = nullptr;
  QLabel* lbCurAction_ = nullptr;
  QProgressBar* pgCurAction_ = nullptr;
  QLabel* lbHint_ = nullptr;
  QPushButton* btnAbort_ = nullptr;
  QPushButton* btnPauseRun_ = nullptr;
  QPushButton* btnSkip_ = nullptr;
  QPushButton* btnMinimizeToTray_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  batch::TProgressFiles files_;
};

// The indicator's view in the desktop program. Any thread may call it; the
// window exists only on the user-interface thread.
class TQtProgressView : public QObject, public batch::IProgressView {
  Q_OBJECT

 public:
  TQtProgressView(batch::TIntfProgressIndicator& indicator, QWidget* owner);
  ~TQtProgressView() override;

  void OpenWindow(const batch::TProgressWindowSetup& setup) override;
  void CloseWindow() override;
  void RestoreWindow() override;
  void ShowProgress(const batch::TProgressDisplay& display) override;
  void ShowFiles(const batch::TProgressFiles& files) override;
  void ShowHeader(const batch::TProgressHeader& header) override;
  void EnableButtons(bool enabled) override;

  // The window while it is open (user-interface thread).
  TProgressForm* Form() const { return form_; }
  // Applies what waits for the next repaint now.
  void FlushNow() { flush_.Run(); }
  // Shortest time between two window updates.
  static constexpr int kRepaintIntervalMs = 40;

 Q_SIGNALS:
  void Closed();
  // Each new window, on the user-interface thread.
  void FormCreated(TProgressForm* form);
  // The window took what waited for its next repaint.
  void Updated();

 private:
  struct Pending {
    std::optional<batch::TProgressDisplay> display;
    std::optional<batch::TProgressFiles> files;
    std::optional<batch::TProgressHeader> header;
    std::optional<bool> buttons;
  };
  void Flush();

  batch::TIntfProgressIndicator& indicator_;
  QPointer<QWidget> owner_;
  QPointer<TProgressForm> form_;
  std::mutex mutex_;
  Pending pending_;
  TCoalescedCall flush_;
};

}  // namespace pellucid::ui
