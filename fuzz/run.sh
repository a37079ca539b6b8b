#!/usr/bin/env bash
# Builds the fuzz targets with clang and the sanitizers in build-fuzz/ and
# runs each for the given number of seconds (default 600). Crash, timeout and
# leak inputs go to fuzz/findings/, with the fuzzer's log beside them.
#
# usage: fuzz/run.sh [seconds]
set -uo pipefail

seconds=${1:-600}
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
fuzz=$root/fuzz
cd "$root"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DPELLUCID_BUILD_FUZZ=ON -DPELLUCID_SANITIZE=ON -DPELLUCID_BUILD_TESTS=OFF || exit 1
# Two cores, possibly shared with another build: never more than two jobs.
cmake --build "$build" -j2 --target fuzz_passes fuzz_scanner fuzz_ini fuzz_project || exit 1

# The seed snippets become inputs of each target: the passes target reads an
# options block first (length byte 0: options as constructed; otherwise a
# fixed block of random options), the scanner target two option bytes.
mkdir -p "$fuzz/corpus-passes" "$fuzz/corpus-scanner" "$fuzz/corpus-ini" "$fuzz/corpus-project" "$fuzz/findings"
# The settings target reads whole files: its seeds go in as they are; the
# project target starts from the projects among them.
cp "$fuzz"/ini-seeds/* "$fuzz/corpus-ini/"
cp "$fuzz"/ini-seeds/project* "$fuzz/corpus-project/" 2>/dev/null || true
for seed in "$fuzz"/seeds/*; do
  name=$(basename "$seed")
  { printf '\x00'; cat "$seed"; } >"$fuzz/corpus-passes/default-$name"
  { printf '\x10\x7d\x10\x01\xff\x31\x7e\x22\x3e\x3d\x20\xaa\x55\x03\x10\x7f\x02'; cat "$seed"; } \
    >"$fuzz/corpus-passes/options-$name"
  { printf '\x7d\x00'; cat "$seed"; } >"$fuzz/corpus-scanner/default-$name"
  { printf '\x00\x07'; cat "$seed"; } >"$fuzz/corpus-scanner/odd-$name"
done

export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
for target in passes scanner ini project; do
  log=$fuzz/findings/$target.log
  echo "== fuzz_$target for $seconds s (log: $log)"
  "$build/fuzz/fuzz_$target" "$fuzz/corpus-$target" \
    -dict="$fuzz/$([[ $target == ini || $target == project ]] && echo ini || echo html).dict" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
    -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix="$fuzz/findings/$target-" >"$log" 2>&1
  status=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::number_of_executed_units|stat::peak_rss_mb)' "$log" | tail -3
  if ((status != 0)); then
    failed=1
    echo "fuzz_$target stopped with status $status:"
    grep -E 'ERROR|invariant violated|SUMMARY|Test unit written' "$log" | head -10
    echo "reproduce: $build/fuzz/fuzz_$target <file from fuzz/findings/>"
  fi
done
exit $failed
