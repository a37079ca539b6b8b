#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Options.h"
#include "engine/Progress.h"
#include "engine/TagScanner.h"

namespace pellucid::engine {

class TStatistics;

// An internal consistency check that failed; it carries the source file and
// line and is recorded as an exception of the document being cleaned.
class EAssertionFailed : public std::logic_error {
 public:
  EAssertionFailed(const std::string& what, const char* file, int line);
};

// A document that cannot be cleaned within the memory a document of its
// size may take (twice its size and kMaxStackBytes).
class EDocumentTooLarge : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The memory a pass may take for its stack of open elements.
inline constexpr size_t kMaxStackBytes = size_t{48} << 20;

// A byte buffer that the passes write into: allocated once per document,
// grown only when a pass writes more than its input (longer replacement
// names), never written past its end.
class ByteBuffer {
 public:
  void Allocate(size_t capacity);
  // Makes room for `needed` bytes in total, keeping the first `keep` bytes.
  void Reserve(size_t needed, size_t keep);
  uint8_t* Data() { return data_.get(); }
  const uint8_t* Data() const { return data_.get(); }
  size_t Capacity() const { return capacity_; }
  void Release() {
    data_.reset();
    capacity_ = 0;
  }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};

// The cleaning engine: options, tag table, the passes over one document and
// the driver that turns an input file into a result file.
class TPellucid {
 public:
  TPellucid();
  ~TPellucid();
  TPellucid(const TPellucid&) = delete;
  TPellucid& operator=(const TPellucid&) = delete;

  // Copies the options; later changes of `opt` do not reach the engine.
  void SetOptions(const TOpt& opt);
  const TOpt& Options() const { return *opt_; }
  void SetStatistics(TStatistics* stats) { statistics_ = stats; }
  TStatistics* Statistics() const { return statistics_; }
  void SetProgressIndicator(IProgressIndicator* progress);
  void SetBatchSignals(IBatchSignals* signals) { signals_ = signals; }

  void BuildTagTable() { scanner_.BuildTagTable(*opt_); }
  const TTagScanner& Scanner() const { return scanner_; }
  const TTagDesc* FindTag(const char* name, size_t length) const {
    return scanner_.FindTag(name, length);
  }
  TTagDesc& AddTag(std::string_view name, std::string_view replacement) {
    return scanner_.AddTag(name, replacement);
  }

  // The stop flag abandons the current document; it may be set from another
  // thread.
  void SetStop(bool stop) { stop_.store(stop, std::memory_order_relaxed); }
  bool Stopped() const { return stop_.load(std::memory_order_relaxed); }

  int Status() const { return status_; }
  int PassCount() const { return passCount_; }

  // Cleans one document from file to file; true when a result was produced.
  // The status and the statistics tell the outcome.
  bool ProcessFile(const std::string& input, const std::string& result,
                   const std::string& backup);

  // The pass loop over a document held in memory: the encoding test, then
  // passes until the length stops changing or the pass limit is reached.
  // True unless the document was abandoned; `out` receives the result.
  bool RunPasses(std::string_view document, std::string& out);

  // One pass from `in` (`length` bytes followed by a zero byte) into `out`.
  // Returns the output length; the output is zero-terminated. Throws
  // EAssertionFailed when the output is longer than the input.
  size_t OptimizePass(const uint8_t* in, size_t length, ByteBuffer& out);

  // True when the text must not be cleaned as 8-bit text (16-bit or 32-bit
  // text, by its marks or by the statistical test).
  static bool LooksLikeWideText(const uint8_t* data, size_t size, bool statisticalTest);

 private:
  class Pass;
  // Runs the passes over buffers_[0] holding `length` bytes; returns the
  // index of the buffer with the result and sets `length` to its size, or
  // -1 when the document was abandoned.
  int RunPassesOnBuffers(size_t& length);
  void ReleaseBuffers();
  void Report(const std::string& text, int kind);
  void ReportKeptRegions(bool hasUnclosedMarked, uint32_t unclosedOffset);
  bool CheckStopRequest();
  int StopStatus();

  TTagScanner scanner_;
  int passCount_ = 0;
  std::atomic<bool> stop_{false};
  std::unique_ptr<TOpt> opt_;
  const uint8_t* passInput_ = nullptr;
  TStatistics* statistics_ = nullptr;
  int status_ = 0;
  IProgressIndicator* progress_;
  IBatchSignals* signals_ = nullptr;
  ByteBuffer buffers_[2];
  std::vector<IProgressIndicator::Stage> stages_;
  int stagesFor_ = -1;
};

}  // namespace pellucid::engine
