#!/usr/bin/env bash
# Cleans every document of a folder with two builds of pellucid-cli, an older
# one without the option KeepServerCode and a newer one with
# KeepServerCode=False, under the default options and FULL CLEANING, and
# compares the results byte for byte. Exits 1 when any result differs.
# With KeepServerCode on it also counts (without failing) the documents
# whose results change.
#
#   scripts/compare-corpus.sh OLD-pellucid-cli NEW-pellucid-cli [FOLDER]
set -euo pipefail

old=$1
new=$2
folder=${3:-$(cd "$(dirname "$0")/../.." && pwd)/shared/corpus}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# No options file of the user's: the defaults only.
export PELLUCID_SETTINGS_DIR=$work/settings
mkdir -p "$PELLUCID_SETTINGS_DIR"

clean() {  # binary, input, output, extra arguments...
  local bin=$1 in=$2 out=$3
  shift 3
  "$bin" clean --no-progress -q "$@" - <"$in" >"$out"
}

documents=0 differ=0 changed=0
while IFS= read -r -d '' file; do
  documents=$((documents + 1))
  for preset in default full; do
    args=()
    [[ $preset == full ]] && args=(-t full)
    clean "$old" "$file" "$work/old" "${args[@]}" || true
    clean "$new" "$file" "$work/off" "${args[@]}" -s KeepServerCode=False || true
    clean "$new" "$file" "$work/on" "${args[@]}" || true
    if ! cmp -s "$work/old" "$work/off"; then
      differ=$((differ + 1))
      echo "differs ($preset, KeepServerCode=False): $file"
    fi
    cmp -s "$work/old" "$work/on" || changed=$((changed + 1))
  done
done < <(find "$folder" -type f ! -name README.md -print0 | sort -z)

echo "$documents documents, 2 presets each: $differ results differ with KeepServerCode=False;" \
  "$changed change with KeepServerCode on"
((differ == 0))
