# Steps a new user meets in the first minute: every handed-over item shows
# in the list, Alt+1 to Alt+4 switch the pages each time, an open menu
# leaves the project line in the status bar, Compare with Original closes
# with Esc, and the help switch shows the help and ends without a window.
# Sourced by scripts/walkthrough.sh.

fm_shot_main() {
  xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
  shot "$1" "$MAIN"
}

step "the list shows every handed-over item"
xdotool windowsize "$MAIN" 1100 640
fm_shot_main main-all-items

step "Alt+1 to Alt+4 switch the pages, twice over"
for page in 2 4 1 3 2; do
  key "$MAIN" "alt+$page"
  sleep 0.3
done
fm_shot_main main-page-item-info
key "$MAIN" alt+1
sleep 0.3

step "an open menu keeps the project line"
key "$MAIN" alt+f
sleep 0.5
shot main-menu-open
xdotool key Down Down
sleep 0.3
shot main-menu-entry
xdotool key Escape Escape
sleep 0.3
fm_shot_main main-menu-closed

step "Compare with Original (Items menu) and Esc"
xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
# The first row of the list: notes.html, cleaned with a backup.
xdotool mousemove --sync $((X + 300)) $((Y + 86)) click 1
sleep 0.3
key "$MAIN" alt+i
sleep 0.4
xdotool key c
fm_compare=$(wait_window 'Compare with Original') || {
  shot compare-failed
  fail "Compare with Original did not open"
}
sleep 3
shot compare-original "$fm_compare"
xdotool windowactivate --sync "$fm_compare" >/dev/null 2>&1 || true
xdotool key Escape
for _ in $(seq 1 25); do
  xdotool search --onlyvisible --name 'Compare with Original' >/dev/null 2>&1 || break
  sleep 0.2
done
xdotool search --onlyvisible --name 'Compare with Original' >/dev/null 2>&1 &&
  fail "Esc did not close Compare with Original"

step "--help without a terminal: a box, then the end (no window, no settings)"
fm_settings=$WORK/help-settings
PELLUCID_SETTINGS_DIR=$fm_settings "$PELLUCID" --help </dev/null >"$WORK/help.out" 2>&1 &
fm_help=$!
pids+=("$fm_help")
fm_box=""
for _ in $(seq 1 100); do
  fm_box=$(xdotool search --onlyvisible --pid "$fm_help" 2>/dev/null | tail -1) || true
  [ -n "$fm_box" ] && break
  sleep 0.2
done
[ -n "$fm_box" ] || fail "--help showed no box"
shot help-box "$fm_box"
xdotool windowactivate --sync "$fm_box" >/dev/null 2>&1 || true
xdotool key Return
for _ in $(seq 1 50); do kill -0 "$fm_help" 2>/dev/null || break; sleep 0.2; done
kill -0 "$fm_help" 2>/dev/null && fail "--help did not end"
[ -e "$fm_settings" ] && fail "--help touched the settings"
"$PELLUCID" --version | grep -q '^Pellucid ' || fail "--version printed no version"
