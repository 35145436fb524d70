# Installs the Debian packages Varnok needs when any of them is missing.
# Sourced by run.sh and test.sh.

VARNOK_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  qt6-base-dev qtkeychain-qt6-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
  libjpeg62-turbo-dev libx11-dev libsqlite3-dev libmosquitto-dev
  libpng-dev libsystemd-dev
  fonts-noto-cjk qt6-translations-l10n
)
# CPack's DEB generator runs file to find the programs in the package and
# dpkg-shlibdeps (dpkg-dev, which brings binutils) for their dependencies.
VARNOK_PACKAGE_PACKAGES=(dpkg-dev file)
# The ready event hooks send with curl and write JSON with jq; ffmpeg, when
# there, takes a picture from a finished video.
VARNOK_HOOK_PACKAGES=(curl jq)
# The package test makes the package too. Xvfb and xwininfo (x11-utils) for
# the test that reads the window's class; libXss for the tests that watch the
# screen saver; a private message bus for the sleep inhibitor's tests and,
# with a keyring of its own, for the MQTT password's; OpenCV only for the
# benchmark that sets our measuring step beside its own; an SMTP server and
# msmtp as the sendmail for the mail hook's test; FUSE for a disk that stalls;
# systemd-analyze for the units, and systemd-sysusers and adduser for the
# package's system user.
VARNOK_TEST_PACKAGES=(libgtest-dev libgmock-dev libbenchmark-dev ffmpeg
  mosquitto mosquitto-clients nlohmann-json3-dev openssl
  "${VARNOK_PACKAGE_PACKAGES[@]}" desktop-file-utils appstream man-db
  xvfb xauth x11-utils xdotool libxss-dev dbus-daemon dbus-bin gnome-keyring
  libfuse3-dev fuse3
  libopencv-core-dev libopencv-imgproc-dev
  "${VARNOK_HOOK_PACKAGES[@]}" python3-aiosmtpd msmtp
  systemd adduser)
VARNOK_RUN_PACKAGES=(xvfb xauth "${VARNOK_HOOK_PACKAGES[@]}")

ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if ((${#missing[@]} == 0)); then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=()
  if ((EUID != 0)); then
    sudo=(sudo)
  fi
  # An unattended upgrade on a fresh machine may hold the package lock: wait for it.
  local wait_for_lock=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${wait_for_lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
}
