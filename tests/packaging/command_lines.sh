#!/usr/bin/env bash
# Both programs check their command lines the same way: a missing value, a bad number or an
# unknown option stops them with a message naming the option (status 2 for the game, 1 for the
# voxelizer) before anything runs, and --version names the version.
# Usage: command_lines.sh TESSERA TESSERA_VOXELIZE VERSION
set -euo pipefail
tessera=$1 voxelize=$2 version=$3
fail=0

# expect STATUS MESSAGE_PATTERN PROGRAM ARGS...
expect() {
  local status=$1 pattern=$2 got=0
  shift 2
  out=$("$@" 2>&1) || got=$?
  if [[ $got != "$status" ]] || ! grep -qE -- "$pattern" <<<"$out"; then
    echo "FAIL: ${*##*/}: status $got (want $status), said: $out"
    fail=1
  fi
}

expect 2 "option --seconds: 'abc' is not a number" "$tessera" --headless --seconds abc
expect 2 "option --seconds needs a value" "$tessera" --headless --seconds
expect 2 "option --frames: '-5' is not a whole number" "$tessera" --frames -5
expect 2 "option --data-dir needs a value \(DIR\), not the option --headless" "$tessera" --data-dir --headless
expect 2 "option --pack needs a value \(P\), not an empty one" "$tessera" --autoplay --pack=
expect 2 "unknown option --bogus" "$tessera" --headless --bogus
expect 2 "unexpected argument 'play'" "$tessera" play
expect 2 "option --headless takes no value" "$tessera" --headless=yes
expect 0 "^tessera $version\$" "$tessera" --version
expect 0 "^  --screenshot FILE  " "$tessera" --help

expect 1 "option -o needs a value \(ASSET\), not the option --quiet" "$voxelize" in.obj -o --quiet
expect 1 "option --resolution: '12x' is not a whole number from 1 to 2048" "$voxelize" in.obj -o out.tmodel --resolution 12x
expect 1 "option --rotate: 'inf' is not a number of degrees" "$voxelize" in.obj -o out.tmodel --rotate inf
expect 1 "unknown option --colours" "$voxelize" in.obj -o out.tmodel --colours 8
expect 0 "^tessera-voxelize \(Tessera\) $version\$" "$voxelize" --version
expect 0 "^  -o, --output ASSET " "$voxelize" --help
exit $fail
