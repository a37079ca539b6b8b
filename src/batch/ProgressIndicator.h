#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/BatchQuestion.h"
#include "batch/BatchSignals.h"
#include "core/DateTime.h"
#include "engine/Progress.h"
#include "platform/TickCount.h"

namespace pellucid::batch {

inline constexpr std::string_view kDefaultProgressTitle = "HTML Optimization progress...";
inline constexpr std::string_view kAbortingHeader = "Aborting the process...";
inline constexpr std::string_view kSkipWithoutSignal =
    "Timeout Event Handle = NULL. Cannot initiate skipping!!!";

// The watchdog as the indicator sees it: time spent in a question to the
// user is not conversion time, so the indicator ends the measurement before
// asking and starts it again afterwards. Both calls return once the watchdog
// has taken the notice.
class IWatchdogNotices {
 public:
  virtual ~IWatchdogNotices() = default;
  virtual void SendStartConversion() = 0;
  virtual void SendEndConversion() = 0;
};

// What the progress window shows after a refresh.
struct TProgressDisplay {
  float stageProgress = 0;       // of the current stage, 0 without one
  int currentActionPercent = 0;  // the current-action bar, 0..100
  std::string currentAction;     // stage name and " (12.34%)"
  double overall = 0;
  int overallPercent = 0;  // the overall bar, 0..100
  std::string overallText;
  std::string caption;  // "{12.34%} - " and the title: window, tray hint, application
  std::string elapsedTime;
  std::optional<std::string> timeLeft;  // none: the label keeps its text
  std::string hint;
};

// The file lines. The view shortens them to its width (ShortenPath); the
// input is shortened only when it is a path, not a web address.
struct TProgressFiles {
  std::string inputCaption;
  std::string inputFile;
  bool inputIsPath = true;
  std::string outputCaption;
  std::string outputFile;
};

struct TProgressHeader {
  std::string text;
  bool batchMode = true;  // the header section is shown
  std::string itemElapsedTime;
  std::string itemTimeLeft;
};

struct TProgressWindowSetup {
  std::string caption;
  bool modal = false;
  bool batchMode = true;
  bool showOverall = true;
};

// The progress window, or whatever stands in for it: the GUI moves each call
// to its user-interface thread, the command line draws on the terminal.
// Calls come from the conversion thread and from the user-interface thread,
// never while the indicator holds its own lock, so a view may wait for
// another thread.
class IProgressView {
 public:
  virtual ~IProgressView() = default;
  // Shows the window. A modal view returns when the window has closed; once
  // the window is on the screen, the view calls WindowShown.
  virtual void OpenWindow(const TProgressWindowSetup& /*setup*/) {}
  virtual void CloseWindow() {}
  // Brings the program back from the notification area.
  virtual void RestoreWindow() {}
  virtual void ShowProgress(const TProgressDisplay& /*display*/) {}
  virtual void ShowFiles(const TProgressFiles& /*files*/) {}
  virtual void ShowHeader(const TProgressHeader& /*header*/) {}
  // Abort, Pause/Run and Skip.
  virtual void EnableButtons(bool /*enabled*/) {}
};

// The abort-request message of the progress window.
enum class TAbortRequest {
  arSet,      // a stop was requested: buttons off, cancel and run set
  arClear,    // no stop: buttons on, stop signals reset, run set
  arQuery,    // whether a stop is requested
  arReapply,  // set again when the buttons are off, else clear
};

// The progress object of a batch run: stages and their shares, overall
// progress and time estimates from what the engine reports, questions on
// behalf of the conversion, and the commands of the progress window, which
// drive the batch signals.
class TIntfProgressIndicator : public engine::IProgressIndicator {
 public:
  explicit TIntfProgressIndicator(platform::IClock& clock = platform::SystemClock());

  void SetView(IProgressView* view) { view_ = view; }
  void SetQuestion(IBatchQuestion* question) { question_ = question; }
  void SetBatchSignals(std::shared_ptr<TBatchSignals> signals);
  void SetWatchdog(IWatchdogNotices* watchdog) { watchdog_.store(watchdog); }
  // Runs when the window appears (the run starts the conversion thread
  // there); false closes the window again.
  void SetStartCallback(std::function<bool()> callback);

  // What the engine reports.
  void SetInputFileName(const std::string& name) override;
  void SetOutputFileName(const std::string& name) override;
  // Shares: weight times 100 divided by the sum of the weights.
  void SetStages(const std::vector<Stage>& stages) override;
  void SetCurrentStage(int id) override;
  void SetStageProgress(float percent) override;
  void SetStatusText(const std::string& text) override;
  // 6 yes, 7 no.
  int AskQuestion(const std::string& text) override;

  // Counted: the first start opens the window, the matching finish closes it.
  void StartProgress(bool modal);
  void FinishProgress();
  int StartCount() const;
  // Called by the view when the window appears.
  bool WindowShown();

