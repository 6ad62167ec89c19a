# SPDX-License-Identifier: LGPL-2.1-or-later
"""One simulated camera for the whole suite, on a bus of its own.

optics-sim starts a private bus, serves the device of device.conf on it and
logs every call it receives; the suite points the system bus at it before the
library's first call, holds that connection as an application should, and
reads the log to see what the library sent.
"""

import os
import re
import signal
import subprocess
from pathlib import Path

import gi
import pytest

gi.require_version("Gio", "2.0")
gi.require_version("Optics", "0")
from gi.repository import Gio, GLib  # noqa: E402

HERE = Path(__file__).resolve().parent
SOURCE_DIR = Path(os.environ.get("OPTICS_SOURCE_DIR", HERE.parent.parent))
SIM = os.environ.get("OPTICS_SIM", str(SOURCE_DIR / "build" / "optics-sim"))

# sender destination path interface.member arguments
LOG_LINE = re.compile(r"^(\S+) (\S+) (\S+) (\S+)\.(\w+) (.*)$")


class Simulator:
    """optics-sim as a process: its bus address and the calls it logged."""

    def __init__(self, log_path):
        self.log_path = log_path
        self.mark()

    def _lines(self):
        return self.log_path.read_text().splitlines()

    def mark(self):
        """Starts a new window of calls, for calls_since_mark()."""
        self._start = len(self._lines())

    def calls_since_mark(self):
        """The calls received since mark(), as (path, interface.member, arguments);
        optics-sim logs a call before it answers, so a returned call is there."""
        calls = []
        for line in self._lines()[self._start:]:
            m = LOG_LINE.match(line)
            if m:
                arguments = GLib.Variant.parse(None, m.group(6), None, None).unpack()
                calls.append((m.group(3), f"{m.group(4)}.{m.group(5)}", arguments))
        return calls


def start_simulator(directory, *options):
    """optics-sim on a private bus of its own; gives the process, the bus address
    and the file of its log (every call it receives, one a line). It ends with
    this process however that ends, killed by a test runner's timeout included."""
    log_path = directory / "optics-sim.log"
    with open(log_path, "w") as log:
        process = subprocess.Popen([SIM, "--private", "--exit-with-parent", "--log", *options],
                                   stdout=subprocess.PIPE, stderr=log, text=True)
    line = process.stdout.readline().strip()
    if not line.startswith("DBUS_SYSTEM_BUS_ADDRESS="):
        stop_simulator(process)
        raise RuntimeError(f"optics-sim did not start: {line!r}, {log_path.read_text()}")
    return process, line.split("=", 1)[1], log_path


def stop_simulator(process):
    """optics-sim stops its bus when it ends."""
    process.send_signal(signal.SIGTERM)
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


@pytest.fixture(scope="session")
def sim(tmp_path_factory):
    process, address, log_path = start_simulator(
        tmp_path_factory.mktemp("sim"), "--instant", "--config", str(HERE / "device.conf"))
    # GLib opens the system bus here from the first call on.
    os.environ["DBUS_SYSTEM_BUS_ADDRESS"] = address
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)
    simulator = Simulator(log_path)
    simulator.address = address
    yield simulator
    # Closed by us, the shared connection does not take the process down with
    # the bus when optics-sim stops it.
    bus.close_sync(None)
    stop_simulator(process)


@pytest.fixture(scope="session")
def optics(sim):
    """The Optics namespace with every unit's capabilities and unit 0's maximum
    magnification already cached, so each case sees only its own exchanges."""
    from gi.repository import Optics

    for unit in range(3):
        Optics.get_capabilities(unit)
    Optics.get_magnification_limits(0)
    return Optics
