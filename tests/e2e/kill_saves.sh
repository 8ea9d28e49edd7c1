#!/usr/bin/env bash
# The real binary paints a shipped model by autoplay and is stopped the hard way: killed with
# SIGKILL at seeded random moments (the save must be whole, list only real cubes, each once, and
# miss at most the last 2 seconds of painting), then stopped with SIGTERM and by closing its
# window under Xvfb (nothing may be missing). Each restart goes on from the save; a last run
# finishes the model from it. The autoplayer's progress log says what was painted when: the
# 2 seconds are the game's own, counted back from its last line before the kill, so that time
# the machine gave the game nothing (a loaded CI box) is not counted as time it could have saved.
#
#   kill_saves.sh GAME_BINARY CLOSE_WINDOW_HELPER WORK_FOLDER [SEED]
# Exit 77 (skipped) for the window part's tools when Xvfb or xdotool are missing.
set -uo pipefail
game=$1
close_window=$2
work=$3
RANDOM=${4:-${TESSERA_KILL_SEED:-1717}}
rm -rf "$work" && mkdir -p "$work/data" "$work/runtime" && chmod 700 "$work/runtime"
data=$work/data
save=$data/Resources/Data/savedata4PACK3.json  # Toys / Player
export SDL_AUDIODRIVER=dummy XDG_RUNTIME_DIR="$work/runtime"
# Autosaves come 2 s apart; the frame the next one falls in and its write add a little.
allowed=2.4
fail() { echo "FAIL: $*" >&2; exit 1; }

