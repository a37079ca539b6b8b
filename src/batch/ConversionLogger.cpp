/*
 * Writes the conversion log: each line gets a time stamp and goes to the trace, to the sink and,
 * while a log file is open, to that file in one append. LogDocument uses DocumentLogStyle to turn
 * a document's status into an item state, a state notification and a line linked to the document's
 * statistics. Lines are written under lineLock_, whole document entries under documentLock_, and
 * the current document and linked statistics under currentLock_, which is taken inside lineLock_
 * but never held while calling out. Linked statistics report their end through StatisticsGone; the
 * destructor unlinks those still alive.
 */
#include "batch/ConversionLogger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "batch/TraceLog.h"
#include "core/Format.h"
#include "core/Messages.h"
#include "core/ProductInfo.h"
#include "core/StringUtils.h"
#include "engine/Statistics.h"
#include "platform/CodePage.h"
#include "platform/FileSystem.h"

namespace pellucid::batch {

namespace {

constexpr int kIconInformation = 0;
constexpr int kIconError = 4;

// UTF-8 text becomes the code-page bytes the log file holds, by way of UTF-16.
std::string ToAnsi(const std::string& text) {
  return platform::WideToMultiByte(core::Utf8ToUtf16(text), 0);
}

}  // namespace

// Each status gives its state, message key and icon; a status not listed gives state 7 with the
// unknown-error message, and kStatusTimeout, for instance, gives state 8 and icon 47.
TDocumentLogStyle DocumentLogStyle(int32_t status) {
  namespace msg = core::msg;
  switch (status) {
    case engine::kStatusNoErrors:
      return {3, msg::sFileProcessSuccessfully, 1};
    case engine::kStatusError:
      return {4, msg::sErrorWhileProcessing, 4};
    case engine::kStatusException:
      return {5, msg::sExceptionWhileProcessing, 5};
    case engine::kStatusUserCancelled:
      return {9, msg::sUserCancelled, 6};
    case engine::kStatusFatalException:
      return {6, msg::sFatalExceptionWhileProcessing, 47};
    case engine::kStatusTimeout:
      return {8, msg::sTimeoutWasExceeded, 47};
    case engine::kStatusSkipped:
      return {10, msg::sDocumentWasSkipped, 47};
    default:
      return {7, msg::sUnknownErrorCode, 5};
  }
}

TConversionLogger::TConversionLogger(TDateTimeFormat format, TClock clock)
    : format_(std::move(format)), clock_(std::move(clock)) {}

// Unlinking here keeps statistics that outlive the logger from calling StatisticsGone on it.
TConversionLogger::~TConversionLogger() {
  CloseLogFile();
  // Statistics outliving the log must not call back into it.
  std::lock_guard lock(currentLock_);
  for (engine::TStatistics* statistics : linked_) statistics->ClearLogLink();
}

std::string TConversionLogger::LogFileName() const {
  std::lock_guard lock(lineLock_);
  return logFileName_;
}

void TConversionLogger::CloseLogFile() {
  if (logFile_ >= 0) ::close(logFile_);
  logFile_ = -1;
  logFileName_.clear();
}

// The same name returns at once, so setting it again neither reopens the file nor appends a second
// caption; after a failure the name stays empty because CloseLogFile cleared it.
void TConversionLogger::SetLogFileName(const std::string& name) {
  std::string failure;
  {
    std::lock_guard lock(lineLock_);
    if (name == logFileName_) return;
    CloseLogFile();
    if (name.empty()) return;
    // O_APPEND: every line goes to the end even when someone else appends.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
      const int error = errno;
      failure = core::FormatMessage(core::msg::sUnableCreateLog, {name}) +
                platform::SystemErrorMessage(error);
    } else {
      const std::string caption =
          core::FormatMessage(core::msg::sConversionLogCaption,
                              {core::kProductName, format_.DateTimeText(clock_(), "  ")});
      const std::string bytes = ToAnsi(caption);
      // Write errors are not reported: the view keeps every line anyway.
      platform::WriteStream(fd, bytes.data(), bytes.size(), nullptr);
      logFile_ = fd;
      logFileName_ = name;
    }
  }
  // The failure goes out after the block, as a detached line with an error box, which is shown
  // without the line lock held.
  if (!failure.empty()) AddLine(failure, kIconError, true, false, true);
}

void TConversionLogger::AddLine(const std::string& text, int icon) {
  AddLine(text, icon, true, false, false);
}

// current_ is copied and currentLock_ released before the line is written, so StatisticsGone on
// another thread never waits while the sink runs.
void TConversionLogger::AddLine(const std::string& text, int icon, bool detached,
                                bool formatWithFileName, bool showMessageBox) {
  std::string message;
  {
    std::lock_guard lock(lineLock_);
    Current current;
    {
      std::lock_guard currentLock(currentLock_);
      current = current_;
    }
    message = formatWithFileName ? core::Format(text, {current.inputFileName}) : text;
    WriteLine(message, icon, detached ? nullptr : current.statistics);
  }
  // The line is complete; a box waiting for the user need not hold up the
  // other threads' lines.
  if (showMessageBox) ShowMessageBox(message, icon);
}

