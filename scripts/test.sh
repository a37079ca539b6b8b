#!/bin/sh
# Builds everything and runs every test and the walk-through of the desktop
# program, then the tests below the windows again under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS >/dev/null
cmake --build build -j2
ctest --test-dir build --output-on-failure -j2
# A user's walk through the desktop program on a virtual display; its
# screenshots go beside the build.
scripts/walkthrough.sh build build/walkthrough-screenshots
# Cleaning on two "hosts" through GNU parallel and ssh, compared with a local
# run (skipped, with a message, when sshd or parallel is missing).
scripts/cluster-test.sh build/src/cli/pellucid-cli
# Abrupt ends of in-place runs with backups (SIGKILL at 100 moments, two
# quick signals at 200, two runs at once): no input and no original is lost.
scripts/kill-test.sh build/src/cli/pellucid-cli 100
# The Debian package installed with apt-get on a minimal Debian 12 made by
# debootstrap (skipped, with a message, when the package archive cannot be
# reached); that system is kept in build/debian-root for the next run.
status=0
scripts/package-test.sh build || status=$?
[ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
# The sanitizers watch the engine, options, batch, services and the command
# line; the windows' toolkit and its web engine are left out of this build,
# which keeps the whole run well under an hour on two cores.
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPELLUCID_SANITIZE=ON -DPELLUCID_BUILD_GUI=OFF >/dev/null
cmake --build build-asan -j2
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS="suppressions=$(pwd)/tests/lsan.supp:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j2
