#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators (offline), and every place
# that states the version (CMake, the Debian changelog, the metainfo's newest release) agrees.
# Usage: desktop_files.sh SOURCE_ROOT VERSION
set -euo pipefail
packaging=$1/packaging version=$2
for tool in desktop-file-validate appstreamcli dpkg-parsechangelog; do
  command -v $tool >/dev/null || { echo "desktop files: $tool is missing"; exit 77; }
done
desktop-file-validate "$packaging"/*.desktop
appstreamcli validate --no-net --pedantic "$packaging"/*.metainfo.xml

fail=0
changelog=$(dpkg-parsechangelog -l "$packaging/changelog" -S Version)
release=$(grep -o '<release version="[^"]*"' "$packaging"/*.metainfo.xml | head -1 | cut -d'"' -f2)
for pair in "changelog:$changelog" "metainfo:$release"; do
  [[ ${pair#*:} == "$version" ]] || { echo "desktop files: the ${pair%%:*} says ${pair#*:}, CMake says $version"; fail=1; }
done
# The entry launches a program that is installed and shows an icon that is made.
grep -qx 'Exec=tessera' "$packaging"/*.desktop || { echo "desktop files: Exec is not tessera"; fail=1; }
icon=$(sed -n 's/^Icon=//p' "$packaging"/*.desktop)
[[ "$icon.desktop" == "$(basename "$packaging"/*.desktop)" ]] || { echo "desktop files: the icon $icon is not named after the entry"; fail=1; }
exit $fail
