#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# The library's dynamic symbol table must hold exactly the listed names.
lib=$1
list=$2
exported=$(mktemp)
wanted=$(mktemp)
trap 'rm -f "$exported" "$wanted"' EXIT
nm -D --defined-only "$lib" | awk '{print $NF}' | sed 's/@.*//' | sort -u >"$exported"
grep -v '^#' "$list" | sort -u >"$wanted"
if ! diff -u "$wanted" "$exported"; then
  echo "exported symbols differ from $list (- listed only, + exported only)" >&2
  exit 1
fi
echo "$(wc -l <"$wanted") symbols exported, as listed"
