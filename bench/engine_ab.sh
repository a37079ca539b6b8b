#!/usr/bin/env bash
# Before/after comparison of two builds of the engine benchmark, run in turn
# (A B, then B A, ...) so that a shared, busy machine disturbs both alike.
# Prints per benchmark the median CPU time of each build over the rounds
# and the ratio B/A, with the load average at the start and at the end.
#
#   bench/engine_ab.sh OLD/pellucid_bench NEW/pellucid_bench [ROUNDS] [FILTER]
set -euo pipefail

a=$1
b=$2
rounds=${3:-11}
filter=${4:-CleanCorpus|SinglePass}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

echo "load at start: $(cut -d' ' -f1-3 /proc/loadavg)"
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then order="a b"; else order="b a"; fi
  for which in $order; do
    bin=$a
    [[ $which == b ]] && bin=$b
    "$bin" --benchmark_filter="$filter" --benchmark_min_time=0.3 \
      --benchmark_format=csv 2>/dev/null |
      awk -F, -v w="$which" '/^"/ { gsub(/"/, "", $1); print $1, w, $4 }' >>"$out/times"
  done
done
echo "load at end:   $(cut -d' ' -f1-3 /proc/loadavg)"

# name build cpu_time -> median per (name, build), then B/A.
sort -k1,1 -k2,2 -k3,3g "$out/times" | awk '
  { key = $1 " " $2; v[key, ++n[key]] = $3; names[$1] = 1 }
  END {
    printf "%-28s %12s %12s %8s  (%d rounds)\n", "benchmark", "A median", "B median", "B/A", n[key]
    for (name in names) {
      for (i = 0; i < 2; i++) {
        k = name " " (i ? "b" : "a")
        c = n[k]
        m[i] = c % 2 ? v[k, (c + 1) / 2] : (v[k, c / 2] + v[k, c / 2 + 1]) / 2
      }
      printf "%-28s %10.3f ms %10.3f ms %8.4f\n", name, m[0], m[1], m[1] / m[0]
    }
  }'