// Runs with lineLock_ held; the view gets the line before the file does, and both get the same
// "time: message" text.
void TConversionLogger::WriteLine(const std::string& message, int icon,
                                  engine::TStatistics* statistics) {
  Trace(message);
  TLogLine line;
  line.time = clock_();
  line.text = format_.DateTimeText(line.time) + ": " + message;
  line.message = message;
  line.icon = icon;
  line.statistics = statistics;
  if (IConversionLogSink* sink = sink_) sink->AddLogLine(line);
  if (logFile_ >= 0) {
    const std::string bytes = ToAnsi(line.text + "\r\n");
    // One write for the whole line, so that a reader never sees half of it.
    platform::WriteStream(logFile_, bytes.data(), bytes.size(), nullptr);
  }
}

// The handler and the box are copied under the lock and called without it, so other threads keep
// logging while a box waits; icon 0 gives an information box, any other icon an error box.
void TConversionLogger::ShowMessageBox(const std::string& text, int icon) {
  std::function<void()> onShow;
  ILogMessageBox* box;
  {
    std::lock_guard lock(lineLock_);
    onShow = onShowMessageBox_;
    box = messageBox_;
  }
  if (onShow) onShow();
  if (box)
    box->ShowLogMessage(
        text, icon == kIconInformation ? TLogMessageKind::lmInformation : TLogMessageKind::lmError);
}

// documentLock_ spans the whole entry, so another document's entry cannot fall between this one's
// state notification, line and report. An opening entry writes a detached "Opening" line and sets
// no state; any other sets state_, notifies the owner and writes a line linked to the statistics
// just made current.
void TConversionLogger::LogDocument(engine::TStatistics* statistics, int32_t status, bool opening,
                                    int listPosition, const std::string& inputFileName) {
  std::lock_guard lock(documentLock_);
  {
    std::lock_guard currentLock(currentLock_);
    current_.statistics = statistics;
    current_.inputFileName = inputFileName;
  }
  Link(statistics);

  TLogDocumentEntry entry{statistics, status, opening, listPosition, inputFileName, 0};
  if (opening) {
    AddLine(std::string(core::MessageText(core::msg::sOpening)), kIconInformation, true, true,
            false);
  } else {
    const TDocumentLogStyle style = DocumentLogStyle(status);
    entry.state = style.state;
    TUpdateBatchState onUpdate;
    {
      std::lock_guard lineLock(lineLock_);
      state_ = style.state;
      onUpdate = onUpdateBatchState_;
    }
    // The notification runs with only documentLock_ held, so a handler may log through the
    // recursive locks.
    if (onUpdate) onUpdate(listPosition, style.state);
    AddLine(std::string(core::MessageText(style.messageKey)), style.icon, false, true, false);
  }
  std::lock_guard lineLock(lineLock_);
  if (IConversionLogSink* sink = sink_) sink->DocumentLogged(entry);
}

uint8_t TConversionLogger::State() const {
  std::lock_guard lock(lineLock_);
  return state_;
}

void TConversionLogger::SetSink(IConversionLogSink* sink) {
  std::lock_guard lock(lineLock_);
  sink_ = sink;
}

void TConversionLogger::SetMessageBox(ILogMessageBox* box) {
  std::lock_guard lock(lineLock_);
  messageBox_ = box;
}

void TConversionLogger::SetOnUpdateBatchState(TUpdateBatchState handler) {
  std::lock_guard lock(lineLock_);
  onUpdateBatchState_ = std::move(handler);
}

void TConversionLogger::SetOnShowMessageBox(std::function<void()> handler) {
  std::lock_guard lock(lineLock_);
  onShowMessageBox_ = std::move(handler);
}

// A duplicate insert returns early, so each statistics gets one log link however many documents
// name it.
void TConversionLogger::Link(engine::TStatistics* statistics) {
  if (!statistics) return;
  std::lock_guard lock(currentLock_);
  if (!linked_.insert(statistics).second) return;
  statistics->SetLogLink([this, statistics] { StatisticsGone(statistics); });
}

// Clearing current_ keeps later linked lines from naming freed statistics; the sink is read
// atomically and called without any logger lock.
void TConversionLogger::StatisticsGone(engine::TStatistics* statistics) {
  {
    std::lock_guard lock(currentLock_);
    linked_.erase(statistics);
    if (current_.statistics == statistics) current_.statistics = nullptr;
  }
  if (IConversionLogSink* sink = sink_) sink->StatisticsDestroyed(statistics);
}

}  // namespace pellucid::batch