cleanup() {
  [[ -n "${game_pid:-}" ]] && kill -KILL "$game_pid" 2>/dev/null
  [[ -n "${xvfb_pid:-}" ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# Entries of the save as "group cube" lines; fails unless the file is whole.
entries() {
  [[ -f $save ]] || return 0
  tail -n1 "$save" | grep -q '^}$' || fail "the save does not end: $(tail -c 200 "$save")"
  for key in modelIndex packModelIndex listColoredObjectIndex listColorObject; do
    grep -q "\"$key\"" "$save" || fail "the save has no \"$key\""
  done
  awk -F'[:,]' '/"parentSiblingIndex"/ { g = $2 + 0 } /"currentSiblingIndex"/ { print g, $2 + 0 }' "$save"
}
# The painted count the log shows at real time $2 (0 before the first line).
painted_at() { awk -v t="$2" '$4 <= t { n = $2 } END { print n + 0 }' "$1"; }
last_painted() { awk 'END { print $2 + 0 }' "$1"; }
last_time() { awk 'END { printf "%.3f\n", $4 + 0 }' "$1"; }
first_painted() { awk 'NR == 1 { print $2 + 0 }' "$1"; }

# Whole, every cube once, restored as saved by the next start; prints the count.
check_save() {
  local list count distinct
  list=$(entries) || exit 1
  count=$(grep -c . <<<"$list")
  distinct=$(sort -u <<<"$list" | grep -c .)
  ((count == distinct)) || fail "the save lists $((count - distinct)) cubes twice"
  echo "$count"
}
check_restore() {  # the log of the run after, the count saved before it
  local restored
  restored=$(first_painted "$1")
  ((restored == $2)) || fail "the next start restored $restored cubes of the $2 saved"
  ! grep -q "missing cube index" "$1.err" || fail "the save lists cubes the model does not have"
}

run=0
headless() {  # starts a paced headless autoplay run in the background
  run=$((run + 1))
  log=$work/run$run.log
  SDL_VIDEODRIVER=offscreen "$game" --headless --autoplay --pack Toys --model Player --data-dir "$data" \
    --fps 300 --progress-log "$log" >"$work/run$run.out" 2>"$log.err" &
  game_pid=$!
}
previous=""
after_previous() { [[ -z $previous ]] || check_restore "$log" "$previous"; }

kill_run() {
  headless
  sleep "$((3 + RANDOM % 3)).$((RANDOM % 10))"
  kill -KILL "$game_pid"
  wait "$game_pid" 2>/dev/null
  game_pid=""
  after_previous
  saved=$(check_save) || exit 1
  # Its last line is the last frame the game painted in: the kill came at that point of its
  # progress or later.
  due=$(painted_at "$log" "$(awk -v t="$(last_time "$log")" -v a="$allowed" 'BEGIN { printf "%.3f", t - a }')")
  echo "SIGKILL: $(last_painted "$log") painted, $saved saved, $due painted $allowed s before the last"
  ((saved >= due)) || fail "the save misses cubes painted more than $allowed s before the game's last painting"
  previous=$saved
}

term_run() {
  headless
  sleep "$((2 + RANDOM % 2)).$((RANDOM % 10))"
  kill -TERM "$game_pid"
  wait "$game_pid"
  status=$?
  game_pid=""
  after_previous
  saved=$(check_save) || exit 1
  echo "SIGTERM: exit status $status, $(last_painted "$log") painted, $saved saved"
  ((status == 1)) || fail "SIGTERM did not end the run as stopped (status $status)"
  ((saved >= $(last_painted "$log"))) || fail "SIGTERM lost painting"
  previous=$saved
}

# The window, closed as its close button does, while many cubes are left (quick to find).
window_run() {
  if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "window part skipped: Xvfb or xdotool missing"
    window_skipped=1
    return
  fi
  exec 9>"$work/display"
  Xvfb -displayfd 9 -screen 0 720x1280x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  local display=":$(head -n1 "$work/display")"
  run=$((run + 1))
  log=$work/run$run.log
  DISPLAY=$display SDL_VIDEODRIVER=x11 "$game" --autoplay --pack Toys --model Player \
    --data-dir "$data" --progress-log "$log" >"$work/run$run.out" 2>"$log.err" &
  game_pid=$!
  # Polled rather than --sync: a window that goes while xdotool walks the tree makes it give up
  # with BadWindow.
  local wid=""
  for _ in $(seq 100); do
    wid=$(DISPLAY=$display xdotool search --name '^Tessera$' 2>/dev/null | head -n1)
    [[ -n "$wid" ]] && break
    sleep 0.2
  done
  [[ -n "$wid" ]] || fail "no game window"
  for _ in $(seq 300); do  # until it has painted a little
    [[ -s $log ]] && (($(last_painted "$log") > $(first_painted "$log") + 10)) && break
    sleep 0.1
  done
  DISPLAY=$display "$close_window" "$wid" || fail "could not ask the window to close"
  timeout 20 tail --pid="$game_pid" -f /dev/null || fail "the game did not quit when its window closed"
  wait "$game_pid"
  status=$?
  game_pid=""
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=""
  after_previous
  saved=$(check_save) || exit 1
  echo "window closed: exit status $status, $(last_painted "$log") painted, $saved saved"
  ((status == 0)) || fail "closing the window did not quit cleanly (status $status)"
  ((saved >= $(last_painted "$log"))) || fail "closing the window lost painting"
  previous=$saved
}

kill_run
window_run
kill_run
kill_run
term_run

# From the last save to the end: the model is finished with exactly its own cubes.
run=$((run + 1))
log=$work/run$run.log
out=$(SDL_VIDEODRIVER=offscreen "$game" --headless --autoplay --pack Toys --model Player --data-dir "$data" \
  --progress-log "$log" 2>"$log.err") || { echo "$out"; fail "the last run did not complete the model"; }
echo "$out"
after_previous
saved=$(check_save) || exit 1
total=$(sed -n 's/^autoplay: Toys \/ Player completed: [0-9]* of \([0-9]*\) cubes.*/\1/p' <<<"$out")
[[ -n $total ]] || fail "no completed summary"
((saved == total)) || fail "the finished save lists $saved cubes of $total"
echo "kill test passed: the finished save lists all $total cubes once"
[[ -z ${window_skipped:-} ]] || exit 77
