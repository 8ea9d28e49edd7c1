#!/usr/bin/env bash
# The real game in a real window: starts it under Xvfb, picks the first model with a click, zooms
# in with a double click, holds the mouse on a cube of the selected colour (found in a screenshot
# by its highlight) and checks from a second screenshot that the cube got painted, then leaves
# the model and checks that the progress was saved.
#
#   window_smoke.sh GAME_BINARY WORK_FOLDER
# Exit 77 (skipped) when Xvfb, xdotool or ImageMagick are missing.
set -uo pipefail
game=$1
work=$2
for tool in Xvfb xdotool /usr/bin/import /usr/bin/convert; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not installed"; exit 77; }
done
rm -rf "$work" && mkdir -p "$work/data" "$work/runtime" && chmod 700 "$work/runtime"
# A player who has been through the tutorial: the test paints at once.
echo '{"FirstLoadGameKey": 1, "TUTORIAL_STEP_SAVE_KEY": 7}' >"$work/data/settings.json"

cleanup() {
  [[ -n "${game_pid:-}" ]] && kill "$game_pid" 2>/dev/null
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

exec 9>"$work/display"
Xvfb -displayfd 9 -screen 0 720x1280x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/runtime"
unset SDL_VIDEODRIVER

"$game" --data-dir "$work/data" >"$work/game.log" 2>&1 &
game_pid=$!
# Poll rather than `search --sync`: a window that comes and goes during the search (SDL probes
# the display) makes xdotool give up with BadWindow.
wid=""
for _ in $(seq 100); do
  wid=$(xdotool search --name '^Tessera$' 2>/dev/null | head -n1)
  [[ -n "$wid" ]] && break
  sleep 0.2
done
[[ -n "$wid" ]] || { echo "FAIL: no game window"; cat "$work/game.log"; exit 1; }
sleep 2

# Clicks and screenshots in the window's own pixels (no window manager: it sits at 0,0).
click() { xdotool mousemove --window "$wid" "$1" "$2" click "${3:-1}"; }
shot() { /usr/bin/import -window "$wid" "$1"; }

click 131 358  # the first model of the gallery
sleep 6        # its cubes are set up in timed batches
xdotool mousemove --window "$wid" 360 640 click --repeat 2 --delay 120 1  # zoom in to the numbers
sleep 1.5

# A 4 × 4 block of highlighted (amber) pixels in the model area, as "x y", or nothing.
find_highlight() {
  /usr/bin/convert "$1" -crop 720x860+0+220 +repage -scale 25% txt:- | awk -F'[ ,:()]+' '
    NR > 1 { r = $3; g = $4; b = $5;
             if (r > 150 && g > 110 && b < 110 && r - b > 90 && g > 0.7 * r && g < 0.92 * r) {
               print $1 * 4 + 2, $2 * 4 + 2 + 220; exit } }'
}

palette=(195 311 427 543 659)
target=""
for attempt in 0 1 2 3 4 5 6 7; do
  shot "$work/before.png"
  target=$(find_highlight "$work/before.png")
  [[ -n "$target" ]] && break
  # A slow machine may still be setting the model up; after that, try the palette's next colour.
  (( attempt >= 3 )) && click "${palette[attempt - 3]}" 1149
  sleep 1
done
[[ -n "$target" ]] || { echo "FAIL: no highlighted cube on screen"; exit 1; }
read -r x y <<<"$target"
echo "painting the cube under ($x, $y)"

xdotool mousemove --window "$wid" "$x" "$y" mousedown 1
sleep 0.6  # longer than the hold that hands a touch to painting
xdotool mouseup 1
sleep 1
shot "$work/after.png"
after=$(/usr/bin/convert "$work/after.png" -crop 1x1+"$x"+"$y" -format '%[pixel:p{0,0}]' info:)
before=$(/usr/bin/convert "$work/before.png" -crop 1x1+"$x"+"$y" -format '%[pixel:p{0,0}]' info:)
echo "pixel before: $before, after: $after"
[[ "$before" != "$after" ]] || { echo "FAIL: the cube did not change"; exit 1; }
if [[ -n "$(find_highlight "$work/after.png" | awk -v x="$x" -v y="$y" '$1 == x && $2 == y')" ]]; then
  echo "FAIL: the cube is still highlighted, not painted"; exit 1
fi

click 72 72  # back to the gallery: the progress is saved
sleep 1.5
save=$(ls "$work/data/Resources/Data/"savedata*PACK*.json 2>/dev/null | head -n1)
[[ -n "$save" ]] || { echo "FAIL: no save file after leaving the model"; exit 1; }
grep -q '"currentSiblingIndex"' "$save" || { echo "FAIL: the save lists no painted cube"; cat "$save"; exit 1; }
ls "$work/data/Resources/screenshots/"*.png >/dev/null 2>&1 || { echo "FAIL: no thumbnail written"; exit 1; }
echo "window smoke test passed: painted, saved $save"
