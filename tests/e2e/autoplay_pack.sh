#!/usr/bin/env bash
# Every model of one shipped pack can be painted to the end: the real binary plays each headless
# (autoplay) and must report it completed, every cube painted.
# Usage: autoplay_pack.sh TESSERA_BINARY PACK_NUMBER
set -euo pipefail
tessera=$1
pack=$2
failed=0
for model in 1 2 3 4 5; do
  if ! out=$("$tessera" --headless --autoplay --pack "$pack" --model "$model" 2>/dev/null); then
    echo "$out"
    echo "autoplay: pack $pack model $model was not completed"
    failed=1
    continue
  fi
  line=$(grep '^autoplay:' <<<"$out" | head -n1)
  echo "$line"
  grep -q 'completed: \([0-9]*\) of \1 cubes painted' <<<"$line" || { echo "autoplay: cubes left"; failed=1; }
done
exit $failed
