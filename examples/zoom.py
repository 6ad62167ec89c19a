#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Zooms a unit to a value, waits until the lens has arrived, prints its field of view.

    zoom.py [ZOOM [UNIT]]     ZOOM from 0 (widest) to 1 (the unit's maximum), default 0.5

Without a camera, against the simulator:

    eval "$(build/optics-sim --private --daemon)"
    GI_TYPELIB_PATH=build LD_LIBRARY_PATH=build /usr/bin/python3 examples/zoom.py 0.5
    kill "$OPTICS_SIM_PID"
"""

import sys
import time

import gi

gi.require_version("Gio", "2.0")
gi.require_version("Optics", "0")
from gi.repository import Gio, GLib, Optics  # noqa: E402

TIMEOUT = 30  # seconds for the lens to arrive


def wait_for_zoom(unit, target, follow_focus):
    """Reads zoom and focus until the zoom is at target and the focus drive,
    which follows the zoom, stands still."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        zoom = Optics.get_zoom(unit)  # the magnification, normalised to [0, 1]
        moving = follow_focus and Optics.get_focus_moving(unit)
        if abs(zoom - target) < 1e-6 and not moving:
            return zoom
        if time.monotonic() > deadline:
            raise TimeoutError(f"zoom {zoom:.3f} after {TIMEOUT} s, not {target}")
        time.sleep(0.1)


def main(argv):
    target = float(argv[1]) if len(argv) > 1 else 0.5
    unit = int(argv[2]) if len(argv) > 2 else 0
    # Held for the program's life, the system-bus connection is not opened anew
    # for each call of the library.
    bus = Gio.bus_get_sync(Gio.BusType.SYSTEM, None)  # noqa: F841
    try:
        capabilities = Optics.get_capabilities(unit)
        Optics.set_zoom(unit, target)  # returns once the daemon has the request
        zoom = wait_for_zoom(unit, target, capabilities.focus_supported)
        low, high = Optics.get_magnification_limits(unit)
        wide_h, wide_v, tele_h, tele_v = Optics.get_fov_limits(unit)
    except GLib.Error as e:
        # Every failure of the library: domain "liboptics-error-quark", an
        # Optics.Error code, and the library's message.
        print(f"zoom.py: unit {unit}: {e.message} (code {e.code})", file=sys.stderr)
        return 1
    except TimeoutError as e:
        print(f"zoom.py: unit {unit}: {e}", file=sys.stderr)
        return 1
    print(f"zoom: {zoom:.3f}, magnification {low + (high - low) * zoom:.2f}x")
    print(f"field of view: {wide_h:g} x {wide_v:g} degrees wide, "
          f"{tele_h:g} x {tele_v:g} degrees tele")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
