#pragma once

#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <string>

#include "batch/BatchRun.h"
#include "platform/TickCount.h"

namespace pellucid::cli {

// A run's progress on standard error. On a terminal one line is drawn over
// and over (at most ten times a second): a bar, the overall percentage, the
// item and document counts, the estimated time left and the document in
// work, shortened to the terminal's width. Elsewhere (a log file, a pipe)
// each document that starts gets a plain line of its own.
class TTerminalProgress {
 public:
  TTerminalProgress(std::ostream& out, bool terminal, int width,
                    platform::IClock& clock = platform::SystemClock());

  void Update(const batch::TRunProgress& progress);
  // Clears the line on a terminal, so that what follows starts clean.
  void Finish();

  // The line for `progress` after `elapsedMs` of the run, at most `width`
  // characters (code points) wide; with `bar`, the bar comes first.
  static std::string Render(const batch::TRunProgress& progress, uint32_t elapsedMs, int width,
                            bool bar);

  // Whether standard error is a terminal, and how wide it is (COLUMNS, or
  // 80, when the terminal does not say).
  static bool StandardErrorIsTerminal();
  static int TerminalWidth();

 private:
  std::mutex mutex_;
  std::ostream& out_;
  bool terminal_;
  int width_;
  platform::IClock& clock_;
  uint32_t start_;
  uint32_t lastDraw_ = 0;
  bool drawn_ = false;
  std::string lastDocument_;
};

}  // namespace pellucid::cli
