#!/bin/sh
# Builds the program and cleans the bundled sample documents, printing the
# summary and the cleaned documents.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELLUCID_BUILD_TESTS=OFF >/dev/null
cmake --build build -j2 --target pellucid-cli >/dev/null
rm -rf build/samples-out
build/src/cli/pellucid-cli clean -o build/samples-out/ samples/*
for f in build/samples-out/*; do
  printf '\n===== %s =====\n' "$f"
  cat "$f"
  printf '\n'
done
