#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs one test process under memcheck; any leak or memory error fails it.
here=$(dirname "$0")
exec valgrind --quiet --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect \
  --show-leak-kinds=definite,indirect --track-origins=yes --num-callers=30 \
  --suppressions=/usr/share/glib-2.0/valgrind/glib.supp --suppressions="$here/valgrind.supp" \
  "$@"
