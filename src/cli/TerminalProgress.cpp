/*
 * Draws a run's progress on standard error. Update takes each TRunProgress under a mutex and turns
 * it into one line through Render. On a terminal it redraws that line in place, no more often than
 * every kRedrawInterval ms; otherwise it writes a plain line whenever a new document starts.
 * Render builds the bar, the percentage, the counts, the time estimate and the document name
 * shortened to the room left. Finish clears a drawn line and resets the drawing state, and
 * StandardErrorIsTerminal and TerminalWidth supply the constructor's arguments.
 */
#include "cli/TerminalProgress.h"

#include "cli/RunReport.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>

#include "batch/ProgressIndicator.h"

namespace pellucid::cli {
namespace {

constexpr int kBarWidth = 20;
constexpr uint32_t kRedrawInterval = 100;  // ms

// Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte "é" counts as
// one column.
size_t CodePoints(const std::string& text) {
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

TTerminalProgress::TTerminalProgress(std::ostream& out, bool terminal, int width,
                                     platform::IClock& clock)
    : out_(out), terminal_(terminal), width_(std::max(width, 20)), clock_(clock),
      start_(clock.TickCount()) {}

std::string TTerminalProgress::Render(const batch::TRunProgress& progress, uint32_t elapsedMs,
                                      int width, bool bar) {
  const double percent = progress.Percent();
  std::string line;
  if (bar) {
    // 37.5% gives 37.5 * 20 / 100 = 7.5, truncated to 7 '#' and 13 '-'; the clamp keeps a
    // percentage outside 0..100 inside the bar.
    const int filled = std::clamp(static_cast<int>(percent * kBarWidth / 100.0), 0, kBarWidth);
    line = "[" + std::string(static_cast<size_t>(filled), '#') +
           std::string(static_cast<size_t>(kBarWidth - filled), '-') + "] ";
  }
  char number[16];
  std::snprintf(number, sizeof number, "%3d%%", static_cast<int>(std::floor(percent)));
  line += number;
  line += "  item " + std::to_string(progress.itemNumber) + "/" +
          std::to_string(progress.itemsToProcess);
  if (progress.documentsInItem > 1)
    line += ", file " +
            std::to_string(std::min(progress.documentsDoneInItem + 1, progress.documentsInItem)) +
            "/" + std::to_string(progress.documentsInItem);
  line += "  ";
  // Linear estimate: 30000 ms elapsed at 25% leaves 30000 * 75 / 25 = 90000 ms; at 0% or 100% no
  // estimate is possible, so the elapsed time is shown.
  if (percent > 0 && percent < 100)
    line += batch::FormatProgressTime(elapsedMs * (100 - percent) / percent) + " left";
  else
    line += batch::FormatProgressTime(elapsedMs) + " elapsed";
  if (!progress.document.empty()) {
    // The two columns are for the separating blanks; with fewer than 8 columns left the document
    // is not shown at all.
    const int room = width - static_cast<int>(CodePoints(line)) - 2;
    if (room >= 8) line += "  " + TerminalText(batch::ShortenPath(progress.document, room));
  }
  return line;
}

void TTerminalProgress::Update(const batch::TRunProgress& progress) {
  std::lock_guard lock(mutex_);
  const uint32_t now = clock_.TickCount();
  // Unsigned subtraction keeps the elapsed time right even when the tick count wraps around.
  const uint32_t elapsed = now - start_;
  if (!terminal_) {
    // A plain line for each document that starts.
    if (progress.document.empty() || progress.document == lastDocument_) return;
    lastDocument_ = progress.document;
    // The huge width means the document name is never shortened in a log or a pipe.
    out_ << Render(progress, elapsed, 1 << 20, false) << '\n' << std::flush;
    return;
  }
  // Skips a redraw within 100 ms of the last one, but a line at 100% or more passes, so the final
  // state is drawn.
  if (drawn_ && now - lastDraw_ < kRedrawInterval && progress.Percent() < 100) return;
  lastDraw_ = now;
  drawn_ = true;
  // One column short of the terminal width.
  std::string line = Render(progress, elapsed, width_ - 1, true);
  // Carriage return, the line, and "erase to the end of the line".
  out_ << '\r' << line << "\x1b[K" << std::flush;
}

void TTerminalProgress::Finish() {
  std::lock_guard lock(mutex_);
  if (terminal_ && drawn_) out_ << "\r\x1b[K" << std::flush;
  drawn_ = false;
}

bool TTerminalProgress::StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

int TTerminalProgress::TerminalWidth() {
  winsize size{};
  // The window size comes first, then COLUMNS; a non-numeric or zero COLUMNS fails the > 0 check
  // and falls through to 80.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  if (const char* columns = std::getenv("COLUMNS")) {
    const int value = std::atoi(columns);
    if (value > 0) return value;
  }
  return 80;
}

}  // namespace pellucid::cli
