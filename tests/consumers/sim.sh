# Sourced by the install and package checks: one simulator started as an
# agent, stopped (with its bus) when the check ends.
sim_pid=

# start_sim OPTICS_SIM [OPTION...]: serves on a bus of its own, exported.
start_sim() {
  local lines
  lines=$("$@" --private --daemon) || return 1
  eval "$lines"
  sim_pid=$OPTICS_SIM_PID
}

stop_sim() {
  [ -n "$sim_pid" ] || return 0
  kill "$sim_pid" 2>/dev/null || return 0
  for _ in $(seq 100); do
    kill -0 "$sim_pid" 2>/dev/null || return 0
    sleep 0.05
  done
}
