#!/bin/sh
# SPDX-License-Identifier: LGPL-2.1-or-later
# The README names, in order, the packages of the two lists that ./run
# installs from: those of the build and those of the suite.
# check_readme_packages.sh SOURCE_DIR
set -eu
top=${1:?usage: check_readme_packages.sh SOURCE_DIR}
# The README's paragraphs, one line each.
paragraphs=$(awk 'NF { printf "%s%s", sep, $0; sep = " "; next } { print ""; sep = "" } END { print "" }' \
  "$top/README.md")
status=0
for list in BUILD:build SUITE:suite; do
  var=${list%%:*}_PACKAGES
  names=$(sed -n "/^$var=(/,/)/p" "$top/run" | sed "s/^$var=(//; s/)//" | tr -s ' \n' '\n' |
    sed '/^$/d' | tr '\n' ' ' | sed 's/ $//')
  [ -n "$names" ] || { echo "run: no list $var"; exit 1; }
  count=$(echo "$names" | wc -w)
  wanted="the $count of the ${list#*:}: \`$names\`"
  if printf '%s\n' "$paragraphs" | grep -qF -- "$wanted"; then
    echo "README names the $count packages of $var"
  else
    echo "README does not say: $wanted"
    status=1
  fi
done
exit $status
