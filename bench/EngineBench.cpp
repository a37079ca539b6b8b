// Throughput of the cleaning engine over a folder of real documents, a
// read-once baseline to compare a single pass with, and the engine's peak
// heap while it cleans the largest document.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <system_error>
#include <vector>

#include "engine/Options.h"
#include "engine/Pellucid.h"

// Heap accounting for the peak-memory benchmarks: every operator new of the
// program is counted by the usable size of its block, so the peak over a
// call is the live heap the call needed on top of what was live before.
namespace {

std::atomic<size_t> gLiveHeap{0};
std::atomic<size_t> gPeakHeap{0};

void* CountedAlloc(size_t n) noexcept {
  void* p = std::malloc(n ? n : 1);
  if (!p) return nullptr;
  const size_t size = malloc_usable_size(p);
  const size_t live = gLiveHeap.fetch_add(size, std::memory_order_relaxed) + size;
  size_t peak = gPeakHeap.load(std::memory_order_relaxed);
  while (live > peak &&
         !gPeakHeap.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return p;
}

void CountedFree(void* p) noexcept {
  if (!p) return;
  gLiveHeap.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}

void* CountedNew(size_t n) {
  void* p = CountedAlloc(n);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(size_t n) { return CountedNew(n); }
void* operator new[](size_t n) { return CountedNew(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { CountedFree(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { CountedFree(p); }

namespace pellucid::engine {
namespace {

struct Corpus {
  std::filesystem::path folder;
  std::vector<std::string> docs;
  // The same documents as pass input: zero-terminated.
  std::vector<std::vector<uint8_t>> terminated;
  size_t bytes = 0;
  size_t largest = 0;  // index into docs
};

Corpus LoadCorpus(const std::filesystem::path& folder) {
  Corpus c;
  c.folder = folder;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return c;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  // A fixed order keeps runs comparable.
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (doc.empty()) continue;
    c.bytes += doc.size();
    if (c.docs.empty() || doc.size() > c.docs[c.largest].size()) c.largest = c.docs.size();
    std::vector<uint8_t> t(doc.begin(), doc.end());
    t.push_back(0);
    c.terminated.push_back(std::move(t));
    c.docs.push_back(std::move(doc));
  }
  return c;
}

const Corpus& TheCorpus() {
  static const Corpus corpus = LoadCorpus(PELLUCID_CORPUS_DIR);
  return corpus;
}

void PrepareEngine(TPellucid& engine, bool fullCleaning) {
  TOpt opt;
  if (fullCleaning) MakeFullCleaningOptions(opt);
  engine.SetOptions(opt);
  engine.BuildTagTable();
}

void SetCorpusBytes(benchmark::State& state, const Corpus& corpus) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(corpus.bytes));
}

// Whole documents, all passes, as a batch run cleans them.
void BM_CleanCorpus(benchmark::State& state, bool fullCleaning) {
  const Corpus& corpus = TheCorpus();
  TPellucid engine;
  PrepareEngine(engine, fullCleaning);
  std::string out;

  // One untimed sweep for the context counters.
  size_t passes = 0;
  size_t outBytes = 0;
  for (const std::string& doc : corpus.docs) {
    if (!engine.RunPasses(doc, out)) {
      state.SkipWithError("a document was abandoned");
      return;
    }
    passes += static_cast<size_t>(engine.PassCount());
    outBytes += out.size();
  }

  for (auto _ : state) {
    for (const std::string& doc : corpus.docs) {
      engine.RunPasses(doc, out);
      benchmark::DoNotOptimize(out.data());
    }
  }
  SetCorpusBytes(state, corpus);
  state.counters["passes_per_doc"] =
      static_cast<double>(passes) / static_cast<double>(corpus.docs.size());
  state.counters["out_per_in"] = static_cast<double>(outBytes) / static_cast<double>(corpus.bytes);
}

// One pass per document, default options.
void BM_SinglePass(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  TPellucid engine;
  PrepareEngine(engine, false);
  ByteBuffer out;
  out.Allocate(corpus.docs[corpus.largest].size() + 1);
  for (auto _ : state) {
    for (const auto& doc : corpus.terminated) {
      const size_t n = engine.OptimizePass(doc.data(), doc.size() - 1, out);
      benchmark::DoNotOptimize(n);
    }
  }
  SetCorpusBytes(state, corpus);
}

// What it costs to look at every byte once: the floor a pass is measured
// against. The scanner jumps from "<" to "<" with memchr, so that is one
// baseline; summing every byte is the other.
void BM_ReadOnceMemchr(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  for (auto _ : state) {
    size_t count = 0;
    for (const auto& doc : corpus.terminated) {
      const uint8_t* p = doc.data();
      const uint8_t* end = p + doc.size() - 1;
      while (p < end) {
        const void* q = std::memchr(p, '<', static_cast<size_t>(end - p));
        if (!q) break;
        ++count;
        p = static_cast<const uint8_t*>(q) + 1;
      }
    }
    benchmark::DoNotOptimize(count);
  }
  SetCorpusBytes(state, corpus);
}

void BM_ReadOnceByteSum(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (const auto& doc : corpus.terminated)
      for (size_t i = 0; i + 1 < doc.size(); ++i) sum += doc[i];
    benchmark::DoNotOptimize(sum);
  }
  SetCorpusBytes(state, corpus);
}

// Peak heap, above what was live before the call, while the largest document
// is cleaned in memory. The caller's output string is reserved beforehand so
// only the engine's own allocations count.
void BM_PeakHeapRunPasses(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  const std::string& doc = corpus.docs[corpus.largest];
  TPellucid engine;
  PrepareEngine(engine, false);
  std::string out;
  out.reserve(doc.size());
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = gLiveHeap.load();
    gPeakHeap.store(before);
    engine.RunPasses(doc, out);
    peak = std::max(peak, gPeakHeap.load() - before);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["peak_per_doc"] = static_cast<double>(peak) / static_cast<double>(doc.size());
}

// The same from file to file, as the command line and the batch run clean.
void BM_PeakHeapProcessFile(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  const std::string& doc = corpus.docs[corpus.largest];
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("pellucid_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string input = (folder / "in.html").string();
  const std::string result = (folder / "out.html").string();
  {
    std::ofstream f(input, std::ios::binary);
    f.write(doc.data(), static_cast<std::streamsize>(doc.size()));
  }
  TPellucid engine;
  PrepareEngine(engine, false);
  size_t peak = 0;
  for (auto _ : state) {
    const size_t before = gLiveHeap.load();
    gPeakHeap.store(before);
    if (!engine.ProcessFile(input, result, std::string())) {
      state.SkipWithError("the document was not cleaned");
      break;
    }
    peak = std::max(peak, gPeakHeap.load() - before);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
  state.counters["doc_bytes"] = static_cast<double>(doc.size());
  state.counters["peak_heap"] = static_cast<double>(peak);
  state.counters["peak_per_doc"] = static_cast<double>(peak) / static_cast<double>(doc.size());
}

// Finding kept regions must stay linear in the input: opening marks that
// are never closed, and closed blocks inside a comment or a value that are
// never closed themselves. Run at two sizes; the time per byte must not grow
// with the size.
enum class Unclosed { kServer, kTemplate, kBlocksInComment, kBlocksInValue };

std::string UnclosedDocument(Unclosed kind, int64_t count) {
  std::string doc;
  switch (kind) {
    case Unclosed::kServer:
      for (int64_t i = 0; i < count; ++i) doc += "a <?";
      break;
    case Unclosed::kTemplate:
      for (int64_t i = 0; i < count; ++i) doc += "a {{";
      break;
    case Unclosed::kBlocksInComment:
      doc = "<!--";
      for (int64_t i = 0; i < count; ++i) doc += "<?x?>";
      break;
    case Unclosed::kBlocksInValue:
      doc = "<a title=\"";
      for (int64_t i = 0; i < count; ++i) doc += "<?x?>";
      break;
  }
  return doc;
}

void BM_Unclosed(benchmark::State& state, Unclosed kind) {
  const std::string doc = UnclosedDocument(kind, state.range(0));
  TOpt opt;
  if (kind == Unclosed::kTemplate) opt.KeepDelimiters = "{{ }}";
  TPellucid engine;
  engine.SetOptions(opt);
  engine.BuildTagTable();
  std::string out;
  for (auto _ : state) {
    engine.RunPasses(doc, out);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != doc) state.SkipWithError("the unclosed region was not kept whole");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(doc.size()));
  state.SetComplexityN(static_cast<int64_t>(doc.size()));
}

void RegisterAll() {
  using benchmark::RegisterBenchmark;
  RegisterBenchmark("CleanCorpus/default", BM_CleanCorpus, false)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("CleanCorpus/full_cleaning", BM_CleanCorpus, true)
      ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("SinglePass/default", BM_SinglePass)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("ReadOnce/memchr_lt", BM_ReadOnceMemchr)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("ReadOnce/byte_sum", BM_ReadOnceByteSum)->Unit(benchmark::kMillisecond);
  RegisterBenchmark("PeakHeap/RunPasses_largest", BM_PeakHeapRunPasses)
      ->Unit(benchmark::kMillisecond);
  RegisterBenchmark("PeakHeap/ProcessFile_largest", BM_PeakHeapProcessFile)
      ->Unit(benchmark::kMillisecond);
  const std::pair<const char*, Unclosed> unclosed[] = {
      {"Unclosed/server_code", Unclosed::kServer},
      {"Unclosed/template_marks", Unclosed::kTemplate},
      {"Unclosed/blocks_in_comment", Unclosed::kBlocksInComment},
      {"Unclosed/blocks_in_value", Unclosed::kBlocksInValue}};
  for (const auto& [name, kind] : unclosed)
    RegisterBenchmark(name, BM_Unclosed, kind)
        ->Arg(10'000)
        ->Arg(100'000)
        ->Complexity(benchmark::oN)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace
}  // namespace pellucid::engine

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const auto& corpus = pellucid::engine::TheCorpus();
  if (corpus.docs.empty()) {
    std::fprintf(stderr, "pellucid_bench: no documents in %s; benchmarks skipped\n",
                 corpus.folder.c_str());
    return 0;
  }
  std::fprintf(stderr, "pellucid_bench: %zu documents, %zu bytes, largest %zu bytes\n",
               corpus.docs.size(), corpus.bytes, corpus.docs[corpus.largest].size());
  pellucid::engine::RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
