// Saving and loading a batch project through its file, as the main window
// does. Arguments: the number of items; whether every item has options of
// its own (otherwise every tenth has, the next one shares them and the rest
// use the project's defaults); whether the items carry the statistics of a
// run (one document each), which more than triples the file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "batch/BatchConvOpt.h"

namespace {

using namespace pellucid;

std::string BenchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp");
}

void Fill(batch::TBatchConvOpt& project, int count, bool ownOptions, bool withStatistics) {
  project.Clear();
  batch::TOptionsHolder own;
  for (int i = 0; i < count; ++i) {
    const std::string name = "/srv/site/section" + std::to_string(i % 50) + "/page" +
                             std::to_string(i) + (i % 7 ? ".html" : " caf\u00E9.htm");
    auto item = project.CreateItem(name, false);
    if (ownOptions || i % 10 == 0) {
      own = batch::MakeOptionsHolder(project.CreateOptions());
      own->GetOptions()->UseRelativePaths = true;
      item->SetOptionsHolder(own);
    } else if (i % 10 == 1) {
      item->SetOptionsHolder(own);
    }
    if (!withStatistics) {
      project.AddItem(std::move(item));
      continue;
    }
    auto statistics = std::make_unique<engine::TStatistics>();
    statistics->InputFileName = name;
    statistics->InputFileSize = 10000 + i;
    statistics->AddOutputFile(item->RI.ResultFileName(), 7000 + i, true);
    statistics->SetStartTime(45000.5 + i / 86400.0);
    statistics->SetEndTime(45000.5 + (i + 1) / 86400.0);
    item->SetStatistics(std::move(statistics));
    project.AddItem(std::move(item));
  }
}

void BM_SaveProject(benchmark::State& state) {
  batch::TBatchConvOpt project;
  Fill(project, static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
  const std::string file =
      BenchFolder() + "/pellucid-project-bench-" + std::to_string(::getpid()) + ".pelcd";
  for (auto _ : state)
    if (!project.SaveToFile(file)) state.SkipWithError("save failed");
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f) {
    std::fseek(f, 0, SEEK_END);
    state.counters["file_MB"] = static_cast<double>(std::ftell(f)) / 1e6;
    std::fclose(f);
  }
  std::remove(file.c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LoadProject(benchmark::State& state) {
  const std::string file =
      BenchFolder() + "/pellucid-project-bench-load-" + std::to_string(::getpid()) + ".pelcd";
  {
    batch::TBatchConvOpt project;
    Fill(project, static_cast<int>(state.range(0)), state.range(1) != 0, state.range(2) != 0);
    if (!project.SaveToFile(file)) state.SkipWithError("save failed");
  }
  batch::TBatchConvOpt loaded;
  for (auto _ : state) {
    loaded.LoadFromFile(file);
    if (loaded.Count() != state.range(0)) state.SkipWithError("not every item was read");
  }
  std::remove(file.c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void ProjectArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"items", "own_options", "statistics"});
  b->Args({10000, 0, 0})->Args({10000, 0, 1})->Args({10000, 1, 1});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SaveProject)->Apply(ProjectArgs);
BENCHMARK(BM_LoadProject)->Apply(ProjectArgs);

}  // namespace

BENCHMARK_MAIN();
