#!/usr/bin/env bash
# SPDX-License-Identifier: LGPL-2.1-or-later
# Instructions per call in the calling thread, the library against its raw
# exchanges, counted by callgrind (deterministic where the clock is not):
#   bench/callgrind.sh build-bench/bench/optics_bench optics_get_zoom [CALLS]
set -euo pipefail
bench=${1:?usage: $0 OPTICS_BENCH FUNCTION [CALLS]}
function=${2:?usage: $0 OPTICS_BENCH FUNCTION [CALLS]}
calls=${3:-2000}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Only the two timed loops are counted; the simulator's process (a fork) counts nothing.
valgrind --tool=callgrind --callgrind-out-file="$out/cg.%p" --collect-atstart=no \
  --toggle-collect='*profile_library*' --toggle-collect='*profile_raw*' \
  "$bench" --profile="$function" --calls="$calls" >"$out/log" 2>&1 || { cat "$out/log"; exit 1; }
profile=$(ls -S "$out"/cg.* | head -1)
callgrind_annotate --inclusive=yes "$profile" >"$out/inclusive"
per_call() {
  awk -v f="$1" -v n="$calls" 'index($0, "::" f "(") { gsub(",", "", $1); printf "%.0f", $1 / n; exit }' \
    "$out/inclusive"
}
library=$(per_call profile_library)
raw=$(per_call profile_raw)
echo "$function: instructions per call in the calling thread over $calls calls"
echo "  library $library, raw $raw, library's own $((library - raw)) ($(awk -v l="$library" -v r="$raw" 'BEGIN { printf "%.1f%%", (l - r) * 100 / r }'))"
echo "inclusive instructions (all $calls calls) of the library's functions and what they call:"
callgrind_annotate --inclusive=yes --tree=calling "$profile" |
  awk '/\* +\?\?\?:(optics_|dbus_|optics::)/ { show = 1 } /^$/ { show = 0 } show'
