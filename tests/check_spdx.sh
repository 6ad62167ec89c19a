#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Every tracked file of the tree names its licence in an SPDX line near its
# top (within the first five lines: after a #! line, an XML prolog or a
# gi-docgen page's header), in the comment syntax of its kind. A file of a
# kind without a rule below fails too, so that a new kind gets one.
#   check_spdx.sh SOURCE_DIR         fails on a file without the line
#   check_spdx.sh --add SOURCE_DIR   writes the line into every file that lacks it
set -eu
add=false
[ "${1:-}" = --add ] && { add=true; shift; }
top=${1:?usage: check_spdx.sh [--add] SOURCE_DIR}
cd "$top"
git rev-parse --is-inside-work-tree >/dev/null 2>&1 ||
  { echo "check_spdx: $top is not a git checkout, the tracked files are unknown"; exit 77; }

id="SPDX-License-Identifier: LGPL-2.1-or-later"

# style FILE: the comment syntax of the file's kind; "exempt" for the few that
# carry no comment (the licence texts, the changelog, generated data, JSON).
style() {
  case "$1" in
    COPYING | NEWS | debian/changelog | debian/copyright | debian/source/format) echo exempt ;;
    abi/*.abi | *.json) echo exempt ;;
    *.c | *.cpp | *.h | *.hpp | *.h.in | *.js | *.vala) echo slash ;;
    *.1) echo roff ;;
    *.md) echo markup ;;
    *.conf) if head -c 1 "$1" | grep -q '<'; then echo markup; else echo hash; fi ;;
    *.sh | *.py | *.cmake | *.cmake.in | CMakeLists.txt | */CMakeLists.txt | *.toml.in | *.pc.in | \
      *.supp | Makefile | */Makefile | .gitignore | .clang-format | run | .ci/run | debian/rules | \
      debian/control | debian/*.install | debian/*.links | *.symbols) echo hash ;;
    *) echo unknown ;;
  esac
}

line_for() {
  case "$1" in
    slash) printf '%s\n' "// $id" ;;
    roff) printf '%s\n' ".\\\" $id" ;;
    markup) printf '%s\n' "<!-- $id -->" ;;
    hash) printf '%s\n' "# $id" ;;
  esac
}

# insert FILE KIND: the line after a #! line, after an XML prolog, after the
# header block of a gi-docgen page ("Title: ..." up to the first blank line,
# the line then followed by a blank one of its own), or first.
insert() {
  # Through the environment: awk -v would take the backslash of roff's comment.
  SPDX_LINE=$(line_for "$2") awk -v kind="$2" '
    BEGIN { spdx = ENVIRON["SPDX_LINE"] }
    function put() { if (!done) { print spdx; done = 1 } }
    NR == 1 && /^#!/ { print; next }
    NR == 1 && kind == "markup" && /^<(!DOCTYPE|\?xml)/ { prolog = 1 }
    NR == 1 && kind == "markup" && /^[A-Z][a-z]+: / { header = 1 }
    prolog { print; if (/>[[:space:]]*$/) { prolog = 0; put() } next }
    header { print; if (/^$/) { header = 0; put(); print "" } next }
    { put(); print }
    END { put() }
  ' "$1" >"$1.spdx" && cat "$1.spdx" >"$1" && rm -f "$1.spdx"
}

status=0
count=0
for file in $(git ls-files); do
  [ -f "$file" ] || continue
  kind=$(style "$file")
  case "$kind" in
    exempt) continue ;;
    unknown)
      echo "$file: no comment syntax known for this kind of file; add a rule to tests/check_spdx.sh"
      status=1
      continue ;;
  esac
  count=$((count + 1))
  head -n 5 "$file" | grep -qF "$id" && continue
  if $add; then
    insert "$file" "$kind"
    echo "added: $file"
  else
    echo "$file: no \"$id\" line within its first five lines"
    status=1
  fi
done
[ $status -ne 0 ] || $add || echo "check_spdx: $count files name LGPL-2.1-or-later"
exit $status
