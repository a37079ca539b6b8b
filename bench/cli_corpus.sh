#!/usr/bin/env bash
# Times one pellucid-cli process cleaning every document of the corpus into a
# scratch folder: wall time and maximum resident set size.
#
# usage: cli_corpus.sh PATH/TO/pellucid-cli [CORPUS_DIR]
set -euo pipefail

cli=${1:?usage: cli_corpus.sh PATH/TO/pellucid-cli [CORPUS_DIR]}
here=$(cd "$(dirname "$0")" && pwd)
corpus=${2:-$here/../../shared/corpus}

if [[ ! -x $cli ]]; then
  echo "cli_corpus.sh: $cli is not an executable" >&2
  exit 2
fi
if [[ ! -d $corpus ]]; then
  echo "cli_corpus.sh: no corpus folder at $corpus; skipped" >&2
  exit 0
fi
if [[ ! -x /usr/bin/time ]]; then
  apt-get install -y time >/dev/null
fi

mapfile -d '' files < <(find "$corpus" -type f -print0 | sort -z)
if ((${#files[@]} == 0)); then
  echo "cli_corpus.sh: $corpus holds no files; skipped" >&2
  exit 0
fi
bytes=$(cat "${files[@]}" | wc -c)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/out"

status=0
start=$EPOCHREALTIME
/usr/bin/time -v -o "$scratch/time.txt" \
  "$cli" clean -o "$scratch/out/" "${files[@]}" 2>"$scratch/cli.err" >/dev/null || status=$?
finish=$EPOCHREALTIME

wall=$(sed -n 's/^.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$scratch/time.txt")
rss=$(sed -n 's/^.*Maximum resident set size (kbytes): //p' "$scratch/time.txt")
user=$(sed -n 's/^.*User time (seconds): //p' "$scratch/time.txt")
results=$(find "$scratch/out" -type f | wc -l)

echo "pellucid-cli clean over ${#files[@]} files, $bytes bytes, one process"
echo "  exit status:        $status"
echo "  results written:    $results"
ms=$(awk -v a="$start" -v b="$finish" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
echo "  wall time:          $wall ($ms ms)"
echo "  user time:          ${user} s"
echo "  max resident set:   ${rss} KiB"
if ((status != 0)); then
  echo "  last messages:"
  tail -n 5 "$scratch/cli.err" | sed 's/^/    /'
fi
