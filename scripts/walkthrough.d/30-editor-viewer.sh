# Steps of the source editor and the built-in browser: open a cleaned
# result in the editor, edit it, look at it in the browser, find and
# replace, go to a line, save it in another encoding, reload it after an
# outside change, the result viewer with Follow selection and the editor
# settings. Sourced by scripts/walkthrough.sh.

ev_result=$WORK/docs/recipes.html
[ -f "$ev_result" ] || fail "no cleaned recipes.html to edit"
ev_saved=$WORK/docs/recipes-utf16.html
rm -f "$ev_saved"

# Shows page N of the main window (View menu, "&N. ...").
ev_page() {
  key "$MAIN" alt+v
  sleep 0.4
  xdotool key "$1"
  sleep 0.5
}
# Clicks into the lower half of the main window, where the pages are.
ev_click_pages() {
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + HEIGHT - 70)) click 1
  sleep 0.3
}

step "the source page: open the cleaned result (Ctrl+O in the editor)"
xdotool windowsize "$MAIN" 1100 780
ev_page 3
sleep 0.5
shot editor-empty "$MAIN"
key "$MAIN" ctrl+o
ev_dialog=$(wait_window 'Select file to open') || fail "the open dialog did not appear"
sleep 0.5
xdotool type --delay 5 "$ev_result"
xdotool key Return
sleep 1
step "edit: a new paragraph at the end"
key "$MAIN" ctrl+End
xdotool type --delay 5 '<p class="note">Edited in the built-in editor</p>'
sleep 0.5
shot editor-highlighting "$MAIN"

step "the browser shows the unsaved text (Alt+4)"
ev_page 4
sleep 3
shot viewer-browser "$MAIN"

step "find (Ctrl+F), replace (Ctrl+R) and go to line (Ctrl+G)"
ev_page 3
sleep 0.3
ev_click_pages
key "$MAIN" ctrl+Home
key "$MAIN" ctrl+f
ev_dialog=$(wait_window 'Find/Replace Text') || fail "the find dialog did not appear"
xdotool type --delay 5 'recipe'
shot editor-find "$ev_dialog"
xdotool key Escape
sleep 0.3
key "$MAIN" ctrl+r
ev_dialog=$(wait_window 'Find/Replace Text') || fail "the replace dialog did not appear"
xdotool type --delay 5 'Edited'
xdotool key Tab
xdotool type --delay 5 'Changed'
shot editor-replace "$ev_dialog"
xdotool key alt+a
sleep 0.5
key "$MAIN" ctrl+g
ev_dialog=$(wait_window 'Go To Line Number') || fail "the go-to-line dialog did not appear"
xdotool type --delay 5 '3'
shot editor-goto-line "$ev_dialog"
xdotool key Return
sleep 0.3

step "save in another encoding (the source pop-up)"
ev_click_pages
xdotool click 3
sleep 0.5
# View in browser, external browser, external program, New, Open, Recent
# Files, Save, Save As, Save in another encoding.
for _ in 1 2 3 4 5 6 7 8 9; do xdotool key Down; done
xdotool key Return
ev_dialog=$(wait_window '^Select encoding$') || fail "the encoding dialog did not appear"
sleep 0.3
xdotool type --delay 5 'UTF-16(LSB)'
sleep 0.3
shot editor-encoding "$ev_dialog"
xdotool key Return
ev_dialog=$(wait_window 'Select file to save') || fail "the save dialog did not appear"
sleep 0.5
xdotool key ctrl+a
xdotool type --delay 5 "$ev_saved"
xdotool key Return
sleep 1
# The reminder about the encoding attribute.
xdotool key Return
sleep 0.5
[ -f "$ev_saved" ] || fail "saving in another encoding wrote no file"
head -c2 "$ev_saved" | od -An -tx1 | grep -q 'ff fe' || fail "the saved file is not UTF-16 LE"
grep -q 'Changed in the built-in editor' <<<"$(iconv -f UTF-16 -t UTF-8 "$ev_saved")" || fail "the replacement is not in the saved file"

step "an outside change asks to reload"
printf '\n\0<\0!\0-\0-\0 \0o\0u\0t\0s\0i\0d\0e\0 \0-\0-\0>\0' >>"$ev_saved"
sleep 1
xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
ev_box=
for _ in $(seq 1 50); do
  ev_box=$(xdotool search --onlyvisible --name '^Pellucid$' 2>/dev/null | grep -vx "$MAIN" | tail -1) || true
  [ -n "$ev_box" ] && break
  sleep 0.2
done
[ -n "$ev_box" ] || fail "no reload question after the outside change"
shot editor-reload-question
key "$ev_box" Return
sleep 0.5
grep -q 'outside' <<<"$(iconv -f UTF-16 -t UTF-8 "$ev_saved")" || fail "the outside change is gone" 
sleep 0.5

step "back to the file list"
ev_page 1
eval "$(xdotool getwindowgeometry --shell "$MAIN")"
xdotool mousemove --sync $((X + 200)) $((Y + 120)) click 1
xdotool windowsize "$MAIN" 1100 640
sleep 0.3

step "Inspect Result (Ctrl+I): the result viewer of the selected item"
# The first row of the list (a file cleaned by the first run).
xdotool mousemove --window "$MAIN" 300 85 click 1
sleep 0.3
key "$MAIN" ctrl+i
ev_viewer=$(wait_window '^Pellucid - ') || fail "the result viewer did not open"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$ev_viewer")"
# "Follow selection" at the right end of the page row, then the last row
# of the statistics.
xdotool mousemove --window "$ev_viewer" $((WIDTH - 100)) 145 click 1
sleep 0.3
xdotool mousemove --window "$ev_viewer" 200 60 click 1
xdotool key End
sleep 1
shot viewer-result "$ev_viewer"
key "$ev_viewer" alt+2
sleep 2
shot viewer-result-browser "$ev_viewer"

step "the editor settings (Alt+E in the result viewer), page by page"
key "$ev_viewer" alt+e
ev_dialog=$(wait_window 'Editor Settings') || fail "the editor settings did not open"
sleep 0.5
ev_page_names=(display edit highlight)
for i in 0 1 2; do
  # The page buttons are stacked at the dialog's left.
  xdotool mousemove --window "$ev_dialog" 50 $((25 + 30 * i)) click 1
  shot "editor-settings-${ev_page_names[$i]}" "$ev_dialog"
done
key "$ev_dialog" Escape
sleep 0.5
key "$ev_viewer" Escape
sleep 0.5
if xdotool search --onlyvisible --name '^Pellucid - ' >/dev/null 2>&1; then
  fail "Esc left the result viewer open"
fi
