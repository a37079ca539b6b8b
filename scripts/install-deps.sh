#!/bin/sh
# Installs the Debian packages the build needs, when any is missing.
set -eu
# The desktop program needs Qt 6 (widgets, tests, the web view), QScintilla,
# and for its tests a virtual display, a window manager and fonts; the
# cluster test needs sshd, GNU parallel and rsync; the Debian package needs
# dpkg-dev, and its checks lintian, appstream, desktop-file-utils, man-db and
# debootstrap (with wget).
packages="cmake make g++ libgtest-dev libgmock-dev libcli11-dev libicu-dev
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev libqscintilla2-qt6-dev
  libgl1-mesa-dri fonts-dejavu-core xvfb xauth openbox xdotool imagemagick
  libcurl4-openssl-dev libssl-dev openssh-server parallel rsync dpkg-dev
  lintian appstream desktop-file-utils man-db debootstrap wget $*"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  # shellcheck disable=SC2086
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
