#!/usr/bin/env bash
# A batch run over a folder of 20,000 small real documents through
# pellucid-cli: documents per second with one job and with two, and the share
# of the time spent outside the cleaning itself. The documents are cut from
# the corpus (pieces of about 4 KB, used over and over) into a scratch tree
# of 20 folders; the engine's own time is that of cleaning the same bytes as
# one document from standard input. Each figure is the median of ROUNDS runs
# (default 5); the output folder is emptied and flushed to disk before each.
# The cost of a document outside the cleaning is (run - engine) / COUNT.
#
# usage: cli_batch.sh PATH/TO/pellucid-cli [CORPUS_DIR] [COUNT] [ROUNDS]
set -euo pipefail

cli=${1:?usage: cli_batch.sh PATH/TO/pellucid-cli [CORPUS_DIR] [COUNT] [ROUNDS]}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../shared/corpus}
count=${3:-20000}
rounds=${4:-5}

if [[ ! -d $corpus ]]; then
  echo "cli_batch.sh: no corpus folder at $corpus; skipped" >&2
  exit 0
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export PELLUCID_SETTINGS_DIR=$scratch/settings

find "$corpus" -type f \( -name '*.html' -o -name '*.htm' \) -print0 | sort -z |
  perl -0 -e '
    my ($dir, $count) = @ARGV;
    my @pieces;
    while (my $file = <STDIN>) {
      chomp $file;
      open my $in, "<:raw", $file or next;
      local $/;
      my $bytes = <$in>;
      for (my $at = 0; $at < length $bytes; $at += 4096) {
        push @pieces, substr($bytes, $at, 4096);
      }
    }
    die "no documents\n" unless @pieces;
    for my $i (0 .. $count - 1) {
      my $folder = sprintf "%s/in/part%02d", $dir, $i % 20;
      mkdir "$dir/in"; mkdir $folder;
      open my $out, ">:raw", sprintf("%s/doc%05d.html", $folder, $i) or die "$!\n";
      print $out $pieces[$i % @pieces];
    }
    open my $all, ">:raw", "$dir/all.html" or die;
    for my $i (0 .. $count - 1) { print $all $pieces[$i % @pieces]; }
  ' "$scratch" "$count"
bytes=$(stat -c %s "$scratch/all.html")

seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }

run() {
  local jobs=$1
  rm -rf "$scratch/out"
  sync
  local start=$EPOCHREALTIME
  "$cli" clean -r --no-progress --jobs "$jobs" --output-dir "$scratch/out" "$scratch/in" \
    >/dev/null 2>"$scratch/run$jobs.err" || true
  local finish=$EPOCHREALTIME
  seconds "$start" "$finish"
}
clean_whole() {
  local start=$EPOCHREALTIME
  "$cli" clean --no-progress - <"$scratch/all.html" >/dev/null 2>&1 || true
  seconds "$start" "$EPOCHREALTIME"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Warm the page cache and the program once, then the rounds, interleaved.
run 1 >/dev/null
: >"$scratch/one.t"; : >"$scratch/two.t"; : >"$scratch/engine.t"
for ((r = 0; r < rounds; r++)); do
  run 1 >>"$scratch/one.t"
  run 2 >>"$scratch/two.t"
  clean_whole >>"$scratch/engine.t"
done
one=$(median <"$scratch/one.t")
two=$(median <"$scratch/two.t")
engine=$(median <"$scratch/engine.t")
results=$(find "$scratch/out" -type f | wc -l)

echo "pellucid-cli clean over $count documents ($bytes bytes) in 20 folders, medians of $rounds rounds"
echo "  results written (2 jobs): $results"
tail -n 1 "$scratch/run1.err" | sed 's/^/  /'
awk -v n="$count" -v one="$one" -v two="$two" -v engine="$engine" 'BEGIN {
  printf "  1 job:   %.3f s, %.0f documents/s\n", one, n / one
  printf "  2 jobs:  %.3f s, %.0f documents/s, %.2f x one job\n", two, n / two, one / two
  printf "  the same bytes as one document: %.3f s; outside the cleaning with 1 job: %.0f%%\n",
    engine, (one - engine) * 100 / one
  printf "  cost of a document outside the cleaning (1 job): %.1f us\n", (one - engine) / n * 1e6
}'
