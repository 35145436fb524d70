#!/usr/bin/env bash
# Builds Varnok and starts the monitor. Arguments are passed to the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/packages.sh
ensure_packages "${VARNOK_BUILD_PACKAGES[@]}" "${VARNOK_RUN_PACKAGES[@]}"

cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_BENCH=OFF -DVARNOK_BUILD_TESTS=OFF >/dev/null
cmake --build build-run -j2

program=(build-run/src/app/varnok "$@")
if [[ " $* " != *" --camera"* ]] && ! compgen -G '/dev/video*' >/dev/null; then
  echo "No camera attached: starting with the demo camera."
  program+=(--camera demo)
fi
if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  echo "No display found: starting the monitor on a virtual X server (xvfb-run)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "${program[@]}"
fi
exec "${program[@]}"
