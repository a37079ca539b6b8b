/*
 * Keeps the progress state of a conversion run and turns it into texts and bar positions for an
 * optional view, guarded by mutex_ so that the conversion thread and the window's thread can both
 * call in. Weighted stages split one document's 100% into shares, the document count splits the
 * run, and SetRunShare can place the whole into a slice of a larger run. Refresh limits how often
 * ComputeDisplay runs and its result goes to the view, which is always called outside mutex_.
 * Questions, abort, pause and skip work through the shared TBatchSignals, with transitionMutex_
 * making each look-and-change of buttons, pause and signals one step and questionMutex_ keeping
 * one question open at a time. StartProgress and FinishProgress calls are counted, so only the
 * outermost pair opens and closes the window.
 */
#include "batch/ProgressIndicator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Format.h"
#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "core/StringUtils.h"

namespace pellucid::batch {

namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

// A percentage is shown only from 0.01 on.
std::string PercentSuffix(std::string_view pattern, double value) {
  // Values below 0.01, including 0 and negative values, give an empty suffix.
  return value < 0.01 ? std::string() : core::Format(pattern, {value});
}

// With the default rounding mode, 2.5 gives 2 and 3.5 gives 4; the result is clamped to 0..100.
int BarPosition(double value) {
  // Round half to even, as the bars always did.
  return static_cast<int>(std::clamp(std::nearbyint(value), 0.0, 100.0));
}

}  // namespace

// Negative values and NaN become 0, since the negated test also catches NaN. The value is rounded
// to whole milliseconds and capped before the cast. Hours wrap at 24: 90,061,000 ms is 25 h 1 min
// 1 s and shows as "1:01:01".
std::string FormatProgressTime(double milliseconds) {
  if (!(milliseconds > 0)) milliseconds = 0;
  double whole = std::round(milliseconds);
  if (whole > 1e15) whole = 1e15;
  auto ms = static_cast<uint64_t>(whole);
  uint64_t seconds = ms / 1000;
  // 16 bytes hold the widest text, because hours stay below 24 and minutes and seconds below 60.
  char text[16];
  std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600 % 24),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  return text;
}

bool IsWebAddress(std::string_view text) {
  // Only the first five characters are compared with "http:", using SameText.
  return text.size() >= 5 && core::SameText(text.substr(0, 5), "http:");
}