  bool IsAbortRequested() { return AbortRequest(TAbortRequest::arQuery); }
  // The answer of arQuery; false for the others.
  bool AbortRequest(TAbortRequest request);
  // Header "Aborting the process...".
  void AbortNotice();
  // Before each document.
  void ResetDocumentState();

  // The window's buttons. Abort asks for confirmation and is ignored while a
  // question of the conversion is open; true when the run is being stopped.
  bool AbortCommand();
  void PauseRunCommand();
  // False when there is no skip signal (the caller shows kSkipWithoutSignal).
  bool SkipCommand();

  std::string GetHeaderText() const;
  void SetHeaderText(const std::string& text);
  bool GetBatchMode() const;
  void SetBatchMode(bool on);
  std::string Title() const;
  void SetTitle(const std::string& title);
  void SetShowOverall(bool on);
  // Elapsed and remaining time of a folder item, as date-time values.
  void SetItemTimes(core::TDateTime elapsed, core::TDateTime remaining);
  // Only kept for whoever set it.
  std::shared_ptr<void> GetAttachment() const;
  void SetAttachment(std::shared_ptr<void> attachment);

  int GetDocumentCount() const;
  void SetDocumentCount(int count);
  int GetCurrentDocument() const;
  // A new number starts that document's share: the stage is cleared and
  // the base progress set to the documents before it.
  void SetCurrentDocument(int number);
  // Where a run stands: `done` percent of it is behind it, and the
  // document in work spans `share` percent. The overall figure is then
  // `done` plus the document's own progress of its share, and never falls
  // back while the window is up.
  void SetRunShare(double done, double share);

  // Yes to All, No to All and Abort answer the later questions of a run.
  TBatchAnswer BatchAnswer() const;
  void ClearBatchAnswer();

  // The tick of the last shown progress change; read and written by the
  // watchdog to detect a stalled conversion.
  uint32_t LastProgressTime() const { return lastProgressTime_.load(std::memory_order_relaxed); }
  void SetLastProgressTime(uint32_t tick) {
    lastProgressTime_.store(tick, std::memory_order_relaxed);
  }

  // What a refresh with the last shown progress would show now.
  TProgressDisplay CurrentDisplay() const;

 private:
  void Refresh(bool forced, float percent);
  TProgressDisplay ComputeDisplay(float percent) const;  // under mutex_
  TProgressFiles Files() const;                          // under mutex_
  TProgressHeader Header() const;                        // under mutex_
  void ShowHeader();
  void StopRequested();

  platform::IClock& clock_;
  IProgressView* view_ = nullptr;
  IBatchQuestion* question_ = nullptr;
  std::atomic<IWatchdogNotices*> watchdog_{nullptr};

  mutable std::mutex mutex_;
  std::shared_ptr<TBatchSignals> signals_;
  std::function<bool()> startCallback_;
  std::string title_{kDefaultProgressTitle};
  std::string headerText_;
  std::string inputCaption_ = "Input file:";
  std::string outputCaption_ = "Output file:";
  std::string inputFile_;
  std::string outputFile_;
  std::string statusText_;
  std::vector<Stage> stages_;
  std::vector<double> shares_;
  int currentStage_ = -1;
  int documentCount_ = 1;
  int currentDocument_ = 1;
  int previousDocument_ = 1;
  double baseProgress_ = 0;
  bool runShareSet_ = false;
  double runDone_ = 0;
  double runShare_ = 0;
  mutable double overallShown_ = 0;  // the run's overall figure shown last
  float shownProgress_ = 0;
  uint32_t startTime_ = 0;
  core::TDateTime itemElapsed_ = 0;
  core::TDateTime itemRemaining_ = 0;
  bool showOverall_ = true;
  bool batchMode_ = true;
  bool modal_ = false;
  bool windowOpen_ = false;
  bool buttonsEnabled_ = true;
  // Pause/Run left the run paused: set by the commands and the abort
  // request, read by each document's reset.
  std::atomic<bool> paused_{false};
  int startCount_ = 0;
  TBatchAnswer batchAnswer_ = TBatchAnswer::baNone;
  std::shared_ptr<void> attachment_;
  std::atomic<uint32_t> lastProgressTime_{0};

  // A question of the conversion and the user's abort prompt never overlap.
  std::mutex questionMutex_;
  // Taken around every change of the buttons, the pause and the stop signals
  // together: resets, stop requests and the commands (before mutex_ when both
  // are taken).
  std::mutex transitionMutex_;
};

// The time format of the progress window: "h:mm:ss" of the time of day that
// the duration gives as a date-time value.
std::string FormatProgressTime(double milliseconds);

// Shortens a path until `measure` finds it no wider than `maxWidth`: the
// leading folders are replaced one by one by ".../", then the root goes, and
// at last only the file name is left (which may still be wider).
std::string ShortenPath(const std::string& path, int maxWidth,
                        const std::function<int(std::string_view)>& measure);
// The same, measured in characters (UTF-8 code points).
std::string ShortenPath(const std::string& path, int maxChars);

// A web address rather than a path: it begins with "http:".
bool IsWebAddress(std::string_view text);

}  // namespace pellucid::batch
