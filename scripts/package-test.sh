#!/usr/bin/env bash
# Builds the Debian package from a build folder, shows what lintian says of
# it, and installs it on a minimal Debian 12 made with debootstrap, as a user
# of a freshly installed system would: apt-get must find every library the
# programs need through the package's Depends (recommended packages are left
# out). There, as an ordinary user, the command line cleans the samples and
# tells its version, the manual pages are found, and the desktop program
# shows its main window offscreen and closes on SIGTERM; then the package is
# purged and must leave none of its files behind.
#
# usage: package-test.sh BUILD_DIR
#
# The minimal system is made once and kept in BUILD_DIR/debian-root/base
# (about 300 MB); the packages apt-get fetches are kept in
# BUILD_DIR/debian-root/archives. Each run installs into a fresh copy of the
# base, so a run after the first one takes about a minute. Remove
# BUILD_DIR/debian-root to start over.
#
# The Debian archive is the one this machine's apt uses (or
# $PELLUCID_DEBIAN_MIRROR). Exit status: 0 when every check passed, 1 on a
# failure, 77 when the archive or debootstrap is out of reach and nothing was
# tested.
#
# Needs root (debootstrap, chroot and mounts in a private mount namespace).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
me=$(basename "$0")
say() { echo "$me: [${SECONDS}s] $*"; }
fail() { echo "$me: FAILED: $*" >&2; exit 1; }

# Ends (by their ids) the processes whose root is the folder $1.
end_processes_in() {
  local root=$1 proc
  for proc in /proc/[0-9]*; do
    [[ $(readlink "$proc/root" 2>/dev/null) == "$root" ]] && kill -KILL "${proc#/proc/}" 2>/dev/null
  done
  return 0
}

# Whether the process $1 runs (an ended child that is not waited for yet
# counts as ended).
running() {
  local state
  state=$(sed -n 's/^State:[[:space:]]*\(.\).*/\1/p' "/proc/$1/status" 2>/dev/null)
  [[ -n $state && $state != Z ]]
}

