// Expanding a large folder item: a recursive scan of 100,000 small files
// (20 folders of 10 sub-folders of 500 files) with the default include masks
// and an exclude list. The tree is built once under $TMPDIR and kept for
// later runs; the timings are those of a tree in the page cache.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "batch/ScanDirectory.h"

namespace {

using namespace pellucid;

constexpr int kTopFolders = 20;
constexpr int kSubFolders = 10;
constexpr int kFilesPerFolder = 500;
constexpr int kFiles = kTopFolders * kSubFolders * kFilesPerFolder;

const char* const kExtensions[] = {".html", ".htm", ".css", ".js", ".png", ".php", ".txt", ".HTML"};

std::string TreeRoot() {
  const char* tmp = std::getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/pellucid-scan-bench-" + std::to_string(kFiles);
}

// Builds the tree unless a complete one is there; false when it cannot.
bool EnsureTree(const std::string& root) {
  const std::string marker = root + "/.complete";
  if (access(marker.c_str(), F_OK) == 0) return true;
  mkdir(root.c_str(), 0755);
  for (int t = 0; t < kTopFolders; ++t) {
    const std::string top = root + "/site" + std::to_string(t);
    mkdir(top.c_str(), 0755);
    for (int s = 0; s < kSubFolders; ++s) {
      const std::string sub = top + "/section" + std::to_string(s);
      mkdir(sub.c_str(), 0755);
      for (int f = 0; f < kFilesPerFolder; ++f) {
        std::string name = sub + "/page" + std::to_string(f);
        if (f % 50 == 0) name += "_old";
        name += kExtensions[f % std::size(kExtensions)];
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || write(fd, "<p>x</p>\n", 9) != 9) return false;
        close(fd);
      }
    }
  }
  const int fd = open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  close(fd);
  return true;
}

void RunScan(benchmark::State& state, const std::vector<std::string>& include,
             const std::vector<std::string>& exclude) {
  const std::string root = TreeRoot();
  if (!EnsureTree(root)) {
    state.SkipWithError("could not build the tree");
    return;
  }
  size_t selected = 0;
  for (auto _ : state) {
    selected = 0;
    batch::ScanDirectoryForFilesW(
        include, root, true,
        [&](const std::string& path) {
          benchmark::DoNotOptimize(path.data());
          ++selected;
          return true;
        },
        false, exclude);
  }
  state.counters["selected"] = static_cast<double>(selected);
  state.SetItemsProcessed(state.iterations() * kFiles);
}

void BM_ScanWithMasks(benchmark::State& state) {
  RunScan(state, {"*.html", "*.htm", "*.xhtml", "*.shtml", "*.php"}, {"*_old.*", "[~#]*"});
}

void BM_ScanEverything(benchmark::State& state) {
  RunScan(state, {"*"}, {});
}

BENCHMARK(BM_ScanWithMasks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanEverything)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
