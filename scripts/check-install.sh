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
gui=false
[[ -e $root/bin/pellucid ]] && gui=true
pages=(pellucid-cli)
$gui && pages+=(pellucid)
for f in bin/pellucid-cli share/bash-completion/completions/pellucid-cli \
         share/applications/pellucid.desktop \
         share/icons/hicolor/scalable/apps/pellucid.svg \
         share/doc/pellucid/changelog.gz share/doc/pellucid/copyright \
         "${pages[@]/#/share/man/man1/}"; do
  [[ $f != share/man/* ]] || f=$f.1.gz
  [[ -f $root/$f ]] || fail "missing $f"
done
[[ -x $root/bin/pellucid-cli ]] || fail "bin/pellucid-cli is not executable"

# The installed program runs and cleans.
out=$(printf '<p>a  b</p>\n<!-- c -->' | "$root/bin/pellucid-cli" clean - 2>/dev/null)
[[ -n $out && $out != *"<!--"* ]] || fail "installed pellucid-cli does not clean: $out"
version=$("$root/bin/pellucid-cli" --version | sed -n 's/^pellucid-cli \([^ ]*\).*/\1/p')
[[ -n $version ]] || fail "no version"

# The manual pages are compressed, render and name their program; the
# completion loads in bash.
for page in "${pages[@]}"; do
  file=$root/share/man/man1/$page.1.gz
  gzip -t "$file" || fail "$page.1.gz is not compressed"
  title=${page^^}
  zcat "$file" | grep "^\.TH $title 1" >/dev/null || fail "$page.1.gz has no .TH line"
  if command -v man >/dev/null; then
    MANWIDTH=80 man -l "$file" 2>/dev/null | grep "^ *$page - " >/dev/null || fail "the manual page of $page does not render"
  fi
done
bash -c "_init_completion() { return 0; }; source '$root/share/bash-completion/completions/pellucid-cli'; complete -p pellucid-cli" |
  grep -q _pellucid_cli || fail "the completion does not register"

# The change log's latest entry is this version.
zcat "$root/share/doc/pellucid/changelog.gz" | head -1 | grep -q "^pellucid ($version) " ||
  fail "the change log does not start with version $version"

# Desktop entry: the keys a menu needs; the icon it names is installed.
entry=$root/share/applications/pellucid.desktop
for key in Type=Application Name=Pellucid Exec=pellucid Icon=pellucid MimeType=text/html; do
  grep -q "^$key" "$entry" || fail "desktop entry lacks $key"
done
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop entry does not validate"
fi
grep -q '<svg' "$root/share/icons/hicolor/scalable/apps/pellucid.svg" || fail "icon is not SVG"
# Each rendered icon is a PNG of the size its folder names.
for size in 16 22 24 32 48 64 128 256; do
  png=$root/share/icons/hicolor/${size}x${size}/apps/pellucid.png
  [[ -f $png ]] || fail "missing icon ${size}x${size}"
  header=$(od -An -tx1 -N24 "$png" | tr -d ' \n')
  [[ $header == 89504e470d0a1a0a* ]] || fail "icon ${size}x${size} is not PNG"
  dims=$(printf '%d %d' "0x${header:32:8}" "0x${header:40:8}")
  [[ $dims == "$size $size" ]] || fail "icon ${size}x${size} is $dims pixels"
done

# The AppStream description: valid, naming the installed desktop entry and
# this version as its latest release.
if $gui; then
  meta=$(ls "$root"/share/metainfo/*.metainfo.xml 2>/dev/null) || fail "missing the AppStream file"
  grep -q '<launchable type="desktop-id">pellucid.desktop</launchable>' "$meta" ||
    fail "the AppStream file does not launch pellucid.desktop"
  grep -m1 '<release ' "$meta" | grep -q "version=\"$version\"" ||
    fail "the AppStream file's latest release is not $version"
  if command -v appstreamcli >/dev/null; then
    # The whole tree: the file, and the desktop entry and icon it names.
    appstreamcli validate-tree --no-net --pedantic "$stage" >/dev/null ||
      fail "the AppStream file does not validate with the installed files"
  fi
fi
echo "check-install.sh: all files installed into $stage/usr"
