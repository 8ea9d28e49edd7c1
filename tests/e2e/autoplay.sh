#!/usr/bin/env bash
# The real binary plays a shipped model to the end by itself, headless: the summary says it was
# completed, the completion screenshot and the gallery thumbnail are pictures (not one flat
# colour), and a second process over the same data folder finds the model already completed.
# Usage: autoplay.sh TESSERA_BINARY WORK_DIR. Exit 77 (skipped) without ImageMagick.
set -euo pipefail
tessera=$1
work=$2
command -v identify >/dev/null || { echo "autoplay: ImageMagick's identify is missing"; exit 77; }
rm -rf "$work"
mkdir -p "$work"
data=$work/data

# The spread of grey levels: a flat picture has none.
spread() { identify -format '%[fx:int(1000*standard_deviation)]' "$1"; }

out=$("$tessera" --headless --autoplay --pack Toys --model Player --data-dir "$data" \
  --screenshot "$work/completed.png" 2>"$work/first.err") || {
  echo "$out"; cat "$work/first.err"; echo "autoplay: the first run failed"; exit 1; }
echo "$out"
grep -q '^autoplay: Toys / Player completed: \([0-9]*\) of \1 cubes painted' <<<"$out" ||
  { echo "autoplay: no completed summary"; exit 1; }
shot=$(spread "$work/completed.png")
thumbnail=$data/Resources/screenshots/pack2model3.png
[[ -f $thumbnail ]] || { echo "autoplay: no thumbnail at $thumbnail"; exit 1; }
thumb=$(spread "$thumbnail")
echo "autoplay: spread of the screenshot $shot, of the thumbnail $thumb (per mille)"
((shot > 20)) || { echo "autoplay: the screenshot is blank"; exit 1; }
((thumb > 20)) || { echo "autoplay: the thumbnail is blank"; exit 1; }

# A new process restores everything: the model opens finished, nothing left to paint.
again=$("$tessera" --headless --autoplay --pack 3 --model 4 --data-dir "$data" 2>"$work/second.err") || {
  echo "$again"; cat "$work/second.err"; echo "autoplay: the second run failed"; exit 1; }
echo "$again"
grep -q '^autoplay: Toys / Player already completed: 0 of' <<<"$again" ||
  { echo "autoplay: the second process did not find the model completed"; exit 1; }
