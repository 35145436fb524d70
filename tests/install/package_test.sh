#!/usr/bin/env bash
# The Debian package holds what `cmake --install` installs, names the
# libraries and fonts the program needs and, installed into a clean root,
# makes the system user of the system unit and enables no unit.
#   package_test.sh BUILD_DIR EXPECTED_FILES
# Exits 77, skipped, after the other checks when not root: dpkg runs the
# package's scripts in the root through chroot.
set -euo pipefail
source "$(dirname "$0")/check_installed.sh"
source "$(dirname "$0")/clean_root.sh"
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

# The user varnok, at home in /var/lib/varnok and in video for the cameras,
# once however often the package is installed.
check_system_user() {
  local root=$1 home
  install_into "$root" "$deb" || fail "installing into $root"
  install_into "$root" "$deb" || fail "installing again into $root"
  [[ $(grep -c '^varnok:' "$root/etc/passwd") == 1 ]] || fail "no single user varnok: $(cat "$root/etc/passwd")"
  home=$(grep '^varnok:' "$root/etc/passwd" | cut -d: -f6)
  [[ $home == /var/lib/varnok ]] || fail "varnok's home is $home"
  grep -qE '^video:[^:]*:44:(.*,)?varnok(,|$)' "$root/etc/group" || fail "varnok is not in video: $(cat "$root/etc/group")"
  [[ ! -e $root/etc/systemd ]] || fail "the package enabled a unit: $(find "$root/etc/systemd")"
}
if ((EUID != 0)); then
  echo "not root: the package's system user is not checked"
  exit 77
fi
# systemd-sysusers makes it where systemd is installed, adduser elsewhere.
make_clean_root "$work/sysusers" /usr/bin/systemd-sysusers
check_system_user "$work/sysusers"
make_clean_root "$work/adduser" /usr/bin/getent /usr/sbin/{useradd,groupadd,usermod,nologin} /usr/bin/gpasswd
copy_packages "$work/adduser" adduser perl-base
check_system_user "$work/adduser"
echo "the package makes the user varnok, in video, with systemd-sysusers and with adduser"
