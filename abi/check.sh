#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Compares the ABI of liboptics.so.0 in a build with the baseline kept beside
# this script: check.sh BUILD_DIR. With --update BUILD_DIR it writes the
# baseline from that build instead (use a RelWithDebInfo build: the ABI is
# read from its debug information).
#
# Only the public headers' types and the exported functions count. Added
# functions pass with the report shown; any other change fails.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
baseline=$here/liboptics.so.0.abi
update=no
if [ "${1:-}" = --update ]; then update=yes; shift; fi
[ $# -eq 1 ] || { echo "usage: $0 [--update] BUILD_DIR" >&2; exit 2; }
build=$1

# The installed headers are exactly the public ones, the generated one included.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch" >/dev/null
libdir=$(dirname "$(find "$scratch" -name liboptics.so.0 | head -n 1)")
headers=$scratch/include/liboptics
# The translation units' paths say where the tree was built, not what it exports.
dump() {
  abidw --no-corpus-path --no-show-locs --drop-private-types --exported-interfaces-only \
        --hd "$headers" "$libdir/liboptics.so.0" --out-file "$scratch/raw.abi"
  sed -e "/<abi-instr /s|path='[^']*/src/|path='src/|" -e "/<abi-instr /s| comp-dir-path='[^']*'||" \
      "$scratch/raw.abi" >"$1"
}

if [ $update = yes ]; then
  dump "$baseline"
  echo "abi: wrote $baseline"
  exit 0
fi

dump "$scratch/current.abi"
status=0
abidiff --no-added-syms "$baseline" "$scratch/current.abi" >"$scratch/report" || status=$?
# abidiff's status is a bit set: 1 error, 2 usage, 4 a change, 8 an incompatible one.
# Without the added symbols in view, any change left is one to refuse.
if [ $status -ne 0 ]; then
  cat "$scratch/report"
  echo "abi: liboptics.so.0 differs from abi/liboptics.so.0.abi (abidiff status $status)." >&2
  echo "abi: if the change is meant, update the baseline: ./run abi-baseline" >&2
  exit 1
fi
added=0
abidiff "$baseline" "$scratch/current.abi" >"$scratch/report" || added=$?
[ $added -eq 0 ] || { cat "$scratch/report"; echo "abi: additions only; compatible"; }
echo "abi: liboptics.so.0 matches the baseline"