# The second half: in the test system, whose mounts live in a private mount
# namespace and vanish with it, however the run ends.
inside() {
  local run=$1 cache=$2 debname=$3 version=$4 build_dir=$5
  SECONDS=$6  # the clock of the whole test goes on
  mount -t proc proc "$run/proc"
  mount --bind /dev "$run/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$run/dev/shm"
  mount --bind "$cache/archives" "$run/var/cache/apt/archives"
  cp /etc/resolv.conf "$run/etc/resolv.conf"
  cp "$cache/sources.list" "$run/etc/apt/sources.list"
  # A mirror may be a fixed snapshot of the archive, whose Release files
  # carry an expired validity date.
  echo 'Acquire::Check-Valid-Until "false";' >"$run/etc/apt/apt.conf.d/99pellucid-test"
  # The system is thrown away after the test: dpkg need not wait for the
  # disk after each file, and man need not index its pages (man -w looks
  # them up without the index).
  echo force-unsafe-io >"$run/etc/dpkg/dpkg.cfg.d/pellucid-test"

  as_root() {
    chroot "$run" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
      DEBIAN_FRONTEND=noninteractive "$@"
  }
  # An ordinary user, with a home of their own for each step.
  local user=(chroot --userspec=tester:tester "$run" env -i PATH=/usr/bin:/bin LANG=C.UTF-8
              QT_QPA_PLATFORM=offscreen)
  as_user() {
    local home=$1
    shift
    "${user[@]}" HOME="$home" "$@"
  }
  # Nothing started in the test system outlives the test.
  # shellcheck disable=SC2064 # the root as it is now
  trap "end_processes_in '$run'" EXIT
  local log=$cache/log
  rm -rf "$log"
  mkdir -p "$log"

  say "installing the package with apt-get (logs in $log)"
  as_root apt-get update -qq >"$log/apt-update" 2>&1 || fail "apt-get update failed; see $log/apt-update"
  # What a desktop system has anyway: the manual page reader and a user.
  echo 'man-db man-db/auto-update boolean false' | as_root debconf-set-selections
  as_root apt-get install -y -qq --no-install-recommends man-db >"$log/man-db" 2>&1 ||
    fail "man-db could not be installed; see $log/man-db"
  as_root useradd --create-home tester
  as_root apt-get install -y --no-install-recommends "/tmp/$debname" >"$log/apt-install" 2>&1 ||
    fail "apt-get could not install the package; see $log/apt-install"
  local installed
  # shellcheck disable=SC2016 # dpkg-query's own field syntax
  installed=$(as_root dpkg-query -W -f '${Version}' pellucid)
  [[ $installed == "$version" ]] || fail "installed version '$installed', expected '$version'"

  # The command line: version, and the samples cleaned as the build's own
  # program cleans them.
  local out
  out=$(as_user /home/tester pellucid-cli --version) || fail "pellucid-cli --version failed"
  [[ $out == "pellucid-cli $version"* ]] || fail "pellucid-cli --version said: $out"
  as_user /home/tester sh -c 'pellucid-cli clean -q -o /tmp/out/ /tmp/samples/*' >"$log/clean" 2>&1 ||
    fail "pellucid-cli clean failed on the samples; see $log/clean"
  diff -r "$cache/expected" "$run/tmp/out" >"$log/clean-diff" ||
    fail "the installed pellucid-cli cleans the samples differently; see $log/clean-diff"
  say "pellucid-cli: version and samples right"

  # The manual pages are where man looks.
  local page
  for page in pellucid-cli pellucid; do
    out=$(as_user /home/tester man -w "$page") || fail "man -w $page finds no page"
    [[ $out == "/usr/share/man/man1/$page.1.gz" ]] || fail "man -w $page: $out"
  done
  say "manual pages found"

  # The desktop program: its trace on standard error tells when the main
  # window is shown and when it is asked to close. A settings file of its
  # own proves that it closed as its close box does: it saves on closing.
  local settings=/home/tester/test-settings.ini pid status
  : >"$run$settings"
  chown --reference="$run/home/tester" "$run$settings"
  "${user[@]}" HOME=/home/tester pellucid /outputdebugstring "/settings=$settings" \
    >"$log/pellucid.out" 2>"$log/pellucid.err" &
  pid=$!
  wait_for() {  # pattern file seconds: the pattern appears, or the program ends
    local deadline=$((SECONDS + $3))
    until grep -q "$1" "$2"; do
      running "$pid" || return 1
      ((SECONDS < deadline)) || return 1
      sleep 0.2
    done
  }
  if ! wait_for FormShow "$log/pellucid.err" 300; then
    kill -KILL "$pid" 2>/dev/null || true
    fail "the desktop program showed no main window; see $log/pellucid.err"
  fi
  kill -TERM "$pid"
  # A bound against a program that hangs, far above a normal close.
  local deadline=$((SECONDS + 120))
  while running "$pid" && ((SECONDS < deadline)); do sleep 0.2; done
  if running "$pid"; then
    kill -KILL "$pid"
    fail "the desktop program did not end within 120 s of SIGTERM; see $log/pellucid.err"
  fi
  status=0
  wait "$pid" || status=$?
  ((status == 0)) || fail "the desktop program ended with status $status on SIGTERM; see $log/pellucid.err"
  grep -q FormCloseQuery "$log/pellucid.err" || fail "the desktop program did not close its window"
  iconv -f UTF-16 -t UTF-8 "$run$settings" >"$log/settings.ini" || fail "the settings file is not UTF-16"
  grep -q '^\[Root\]' "$log/settings.ini" || fail "the desktop program did not save its settings on closing"
  say "pellucid: main window shown offscreen, closed on SIGTERM"

  # pellucid --version prints the version and ends, touching no settings.
  # A build without the switch would show an error box and wait for it, so
  # the test asks only a program that knows the word.
  if strings "$build_dir/bin/pellucid" | grep -x -e '--version' -e 'version' >/dev/null; then
    local fresh=/home/tester/fresh
    as_user /home/tester mkdir "$fresh"
    status=0
    # A bound against a program that waits, far above a normal start.
    out=$(as_user "$fresh" timeout 120 pellucid --version 2>"$log/pellucid-version.err") || status=$?
    ((status == 0)) || fail "pellucid --version ended with status $status; see $log/pellucid-version.err"
    [[ $out == *"$version"* ]] || fail "pellucid --version said: $out"
    [[ ! -e $run$fresh/.config ]] || fail "pellucid --version touched the settings folder"
    say "pellucid --version: $out"
  else
    say "NOTE: this build of pellucid has no --version switch yet; not checked"
  fi

  # Purged, the package leaves none of its files.
  local files
  files=$(as_root dpkg-query -L pellucid | while read -r f; do [[ -f $run$f ]] && echo "$f"; done)
  as_root apt-get purge -y pellucid >"$log/apt-purge" 2>&1 || fail "apt-get purge failed; see $log/apt-purge"
  while read -r f; do
    [[ ! -e $run$f ]] || fail "$f is left after purging the package"
  done <<<"$files"
  say "purged without leftovers"
  say "all checks passed"
}

if [[ ${1:-} == --inside ]]; then
  shift
  inside "$@"
  exit
fi

build=$(cd "${1:?usage: $me BUILD_DIR}" && pwd)
source_dir=$(cd "$here/.." && pwd)
cache=$build/debian-root
suite=bookworm

if [[ $(id -u) -ne 0 ]]; then
  say "skipped: needs root for debootstrap and chroot"
  exit 77
