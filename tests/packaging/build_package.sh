#!/usr/bin/env bash
# Builds the Debian package from this build folder with CPack, into OUT_DIR (emptied first), for
# the package tests that follow. Usage: build_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$1 out=$2
command -v dpkg-shlibdeps >/dev/null || { echo "package: dpkg-shlibdeps (dpkg-dev) is missing"; exit 77; }
rm -rf "$out"
mkdir -p "$out"
(cd "$build" && cpack -G DEB -B "$out") >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
ls "$out"/tessera_*.deb
