#!/usr/bin/env bash
# Release build of the batch windows' benchmark in build-bench/ and its
# figures on the offscreen platform: 20,000 small documents through the
# desktop program and through pellucid-cli with one job, the log view with
# 100,000 lines, the Item Info of a folder item of 20,000 documents.
#
# usage: bench/batch_windows.sh [DOCUMENTS]   (default 20000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPELLUCID_BUILD_BENCH=ON -DPELLUCID_BUILD_TESTS=OFF >/dev/null
# Two cores, possibly shared with another build: never more than two jobs.
cmake --build "$build" -j2 --target pellucid_batch_windows_bench pellucid-cli >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/pellucid_batch_windows_bench" \
  "$build/src/cli/pellucid-cli" "$@"
