#!/usr/bin/env bash
# What an abrupt end leaves: an in-place folder run with backups is
#  1. killed with SIGKILL at ROUNDS random moments,
#  2. stopped with two quick signals at 2 x ROUNDS random moments,
#  3. run twice at once on the same folder.
# After each, every input name holds its original or its cleaned form and
# every document's original is among its backups (the plain backup name or a
# numbered one); after any ending but SIGKILL no temporary file is left.
#
#   scripts/kill-test.sh PELLUCID-CLI [ROUNDS]   (default 100)
set -euo pipefail

cli=$(realpath "$1")
rounds=${2:-100}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/pellucid-kill-XXXXXX")
trap 'rm -rf "$work"' EXIT
export PELLUCID_SETTINGS_DIR=$work/settings

# 20 documents of different sizes and texts, made from the samples.
mkdir -p "$work/originals"
i=0
for sample in "$root"/samples/*; do
  for copies in 1 2 4 8 16 3 12 6 1 5; do
    for variant in a; do
      i=$((i + 1))
      {
        echo "<!-- document $i $variant -->"
        for ((k = 0; k < copies; k++)); do cat "$sample"; done
      } >"$work/originals/d$i.html"
    done
  done
done

# The cleaned form of each document.
mkdir -p "$work/cleaned"
"$cli" clean -q --output-dir "$work/cleaned" "$work/originals" >/dev/null 2>&1 || true

fresh() {
  rm -rf "$work/site"
  cp -r "$work/originals" "$work/site"
}

# How long an uninterrupted run takes, so that the moments spread over it.
fresh
start=$(date +%s%N)
"$cli" clean -q "$work/site" >/dev/null 2>&1 || true
span=$((($(date +%s%N) - start) / 1000))  # microseconds
((span > 0)) || span=1000

failures=0

# Every input holds its original or its cleaned form; the original is among
# its backups when the input was replaced. One process per check: a program
# started per file costs more than the run itself on a loaded machine.
cat >"$work/check.py" <<'EOF'
import glob, os, sys
work, label, temporary_allowed = sys.argv[1], sys.argv[2], sys.argv[3] == "yes"
site = os.path.join(work, "site")
def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None
problems = []
for original_path in sorted(glob.glob(os.path.join(work, "originals", "*.html"))):
    name = os.path.basename(original_path)
    original = read(original_path)
    now = read(os.path.join(site, name))
    if now == original:
        continue
    if now != read(os.path.join(work, "cleaned", name)):
        problems.append(f"{name} holds neither its original nor its cleaned form")
        continue
    backups = [os.path.join(site, "BACKUP", name)] + glob.glob(
        os.path.join(site, "BACKUP", glob.escape(name) + ".~*~"))
    if not any(read(b) == original for b in backups):
        problems.append(f"{name} was cleaned but no backup holds its original")
if not temporary_allowed:
    for folder, _, files in os.walk(site):
        problems += [f"temporary file left: {f}" for f in files if ".pellucid-" in f]
for p in problems[:5]:
    print(f"kill-test: {label}: {p}", file=sys.stderr)
sys.exit(1 if problems else 0)
EOF
check() {  # LABEL TEMPORARY-FILES-ALLOWED
  python3 "$work/check.py" "$work" "$1" "$2" || failures=$((failures + 1))
}

moment() { # a random number of microseconds within the run
  echo $(((RANDOM * 32768 + RANDOM) % (span + span / 4 + 1)))
}

sleep_us() { sleep "$(printf '0.%06d' "$1")"; }

for ((r = 0; r < rounds; r++)); do
  fresh
  "$cli" clean -q "$work/site" >/dev/null 2>&1 &
  pid=$!
  sleep_us "$(moment)"
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  check "SIGKILL round $r" yes
done

for ((r = 0; r < 2 * rounds; r++)); do
  fresh
  "$cli" clean -q "$work/site" >/dev/null 2>&1 &
  pid=$!
  sleep_us "$(moment)"
  kill -TERM "$pid" 2>/dev/null || true
  sleep_us $((RANDOM % 2000))
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  check "two signals, round $r" no
done

for ((r = 0; r < 5; r++)); do
  fresh
  "$cli" clean -q "$work/site" >/dev/null 2>&1 &
  first=$!
  "$cli" clean -q "$work/site" >/dev/null 2>&1 &
  second=$!
  wait "$first" || true
  wait "$second" || true
  check "two runs at once, round $r" no
done

if ((failures)); then
  echo "kill-test: $failures failures" >&2
  exit 1
fi
echo "kill-test: $rounds kills, $((2 * rounds)) double signals, 5 double runs: nothing lost"
