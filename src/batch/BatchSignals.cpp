/*
 * Creates, opens and tests the four named events that stop or pause a batch. The default
 * constructor registers fresh events under one random GUID from NewGuidText, the four-name
 * constructor opens events registered elsewhere, and ForJob joins a run's shared cancel and run
 * events with a job's own limit and skip. Conversion code calls CheckBatchSignals between steps;
 * it blocks while run is reset, then turns the first set stop signal into a status.
 */
#include "batch/BatchSignals.h"

#include <cstdio>
#include <mutex>
#include <random>

namespace pellucid::batch {

std::string NewGuidText() {
  // One generator serves every caller; the mutex lets several threads draw from it at the same
  // time.
  static std::mutex mutex;
  static std::mt19937_64 generator{std::random_device{}()};
  uint64_t hi, lo;
  {
    std::lock_guard lock(mutex);
    hi = generator();
    lo = generator();
  }
  // Version 4 (random), variant 1, as generated GUIDs are.
  hi = (hi & ~uint64_t{0xF000}) | 0x4000;
  lo = (lo & ~(uint64_t{0xC} << 60)) | (uint64_t{0x8} << 60);
  // The braces, 32 digits and four dashes make 38 characters, so 40 holds them and the terminator.
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}",
                static_cast<unsigned>(hi >> 32), static_cast<unsigned>((hi >> 16) & 0xFFFF),
                static_cast<unsigned>(hi & 0xFFFF), static_cast<unsigned>(lo >> 48),
                static_cast<unsigned long long>(lo & 0xFFFFFFFFFFFFull));
  return text;
}

TBatchSignals::TBatchSignals() {
  std::string base = NewGuidText();
  // The names end in ".0" to ".3" after the enum's numbers; only run, index 3, is created set.
  for (size_t i = 0; i < events_.size(); ++i)
    events_[i] = platform::NamedEvent::Create(base + "." + std::to_string(i),
                                              i == Index(TBatchSignal::bsRun));
}

TBatchSignals::TBatchSignals(const std::string& cancelName, const std::string& limitName,
                             const std::string& skipName, const std::string& runName) {
  events_ = {platform::NamedEvent::Open(cancelName), platform::NamedEvent::Open(limitName),
             platform::NamedEvent::Open(skipName), platform::NamedEvent::Open(runName)};
}

std::shared_ptr<TBatchSignals> TBatchSignals::ForJob(const TBatchSignals& shared) {
  // The fresh object brings four events of its own; keeping its limit and skip but taking the
  // shared cancel and run means a limit or skip stops only this job's document, while cancel and
  // pause reach every job.
  auto job = std::make_shared<TBatchSignals>();
  job->events_[Index(TBatchSignal::bsCancel)] = shared.events_[Index(TBatchSignal::bsCancel)];
  job->events_[Index(TBatchSignal::bsRun)] = shared.events_[Index(TBatchSignal::bsRun)];
  return job;
}

std::string TBatchSignals::Name(TBatchSignal s) const {
  auto* e = Signal(s);
  return e ? e->Name() : std::string();
}

bool TBatchSignals::IsSet(TBatchSignal s) const {
  auto* e = Signal(s);
  return e && e->IsSet();
}

void TBatchSignals::ClearCancel() {
  if (auto* e = Cancel()) e->Reset();
}

void TBatchSignals::ClearForDocument() {
  if (auto* e = Limit()) e->Reset();
  if (auto* e = Skip()) e->Reset();
}

bool TBatchSignals::CheckBatchSignals(int& status) {
  status = 0;
  if (auto* run = Run()) {
    // Counted only when the wait is for a pause, not for a set signal.
    const bool paused = !IsSet(TBatchSignal::bsRun);
    if (paused) ++pausedWaiters_;
    run->Wait();
    if (paused) --pausedWaiters_;
  }
  // Cancel is tested first, so with cancel and skip both set the status is 3, not 6.
  static constexpr std::pair<TBatchSignal, int> kStops[] = {
      {TBatchSignal::bsCancel, 3}, {TBatchSignal::bsLimit, 5}, {TBatchSignal::bsSkip, 6}};
  for (auto [signal, code] : kStops)
    if (IsSet(signal)) {
      status = code;
      return true;
    }
  return false;
}

}  // namespace pellucid::batch