namespace {

// Replaces the first folder name, together with any earlier ".../" marker, by ".../". Example:
// "/a/b/c/" becomes "/.../b/c/", then "/.../c/", then "/.../". A relative "a/" becomes ".../" and
// then empty. The folder must not be empty, because front() is read.
void CutFirstFolder(std::string& folder) {
  if (folder == "/") {
    folder.clear();
    return;
  }
  bool root = folder.front() == '/';
  std::string rest = root ? folder.substr(1) : folder;
  if (core::StartsWith(rest, ".../")) rest.erase(0, 4);
  size_t slash = rest.find('/');
  rest = slash == std::string::npos ? std::string() : ".../" + rest.substr(slash + 1);
  folder = root ? "/" + rest : rest;
}

// Counts code points by skipping UTF-8 continuation bytes (10xxxxxx); the character-count overload
// uses this as its width.
int Utf8Length(std::string_view text) {
  return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace

// Cuts leading folders until the text fits maxWidth or no folder is left. The name is never
// shortened, so the result can stay wider. Example with 12 characters: "/a/b/c/file.txt" (15) goes
// through "/.../b/c/file.txt" (17), "/.../c/file.txt" (15) and "/.../file.txt" (13) to
// ".../file.txt" (12).
std::string ShortenPath(const std::string& path, int maxWidth,
                        const std::function<int(std::string_view)>& measure) {
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string result = path;
  while (!folder.empty() && measure(result) > maxWidth) {
    // The root marker loses its slash first; the next cut empties the folder and leaves the bare
    // name.
    if (folder == "/.../")
      folder = ".../";
    else
      CutFirstFolder(folder);
    result = folder + name;
  }
  return result;
}

std::string ShortenPath(const std::string& path, int maxChars) {
  return ShortenPath(path, maxChars, Utf8Length);
}

// ---------------------------------------------------------------------------

TIntfProgressIndicator::TIntfProgressIndicator(platform::IClock& clock) : clock_(clock) {
  startTime_ = clock_.TickCount();
}

void TIntfProgressIndicator::SetBatchSignals(std::shared_ptr<TBatchSignals> signals) {
  std::lock_guard lock(mutex_);
  signals_ = std::move(signals);
}

void TIntfProgressIndicator::SetStartCallback(std::function<bool()> callback) {
  std::lock_guard lock(mutex_);
  startCallback_ = std::move(callback);
}

// Called with mutex_ held; the third field is false for web addresses.
TProgressFiles TIntfProgressIndicator::Files() const {
  return {inputCaption_, inputFile_, !IsWebAddress(inputFile_), outputCaption_, outputFile_};
}

// Called with mutex_ held. The item times are day fractions, so they are turned into milliseconds
// for display.
TProgressHeader TIntfProgressIndicator::Header() const {
  return {headerText_, batchMode_, FormatProgressTime(itemElapsed_ * kMillisecondsPerDay),
          FormatProgressTime(itemRemaining_ * kMillisecondsPerDay)};
}

void TIntfProgressIndicator::SetInputFileName(const std::string& name) {
  TProgressFiles files;
  {
    std::lock_guard lock(mutex_);
    inputFile_ = name;
    // A change of name counts as progress for the last-progress time.
    SetLastProgressTime(clock_.TickCount());
    files = Files();
  }
  // The view gets a copy made under the lock and is called after it is released, so a view that
  // calls back into the indicator does not deadlock on mutex_.
  if (view_) view_->ShowFiles(files);
}

void TIntfProgressIndicator::SetOutputFileName(const std::string& name) {
  TProgressFiles files;
  {
    std::lock_guard lock(mutex_);
    outputFile_ = name;
    SetLastProgressTime(clock_.TickCount());
    files = Files();
  }
  if (view_) view_->ShowFiles(files);
}

// Each share is its weight's percentage of the total: weights 1 and 3 give 25 and 75. All-zero
// weights give zero shares. The stage, the base progress and both times start over.
void TIntfProgressIndicator::SetStages(const std::vector<Stage>& stages) {
  std::lock_guard lock(mutex_);
  stages_ = stages;
  double sum = 0;
  for (const Stage& s : stages_) sum += s.weight;
  shares_.clear();
  for (const Stage& s : stages_) shares_.push_back(sum != 0 ? s.weight * 100.0 / sum : 0.0);
  currentStage_ = -1;
  baseProgress_ = 0;
  startTime_ = clock_.TickCount();
  SetLastProgressTime(startTime_);
}

// Entering another stage, or the same stage for a new document, adds the finished stage's share,
// divided among the documents, to the base. Example: shares 25 and 75 with 2 documents; leaving
// stage 0 adds 12.5. An unknown id makes the stage -1, which adds nothing on the next change and
// shows no stage.
void TIntfProgressIndicator::SetCurrentStage(int id) {
  {
    std::lock_guard lock(mutex_);
    auto found = std::find_if(stages_.begin(), stages_.end(),
                              [id](const Stage& s) { return s.id == id; });
    int index = found == stages_.end() ? -1 : static_cast<int>(found - stages_.begin());
    if (index != currentStage_ || currentDocument_ != previousDocument_) {
      if (currentStage_ >= 0)
        baseProgress_ += shares_[static_cast<size_t>(currentStage_)] / std::max(documentCount_, 1);
      currentStage_ = index;
      // The new document is taken into account once, not at every later
      // call for the same stage.
      previousDocument_ = currentDocument_;
    }
    // The status text belongs to one stage and is cleared on every call.
    statusText_.clear();
  }
  Refresh(true, 0);
}

void TIntfProgressIndicator::SetStageProgress(float percent) { Refresh(false, percent); }

void TIntfProgressIndicator::SetStatusText(const std::string& text) {
  float shown;
  {
    std::lock_guard lock(mutex_);
    statusText_ = text;
    // The hint is shown at once, at the percent already shown.
    shown = shownProgress_;
  }
  Refresh(true, shown);
}

// An unforced update shows only when the change is over 0.4 points, or over 0.01 once more than
// 200 ticks have passed since the last shown change. Example: from 10.0, 10.5 shows at once, while
// 10.3 waits for the 200 ticks.
void TIntfProgressIndicator::Refresh(bool forced, float percent) {
  TProgressDisplay display;
  {
    std::lock_guard lock(mutex_);
    uint32_t now = clock_.TickCount();
    double change = std::fabs(static_cast<double>(percent) - shownProgress_);
    bool show = forced || change > 0.4 ||
                (change > 0.01 && platform::TicksBetween(LastProgressTime(), now) > 200);
    if (!show) return;
    shownProgress_ = percent;
    SetLastProgressTime(now);
    // Without a view only the time of the change matters (the watchdog
    // reads it); the texts are not worth making.
    if (!view_) return;
    display = ComputeDisplay(percent);
  }
  view_->ShowProgress(display);
}

// Called with mutex_ held. overall = percent × stage share / 100 / documents + base. Example: 50%
// of a 75 share with 2 documents and base 62.5 gives 18.75 + 62.5 = 81.25.
TProgressDisplay TIntfProgressIndicator::ComputeDisplay(float percent) const {
  TProgressDisplay d;
  if (currentStage_ >= 0 && currentStage_ < static_cast<int>(stages_.size())) {
    size_t i = static_cast<size_t>(currentStage_);
    d.stageProgress = percent;
    d.currentAction = stages_[i].name + PercentSuffix(" (%2.2f%%)", percent);
    d.overall = percent * shares_[i] / 100 / std::max(documentCount_, 1) + baseProgress_;
  }
  // The document's figure is mapped into runDone_..runDone_ + runShare_ and never drops below the
  // value shown last. Example: done 40, share 20 and document 50 give 40 + 50 × 20 / 100 = 50.
  if (runShareSet_) {
    // The document's figure within its share of the run; never back.
    const double document = std::clamp(d.overall, 0.0, 100.0);
    d.overall = std::max(overallShown_, std::min(100.0, runDone_ + document * runShare_ / 100));
    overallShown_ = d.overall;
  }
  d.currentActionPercent = BarPosition(d.stageProgress);
  d.overallPercent = BarPosition(d.overall);
  d.overallText =
      std::string(core::MessageText(core::msg::sOverallProgress)) + PercentSuffix(" (%2.2f%%)", d.overall);
  d.caption = PercentSuffix("{%2.2f%%} - ", d.overall) + title_;
  // Time left scales the elapsed time linearly: 60,000 ms at 25% gives 60,000 × 75 / 25 = 180,000
  // ms, shown as "0:03:00". At 0% it stays empty.
  double elapsed = platform::TicksBetween(startTime_, clock_.TickCount());
  d.elapsedTime = FormatProgressTime(elapsed);
  if (d.overall > 0) d.timeLeft = FormatProgressTime(elapsed * (100 - d.overall) / d.overall);
  d.hint = statusText_;
  return d;
}

TProgressDisplay TIntfProgressIndicator::CurrentDisplay() const {
  std::lock_guard lock(mutex_);
  // Rebuilds the texts at the last shown percent, without touching the last-progress time.
  return ComputeDisplay(shownProgress_);
}

// ---------------------------------------------------------------------------

int TIntfProgressIndicator::AskQuestion(const std::string& text) {
  // Checked in order: a set batch signal answers No without asking, a stored batch answer that
  // decides alone is reused, and without a question interface the answer is No.
  std::shared_ptr<TBatchSignals> signals;
  {
    std::lock_guard lock(mutex_);
    signals = signals_;
  }
  int status = 0;
  if (signals && signals->CheckBatchSignals(status)) return kAnswerNo;
  bool batchMode;
  {
    std::lock_guard lock(mutex_);
    batchMode = batchMode_;
    if (batchMode && DecidesAlone(batchAnswer_))
      return IsYes(batchAnswer_) ? kAnswerYes : kAnswerNo;
  }
  if (!question_) return kAnswerNo;

  // Held for as long as the question is open; AbortCommand only tries this lock and gives up while
  // it is held.
  std::lock_guard questionLock(questionMutex_);
  if (!batchMode) {
    if (view_) view_->RestoreWindow();
    return question_->Confirm(text, std::string(core::kProductName)) ? kAnswerYes : kAnswerNo;
  }
  // In batch mode the watchdog hears an end of conversion while the user is asked and a new start
  // afterwards, also when the question throws, so the notices stay paired.
  IWatchdogNotices* watchdog = watchdog_.load();
  if (watchdog) watchdog->SendEndConversion();
  TBatchAnswer answer;
  try {
    answer = question_->AskBatchQuestion(text, kDefaultBatchButtons, TBatchButton::bbNo);
  } catch (...) {
    if (watchdog) watchdog->SendStartConversion();
    throw;
  }
  {
    std::lock_guard lock(mutex_);
    // Stored so that later questions in the same batch can reuse it.
    batchAnswer_ = answer;
  }
  if (watchdog) watchdog->SendStartConversion();
  // Abort also stops the run, as a stop request does.
  if (answer == TBatchAnswer::baAbort) StopRequested();
  return IsYes(answer) ? kAnswerYes : kAnswerNo;
}

TBatchAnswer TIntfProgressIndicator::BatchAnswer() const {
  std::lock_guard lock(mutex_);
  return batchAnswer_;
}

void TIntfProgressIndicator::ClearBatchAnswer() {
  std::lock_guard lock(mutex_);
  batchAnswer_ = TBatchAnswer::baNone;
}

// ---------------------------------------------------------------------------

void TIntfProgressIndicator::StartProgress(bool modal) {
  TProgressWindowSetup setup;
  TProgressHeader header;
  TProgressFiles files;
  {
    std::lock_guard lock(mutex_);
    // Only the first of nested calls does the work; later ones just raise the count.
    if (startCount_++ != 0) return;
    modal_ = modal;
    overallShown_ = 0;
    startTime_ = clock_.TickCount();
    SetLastProgressTime(startTime_);
    header = Header();
    files = Files();
    setup = {title_, modal_, batchMode_, showOverall_};
  }
  if (view_) {
    view_->ShowHeader(header);
    view_->ShowFiles(files);
  }
  Refresh(true, 0);
  // A new run starts with the buttons enabled and the signals cleared.
  AbortRequest(TAbortRequest::arClear);
  {
    std::lock_guard lock(mutex_);
    // A window that is already open is not opened a second time.
    if (windowOpen_) return;
    windowOpen_ = true;
  }
  if (view_) view_->OpenWindow(setup);
  if (modal) {
    // The modal window has closed by now.
    std::lock_guard lock(mutex_);
    windowOpen_ = false;
  }
}

bool TIntfProgressIndicator::WindowShown() {
  std::function<bool()> callback;
  {
    std::lock_guard lock(mutex_);
    callback = startCallback_;
  }
  // Without a callback, or when it approves, the window stays. A veto resets the count and the
  // window flag, so a later StartProgress starts afresh.
  if (!callback || callback()) return true;
  {
    std::lock_guard lock(mutex_);
    startCount_ = 0;
    windowOpen_ = false;
  }
  if (view_) view_->CloseWindow();
  return false;
}

void TIntfProgressIndicator::FinishProgress() {
  {
    std::lock_guard lock(mutex_);
    // A call at count 0 does nothing; only the call that brings the count to 0 closes the window.
    if (startCount_ == 0 || --startCount_ != 0) return;
    windowOpen_ = false;
  }
  if (view_) view_->CloseWindow();
}

int TIntfProgressIndicator::StartCount() const {
  std::lock_guard lock(mutex_);
  return startCount_;
}

// ---------------------------------------------------------------------------

bool TIntfProgressIndicator::AbortRequest(TAbortRequest request) {
  // A document's reset (on the conversion thread), a stop request (Ctrl+C or
  // a signal on another thread) and the window's commands look at the
  // buttons, the pause and the signals and change them as one step, so that
  // a stop or a pause never lands between the reset's look and its clearing.
  std::unique_lock transition(transitionMutex_);
  std::shared_ptr<TBatchSignals> signals;
  bool enabled;
  {
    std::lock_guard lock(mutex_);
    signals = signals_;
    enabled = buttonsEnabled_;
  }
  auto isSet = [&](TBatchSignal s) { return signals && signals->IsSet(s); };
  auto set = [&](TBatchSignal s) {
    if (auto* e = signals ? signals->Signal(s) : nullptr) e->Set();
  };
  // A reset becomes arClear while the buttons are enabled and arSet once a stop has disabled them,
  // so a stop stays in force for every later document.
  if (request == TAbortRequest::arReapply)
    request = enabled ? TAbortRequest::arClear : TAbortRequest::arSet;
  switch (request) {
    case TAbortRequest::arQuery:
      // A stop is reported when the buttons are disabled or when Cancel, Limit or Skip is set.
      return !enabled || isSet(TBatchSignal::bsCancel) || isSet(TBatchSignal::bsLimit) ||
             isSet(TBatchSignal::bsSkip);
    case TAbortRequest::arSet:
      {
        std::lock_guard lock(mutex_);
        buttonsEnabled_ = false;
      }
      // With Limit or Skip already set, Cancel is not added. Otherwise Cancel and Run are both set
      // and the pause is dropped, so a paused run carries on and sees the cancel.
      if (!isSet(TBatchSignal::bsLimit) && !isSet(TBatchSignal::bsSkip)) {
        set(TBatchSignal::bsCancel);
        set(TBatchSignal::bsRun);
        paused_ = false;
      }
      // The view is called only after both locks are released.
      transition.unlock();
      if (view_) view_->EnableButtons(false);
      return false;
    case TAbortRequest::arClear:
      {
        std::lock_guard lock(mutex_);
        buttonsEnabled_ = true;
      }
      if (signals) {
        // The cancel and the document signals are cleared together, under the transition lock.
        signals->ClearCancel();
        signals->ClearForDocument();
      }
      // A pause holds across documents: Pause pressed between two of them
      // must not be undone by the next one's reset.
      if (!paused_) set(TBatchSignal::bsRun);
      transition.unlock();
      if (view_) view_->EnableButtons(true);
      return false;
    case TAbortRequest::arReapply:
      break;
  }
  return false;
}

void TIntfProgressIndicator::StopRequested() {
  // The aborting header is shown before the signals change.
  AbortNotice();
  AbortRequest(TAbortRequest::arSet);
}

void TIntfProgressIndicator::AbortNotice() { SetHeaderText(std::string(kAbortingHeader)); }

void TIntfProgressIndicator::ResetDocumentState() { AbortRequest(TAbortRequest::arReapply); }

// Unlike StopRequested, this asks the user first and sets Cancel and Run whatever Limit or Skip
// hold; it returns false when the user declines.
bool TIntfProgressIndicator::AbortCommand() {
  std::unique_lock questionLock(questionMutex_, std::try_to_lock);
  // The open question has an Abort button of its own; waiting here would
  // block the thread that shows it.
  if (!questionLock.owns_lock()) return false;
  if (view_) view_->RestoreWindow();
  if (!question_ || !question_->Confirm(std::string(core::MessageText(core::msg::sAbortProcessPrompt)),
                                        std::string(core::MessageText(core::msg::sAbortingProcess))))
    return false;
  // The notice comes before the run is let go: once it runs on, the
  // converter's own headers ("Closing Batch Converter...") follow it.
  AbortNotice();
  {
    std::lock_guard transition(transitionMutex_);
    std::shared_ptr<TBatchSignals> signals;
    {
      std::lock_guard lock(mutex_);
      signals = signals_;
      buttonsEnabled_ = false;
    }
    paused_ = false;
    if (signals) {
      if (auto* e = signals->Cancel()) e->Set();
      if (auto* e = signals->Run()) e->Set();
    }
  }
  if (view_) view_->EnableButtons(false);
  return true;
}

// Toggles the pause: a set Run is reset and a reset one is set again. paused_ records the state so
// that the next document's reset does not undo it.
void TIntfProgressIndicator::PauseRunCommand() {
  std::lock_guard transition(transitionMutex_);
  std::shared_ptr<TBatchSignals> signals;
  {
    std::lock_guard lock(mutex_);
    signals = signals_;
  }
  auto* run = signals ? signals->Run() : nullptr;
  if (!run) return;
  paused_ = run->IsSet();
  if (paused_)
    run->Reset();
  else
    run->Set();
}

// Setting Skip also ends any pause, so the run moves on. It returns false when there are no
// signals or no Skip signal.
bool TIntfProgressIndicator::SkipCommand() {
  std::lock_guard transition(transitionMutex_);
  std::shared_ptr<TBatchSignals> signals;
  {
    std::lock_guard lock(mutex_);
    signals = signals_;
  }
  auto* skip = signals ? signals->Skip() : nullptr;
  if (!skip) return false;
  skip->Set();
  paused_ = false;
  if (auto* run = signals->Run()) run->Set();
  return true;
}

// ---------------------------------------------------------------------------

void TIntfProgressIndicator::ShowHeader() {
  // The header texts are copied under mutex_ and shown outside it.
  TProgressHeader header;
  {
    std::lock_guard lock(mutex_);
    header = Header();
  }
  if (view_) view_->ShowHeader(header);
}

std::string TIntfProgressIndicator::GetHeaderText() const {
  std::lock_guard lock(mutex_);
  return headerText_;
}

void TIntfProgressIndicator::SetHeaderText(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    headerText_ = text;
  }
  ShowHeader();
}

bool TIntfProgressIndicator::GetBatchMode() const {
  std::lock_guard lock(mutex_);
  return batchMode_;
}

void TIntfProgressIndicator::SetBatchMode(bool on) {
  {
    std::lock_guard lock(mutex_);
    batchMode_ = on;
  }
  ShowHeader();
}

std::string TIntfProgressIndicator::Title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

void TIntfProgressIndicator::SetTitle(const std::string& title) {
  std::lock_guard lock(mutex_);
  title_ = title;
}

void TIntfProgressIndicator::SetShowOverall(bool on) {
  std::lock_guard lock(mutex_);
  showOverall_ = on;
}

// Both values are day fractions, as Header expects.
void TIntfProgressIndicator::SetItemTimes(core::TDateTime elapsed, core::TDateTime remaining) {
  {
    std::lock_guard lock(mutex_);
    itemElapsed_ = elapsed;
    itemRemaining_ = remaining;
  }
  ShowHeader();
}

std::shared_ptr<void> TIntfProgressIndicator::GetAttachment() const {
  std::lock_guard lock(mutex_);
  return attachment_;
}

void TIntfProgressIndicator::SetAttachment(std::shared_ptr<void> attachment) {
  std::lock_guard lock(mutex_);
  attachment_ = std::move(attachment);
}

int TIntfProgressIndicator::GetDocumentCount() const {
  std::lock_guard lock(mutex_);
  return documentCount_;
}

// Every division uses at least 1, so a count of 0 or less acts as 1.
void TIntfProgressIndicator::SetDocumentCount(int count) {
  std::lock_guard lock(mutex_);
  documentCount_ = count;
}

int TIntfProgressIndicator::GetCurrentDocument() const {
  std::lock_guard lock(mutex_);
  return currentDocument_;
}

// done is clamped to 0..100 and the share to what is left above done: done 90 with share 20 gives
// share 10.
void TIntfProgressIndicator::SetRunShare(double done, double share) {
  {
    std::lock_guard lock(mutex_);
    runShareSet_ = true;
    runDone_ = std::clamp(done, 0.0, 100.0);
    runShare_ = std::clamp(share, 0.0, 100.0 - runDone_);
    // The stages shown so far belong to a document that is done (or to
    // none): the next one starts its own.
    currentStage_ = -1;
    baseProgress_ = 0;
  }
  Refresh(true, 0);
}

// previousDocument_ takes the old number even when it does not change, so SetCurrentStage sees a
// new document only after a real change. A new number sets the base to the documents before it:
// document 3 of 4 gives (300 - 100) / 4 = 50. Nothing is refreshed here.
void TIntfProgressIndicator::SetCurrentDocument(int number) {
  std::lock_guard lock(mutex_);
  previousDocument_ = currentDocument_;
  if (number != currentDocument_) {
    baseProgress_ = (number * 100.0 - 100) / std::max(documentCount_, 1);
    currentStage_ = -1;
    currentDocument_ = number;
  }
}

}  // namespace pellucid::batch
