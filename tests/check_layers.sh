#!/bin/sh
# The include graph of src/ follows the layer order: a file includes only
# its own layer and those beneath it. Usage: check_layers.sh <src dir>
#   0 leaves:   optics.h, optics_assert.h, owners/glib_owners.h, validators.h
#   1 errors:   optics_error
#   2 calls:    dbus_utils
#   3 bindings: dbus_opticsd, dbus_pixd, and beside them enum_utils
#   4 checks:   optics_utils
#   5 public:   optics.cpp, which alone sees the installed optics_lowlevel.h
set -u
src=${1:?usage: check_layers.sh <src dir>}

rank() {
  case "$1" in
    optics.h | optics_assert.h | owners/glib_owners.h | glib_owners.h | validators.h) echo 0 ;;
    optics_error.h | optics_error.cpp) echo 1 ;;
    bus.h | bus.cpp | dbus_utils.h | dbus_utils.cpp) echo 2 ;;
    dbus_opticsd.h | dbus_opticsd.cpp | dbus_pixd.h | dbus_pixd.cpp) echo 3 ;;
    enum_utils.h | enum_utils.cpp) echo 3 ;;
    optics_utils.h | optics_utils.cpp) echo 4 ;;
    optics.cpp | optics_lowlevel.h) echo 5 ;;
    *) echo unknown ;;
  esac
}

status=0
files=$(cd "$src" && find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||' | sort)
[ -n "$files" ] || { echo "no sources under $src"; exit 1; }
for file in $files; do
  own=$(rank "$file")
  if [ "$own" = unknown ]; then
    echo "$file: not placed in the layer order"
    status=1
    continue
  fi
  for inc in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$src/$file"); do
    r=$(rank "$inc")
    if [ "$r" = unknown ]; then
      echo "$file includes $inc, which has no place in the layer order"
      status=1
    elif [ "$r" -gt "$own" ]; then
      echo "$file (layer $own) includes $inc (layer $r): an include upwards"
      status=1
    fi
  done
done
[ $status -eq 0 ] && echo "include graph of $src follows the layer order ($(echo "$files" | wc -l) files)"
exit $status
