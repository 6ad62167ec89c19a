# SPDX-License-Identifier: LGPL-2.1-or-later
"""examples/zoom.py against a simulated camera whose zoom takes time to travel."""

import os
import subprocess
import sys

from conftest import SOURCE_DIR, start_simulator, stop_simulator

EXAMPLE = SOURCE_DIR / "examples" / "zoom.py"


def run_example(address, *args):
    env = dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=address)
    return subprocess.run([sys.executable, str(EXAMPLE), *args], env=env,
                          capture_output=True, text=True, timeout=60)


def test_zoom_example_waits_for_the_lens_and_prints_the_field_of_view(tmp_path):
    # The built-in device: unit 0 a 10x zoom lens, field of view 60 x 34 to 6 x 3.4.
    process, address, log_path = start_simulator(tmp_path)
    try:
        done = run_example(address, "0.5")
        refused = run_example(address, "1.5")
        no_zoom = run_example(address, "0.5", "1")
    finally:
        stop_simulator(process)
    assert (done.returncode, done.stderr) == (0, "")
    assert done.stdout.splitlines() == [
        "zoom: 0.500, magnification 5.50x",
        "field of view: 60 x 34 degrees wide, 6 x 3.4 degrees tele",
    ]
    log = log_path.read_text()
    assert "com.vorn.Zoom1.SetMagnification (5.5,)" in log
    # It waited: the zoom was read while the lens was still on its way.
    assert log.count("com.vorn.Zoom1.GetMagnification") > 1
    assert "('com.vorn.Focus1', 'isMoving')" in log
    assert (refused.returncode, refused.stdout, refused.stderr) == (
        1, "", "zoom.py: unit 0: Invalid parameter value: Invalid zoom value (code 7)\n")
    assert (no_zoom.returncode, no_zoom.stderr) == (
        1, "zoom.py: unit 1: Function not supported: Zoom control is not provided (code 8)\n")
