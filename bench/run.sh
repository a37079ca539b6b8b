#!/usr/bin/env bash
# Release build of the benchmarks in build-bench/, then the engine benchmarks
# (median of three repetitions) and the command-line timings over the corpus:
# whole runs, 20,000 small documents, and against a general-purpose minifier.
# Extra arguments go to pellucid_bench, e.g. --benchmark_filter=SinglePass.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
cd "$root"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPELLUCID_BUILD_BENCH=ON -DPELLUCID_BUILD_TESTS=OFF
# Two cores, possibly shared with another build: never more than two jobs.
cmake --build "$build" -j2 --target pellucid_bench pellucid-cli

json=$build/bench.json
"$build/bench/pellucid_bench" --benchmark_repetitions=3 \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$json" --benchmark_out_format=json "$@"

if command -v jq >/dev/null && [[ -s $json ]]; then
  echo
  echo "Medians (MB = 10^6 bytes):"
  jq -r '.benchmarks[] | select(.aggregate_name == "median") |
    "  \(.run_name): \((.bytes_per_second / 1e6 * 10 | round) / 10) MB/s" +
    (if .peak_per_doc then ", peak heap \((.peak_heap / 1e6 * 100 | round) / 100) MB = \((.peak_per_doc * 100 | round) / 100) x document (\(.doc_bytes) bytes)" else "" end) +
    (if .passes_per_doc then ", \((.passes_per_doc * 100 | round) / 100) passes per document, output/input \((.out_per_in * 1000 | round) / 1000)" else "" end)' "$json"
fi

echo
corpus=$(sed -n "s/^PELLUCID_CORPUS_DIR:PATH=//p" "$build/CMakeCache.txt")
"$root/bench/cli_corpus.sh" "$build/src/cli/pellucid-cli" "$corpus"
"$root/bench/cli_batch.sh" "$build/src/cli/pellucid-cli" "$corpus"
"$root/bench/cli_vs_minify.sh" "$build/src/cli/pellucid-cli" "$corpus"
