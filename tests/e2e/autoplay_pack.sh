#!/usr/bin/env bash
# Every model of one shipped pack can be painted to the end: the real binary plays each headless
# (autoplay) and must report it completed, every cube painted.
# Usage: autoplay_pack.sh TESSERA_BINARY PACK_NUMBER [all]
# With "all" the whole pack is played in one process (--model all: back to the gallery after each
# completion, the next model picked through its cell); otherwise one process per model.
# TESSERA_AUTOPLAY_MODELS lists the model numbers to play, one process each (default all five);
# the sanitiser stage plays one per pack, since a whole pack there takes minutes.
set -euo pipefail
tessera=$1
pack=$2
mode=${3:-each}
failed=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT

check_lines() {
  local lines=$1
  echo "$lines"
  while IFS= read -r line; do
    [[ $line == *" cubes painted"* ]] || continue
    grep -q 'completed: \([0-9]*\) of \1 cubes painted' <<<"$line" || { echo "autoplay: cubes left"; failed=1; }
  done <<<"$lines"
}

if [[ $mode == all && -z ${TESSERA_AUTOPLAY_MODELS:-} ]]; then
  if ! out=$("$tessera" --headless --autoplay --pack "$pack" --model all 2>"$errors"); then
    echo "$out"
    grep -v 'COLOR TERMINADO' "$errors" | tail -n 40
    echo "autoplay: pack $pack was not completed in one run"
    exit 1
  fi
  check_lines "$(grep '^autoplay:' <<<"$out")"
  grep -q '^autoplay: \([0-9]*\) of \1 models of .* completed in one run' <<<"$out" ||
    { echo "autoplay: not every model of pack $pack was played"; failed=1; }
  exit $failed
fi

for model in ${TESSERA_AUTOPLAY_MODELS:-1 2 3 4 5}; do
  if ! out=$("$tessera" --headless --autoplay --pack "$pack" --model "$model" 2>"$errors"); then
    echo "$out"
    # The end of the game's own output: a sanitiser report or the reason it stopped.
    grep -v 'COLOR TERMINADO' "$errors" | tail -n 40
    echo "autoplay: pack $pack model $model was not completed"
    failed=1
    continue
  fi
  check_lines "$(grep '^autoplay:' <<<"$out" | head -n1)"
done
exit $failed
