#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Installs a build into a fresh prefix, moves the prefix elsewhere, and uses it
# from there alone: the two consumer projects (pkg-config and CMake) and the
# installed opticsctl, each against the installed optics-sim.
# check_install.sh BUILD_DIR
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ $# -eq 1 ] || { echo "usage: $0 BUILD_DIR" >&2; exit 2; }
build=$(cd "$1" && pwd)

work=$(mktemp -d)
. "$here/sim.sh"
cleanup() {
  # optics-sim stops the bus it started.
  stop_sim
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
unset PKG_CONFIG_PATH CMAKE_PREFIX_PATH LD_LIBRARY_PATH DBUS_SYSTEM_BUS_ADDRESS

fail() { echo "install check: $*" >&2; exit 1; }
expect() {  # expect WHAT EXPECTED_FILE ACTUAL_FILE
  diff -u "$2" "$3" >&2 || fail "$1 printed something else (diff above)"
  echo "install check: $1 ok"
}

# Installed as a user who may write nothing but the prefix (nobody, when the
# check runs as root), so a path outside the prefix fails the install; cmake's
# manifest of what it wrote shows one that happened to be writable.
drop=
if [ "$(id -u)" -eq 0 ]; then
  uid=$(id -u nobody) gid=$(id -g nobody)
  drop="setpriv --reuid=$uid --regid=$gid --clear-groups --"
  chmod 755 "$work"
  mkdir "$work/own"
  chown "$uid:$gid" "$work/own"
  $drop test -r "$build/cmake_install.cmake" ||
    fail "user nobody cannot read the build tree $build"
  # The one file that cmake --install writes into the build tree.
  : >"$build/install_manifest.txt"
  chown "$uid" "$build/install_manifest.txt"
else
  mkdir "$work/own"
fi
staged=$work/own/prefix
$drop env HOME="$work/own" cmake --install "$build" --prefix "$staged" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install as $($drop id -un) failed"; }
outside=$(grep -v "^$staged/" "$build/install_manifest.txt" || :)
[ -z "$outside" ] || fail "installed outside the prefix $staged: $outside"
[ -s "$build/install_manifest.txt" ] || fail "cmake --install wrote no manifest"
[ -z "$drop" ] || chown "$(id -u)" "$build/install_manifest.txt"
echo "install check: cmake --install as $($drop id -un), $(grep -c "" "$build/install_manifest.txt") files, all in the prefix"
[ -f "$staged/share/bash-completion/completions/opticsctl" ] ||
  fail "no completion in the prefix's share/bash-completion/completions"
[ -f "$staged/share/zsh/site-functions/_opticsctl" ] ||
  fail "no zsh completion in the prefix's share/zsh/site-functions"

# The reference, where Devhelp finds it, when the build made one.
if [ -f "$build/docs.stamp" ]; then
  [ -f "$staged/share/doc/liboptics/index.html" ] && [ -f "$staged/share/doc/liboptics/liboptics.devhelp2" ] ||
    fail "no reference with its Devhelp index in the prefix's share/doc/liboptics"
  /usr/bin/python3 "$here/../../docs/reference.py" check "$staged/share/doc/liboptics" liboptics ||
    fail "the installed reference fails its check"
fi

# The examples beside the reference, as they are in the tree, when the build
# installs documentation.
if grep -q '^OPTICS_DOCS:BOOL=ON$' "$build/CMakeCache.txt"; then
  for example in "$here"/../../examples/*; do
    # The folder's build file is no example.
    [ "$(basename "$example")" = CMakeLists.txt ] && continue
    cmp -s "$example" "$staged/share/doc/liboptics/examples/$(basename "$example")" ||
      fail "examples/$(basename "$example") is not in the prefix's share/doc/liboptics/examples"
  done
  echo "install check: examples in share/doc/liboptics/examples ok"
fi

# Nothing of the build directory may be needed afterwards, so the prefix moves.
mv "$staged" "$work/prefix"
prefix=$work/prefix
pcdir=$(dirname "$(find "$prefix" -name liboptics.pc)")
libdir=$(dirname "$(find "$prefix" -name liboptics.so.0)")
[ "$(cd "$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=prefix liboptics)" && pwd)" = "$prefix" ] ||
  fail "the pkg-config file does not find its prefix"

# Every layer header of the tree is installed as it is, and each compiles on
# its own, as does optics_lowlevel.h with all of them, with pkg-config's flags.
cflags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags liboptics)
libs=$(PKG_CONFIG_PATH=$pcdir pkg-config --libs liboptics)
incdir=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=includedir liboptics)
for header in "$here"/../../include/optics/*.h; do
  name=optics/$(basename "$header")
  cmp -s "$header" "$incdir/$name" || fail "$name is not installed as it is in the tree"
  printf '#include <%s>\nint main(void) { return 0; }\n' "$name" >"$work/header.c"
  # shellcheck disable=SC2086
  cc -std=c99 -Wall -Wextra -Werror $cflags -c "$work/header.c" -o "$work/header.o" ||
    fail "the installed $name does not compile on its own"
done
cat >"$work/lowlevel.c" <<'EOT'
#include <optics_lowlevel.h>
int main(void) { return optics_utils_validate_fov(360.0) && !optics_utils_validate_fov(361.0) ? 0 : 1; }
EOT
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Werror $cflags "$work/lowlevel.c" -o "$work/lowlevel" $libs ||
  fail "a program on the installed optics_lowlevel.h does not build"
LD_LIBRARY_PATH=$libdir "$work/lowlevel" || fail "a program on the installed optics_lowlevel.h fails"
echo "install check: layer headers ok"

# The C++ layer, from the installed prefix alone, with pkg-config's flags.
# shellcheck disable=SC2086
c++ -std=c++20 -Wall -Wextra -Wpedantic -Werror $cflags "$here/capabilities.cpp" -o "$work/cxx" $libs ||
  fail "a program on the installed optics.hpp does not build"
# Where pkg-config says the GIR and the typelib are, they are, when the build made them.
if [ -f "$build/Optics-0.gir" ]; then
  for what in girdir:Optics-0.gir typelibdir:Optics-0.typelib; do
    dir=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable="${what%%:*}" liboptics)
    [ -n "$dir" ] && [ -f "$dir/${what#*:}" ] ||
      fail "pkg-config's ${what%%:*} '$dir' holds no ${what#*:}"
    printf '%s %s\n' "${what%%:*}" "$(cd "$dir" && pwd)" >>"$work/introspection-dirs"
  done
  echo "install check: pkg-config girdir and typelibdir ok"
fi

start_sim "$prefix/bin/optics-sim" --config "$here/device.conf" || fail "the installed optics-sim did not start"

version=$(PKG_CONFIG_PATH=$pcdir pkg-config --modversion liboptics)
cat >"$work/expected" <<EOT
headers $version
unit 0: zoom 0, focus 1, continuous 0, installation 1, autofocus 1
EOT

mkdir "$work/make"
PKG_CONFIG_PATH=$pcdir make -s -C "$here/make" O="$work/make" >/dev/null
LD_LIBRARY_PATH=$libdir "$work/make/capabilities" >"$work/make.out"
expect "make + pkg-config consumer" "$work/expected" "$work/make.out"

cmake -S "$here/cmake" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" ||
  { cat "$work/cmake.log" >&2; fail "the CMake consumer does not configure"; }
cmake --build "$work/cmake" >"$work/cmake.log" ||
  { cat "$work/cmake.log" >&2; fail "the CMake consumer does not build"; }
"$work/cmake/capabilities" >"$work/cmake.out"
expect "CMake + find_package consumer" "$work/expected" "$work/cmake.out"
if [ -f "$work/introspection-dirs" ]; then
  while read -r name dir; do
    printf '%s %s\n' "$name" "$(cd "$dir" && pwd)"
  done <"$work/cmake/introspection-dirs" >"$work/cmake-dirs"
  expect "CMake package liboptics_GIRDIR and liboptics_TYPELIBDIR" \
    "$work/introspection-dirs" "$work/cmake-dirs"
fi

# A Vala program on the installed Optics-0.vapi, with pkg-config's flags.
if [ -f "$build/vala/Optics-0.vapi" ]; then
  [ -f "$prefix/share/vala/vapi/Optics-0.vapi" ] && [ -f "$prefix/share/vala/vapi/Optics-0.deps" ] ||
    fail "no Optics-0.vapi and Optics-0.deps in the prefix's share/vala/vapi"
  vala_flags=
  for flag in $cflags $libs; do vala_flags="$vala_flags -X $flag"; done
  mkdir "$work/vala"
  # shellcheck disable=SC2086
  valac --quiet --vapidir="$prefix/share/vala/vapi" --pkg=Optics-0 --directory="$work/vala" \
    $vala_flags --output="$work/vala/zoom" "$here/../vala/zoom.vala" ||
    fail "a Vala program on the installed Optics-0.vapi does not build"
  LD_LIBRARY_PATH=$libdir "$work/vala/zoom" 1 7 >"$work/vala.out" || :
  printf '%s\n' "unit 1 zoom 0" \
    "Optics.Error.INVALID_PARAMETER liboptics-error-quark 7: Invalid parameter value: Invalid optics index" \
    >"$work/expected"
  expect "Vala program on the installed Optics-0.vapi" "$work/expected" "$work/vala.out"
fi

# The installed tool starts on its run path alone, with the prefix's library.
loaded=$(ldd "$prefix/bin/opticsctl" | sed -n 's/^[[:space:]]*liboptics\.so\.0 => \(.*\) (.*/\1/p')
[ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$libdir/liboptics.so.0")" ] ||
  fail "the installed opticsctl does not load the prefix's library: $(ldd "$prefix/bin/opticsctl")"
"$prefix/bin/opticsctl" units >"$work/units.out"
cat >"$work/expected" <<EOT
unit 0: installation focus, autofocus
unit 1: zoom, continuous focus, autofocus
EOT
expect "installed opticsctl units" "$work/expected" "$work/units.out"

LD_LIBRARY_PATH=$libdir "$work/cxx" >"$work/cxx.out"
echo "unit 0: focus 1, installation 1" >"$work/expected"
expect "C++ consumer of optics.hpp" "$work/expected" "$work/cxx.out"
"$work/cmake/capabilities_cxx" >"$work/cmake-cxx.out"
expect "CMake + find_package C++ consumer" "$work/expected" "$work/cmake-cxx.out"
# The README's first program, built with the README's own line against the
# prefix: its run path finds the library, without LD_LIBRARY_PATH.
readme=$here/../../README.md
mkdir "$work/readme"
sed -n '/^## A first program/,/^## /p' "$readme" | sed -n '/^```c$/,/^```$/p' | sed '1d;$d' \
  >"$work/readme/zoom.c"
build_line=$(sed -n '/^## A first program/,/^## /p' "$readme" | grep '^cc zoom\.c ')
[ -s "$work/readme/zoom.c" ] && [ -n "$build_line" ] ||
  fail "no C program and cc line in the README's \"A first program\""
(cd "$work/readme" && export PKG_CONFIG_PATH="$pcdir" && eval "$build_line") ||
  fail "the README's first program does not build: $build_line"
stop_sim
start_sim "$prefix/bin/optics-sim" || fail "the installed optics-sim did not start"
"$work/readme/zoom" >"$work/readme.out" || fail "the README's first program failed"
echo "unit 0: zoom 0, magnification 1 to 10" >"$work/expected"
expect "README's first program" "$work/expected" "$work/readme.out"
