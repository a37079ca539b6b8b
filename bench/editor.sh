#!/usr/bin/env bash
# Release build of the editor and browser benchmark in build-bench/ and its
# figures on the offscreen platform: the largest corpus document opened in
# the editor and in the browser, Replace All in 2 MB.
#
# usage: bench/editor.sh [DOCUMENT]
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DPELLUCID_BUILD_BENCH=ON -DPELLUCID_BUILD_TESTS=OFF >/dev/null
# Two cores, possibly shared with another build: never more than two jobs.
cmake --build "$build" -j2 --target pellucid_editor_bench >/dev/null
QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu \
  "$build/bench/pellucid_editor_bench" "$@"
