# Steps of the batch run windows: the settings dialog (its two pages, a
# changed time limit and a log file found in settings.ini), the question
# dialog, a folder with a stalled document that the watchdog ends, a long
# run paused, skipped and aborted from the progress window, the log and
# Item Info pages. Sourced by walkthrough.sh with the program running.

bw_ini() {
  local f=$PELLUCID_SETTINGS_DIR/settings.ini
  if head -c2 "$f" | od -An -tx1 | grep -q 'ff fe'; then iconv -f UTF-16 -t UTF-8 "$f"; else cat "$f"; fi
}
bw_closed() {  # waits until no window with the title is shown
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.2
  done
  return 1
}
# A window titled "Pellucid" other than the main window (a question or a
# message box), waiting up to SECONDS for it.
bw_box() {
  local id=""
  for _ in $(seq 1 $(( $1 * 5 ))); do
    id=$(xdotool search --onlyvisible --name '^Pellucid$' | grep -v "^$MAIN\$" | tail -1) || true
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.2
  done
  return 1
}
bw_closed_id() {  # waits until the window is no longer shown
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name '.*' 2>/dev/null | grep -q "^$1\$" || return 0
    sleep 0.2
  done
  return 1
}
# Removes the last item of the list (an item this file added).
bw_delete_last() {
  key "$MAIN" alt+1
  xdotool mousemove --window "$MAIN" 300 120 click 1
  key "$MAIN" End Delete
  sleep 0.5
}

step "settings dialog (Alt+S): both pages, a shorter stalling limit and a log file"
bw_log=$WORK/conversion-log.txt
key "$MAIN" alt+s
dlg=$(wait_window '^Pellucid Settings') || fail "the settings dialog did not open"
shot settings-general "$dlg"
key "$dlg" alt+l
xdotool type --delay 5 "$bw_log"
key "$dlg" ctrl+Tab
sleep 0.3
shot settings-timeouts "$dlg"
# M&ax progress stalling time, &How long to wait after an abort request.
key "$dlg" alt+a ctrl+a
xdotool type "10"
key "$dlg" alt+h ctrl+a
xdotool type "10"
sleep 0.3
shot settings-timeouts-changed "$dlg"
key "$dlg" Return
bw_closed '^Pellucid Settings' || fail "OK did not close the settings dialog"
for _ in $(seq 1 50); do grep -q '^MaxStallingTime=10' <<<"$(bw_ini)" && break; sleep 0.2; done
grep -q '^MaxStallingTime=10' <<<"$(bw_ini)" || fail "settings.ini lacks the new stalling limit"
bw_stalling_limit_kept() { grep -q '^MaxStallingTime=10' <<<"$(bw_ini)"; }
restart_checks+=(bw_stalling_limit_kept)
grep -q '^TimeoutAfterAbortRequest=10' <<<"$(bw_ini)" || fail "settings.ini lacks the new abort wait"
grep -qF "LogFile=$bw_log" <<<"$(bw_ini)" || fail "settings.ini lacks the log file"

step "the question dialog: a file handed over twice"
# The second start waits until the running program has taken the file.
"$PELLUCID" "$WORK/docs/notes.html" &
bw_second=$!
qid=$(bw_box 10) || fail "no question about the duplicate"
shot batch-question "$qid"
key "$qid" alt+n
wait "$bw_second" || fail "handing over notes.html again failed"
bw_closed_id "$qid" || fail "No did not close the question"

step "a folder with a stalled document: the watchdog ends it"
mkdir -p "$WORK/stall"
cp "$root/samples/notes.html" "$WORK/stall/fine.html"
mkfifo "$WORK/stall/stuck.html"
"$PELLUCID" "$WORK/stall" || fail "handing over the stall folder failed"
sleep 1
key "$MAIN" ctrl+Return
prog=$(wait_window 'HTML Optimization progress') || fail "no progress window"
sleep 2
shot batch-progress-stalled "$prog"
# Stalled for 10 s, then 10 s to give up: the run ends with a message.
box=$(bw_box 60) || fail "the stalled document was not ended"
shot batch-watchdog-message "$box"
key "$box" Return
# The abandoned read returns once something writes to the pipe.
timeout 5 sh -c "printf '<p>late</p>' > '$WORK/stall/stuck.html'" || true
bw_closed 'HTML Optimization progress' || fail "the progress window stayed"
grep -q "Max progress stalling time exceeded" "$bw_log" || fail "the log file lacks the watchdog's reason"
grep -q "Conversion thread was aborted" "$bw_log" || fail "the log file lacks the watchdog's end"
key "$MAIN" alt+1
shot batch-log "$MAIN"
bw_delete_last

step "a long run paused, skipped and aborted from the progress window"
mkdir -p "$WORK/many"
# Enough documents that the run lasts several seconds on a fast machine.
bw_count=20000
bw_page=$(cat "$root/samples/notes.html")
for i in $(seq 1 $bw_count); do printf '%s\n' "$bw_page" >"$WORK/many/page$i.html"; done
"$PELLUCID" "$WORK/many" || fail "handing over the big folder failed"
sleep 1
key "$MAIN" ctrl+Return
prog=$(wait_window 'HTML Optimization progress') || fail "no progress window"
# Listing the files takes a while on a slow machine; pause once documents
# are being cleaned, so that Abort meets a document in work.
for _ in $(seq 1 150); do
  grep -q "many/page[0-9]*.html\" processed successfully" "$bw_log" 2>/dev/null && break
  sleep 0.2
done
# Clicks a button of the progress window's bottom row; its place is given
# in pixels of the window's 476-pixel width.
bw_button() {
  eval "$(xdotool getwindowgeometry --shell "$prog")"
  xdotool mousemove --window "$prog" $((WIDTH * $1 / 476)) $((HEIGHT - 22)) click 1
}
# Pause/Run until the log stands still while the window is still there.
bw_pause() {
  local before after
  for _ in 1 2 3 4 5 6; do
    bw_button 338
    sleep 0.4
    before=$(wc -l <"$bw_log")
    sleep 0.8
    after=$(wc -l <"$bw_log")
    xdotool search --onlyvisible --name 'HTML Optimization progress' >/dev/null 2>&1 || return 1
    [ "$before" = "$after" ] && return 0
  done
  return 1
}
bw_pause || fail "Pause did not stop the run"
shot batch-progress "$prog"
# Skip ends the document in work and lets the run go on (the tests of the
# window check both exactly). Paused again, the run waits in a document
# while Abort is confirmed, so that Abort meets a document in work however
# fast the machine cleans.
bw_button 425  # Skip
sleep 0.3
bw_pause || fail "Pause after Skip did not stop the run"
key "$prog" alt+a
ask=$(wait_window '^Aborting the process$') || fail "Abort did not ask"
shot batch-abort-question "$ask"
key "$ask" alt+y
bw_closed 'HTML Optimization progress' || fail "the aborted run did not end"
grep -q "User cancelled while processing" "$bw_log" || fail "the log file lacks the cancelled document"
grep -q "was skipped by the user" "$bw_log" || step "(the skip came between two documents)"
done_many=$(grep -c "many/page[0-9]*.html\" processed successfully" "$bw_log" || true)
[ "$done_many" -lt "$bw_count" ] || fail "the run went on after Abort"

step "Item Info of the folder, then the folder goes again"
xdotool mousemove --window "$MAIN" 300 120 click 1
key "$MAIN" End
sleep 0.5
# The page's tab, below the list.
xdotool mousemove --window "$MAIN" 190 474 click 1
sleep 1
shot batch-item-info "$MAIN"
bw_delete_last
key "$MAIN" alt+1
true
