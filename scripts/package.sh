#!/usr/bin/env bash
# Builds the Debian package of Varnok, build-package/varnok_VERSION_ARCH.deb,
# for `sudo apt install ./varnok_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
ensure_packages "${VARNOK_BUILD_PACKAGES[@]}" "${VARNOK_PACKAGE_PACKAGES[@]}"

cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DVARNOK_BUILD_TESTS=OFF -DVARNOK_BUILD_BENCH=OFF >/dev/null
cmake --build build-package -j2
(cd build-package && cpack -G DEB >/dev/null)
ls build-package/varnok_*.deb
