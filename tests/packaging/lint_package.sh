#!/usr/bin/env bash
# The Debian package passes lintian without errors (warnings and notes are printed, not fatal).
# Usage: lint_package.sh PACKAGE_DIR
set -euo pipefail
command -v lintian >/dev/null || { echo "lint: lintian is missing"; exit 77; }
deb=$(ls "$1"/tessera_*.deb)
# lintian warns when run as root, which the CI machine is.
lintian --fail-on error --tag-display-limit 0 -I "$deb" 2> >(grep -v 'root privileges' >&2)
