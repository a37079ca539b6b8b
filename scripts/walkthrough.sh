#!/usr/bin/env bash
# A user's walk through the desktop program on a virtual display: start it
# with a fresh settings folder, add files and a folder (handed over by second
# starts, as the desktop's "open with" does), run them, save, quit, start
# again and find the project restored. Screenshots of each step go to
# docs/screenshots/ (or the folder given as the second argument).
#
# usage: scripts/walkthrough.sh BUILD-FOLDER [SCREENSHOT-FOLDER]
# Needs xvfb-run, openbox, xdotool and imagemagick (scripts/install-deps.sh).
# Steps of further windows live in scripts/walkthrough.d/*.sh; each is
# sourced in turn with the helpers below and the program running.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?usage: walkthrough.sh BUILD-FOLDER [SCREENSHOT-FOLDER]}" && pwd)
shots=${2:-$root/docs/screenshots}
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)

# The whole walk runs inside one virtual display.
if [ -z "${WALKTHROUGH_INNER:-}" ]; then
  export WALKTHROUGH_INNER=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$shots"
fi

PELLUCID=$build/bin/pellucid
WORK=$(mktemp -d "${TMPDIR:-/tmp}/pellucid-walk-XXXXXX")
export PELLUCID_SETTINGS_DIR=$WORK/settings
export XDG_RUNTIME_DIR=$WORK/run
export XDG_DATA_HOME=$WORK/data
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
pids=()
# Functions that step files add, run once the restarted program has closed.
restart_checks=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  # A program held by a modal window after a failed step does not end on
  # SIGTERM: it gets five seconds, then SIGKILL, so that a failure ends.
  local alive
  for _ in $(seq 1 25); do
    alive=""
    for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=1; done
    [ -z "$alive" ] && break
    sleep 0.2
  done
  for p in "${pids[@]}"; do kill -9 "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${WALKTHROUGH_KEEP:-}" ] && echo "walkthrough: kept $WORK" || rm -rf "$WORK"
}
trap cleanup EXIT

openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

fail() { echo "walkthrough: $*" >&2; exit 1; }
step() { echo "walkthrough: $*"; }

# The main window's id, once it is on the screen.
main_window() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name '^Pellucid$' 2>/dev/null | head -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
# Waits for a window whose title matches, prints its id.
wait_window() {
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | tail -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
# Keys to a window: key WINDOW-ID KEY...
key() {
  local id=$1; shift
  xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
  xdotool key --clearmodifiers "$@"
}
# A screenshot of the whole screen (or of one window): shot NAME [WINDOW-ID]
shot() {
  sleep 0.7
  # import holds the display while it reads a window; one that vanishes
  # meanwhile must not hang the walk.
  if [ -n "${2:-}" ]; then
    timeout 30 import -window "$2" "$shots/$1.png" || fail "no screenshot $1.png (window gone?)"
  else
    timeout 30 import -window root "$shots/$1.png" || fail "no screenshot $1.png"
  fi
  step "screenshot $1.png"
}
start_program() {
  "$PELLUCID" "$@" >>"$WORK/pellucid.log" 2>&1 &
  pids+=($!)
  PELLUCID_PID=$!
  MAIN=$(main_window) || fail "the main window did not appear"
}
# The project's text, whatever encoding the file uses.
project_text() {
  local f=$PELLUCID_SETTINGS_DIR/default.pelcd
  if head -c2 "$f" | od -An -tx1 | grep -q 'ff fe'; then iconv -f UTF-16 -t UTF-8 "$f"; else cat "$f"; fi
}

# Documents to work on: the samples, and a folder of two more.
mkdir -p "$WORK/docs/folder one"
cp "$root"/samples/* "$WORK/docs/"
cp "$root/samples/notes.html" "$WORK/docs/folder one/notes copy.html"
cp "$root/samples/recipes.htm" "$WORK/docs/folder one/more recipes.html"

step "first start with an empty settings folder"
start_program
xdotool windowsize "$MAIN" 1100 640
shot main-empty "$MAIN"

step "second starts hand over files and a folder"
for f in "$WORK/docs/notes.html" "$WORK/docs/recipes.htm" "$WORK/docs/folder one"; do
  "$PELLUCID" "$f" || fail "handing over $f failed"
done
sleep 1
shot main-with-items "$MAIN"

step "Optimize ALL (Ctrl+Enter)"
key "$MAIN" ctrl+Return
for _ in $(seq 1 100); do
  [ -f "$WORK/docs/notes.html.BACKUP.html" ] && [ -f "$WORK/docs/recipes.html" ] && break
  sleep 0.2
done
[ -f "$WORK/docs/recipes.html" ] || fail "the run left no result"
sleep 2
shot main-after-run "$MAIN"

for extra in "$root"/scripts/walkthrough.d/*.sh; do
  [ -f "$extra" ] || continue
  # WALKTHROUGH_ONLY=PATTERN runs only the step files whose names match.
  case "$(basename "$extra")" in ${WALKTHROUGH_ONLY:-*}) ;; *) continue ;; esac
  step "steps of $(basename "$extra")"
  # shellcheck source=/dev/null
  . "$extra"
done

step "save (Ctrl+S) and quit (Alt+F4)"
key "$MAIN" ctrl+s
sleep 0.5
key "$MAIN" alt+F4
for _ in $(seq 1 50); do kill -0 "$PELLUCID_PID" 2>/dev/null || break; sleep 0.2; done
kill -0 "$PELLUCID_PID" 2>/dev/null && fail "the program did not close"
[ -f "$PELLUCID_SETTINGS_DIR/settings.ini" ] || fail "no settings.ini after closing"
saved=$(project_text)
grep -q "folder%0020one" <<<"$saved" || fail "the saved project lacks the folder"
grep -q "recipes.htm" <<<"$saved" || fail "the saved project lacks recipes.htm"

step "second start finds the project restored"
start_program
sleep 1
shot main-restored "$MAIN"
kill -TERM "$PELLUCID_PID"
for _ in $(seq 1 50); do kill -0 "$PELLUCID_PID" 2>/dev/null || break; sleep 0.2; done
kill -0 "$PELLUCID_PID" 2>/dev/null && fail "the program did not end on SIGTERM"
# What the step files changed must have survived the restart: the second
# program read it and wrote it back when it closed.
for check in "${restart_checks[@]}"; do
  step "after the restart: $check"
  "$check" || fail "after the restart: $check failed"
done
step "done"
