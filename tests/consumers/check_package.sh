#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Builds the Debian packages in a copy of the tree, checks them with lintian,
# installs them, builds the README's first program and the CMake consumer against
# the installed files, runs them and the installed opticsctl against the
# installed optics-sim, and removes the packages again. The set of installed
# packages is the same afterwards. dpkg runs through sudo unless run as root.
# check_package.sh [JOBS]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
jobs=${1:-$(nproc)}
packages="liboptics0 liboptics-dev gir1.2-optics-0 liboptics-doc opticsctl optics-sim"

fail() { echo "package check: $*" >&2; exit 1; }
expect() {  # expect WHAT EXPECTED_FILE ACTUAL_FILE
  diff -u "$2" "$3" >&2 || fail "$1 printed something else (diff above)"
  echo "package check: $1 ok"
}
installed_set() { dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package} ${Version}\n' | sort; }

sudo=
[ "$(id -u)" -eq 0 ] || sudo=sudo
for p in $packages; do
  ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" ||
    fail "$p is installed already; remove it first, the check removes what it installs"
done

work=$(mktemp -d)
. "$here/sim.sh"
ours=
cleanup() {
  status=$?
  stop_sim
  # shellcheck disable=SC2086
  [ -z "$ours" ] || $sudo dpkg --purge $ours >"$work/purge.log" 2>&1 || { cat "$work/purge.log" >&2; status=1; }
  if [ -f "$work/before" ]; then
    installed_set >"$work/after"
    diff -u "$work/before" "$work/after" >&2 || { echo "package check: the installed set changed" >&2; status=1; }
  fi
  rm -rf "$work"
  exit $status
}
trap cleanup EXIT
trap 'exit 130' INT TERM
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH LD_LIBRARY_PATH DBUS_SYSTEM_BUS_ADDRESS
installed_set >"$work/before"

# A copy of the sources alone: no build directories, no repository.
version=$(cd "$top" && dpkg-parsechangelog -S Version)
src=$work/liboptics-$version
mkdir "$src"
tar -C "$top" --exclude='./build*' --exclude=./.git -cf - . | tar -C "$src" -xf -
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$jobs" dpkg-buildpackage -us -uc -b) >"$work/build.log" 2>&1 ||
  { tail -n 60 "$work/build.log" >&2; fail "dpkg-buildpackage failed (last lines above)"; }
echo "package check: dpkg-buildpackage ok"

changes=$(ls "$work"/liboptics_"${version}"_*.changes)
# Lintian's notice about running as root is not about the packages.
lintian --fail-on error,warning "$changes" >"$work/lintian.log" 2>&1 || {
  grep -v '^running with root privileges' "$work/lintian.log" >&2
  fail "lintian reports errors or warnings"
}
grep -v '^running with root privileges' "$work/lintian.log" || :
echo "package check: lintian ok"

