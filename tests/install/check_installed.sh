# Checks a tree that holds Varnok installed under /usr: the files, the
# desktop entry, the AppStream data, the icons, the manual pages and the
# systemd units.
# Sourced by the install and package tests; `fail` says what is wrong.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# PNG width and height from the IHDR chunk, as "WxH".
png_size() {
  local hex
  hex=$(od -An -tx1 -j16 -N8 "$1" | tr -d ' \n')
  echo "$((16#${hex:0:8}))x$((16#${hex:8:8}))"
}

check_installed() {
  local root=$1 expected=$2
  diff -u "$expected" <(cd "$root" && find . -type f | sed 's|^\.||' | sort) || fail "installed files differ"
  desktop-file-validate "$root/usr/share/applications/org.varnok.Varnok.desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.varnok.Varnok.metainfo.xml" >/dev/null ||
    fail "AppStream metainfo: $(appstreamcli validate --no-net "$root/usr/share/metainfo/org.varnok.Varnok.metainfo.xml")"
  local hook
  for hook in ntfy mail webhook; do
    [[ -x $root/usr/share/varnok/hooks/$hook ]] || fail "the $hook hook is not executable"
  done
  local png size
  for png in "$root"/usr/share/icons/hicolor/*x*/apps/varnok.png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    [[ $(png_size "$png") == "$size" ]] || fail "$png is $(png_size "$png"), not $size"
  done
  local unit
  for unit in user system; do
    grep -qx "ExecStart=/usr/bin/varnokd" "$root/usr/lib/systemd/$unit/varnok.service" ||
      fail "the $unit unit does not start /usr/bin/varnokd"
  done
  local file page shown warnings
  for file in man1/varnok.1 man1/varnok-detect.1 man1/varnok-repair.1 man8/varnokd.8; do
    page=$(basename "$file" | cut -d. -f1)
    # The pages quote the window's Chinese captions: read them as UTF-8,
    # whatever the locale of the machine.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/$file" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "man page $page: $warnings"
    shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$root/usr/share/man/$file" 2>/dev/null)
    grep -q "^NAME" <<<"$shown" || fail "man page $page renders no NAME"
    grep -qE "^ *$page +- " <<<"$shown" || fail "man page $page does not name $page"
  done
}
