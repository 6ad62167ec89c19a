#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# The include graph of src/ and of the installed lower-layer headers follows
# the layer order: a file includes only its own layer and those beneath it.
# Usage: check_layers.sh <source tree>
#   0 leaves:   optics/types.h, optics/validators.h, validators.h, optics_assert.h,
#               common/glib_owners.h
#   1 errors:   optics/error.h, optics_error, and the debug log
#   2 calls:    optics/call.h, dbus_utils
#   3 bindings: optics/opticsd.h, optics/pixd.h, dbus_opticsd, dbus_pixd, and
#               beside them optics/enumerations.h, enum_utils
#   4 checks:   optics/checks.h, optics_utils
#   5 public:   optics.h, optics.cpp, the list of the public functions it is made from
#               (common/public_functions.h), and optics_lowlevel.h, which
#               includes every layer
# An include is looked up beside the including file, then in include/, src/
# and common/, as the compiler finds it; each file is ranked by its path in the tree.
set -u
tree=${1:?usage: check_layers.sh <source tree>}
cd "$tree" || exit 1

rank() {
  case "$1" in
    include/optics/types.h | include/optics/validators.h | src/validators.h | src/optics_assert.h | \
      common/glib_owners.h) echo 0 ;;
    include/optics/error.h | src/optics_error.h | src/optics_error.cpp | src/log.h | src/log.cpp) echo 1 ;;
    include/optics/call.h | src/dbus_utils.h | src/dbus_utils.cpp | src/bus.h | src/bus.cpp | src/task.h | \
      src/op.h | src/exchange.h | src/exchange.cpp | src/shared_fill.h) echo 2 ;;
    include/optics/opticsd.h | include/optics/pixd.h | src/dbus_opticsd.h | src/dbus_opticsd.cpp | \
      src/dbus_pixd.h | src/dbus_pixd.cpp) echo 3 ;;
    include/optics/enumerations.h | src/enum_utils.h | src/enum_utils.cpp) echo 3 ;;
    include/optics/checks.h | src/optics_utils.h | src/optics_utils.cpp) echo 4 ;;
    include/optics.h | include/optics_lowlevel.h | src/optics.cpp | common/public_functions.h) echo 5 ;;
    *) echo unknown ;;
  esac
}

# The tree path of an include of `file`, or the name as written when none is found.
resolve() {
  for candidate in "$(dirname "$1")/$2" "include/$2" "src/$2" "common/$2"; do
    if [ -f "$candidate" ]; then
      # Folds "include/optics/../optics.h" to "include/optics.h".
      (cd "$(dirname "$candidate")" && echo "$(pwd -P)/$(basename "$candidate")") |
        sed "s|^$(pwd -P)/||"
      return
    fi
  done
  echo "$2"
}

status=0
files=$( (find src -name '*.h' -o -name '*.cpp'; find include -name '*.h') | sort)
[ -n "$files" ] || { echo "no sources under $tree"; exit 1; }
for file in $files; do
  own=$(rank "$file")
  if [ "$own" = unknown ]; then
    echo "$file: not placed in the layer order"
    status=1
    continue
  fi
  for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
    target=$(resolve "$file" "$inc")
    r=$(rank "$target")
    if [ "$r" = unknown ]; then
      echo "$file includes $inc, which has no place in the layer order"
      status=1
    elif [ "$r" -gt "$own" ]; then
      echo "$file (layer $own) includes $inc (layer $r): an include upwards"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "include graph of src/ and include/ follows the layer order ($(echo "$files" | wc -l) files)"
exit $status
