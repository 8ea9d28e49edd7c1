#!/usr/bin/env bash
# Every model of one shipped pack can be painted to the end: the real binary plays each headless
# (autoplay) and must report it completed, every cube painted.
# Usage: autoplay_pack.sh TESSERA_BINARY PACK_NUMBER
# TESSERA_AUTOPLAY_MODELS lists the model numbers to play (default all five); the sanitiser
# stage plays one per pack, since a whole pack there takes minutes.
set -euo pipefail
tessera=$1
pack=$2
failed=0
errors=$(mktemp)
trap 'rm -f "$errors"' EXIT
for model in ${TESSERA_AUTOPLAY_MODELS:-1 2 3 4 5}; do
  if ! out=$("$tessera" --headless --autoplay --pack "$pack" --model "$model" 2>"$errors"); then
    echo "$out"
    # The end of the game's own output: a sanitiser report or the reason it stopped.
    grep -v 'COLOR TERMINADO' "$errors" | tail -n 40
    echo "autoplay: pack $pack model $model was not completed"
    failed=1
    continue
  fi
  line=$(grep '^autoplay:' <<<"$out" | head -n1)
  echo "$line"
  grep -q 'completed: \([0-9]*\) of \1 cubes painted' <<<"$line" || { echo "autoplay: cubes left"; failed=1; }
done
exit $failed
