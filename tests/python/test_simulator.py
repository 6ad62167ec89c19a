# SPDX-License-Identifier: LGPL-2.1-or-later
"""The suite's simulator ends with the process that started it, however that ends."""

import os
import signal
import subprocess
import sys
import time
from pathlib import Path

from conftest import HERE

# A starter as the suite is one: it starts the simulator through the
# fixture's own function, tells its pid, and waits to be killed.
STARTER = f"""
import sys, time
from pathlib import Path
sys.path.insert(0, {str(HERE)!r})
from conftest import start_simulator
process, address, log_path = start_simulator(Path(sys.argv[1]), "--instant")
print(process.pid, address, flush=True)
time.sleep(600)
"""


def state(pid):
    """The process's state letter, or None when it is gone."""
    try:
        stat = Path(f"/proc/{pid}/stat").read_text()
    except FileNotFoundError:
        return None
    return stat[stat.rindex(")") + 2]


def children(pid):
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except (FileNotFoundError, ProcessLookupError):
            continue
        fields = stat[stat.rindex(")") + 2:].split()
        if int(fields[1]) == pid:
            found.append((int(entry.name), stat[stat.index("(") + 1:stat.rindex(")")]))
    return found


def gone(pid, timeout=10):
    """Whether the process has ended within the timeout; a zombie nobody has
    reaped yet has ended."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if state(pid) in (None, "Z"):
            return True
        time.sleep(0.02)
    return False


def test_simulator_and_its_bus_end_with_a_killed_starter(tmp_path):
    starter = subprocess.Popen([sys.executable, "-c", STARTER, str(tmp_path)],
                               stdout=subprocess.PIPE, text=True, env=os.environ.copy())
    try:
        sim_pid, address = starter.stdout.readline().split()
        sim_pid = int(sim_pid)
        assert address.startswith("unix:")
        buses = children(sim_pid)
        assert [name for _, name in buses] == ["dbus-daemon"]
        bus_pid = buses[0][0]
        starter.send_signal(signal.SIGKILL)
        starter.wait(timeout=10)
        assert gone(sim_pid), f"optics-sim {sim_pid} outlived its starter"
        assert gone(bus_pid), f"dbus-daemon {bus_pid} outlived its starter"
    finally:
        if starter.poll() is None:
            starter.kill()
            starter.wait()
        starter.stdout.close()
