#!/usr/bin/env bash
# The memory a document takes: pellucid-cli cleans one large document and
# its peak resident size is compared with the bound of twice the document
# plus 64 MB. Documents: 100 MB and 1 GB of short elements (paragraphs whose
# end tags the first pass removes, so that the second keeps every one open),
# and 100 MB of real text (the corpus, repeated). A document the bound does
# not let through must be refused with a message, within the bound too.
#
#   bench/memory.sh [PELLUCID-CLI] [--small]   (--small: the 100 MB ones only)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-$root/build/src/cli/pellucid-cli}
small=${2:-}
corpus=${PELLUCID_CORPUS_DIR:-$root/../shared/corpus}
work=$(mktemp -d "${TMPDIR:-/tmp}/pellucid-memory-XXXXXX")
trap 'rm -rf "$work"' EXIT

mb=$((1024 * 1024))
short() {  # NAME SIZE-IN-MB
  python3 - "$work/$1" "$2" <<'EOF'
import sys
path, size = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
chunk = b"<p>a</p>" * (1 << 17)
with open(path, "wb") as f:
    written = 0
    while written < size:
        f.write(chunk)
        written += len(chunk)
EOF
}
real() {  # NAME SIZE-IN-MB
  python3 - "$work/$1" "$2" "$corpus" <<'EOF'
import os, sys
path, size, corpus = sys.argv[1], int(sys.argv[2]) * 1024 * 1024, sys.argv[3]
docs = []
for folder, _, files in os.walk(corpus):
    for name in sorted(files):
        if name.endswith((".html", ".htm")):
            with open(os.path.join(folder, name), "rb") as f:
                docs.append(f.read())
with open(path, "wb") as f:
    written = 0
    while written < size:
        for d in docs:
            f.write(d)
            written += len(d)
EOF
}

measure() {  # NAME
  local doc=$work/$1 size peak bound status
  size=$(stat -c %s "$doc")
  set +e
  /usr/bin/time -f %M -o "$work/rss" "$cli" clean -q "$doc" -o "$work/out.html" 2>"$work/err"
  status=$?
  set -e
  peak=$(($(tail -n 1 "$work/rss") * 1024))
  bound=$((2 * size + 64 * mb))
  printf '%-12s %6d MB  peak %6d MB  bound %6d MB  %s  %s\n' "$1" $((size / mb)) \
    $((peak / mb)) $((bound / mb)) "$([[ $peak -le $bound ]] && echo within || echo OVER)" \
    "$([[ $status -eq 0 ]] && echo cleaned || echo "refused: $(grep -m1 -o 'The document[^;]*' "$work/err" || head -c 200 "$work/err")")"
  rm -f "$work/out.html" "$doc"
}

short short-100 100 && measure short-100
real real-100 100 && measure real-100
if [[ $small != --small ]]; then
  short short-1000 1024 && measure short-1000
fi