fi
if ! command -v debootstrap >/dev/null; then
  say "skipped: debootstrap is not installed"
  exit 77
fi

# The archive's address for a suite, as the system's apt sources give it
# (one-line .list entries and deb822 .sources paragraphs).
mirror_of() {
  local wanted=$1 f files=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -r $f ]] && files+=("$f")
  done
  ((${#files[@]})) || return 0
  awk -v suite="$wanted" '
    function take(uris, suites,   n, s, u, i) {
      n = split(suites, s, /[ \t]+/)
      for (i = 1; i <= n; i++) if (s[i] == suite) { split(uris, u, /[ \t]+/); print u[1]; found = 1; exit }
    }
    function paragraph() {
      if (uris != "" && types ~ /(^|[ \t])deb([ \t]|$)/) take(uris, suites)
      uris = suites = types = ""
    }
    FNR == 1 { paragraph() }
    FILENAME ~ /\.list$/ && $1 == "deb" {
      f = 2; if ($2 ~ /^\[/) { while (f <= NF && $f !~ /\]$/) f++; f++ }
      take($f, $(f + 1)); next
    }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^[ \t]*$/) { paragraph(); next }
      if ($1 == "URIs:") { uris = $0; sub(/^URIs:[ \t]*/, "", uris) }
      if ($1 == "Suites:") { suites = $0; sub(/^Suites:[ \t]*/, "", suites) }
      if ($1 == "Types:") { types = $0; sub(/^Types:[ \t]*/, "", types) }
    }
    END { if (!found) paragraph() }
  ' "${files[@]}"
}

mirror=${PELLUCID_DEBIAN_MIRROR:-$(mirror_of "$suite")}
security=$(mirror_of "$suite-security")
if [[ -z $mirror ]]; then
  say "skipped: no Debian archive for $suite in the apt sources (set PELLUCID_DEBIAN_MIRROR)"
  exit 77
fi
mirror=${mirror%/}
if ! wget -q -T 15 -t 2 -O /dev/null "$mirror/dists/$suite/Release"; then
  say "skipped: the Debian archive $mirror cannot be reached"
  exit 77
fi

# 1. The package, and lintian's word on it.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
say "building the package in $build"
rm -f "$build"/pellucid_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || fail "cpack could not build the package; see $build/cpack.log"
deb=$(ls "$build"/pellucid_*.deb)
[[ $deb == */pellucid_${version}_*.deb ]] || fail "unexpected package name $deb for version $version"
say "package: $deb"
if command -v lintian >/dev/null; then
  # Errors and warnings fail the test; notes are shown for the maintainer.
  # (It warns that it runs as root, which is of no matter here.)
  lint_status=0
  lintian --fail-on error,warning --display-level '>=pedantic' "$deb" >"$build/lintian.txt" 2>&1 || lint_status=$?
  grep -v 'running with root privileges' "$build/lintian.txt" | sed "s/^/$me: lintian: /" || true
  ((lint_status == 0)) || fail "lintian reports errors or warnings; see $build/lintian.txt"
fi

# 2. The minimal system, made once.
base=$cache/base
if [[ ! -f $base/.complete ]]; then
  say "making a minimal Debian $suite root in $base (once; later runs reuse it)"
  rm -rf --one-file-system "$base" "$base.tmp"
  mkdir -p "$cache"
  debootstrap --variant=minbase "$suite" "$base.tmp" "$mirror" >"$cache/debootstrap.log" 2>&1 ||
    fail "debootstrap failed; see $cache/debootstrap.log"
  mv "$base.tmp" "$base"
  touch "$base/.complete"
fi

# The sources of a freshly installed system: the release, its updates and
# its security updates (when this machine knows an archive for them).
{
  echo "deb $mirror $suite main"
  echo "deb $mirror $suite-updates main"
  [[ -z $security ]] || echo "deb ${security%/} $suite-security main"
} >"$cache/sources.list"

# 3. A fresh copy of it for this run; the rest happens inside it.
run=$cache/run
say "copying the minimal system to $run"
if findmnt -rn -o TARGET | grep -q "^$run/"; then
  fail "something is still mounted under $run"
fi
rm -rf --one-file-system "$run"
cp -a "$base" "$run"
mkdir -p "$cache/archives/partial"
cp "$deb" "$run/tmp/"
cp -r "$source_dir/samples" "$run/tmp/samples"
# The results the build folder's own command line gives, for comparison.
rm -rf "$cache/expected"
"$build/src/cli/pellucid-cli" clean -q -o "$cache/expected/" "$source_dir"/samples/* ||
  fail "the build's pellucid-cli could not clean the samples"

unshare --mount --propagation private "$here/$me" --inside "$run" "$cache" "$(basename "$deb")" "$version" "$build" "$SECONDS"