debs=
for p in $packages; do debs="$debs $(ls "$work/${p}_${version}"_*.deb)"; done
# liboptics-dev carries every header of include/, each layer's too.
dev_deb=$(ls "$work"/liboptics-dev_"${version}"_*.deb)
dpkg-deb -c "$dev_deb" | awk '{print $NF}' >"$work/dev-files"
for header in "$top"/include/*.h "$top"/include/*.hpp "$top"/include/optics/*.h; do
  name=${header#"$top"/include/}
  grep -qx "\./usr/include/liboptics/$name" "$work/dev-files" || fail "liboptics-dev lacks $name"
done
echo "package check: liboptics-dev has every header of include/"
doc_deb=$work/liboptics-doc_${version}_all.deb
[ "$(dpkg-deb -f "$doc_deb" Section) $(dpkg-deb -f "$doc_deb" Multi-Arch)" = "doc foreign" ] ||
  fail "liboptics-doc is not Multi-Arch: foreign in the section doc: $(dpkg-deb -f "$doc_deb")"
ours=$packages
# shellcheck disable=SC2086
$sudo dpkg -i $debs >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "dpkg -i failed"; }
echo "package check: dpkg -i ok"
if readelf -d /usr/bin/opticsctl | grep -q -E 'RPATH|RUNPATH'; then fail "the packaged opticsctl has a run path"; fi

start_sim /usr/bin/optics-sim || fail "the installed optics-sim did not start"

# The README's example, built as the README says.
sed -n '/^## A first program/,/^## /p' "$top/README.md" | sed -n '/^```c$/,/^```$/p' | sed '1d;$d' >"$work/app.c"
[ -s "$work/app.c" ] || fail "no C example in the README's \"A first program\""
# shellcheck disable=SC2046
cc "$work/app.c" $(pkg-config --cflags --libs liboptics) -o "$work/app" || fail "the README example does not build"
"$work/app" >"$work/app.out"
echo "unit 0: zoom 0, magnification 1 to 10" >"$work/expected"
expect "README example" "$work/expected" "$work/app.out"

cmake -S "$here/cmake" -B "$work/cmake" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake" >>"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; fail "the CMake consumer does not build against the packages"; }
"$work/cmake/capabilities" >"$work/cmake.out"
printf 'headers %s\nunit 0: zoom 1, focus 1, continuous 1, installation 0, autofocus 1\n' \
  "$version" >"$work/expected"
expect "CMake consumer" "$work/expected" "$work/cmake.out"
"$work/cmake/capabilities_cxx" >"$work/cmake-cxx.out"
echo "unit 0: focus 1, installation 0" >"$work/expected"
expect "C++ consumer of optics.hpp" "$work/expected" "$work/cmake-cxx.out"

# The typelib from its package, from Debian's Python as an application would.
/usr/bin/python3 -c 'import gi; gi.require_version("Optics", "0"); from gi.repository import Optics
c = Optics.get_capabilities(0); print("zoom", int(c.zoom_supported), "focus", int(c.focus_supported))' \
  >"$work/python.out" 2>&1 || { cat "$work/python.out" >&2; fail "Python cannot use the packaged typelib"; }
echo "zoom 1, focus 1" | tr -d , >"$work/expected"
expect "Python on the packaged typelib" "$work/expected" "$work/python.out"

# The reference where Devhelp finds a book: /usr/share/doc/NAME/NAME.devhelp2,
# and through the link from gtk-doc's directory, where older versions look.
[ -f /usr/share/doc/liboptics/index.html ] && [ -f /usr/share/doc/liboptics/liboptics.devhelp2 ] ||
  fail "no reference in /usr/share/doc/liboptics: $(ls /usr/share/doc/liboptics 2>&1 | head -5)"
[ -f /usr/share/gtk-doc/html/liboptics/liboptics.devhelp2 ] ||
  fail "no link /usr/share/gtk-doc/html/liboptics to the reference"
/usr/bin/python3 "$top/docs/reference.py" check /usr/share/doc/liboptics liboptics ||
  fail "the packaged reference fails its check"
echo "package check: reference in /usr/share/doc/liboptics ok"
for example in "$top"/examples/*; do
  # The folder's build file is no example.
  [ "$(basename "$example")" = CMakeLists.txt ] && continue
  cmp -s "$example" "/usr/share/doc/liboptics/examples/$(basename "$example")" ||
    fail "examples/$(basename "$example") is not in /usr/share/doc/liboptics/examples"
done
[ -f /usr/share/vala/vapi/Optics-0.vapi ] && [ -f /usr/share/vala/vapi/Optics-0.deps ] ||
  fail "no Optics-0.vapi and Optics-0.deps in /usr/share/vala/vapi"
echo "package check: examples and Optics-0.vapi ok"

/usr/bin/opticsctl units >"$work/units.out"
printf 'unit 0: zoom, continuous focus, autofocus\nunit 1: installation focus, autofocus\n' >"$work/expected"
expect "installed opticsctl units" "$work/expected" "$work/units.out"
