#!/bin/bash
# Runs a test program on a message bus of its own, in a home of its own, so
# that it never meets the user's keyring: with-keyring unlocks a new keyring
# there, none leaves the bus without a Secret Service. The bus starts no
# service by itself.
# Usage: keyring_session.sh with-keyring|none PROGRAM [ARGUMENT...]
set -euo pipefail

if [[ ${1:-} != inside ]]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  cat >"$home/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <auth>EXTERNAL</auth>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
  HOME=$home dbus-run-session --config-file="$home/bus.conf" -- bash "$0" inside "$@"
  exit
fi

shift
keyring=$1
shift
export XDG_RUNTIME_DIR=$HOME/run XDG_DATA_HOME=$HOME/data XDG_CONFIG_HOME=$HOME/config XDG_CACHE_HOME=$HOME/cache
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
unset XDG_CURRENT_DESKTOP DISPLAY WAYLAND_DISPLAY
if [[ $keyring == with-keyring ]]; then
  printf 'keyring of the test' | gnome-keyring-daemon --unlock --components=secrets --daemonize >/dev/null
fi
"$@"
