// Writing and reading a settings tree: an owning object list of N cleaning
// options (each with its tag lists and two meta tags) through the INI
// serializer, in memory and through a file. Time per object should stay
// flat as N grows.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/ObjectList.h"
#include "engine/Options.h"
#include "options/IniSerializer.h"
#include "options/Settings.h"

namespace {

using namespace pellucid;

// Clears the list first, so each call leaves exactly `count` options in it; every option is built
// with new and handed to the list, which the callers construct as owning (`true`).
void Fill(core::TObjectList& list, int count) {
  list.Clear();
  for (int i = 0; i < count; ++i) {
    auto* opt = new engine::TOpt;
    opt->TemplateName = "Template " + std::to_string(i) + " \u00E9";
    // The modulo keeps the value inside uint8_t and varies it per object: i = 250 stores 50.
    opt->MaxIterCount = static_cast<uint8_t>(i % 100);
    opt->DeleteTags.SetText("FONT; CENTER; MARQUEE");
    for (int m = 0; m < 2; ++m) {
      auto* meta = new engine::TMetaTag;
      meta->OuterValue = "<meta name=\"generator\" content=\"" + std::to_string(m) + "\">";
      opt->MetaTags.Add(meta);
    }
    list.Add(opt);
  }
}

// Serializes the whole list under the "Templates" name; the read benchmarks pass that same name to
// ReadObject and LoadObjectFromFile, so the two must stay equal.
std::string Written(core::TObjectList& list) {
  std::string stream;
  options::TIniSerializer().WriteObject(list, stream, true, false, nullptr, "Templates");
  return stream;
}

// Registration sits in each benchmark so that any one of them still works when run alone through a
// filter.
void BM_WriteOptionsList(benchmark::State& state) {
  engine::RegisterOptionClasses();
  core::TObjectList list(true);
  Fill(list, static_cast<int>(state.range(0)));
  // Every iteration writes the same list, so the last stream's size is the byte count of each
  // iteration.
  size_t bytes = 0;
  for (auto _ : state) {
    std::string stream = Written(list);
    bytes = stream.size();
    benchmark::DoNotOptimize(stream.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.SetComplexityN(state.range(0));
}

void BM_ReadOptionsList(benchmark::State& state) {
  engine::RegisterOptionClasses();
  core::TObjectList list(true);
  Fill(list, static_cast<int>(state.range(0)));
  // The text is written once, outside the timed loop, so only decoding, parsing and rebuilding the
  // objects are timed.
  const std::string text = Written(list);
  for (auto _ : state) {
    // A fresh list per iteration; comparing its count with range(0) catches objects dropped on the
    // way back.
    core::TObjectList back(true);
    const options::TIniFile ini = options::TIniFile::FromText(options::DecodeText(text));
    options::TIniSerializer().ReadObject(back, ini, nullptr, "Templates");
    if (back.Count() != state.range(0)) state.SkipWithError("not every object was read");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

void BM_SaveAndLoadFile(benchmark::State& state) {
  engine::RegisterOptionClasses();
  core::TObjectList list(true);
  Fill(list, static_cast<int>(state.range(0)));
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used only when set and non-empty, otherwise /tmp; the process id keeps concurrent
  // runs off each other's file.
  const std::string file = std::string(tmp && *tmp ? tmp : "/tmp") + "/pellucid-ini-bench-" +
                           std::to_string(::getpid()) + ".ini";
  options::TIniSerializer serializer;
  for (auto _ : state) {
    serializer.SaveObjectToFile(list, file, false, true, nullptr, "Templates");
    core::TObjectList back(true);
    serializer.LoadObjectFromFile(back, file, nullptr, "Templates");
    if (back.Count() != state.range(0)) state.SkipWithError("not every object was read");
  }
  std::remove(file.c_str());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
}

// Multiplier 2 over 250..4000 runs N = 250, 500, 1000, 2000, 4000, and oN fits the times to a
// line, which holds when time per object stays flat.
BENCHMARK(BM_WriteOptionsList)
    ->RangeMultiplier(2)
    ->Range(250, 4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ReadOptionsList)
    ->RangeMultiplier(2)
    ->Range(250, 4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
// A single size, so no complexity fit for the file round trip.
BENCHMARK(BM_SaveAndLoadFile)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

// The options file with `n` stored templates: saved whole, then loaded whole.
void BM_OptionsFileTemplates(benchmark::State& state) {
  pellucid::options::RegisterPersistentClasses();
  const int n = static_cast<int>(state.range(0));
  pellucid::options::TSettings settings;
  for (int i = 0; i < n; ++i) {
    auto* t = new pellucid::options::TOptTemplate();
    t->Opt()->TemplateName = "template " + std::to_string(i);
    t->Description = "Description of template " + std::to_string(i);
    settings.Templates().Add(t);
  }
  const std::string file = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                           "/pellucid-bench-options.ini";
  for (auto _ : state) {
    benchmark::DoNotOptimize(pellucid::options::SaveOptionsFile(settings, file));
    pellucid::options::TSettings loaded;
    pellucid::options::LoadOptionsFile(loaded, file);
    // The loaded settings hold one template beyond the `n` that were added, so Arg(250) expects
    // 251.
    if (loaded.Templates().Count() != n + 1) state.SkipWithError("templates lost");
  }
  std::remove(file.c_str());
}
BENCHMARK(BM_OptionsFileTemplates)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

// Supplies main, which runs every benchmark registered above.
BENCHMARK_MAIN();
