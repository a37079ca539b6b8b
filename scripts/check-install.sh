#!/usr/bin/env bash
# Installs a build into a staging folder and checks that every file lands in
# its standard place and is what it claims to be.
#
# usage: check-install.sh BUILD_DIR
set -euo pipefail

build=${1:?usage: check-install.sh BUILD_DIR}
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT

DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null

fail() { echo "check-install.sh: $*" >&2; exit 1; }
root=$stage/usr
for f in bin/pellucid-cli share/man/man1/pellucid-cli.1 \
         share/bash-completion/completions/pellucid-cli \
         share/applications/pellucid.desktop \
         share/icons/hicolor/scalable/apps/pellucid.svg; do
  [[ -f $root/$f ]] || fail "missing $f"
done
[[ -x $root/bin/pellucid-cli ]] || fail "bin/pellucid-cli is not executable"

# The installed program runs and cleans.
out=$(printf '<p>a  b</p>\n<!-- c -->' | "$root/bin/pellucid-cli" clean - 2>/dev/null)
[[ -n $out && $out != *"<!--"* ]] || fail "installed pellucid-cli does not clean: $out"
"$root/bin/pellucid-cli" --version | grep -q '^pellucid-cli ' || fail "no version"

# The manual page renders and names the program; the completion loads in bash.
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$root/share/man/man1/pellucid-cli.1" 2>/dev/null | grep -q 'pellucid-cli' ||
    fail "the manual page does not render"
fi
grep -q '^\.TH PELLUCID-CLI 1' "$root/share/man/man1/pellucid-cli.1" || fail "no .TH line"
bash -c "_init_completion() { return 0; }; source '$root/share/bash-completion/completions/pellucid-cli'; complete -p pellucid-cli" |
  grep -q _pellucid_cli || fail "the completion does not register"

# Desktop entry: the keys a menu needs; the icon it names is installed.
entry=$root/share/applications/pellucid.desktop
for key in Type=Application Name=Pellucid Exec=pellucid Icon=pellucid MimeType=text/html; do
  grep -q "^$key" "$entry" || fail "desktop entry lacks $key"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop entry does not validate"
fi
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/pellucid.svg" || fail "icon is not SVG"
echo "check-install.sh: all files installed into $stage/usr"
