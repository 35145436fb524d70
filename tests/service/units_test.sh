#!/usr/bin/env bash
# The user and the system unit as systemd reads them, starting the built
# varnokd: `verify` finds no fault in either, `exposure` rates the system
# unit's hardening at 2.0 or lower.
#   units_test.sh SOURCE_DIR VARNOKD verify|exposure
# Exits 77, skipped, where systemd-analyze is not installed.
set -euo pipefail
source_dir=$1 varnokd=$2 check=$3
command -v systemd-analyze >/dev/null || { echo "no systemd-analyze"; exit 77; }

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake -DVARNOKD="$varnokd" -DOUTPUT="$work" -P "$source_dir/data/systemd/configure_units.cmake"

# Prints what systemd says of a unit; it warns of unknown keys and values it
# ignores with a success status, so any line at all is a fault.
verify() {
  local said
  said=$("$@" 2>&1) || fail "$*: $said"
  [[ -z $said ]] || fail "$*: $said"
}

case $check in
verify)
  # Documentation=man:varnokd(8) is looked up with man: the page as installed.
  mkdir -p "$work/man/man8" "$work/runtime"
  chmod 700 "$work/runtime"
  ln -s "$source_dir/man/varnokd.8" "$work/man/man8/"
  export MANPATH=$work/man XDG_RUNTIME_DIR=$work/runtime
  verify systemd-analyze verify "$work/system/varnok.service"
  verify systemd-analyze --user verify "$work/user/varnok.service"
  echo "both units verified"
  ;;
exposure)
  rating=$(systemd-analyze security --offline=yes --no-pager "$work/system/varnok.service" 2>&1) || fail "$rating"
  level=$(sed -n 's/.*Overall exposure level for varnok.service: \([0-9.]*\).*/\1/p' <<<"$rating")
  [[ -n $level ]] || fail "no overall exposure level in: $rating"
  awk -v level="$level" 'BEGIN { exit !(level <= 2.0) }' || fail "exposure $level, above 2.0: $rating"
  echo "system unit exposure: $level"
  ;;
*) fail "unknown check $check" ;;
esac
