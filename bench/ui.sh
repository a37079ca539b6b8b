#!/usr/bin/env bash
# Release build of the desktop program's benchmark in build-bench/ and its
# figures on the offscreen platform: start-up with an empty and a big
# project, sorting, selecting, checking, scrolling and adding many names.
#
# usage: bench/ui.sh [ITEMS]   (default 10000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPELLUCID_BUILD_BENCH=ON -DPELLUCID_BUILD_TESTS=OFF >/dev/null
# Two cores, possibly shared with another build: never more than two jobs.
cmake --build "$build" -j2 --target pellucid_ui_bench >/dev/null
QT_QPA_PLATFORM=offscreen "$build/bench/pellucid_ui_bench" "$@"
