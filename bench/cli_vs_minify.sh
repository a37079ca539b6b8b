#!/usr/bin/env bash
# Whole-process timing of pellucid-cli against a general-purpose minifier
# (Debian package minify, installed here when missing) on the same HTML
# files, run interleaved, one core each (the minifier with GOMAXPROCS=1),
# and pellucid-cli with --jobs 2 on two cores. Prints the
# median times, the ratio pellucid-cli / minify and the speed-up of two
# jobs, the spread of each, and how busy the machine was while it ran. Each
# run writes into a fresh output folder that is emptied and flushed to disk
# before the clock starts, so that neither tool pays for the other's files.
#
# usage: cli_vs_minify.sh PATH/TO/pellucid-cli [CORPUS_DIR] [ROUNDS]
set -euo pipefail

cli=$(realpath "${1:?usage: cli_vs_minify.sh PATH/TO/pellucid-cli [CORPUS_DIR] [ROUNDS]}")
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../shared/corpus}
rounds=${3:-21}

if [[ ! -d $corpus ]]; then
  echo "cli_vs_minify.sh: no corpus folder at $corpus; skipped" >&2
  exit 0
fi
if ! command -v minify >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends minify >/dev/null
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PELLUCID_SETTINGS_DIR=$scratch/settings
mkdir "$scratch/in"
(cd "$corpus" && find . -type f \( -name '*.html' -o -name '*.htm' \) -print0 |
  xargs -0 cp --parents -t "$scratch/in")
mapfile -d '' files < <(find "$scratch/in" -type f -print0 | sort -z)
bytes=$(cat "${files[@]}" | wc -c)

# Each run writes into a fresh, empty output folder made before the clock
# starts; emptying the previous one is not part of what is measured.
fresh() { rm -rf "$scratch/$1"; mkdir "$scratch/$1"; sync; }
# Runs "$@" and prints its wall time in seconds (bash's own clock: no
# process is started to read it).
timed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>"$scratch/last.err" || { cat "$scratch/last.err" >&2; return 1; }
  local end=$EPOCHREALTIME
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f\n", b - a }'
}
# The cores are those of this shell, set before the clock starts, so that
# the clock sees each tool's own process and not a helper that starts it.
cores() { taskset -p -c "$1" $$ >/dev/null; }
pellucid1() { "$cli" clean -q -o "$scratch/p1/" "${files[@]}"; }
pellucid2() { "$cli" clean -q --jobs 2 -o "$scratch/p2/" "${files[@]}"; }
minify1() { GOMAXPROCS=1 minify -r -o "$scratch/m/" "$scratch/in/"; }

# Warm the page cache and both programs.
cores 0
fresh p1; pellucid1 >/dev/null 2>&1 || true
fresh m; minify1 >/dev/null 2>&1 || true
read -r _ _ _ idle0 _ < <(head -1 /proc/stat | awk '{ print $1, $2, $3, $5, $0 }')
total0=$(head -1 /proc/stat | awk '{ s = 0; for (i = 2; i <= NF; i++) s += $i; print s }')
: >"$scratch/p1.t"; : >"$scratch/p2.t"; : >"$scratch/m.t"
for ((r = 0; r < rounds; r++)); do
  cores 0
  fresh p1; timed pellucid1 >>"$scratch/p1.t"
  fresh m; timed minify1 >>"$scratch/m.t"
  cores 0,1
  fresh p2; timed pellucid2 >>"$scratch/p2.t"
done
read -r _ _ _ idle1 _ < <(head -1 /proc/stat | awk '{ print $1, $2, $3, $5, $0 }')
total1=$(head -1 /proc/stat | awk '{ s = 0; for (i = 2; i <= NF; i++) s += $i; print s }')
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# The spread of a tool's times: first quartile, median, third quartile.
spread() {
  sort -n "$1" | awk '{ v[NR] = $1 } END {
    printf "%.3f / %.3f / %.3f s", v[int((NR + 3) / 4)], v[int((NR + 1) / 2)], v[int((3 * NR + 3) / 4)] }'
}
p1=$(median "$scratch/p1.t"); p2=$(median "$scratch/p2.t"); m=$(median "$scratch/m.t")
results=$(find "$scratch/p1" -type f | wc -l)

echo "pellucid-cli against minify $(minify --version 2>/dev/null | head -1 | awk '{print $NF}'): ${#files[@]} files, $bytes bytes, median of $rounds interleaved rounds"
echo "  results written by pellucid-cli: $results"
awk -v p1="$p1" -v p2="$p2" -v m="$m" -v b="$bytes" 'BEGIN {
  printf "  pellucid-cli, 1 job, 1 core:     %.3f s (%.0f MB/s)\n", p1, b / p1 / 1e6
  printf "  minify, GOMAXPROCS=1, 1 core:    %.3f s (%.0f MB/s)\n", m, b / m / 1e6
  printf "  pellucid-cli, 2 jobs, 2 cores:   %.3f s\n", p2
  printf "  ratio pellucid-cli / minify:     %.3f (goal: at most 0.333)\n", p1 / m
  printf "  ratio 2 jobs / minify:           %.3f\n", p2 / m
  printf "  speed-up of 2 jobs over 1:       %.2f x (goal: at least 1.8)\n", p1 / p2
}'
# The same ratios taken round by round (the runs of a round follow each
# other within a second), then their median: less moved by a machine whose
# speed drifts between rounds.
paired() {
  paste "$1" "$2" | awk '{ print $1 / $2 }' | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] }'
}
echo "  round by round, median: pellucid-cli / minify $(paired "$scratch/p1.t" "$scratch/m.t"), speed-up of 2 jobs $(paired "$scratch/p1.t" "$scratch/p2.t") x"
echo "  spread (first quartile / median / third quartile):"
echo "    pellucid-cli, 1 job:  $(spread "$scratch/p1.t")"
echo "    minify:               $(spread "$scratch/m.t")"
echo "    pellucid-cli, 2 jobs: $(spread "$scratch/p2.t")"
awk -v i0="$idle0" -v i1="$idle1" -v t0="$total0" -v t1="$total1" 'BEGIN {
  printf "  machine busy during the rounds:  %.0f%% of all cores (this benchmark included)\n",
    100 * (1 - (i1 - i0) / (t1 - t0))
}'
echo "  load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
