# SPDX-License-Identifier: LGPL-2.1-or-later
# Sourced by the install and package checks: one simulator on a bus of its
# own, a child of the check's shell that ends with it however the check ends
# (--exit-with-parent), stopped with its bus when the check ends.
sim_pid=

# start_sim OPTICS_SIM [OPTION...]: serves on a bus of its own, exported.
start_sim() {
  local dir line
  dir=$(mktemp -d) || return 1
  mkfifo "$dir/address" || return 1
  "$@" --private --exit-with-parent >"$dir/address" &
  sim_pid=$!
  read -r line <"$dir/address" || line=
  rm -rf "$dir"
  case $line in
    DBUS_SYSTEM_BUS_ADDRESS=?*) export "$line" ;;
    *) return 1 ;;
  esac
}

stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null || :
  wait "$sim_pid" 2>/dev/null || :
  sim_pid=
}
