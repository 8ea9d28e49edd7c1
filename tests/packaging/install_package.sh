#!/usr/bin/env bash
# Installs the Debian package into a throwaway root with dpkg (the machine's own libraries
# satisfy its computed dependencies), plays a shipped model to the end with the installed game
# as a player would, voxelizes a fixture with the installed tool, then purges the package: only
# the player's data folder may be left.
# Usage: install_package.sh PACKAGE_DIR WORK_DIR FIXTURE_DIR
set -euo pipefail
deb=$(ls "$1"/tessera_*.deb)
work=$2 fixtures=$3
command -v dpkg >/dev/null || { echo "install: dpkg is missing"; exit 77; }
dpkg=(dpkg)
if [[ $(id -u) -ne 0 ]]; then
  command -v fakeroot >/dev/null || { echo "install: not root and no fakeroot"; exit 77; }
  dpkg=(fakeroot dpkg --force-not-root)
fi
fail() { echo "install: $*"; exit 1; }

# Every computed dependency is met here, so the package would install on this Debian for real.
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'libsdl2-2.0-0' <<<"$depends" || fail "the dependencies were not computed: $depends"
IFS=',' read -ra wanted <<<"$depends"
for want in "${wanted[@]}"; do
  read -r name op version <<<"$(sed -E 's/[()]//g' <<<"$want")"
  have=$(dpkg-query -W -f='${Version}' "$name" 2>/dev/null) || fail "dependency $name is not installed"
  [[ -z $op ]] || dpkg --compare-versions "$have" "$op" "$version" || fail "dependency $want: have $have"
done

rm -rf "$work"
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers" "$root/tmp"
touch "$root/var/lib/dpkg/status"
"${dpkg[@]}" --root="$root" --force-depends -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i failed"; }
for f in usr/games/tessera usr/games/tessera-voxelize usr/share/tessera/packs.json \
  usr/share/applications/org.tessera.Tessera.desktop usr/share/metainfo/org.tessera.Tessera.metainfo.xml \
  usr/share/icons/hicolor/16x16/apps/org.tessera.Tessera.png usr/share/icons/hicolor/256x256/apps/org.tessera.Tessera.png \
  usr/share/man/man6/tessera.6.gz usr/share/man/man1/tessera-voxelize.1.gz usr/share/doc/tessera/copyright \
  usr/share/doc/tessera/changelog.gz; do
  [[ -e $root/$f ]] || fail "the package did not install $f"
done

# A player of this root: nothing points the game at the source tree or a chosen data folder.
unset TESSERA_ASSETS_DIR TESSERA_DATA_DIR XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
export HOME=$root/home/player TMPDIR=$root/tmp
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export MESA_SHADER_CACHE_DISABLE=true  # the driver's cache is not the game's to leave behind
mkdir -p "$HOME"
data=$HOME/.local/share/tessera

out=$("$root/usr/games/tessera" --headless --seconds 1 2>&1) || { echo "$out"; fail "the headless run failed"; }
grep -qx "assets folder: $root/usr/share/tessera" <<<"$out" || { echo "$out"; fail "the game did not find its installed content"; }
grep -qx "data folder: $data" <<<"$out" || { echo "$out"; fail "the game did not use the player's data folder"; }

out=$("$root/usr/games/tessera" --headless --autoplay --pack Toys --model Player --data-dir "$data" 2>&1) ||
  { echo "$out"; fail "the autoplay run failed"; }
echo "$out" | grep '^autoplay:'
grep -q '^autoplay: Toys / Player completed: \([0-9]*\) of \1 cubes painted' <<<"$out" || fail "the model was not completed"
[[ -n $(ls "$data/Resources/Data/" 2>/dev/null) ]] || fail "no save in $data"

mkdir -p "$work/made"
out=$("$root/usr/games/tessera-voxelize" "$fixtures/two-boxes.obj" -o "$work/made/TwoBoxes.tmodel" --resolution 8 \
  --grid --drop-hidden --picture "$work/made/TwoBoxes.png" 2>&1) || { echo "$out"; fail "the voxelizer failed"; }
echo "$out"
grep -q '2 colour groups' <<<"$out" || fail "the voxelizer did not keep the two colours"
[[ -s $work/made/TwoBoxes.png ]] || fail "no stock picture"

"${dpkg[@]}" --root="$root" --purge tessera >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge failed"; }
# Left: dpkg's own database, the player's data folder and the folders this script made.
left=$(cd "$root" && find . -mindepth 1 \( -path ./var/lib/dpkg -o -path ./home/player/.local/share/tessera \) -prune \
  -o -print | sort | tr '\n' ' ')
expected="./home ./home/player ./home/player/.local ./home/player/.local/share ./tmp ./var ./var/lib "
[[ $left == "$expected" ]] || fail "left behind after removal: $left"
[[ -f $data/settings.json ]] || fail "the player's data folder went with the package"
echo "install: installed, played, voxelized and removed cleanly"
