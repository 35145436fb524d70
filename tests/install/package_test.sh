#!/usr/bin/env bash
# The Debian package holds what `cmake --install` installs and names the
# libraries and fonts the program needs.
#   package_test.sh BUILD_DIR EXPECTED_FILES
set -euo pipefail
source "$(dirname "$0")/check_installed.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack -G DEB --config "$1/CPackConfig.cmake" -B "$work" >/dev/null
debs=("$work"/varnok_*.deb)
[[ -f ${debs[0]} ]] || fail "no package made"
deb=${debs[0]}
dpkg-deb -x "$deb" "$work/root"
check_installed "$work/root" "$2"
[[ $(dpkg-deb -f "$deb" Package) == varnok ]] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for needed in fonts-noto-cjk qt6-translations-l10n libqt6widgets6 libqt6gui6 libqt6core6 libavcodec59 \
  libavformat59 libswscale6 libavutil57 libjpeg62-turbo libx11-6 libqt6keychain1 libsecret-1-0; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed: $depends"
done
# Local cameras are read directly: FFmpeg's device library is not needed.
if grep -q libavdevice <<<"$depends"; then fail "Depends names libavdevice: $depends"; fi
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $depends"
