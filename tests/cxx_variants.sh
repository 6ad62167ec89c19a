#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds VARIANT (tests/cxx_variant.cpp) on optics.hpp with each compiler given, with
# -std=c++20 and c++23, with and without exceptions, warnings as errors, and
# runs each build against optics-sim.
# cxx_variants.sh VARIANT SOURCE_DIR BUILD_DIR OPTICS_SIM COMPILER...
set -eu
[ $# -ge 5 ] || { echo "usage: $0 VARIANT SOURCE_DIR BUILD_DIR OPTICS_SIM COMPILER..." >&2; exit 2; }
variant=$1 src=$2 build=$3 sim=$4
shift 4
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
. "$here/consumers/sim.sh"
trap 'stop_sim; rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

flags="-Wall -Wextra -Wpedantic -Werror -I$src/include -I$build/include $(pkg-config --cflags gio-2.0)"
libs="-L$(dirname "$(find "$build" -maxdepth 1 -name 'liboptics.so.0' | head -n 1)") -loptics $(pkg-config --libs gio-2.0)"
builds="" pids=""
for cxx in "$@"; do
  # clang before 17 names C++23 c++2b.
  latest=c++23
  "$cxx" -std=c++23 -x c++ -fsyntax-only /dev/null 2>/dev/null || latest=c++2b
  for std in c++20 $latest; do
    for exceptions in -fexceptions -fno-exceptions; do
      out=$work/$(basename "$cxx")-$std$exceptions
      # shellcheck disable=SC2086
      "$cxx" -std=$std $exceptions $flags "$variant" -o "$out" $libs &
      pids="$pids $!"
      builds="$builds $out"
    done
  done
done
# A value read through out-pointers of another type does not compile: here
# a double from the gboolean that optics_get_focus_moving writes.
cat >"$work/wrong_out.cpp" <<'EOT'
#include <optics.hpp>
int main() { return optics::cxx_detail::call<double>(optics_get_focus_moving, 0u) ? 0 : 1; }
EOT
# shellcheck disable=SC2086
if "$1" -std=c++20 $flags -fsyntax-only "$work/wrong_out.cpp" 2>/dev/null; then
  echo "cxx variants: a double read from a gboolean out-pointer compiled" >&2
  exit 1
fi
failed=0
for pid in $pids; do wait "$pid" || failed=1; done
[ $failed -eq 0 ] || { echo "cxx variants: a build failed (above)" >&2; exit 1; }

start_sim "$sim" --instant || { echo "cxx variants: optics-sim did not start" >&2; exit 1; }
status=0
for program in $builds; do
  if LD_LIBRARY_PATH=$build "$program" >"$program.out" 2>&1; then
    echo "cxx variants: $(basename "$program") ok: $(tr '\n' ' ' <"$program.out")"
  else
    echo "cxx variants: $(basename "$program") failed:" >&2
    cat "$program.out" >&2
    status=1
  fi
done
exit $status
