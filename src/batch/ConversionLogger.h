#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "batch/DateTimeFormat.h"
#include "core/DateTime.h"
#include "options/IConversionLog.h"

namespace pellucid::engine {
class TStatistics;
}

namespace pellucid::batch {

// The list position of a document that is no item of the project list: a
// document found in a folder.
inline constexpr int kNoListPosition = -1;

// What a document entry of the log makes of a status: the item state it
// sets, the message of its line (one %s, the input file) and the line's icon.
struct TDocumentLogStyle {
  uint8_t state;
  std::string_view messageKey;
  int icon;
};
TDocumentLogStyle DocumentLogStyle(int32_t status);

// One line of the log.
struct TLogLine {
  // The time stamp, ": " and the message: what the view shows and the log
  // file holds.
  std::string text;
  std::string message;
  core::TDateTime time = 0;
  int icon = 0;
  // The document the line reports, null for a detached line.
  engine::TStatistics* statistics = nullptr;
};

// A document entry: which document, its outcome, and where it sits in the
// project list.
struct TLogDocumentEntry {
  engine::TStatistics* statistics = nullptr;
  int32_t status = 0;
  bool opening = false;
  int listPosition = kNoListPosition;
  std::string inputFileName;
  // The item state the entry set; 0 for an opening entry, which sets none.
  uint8_t state = 0;
};

// The view of the log: the GUI's tree, the command line's printer.
//
// Lines and entries arrive in log order from whatever thread logs, with the
// logger's lock held, so each one is whole when it arrives. A view that
// moves a call to its own thread and waits there must make sure that thread
// does not log meanwhile, or the two wait for each other.
class IConversionLogSink {
 public:
  virtual ~IConversionLogSink() = default;
  virtual void AddLogLine(const TLogLine& line) = 0;
  // After the entry's line.
  virtual void DocumentLogged(const TLogDocumentEntry& /*entry*/) {}
  // Statistics that lines were linked to are being destroyed; views drop
  // their references. Called on the destroying thread, without the
  // logger's locks.
  virtual void StatisticsDestroyed(const engine::TStatistics* /*statistics*/) {}
};

enum class TLogMessageKind { lmInformation, lmError };

// The message box that a log line may ask for, with an OK button. The GUI
// shows it on its user-interface thread and returns once it was closed; the
// command line prints it.
class ILogMessageBox {
 public:
  virtual ~ILogMessageBox() = default;
  virtual void ShowLogMessage(const std::string& text, TLogMessageKind kind) = 0;
};

// The conversion log: time-stamped lines with an icon, linked to the
// statistics of the document they report, handed to a view, appended to an
// optional log file in the ANSI code page, traced, and on request shown in a
// message box. Any thread may log.
//
// Two locks: one held for a whole document entry, so that the entry's state
// notification, line and report stay together, and one held for a line.
// Both are recursive, so that a notification may log.
class TConversionLogger : public options::IConversionLog {
 public:
  using TClock = std::function<core::TDateTime()>;
  using TUpdateBatchState = std::function<void(int listPosition, uint8_t state)>;

  // The formats are taken now, as the user's locale stands.
  explicit TConversionLogger(TDateTimeFormat format = TDateTimeFormat::UserLocale(),
                             TClock clock = core::Now);
  ~TConversionLogger() override;
  TConversionLogger(const TConversionLogger&) = delete;
  TConversionLogger& operator=(const TConversionLogger&) = delete;

  std::string LogFileName() const override;
  // A name other than the current one closes the log file and opens the
  // named one (none for an empty name), appending the caption. A file that
  // cannot be opened is reported in a line with a message box and leaves the
  // name empty.
  void SetLogFileName(const std::string& name) override;

  // A detached line without a message box.
  void AddLine(const std::string& text, int icon) override;
  // With `formatWithFileName`, `text` is a format whose %s takes the current
  // document's input file name. A line that is not detached is linked to the
  // current document's statistics. The message box is an error box unless
  // the icon is 0.
  void AddLine(const std::string& text, int icon, bool detached, bool formatWithFileName,
               bool showMessageBox);

  // Makes the document the current one and writes its entry: "Opening" for
  // an opening entry, otherwise the item state notification and the line
  // of the status. The statistics stay known to the logger until destroyed.
  void LogDocument(engine::TStatistics* statistics, int32_t status, bool opening, int listPosition,
                   const std::string& inputFileName);

  // The item state that the last document entry set.
  uint8_t State() const;

  // Set these before any thread logs.
  void SetSink(IConversionLogSink* sink);
  void SetMessageBox(ILogMessageBox* box);
  // Tells the owner to set the item at the list position to the state.
  void SetOnUpdateBatchState(TUpdateBatchState handler);
  // Fired before a message box is shown.
  void SetOnShowMessageBox(std::function<void()> handler);

 private:
  struct Current {
    engine::TStatistics* statistics = nullptr;
    std::string inputFileName;
  };

  void CloseLogFile();
  void WriteLine(const std::string& message, int icon, engine::TStatistics* statistics);
  void ShowMessageBox(const std::string& text, int icon);
  void Link(engine::TStatistics* statistics);
  void StatisticsGone(engine::TStatistics* statistics);

  const TDateTimeFormat format_;
  const TClock clock_;

  std::recursive_mutex documentLock_;
  mutable std::recursive_mutex lineLock_;
  // Under lineLock_.
  std::string logFileName_;
  int logFile_ = -1;
  uint8_t state_ = 0;
  ILogMessageBox* messageBox_ = nullptr;
  TUpdateBatchState onUpdateBatchState_;
  std::function<void()> onShowMessageBox_;

  // The current document and the statistics the logger is linked to.
  // Statistics may be destroyed on a thread that a view waits for while a
  // line is being written, so this lock is never held while calling out.
  mutable std::mutex currentLock_;
  Current current_;
  std::set<engine::TStatistics*> linked_;
  // Read on the thread that destroys statistics, without the line lock.
  std::atomic<IConversionLogSink*> sink_{nullptr};
};

}  // namespace pellucid::batch
