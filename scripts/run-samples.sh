#!/bin/sh
# Builds the program and cleans the bundled sample documents, printing the
# summary and the cleaned documents.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DPELLUCID_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j2 --target pellucid-cli >/dev/null
rm -rf build-release/samples-out
build-release/src/cli/pellucid-cli clean -o build-release/samples-out/ samples/*
for f in build-release/samples-out/*; do
  printf '\n===== %s =====\n' "$f"
  cat "$f"
  printf '\n'
done
