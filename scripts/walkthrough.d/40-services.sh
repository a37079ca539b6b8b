# Steps of the service windows: About, system information, debug log
# settings and an update check against a local server. They run in a second
# program of their own (own settings and runtime folders, started with
# /showdebugmenu and with the update address of the local server), so that
# they neither depend on nor change what the main program shows; both that
# program and the server are stopped again at the end.

svc=$WORK/services
mkdir -p "$svc/site" "$svc/settings" "$svc/run"
chmod 700 "$svc/run"

# A release that announces a newer version than the one running.
printf '#!/bin/sh\necho release\n' >"$svc/site/pellucid-99.0.deb"
scripts_dir=$root/scripts
"$scripts_dir/sign-update.sh" --new-key "$svc/private.pem" "$svc/public.pem"
fields=$("$scripts_dir/sign-update.sh" "$svc/private.pem" "$svc/site/pellucid-99.0.deb")
printf 'Version 99.0: everything is faster.\n' >"$svc/site/changes.txt"
printf 'You may use it.\n' >"$svc/site/license.txt"

python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$svc/site" >"$svc/server.log" 2>&1 &
svc_server=$!
pids+=($svc_server)
svc_port=""
for _ in $(seq 1 50); do
  svc_port=$(sed -n 's/.*port \([0-9]*\).*/\1/p' "$svc/server.log" | head -1)
  [ -n "$svc_port" ] && break
  sleep 0.1
done
[ -n "$svc_port" ] || fail "the update server did not start"
base=http://127.0.0.1:$svc_port
{
  printf '[Main]\nIsBeta=0\nMajorVersion=99\nMinorVersion=0\nRelease=0\nBuild=1\n'
  printf 'InstallFileURL=%s/pellucid-99.0.deb\n%s\n' "$base" "$fields"
  printf 'LicenseAgreementURL=%s/license.txt\nLicenseAgreementSize=16\nLicenseAgreementIsRTF=0\n' "$base"
  printf 'ChangeInfoFileURL=%s/changes.txt\nChangeInfoIsRTF=0\n' "$base"
} >"$svc/site/update_info.ini"
printf '[Root]\nFollowSelection=False\n\n[Root.WebUpdater]\nAutoUpdate=False\nUpdateFileURL=%s/update_info.ini\nPublicKeyFile=%s\n' \
  "$base" "$svc/public.pem" >"$svc/settings/settings.ini"

step "a second program with its own settings and the debug menu"
PELLUCID_SETTINGS_DIR=$svc/settings XDG_RUNTIME_DIR=$svc/run "$PELLUCID" /showdebugmenu "/settings=$svc/settings/settings.ini" \
  >>"$WORK/pellucid.log" 2>&1 &
svc_pid=$!
pids+=($svc_pid)
svc_main=""
for _ in $(seq 1 100); do
  svc_main=$(xdotool search --all --onlyvisible --pid "$svc_pid" --name '^Pellucid$' 2>/dev/null | head -1) || true
  [ -n "$svc_main" ] && break
  sleep 0.2
done
[ -n "$svc_main" ] || fail "the second program did not show its main window"

step "About (Help, About)"
key "$svc_main" alt+h
sleep 0.4
xdotool key Up Return
about=$(wait_window '^Pellucid - About') || fail "the About window did not open"
shot services-about "$about"

step "System information (System Info button)"
key "$about" shift+Tab space
info=$(wait_window '^Pellucid - System Info') || fail "the system information window did not open"
xdotool windowsize "$info" 760 560
shot services-sysinfo "$info"
key "$info" Escape
sleep 0.5
key "$about" Escape
sleep 0.5
xdotool search --onlyvisible --name '^Pellucid - About' >/dev/null 2>&1 && fail "the About window stayed open"

step "Debug log settings (Help, Debug Log Options)"
key "$svc_main" alt+h
sleep 0.4
xdotool key Down Return
debug=$(wait_window '^Debug Log Settings') || fail "the debug log settings did not open"
shot services-debuglog "$debug"
key "$debug" Escape
sleep 0.5

step "Check for updates against the local server"
key "$svc_main" alt+h
sleep 0.4
xdotool key Up Up Return
prompt=$(wait_window '^Pellucid update\.\.\.') || fail "the update prompt did not open"
shot services-update "$prompt"
# "Do not update": nothing further is fetched.
key "$prompt" Escape
sleep 1
xdotool search --onlyvisible --name '^Updating Pellucid' >/dev/null 2>&1 && fail "the update progress stayed open"
grep -q 'GET /pellucid-99.0.deb' "$svc/server.log" && fail "the release was fetched without consent"

step "second program and update server stopped"
kill -TERM "$svc_pid"
for _ in $(seq 1 50); do kill -0 "$svc_pid" 2>/dev/null || break; sleep 0.2; done
kill -0 "$svc_pid" 2>/dev/null && fail "the second program did not end"
kill "$svc_server" 2>/dev/null || true
wait "$svc_server" 2>/dev/null || true
xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1 || true
