#!/usr/bin/env bash
# `cmake --install` into a scratch root gives every file a desktop needs.
#   install_test.sh BUILD_DIR EXPECTED_FILES
set -euo pipefail
source "$(dirname "$0")/check_installed.sh"
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
DESTDIR=$root cmake --install "$1" --prefix /usr >/dev/null
check_installed "$root" "$2"
echo "installed and valid: $(wc -l <"$2") files"
