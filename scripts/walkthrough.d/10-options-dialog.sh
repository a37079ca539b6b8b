# The cleaning options dialog: the options of the folder "folder one", a
# tag list changed in the items editor, a template saved, a run of that
# item, and the change found in the result, the project and options.ini.
# Sourced by scripts/walkthrough.sh with the program running.

options_text() {
  local f=$PELLUCID_SETTINGS_DIR/options.ini
  if head -c2 "$f" | od -An -tx1 | grep -q 'ff fe'; then iconv -f UTF-16 -t UTF-8 "$f"; else cat "$f"; fi
}

step "options: find the row of \"folder one\" by its name in the saved project"
key "$MAIN" ctrl+s
sleep 0.5
saved=$(project_text | tr -d '\r')
folder_row=$(awk '
  /^\[/ { section = $0; next }
  !found && section ~ /^\[Batch\.Items\.[0-9]+\.RI\]$/ && /^InputFileName=.*\/folder%0020one\/?$/ {
    n = section; sub(/^\[Batch\.Items\./, "", n); sub(/\.RI\]$/, "", n); print n; found = 1 }' <<<"$saved")
[ -n "$folder_row" ] || fail "the project has no item for \"folder one\""
key "$MAIN" Home
for _ in $(seq 1 "$folder_row"); do xdotool key Down; done

step "options: Edit Selected (Space) on the folder item"
key "$MAIN" space
dlg=$(wait_window '^HTML Optimization Options') || fail "the options dialog did not open"
xdotool windowsize "$dlg" 680 500
shot options-general "$dlg"
# Overwrite without prompt: the run below asks nothing about the results.
key "$dlg" alt+p

key "$dlg" ctrl+Tab
shot options-deletions "$dlg"
step "options: \"Delete outer HTML\" gets PRE through the items editor"
key "$dlg" alt+o Tab space
items=$(wait_window '^Items Editor$') || fail "the items editor did not open"
key "$items" KP_Add
ask=$(wait_window '^Delete outer HTML$') || fail "the add box did not open"
xdotool type --delay 40 "PRE"
key "$ask" Return
sleep 0.5
shot options-items-editor "$items"
key "$items" Return
sleep 0.5
xdotool search --onlyvisible --name '^Items Editor$' >/dev/null 2>&1 && fail "the items editor stayed open"

for page in replacements actions batch msword; do
  key "$dlg" ctrl+Tab
  shot "options-$page" "$dlg"
done
key "$dlg" ctrl+Tab  # back to General

step "options: save the settings as the template \"Walk template\""
key "$dlg" alt+t Tab space
editor=$(wait_window '^Template data editor$') || fail "the template data editor did not open"
xdotool type --delay 40 "Walk template"
key "$editor" Tab
xdotool type --delay 20 "Keeps preformatted blocks out of the results."
shot options-template-editor "$editor"
key "$editor" alt+o
sleep 0.5
xdotool search --onlyvisible --name '^Template data editor$' >/dev/null 2>&1 && fail "the template data editor stayed open"
grep -q "TemplateName=Walk%0020template" <<<"$(options_text)" || fail "options.ini lacks the new template"

key "$dlg" Return
sleep 0.5
xdotool search --onlyvisible --name '^HTML Optimization Options' >/dev/null 2>&1 && fail "the options dialog stayed open"

step "options: Optimize ALL runs the folder with the new list"
key "$MAIN" ctrl+s
sleep 0.5
saved=$(project_text | tr -d '\r')
grep -q "^DeleteOuterHTML=PRE" <<<"$saved" || fail "the project file lacks the changed list"
grep -q "^TemplateName=Walk%0020template" <<<"$saved" || fail "the project file lacks the template's name"
result="$WORK/docs/folder one/notes copy.html"
key "$MAIN" ctrl+Return
# (The result replaces the input: for a moment there is no file at all.)
for _ in $(seq 1 100); do
  [ -f "$result" ] && ! grep -q "make install" "$result" && break
  sleep 0.2
done
[ -f "$result" ] || fail "the run left no result"
grep -q "make install" "$result" && fail "the result still holds the PRE block"
shot options-after-run "$MAIN"
