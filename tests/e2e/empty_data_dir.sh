#!/usr/bin/env bash
# An empty --data-dir is refused with a message, before anything is read or tidied: it would
# otherwise put the player's saves in whatever folder the game was started from.
# Usage: empty_data_dir.sh TESSERA_BINARY WORK_DIR
set -uo pipefail
tessera=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work" || exit 1
touch notes.json.tmp123
for args in "--data-dir=" "--data-dir ''"; do
  eval "set -- $args"
  out=$("$tessera" "$@" --headless --frames 1 2>&1)
  status=$?
  [[ $status -eq 2 ]] || { echo "empty_data_dir: '$args' exited with $status: $out"; exit 1; }
  grep -q -- "--data-dir.*empty" <<<"$out" || { echo "empty_data_dir: no message for '$args': $out"; exit 1; }
done
[[ -f notes.json.tmp123 && ! -e Resources ]] || { echo "empty_data_dir: the working folder was touched"; exit 1; }
echo "empty_data_dir: refused"
