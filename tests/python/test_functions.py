# SPDX-License-Identifier: LGPL-2.1-or-later
"""Every public function through the typelib, as a Python application calls it:
one success (the value that came back, and the exact calls the simulator
received) and one refusal (domain, code and message of the GLib.Error).

The device (device.conf): unit 0 a zoom lens with continuous focus, unit 1 a
fixed lens with installation focus, unit 2 neither zoom nor focus, no
controllable day/night and no image daemon.
"""

from dataclasses import dataclass, field
from typing import Any, Callable, Optional

import pytest
from gi.repository import Gio, GLib, Optics

OPTICSD = "/com/vorn/Optics0"
FOCUS0 = "/com/vorn/Pixd1/ch0/Focus"
FOCUS1 = "/com/vorn/Pixd1/ch1/Focus"
FOV0 = "/com/vorn/Pixd1/ch0/FieldOfView"
GET = "org.freedesktop.DBus.Properties.Get"
CONTINUOUS = "com.vorn.ContinuousFocus"

NO_SUCH_UNIT = "Invalid parameter value: Invalid optics index"
NO_ZOOM = "Function not supported: Zoom control is not provided"
NO_FOCUS = "Function not supported: Focus control is not provided"
NO_AUTOFOCUS = "Function not supported: Continuous autofocus is not supported"


@dataclass
class Case:
    call: Callable          # the success
    want: Any               # what it returns (None for the setters)
    sent: list              # (path, interface.member, arguments) in order
    refuse: Callable        # the refusal
    code: int
    message: str
    before: Optional[Callable] = None   # state to read back, set through the library
    approx: bool = field(default=False)


CASES = {
    "get_capabilities": Case(
        lambda: Optics.get_capabilities(1), (False, True, False, True, True), [],
        lambda: Optics.get_capabilities(3), 7, NO_SUCH_UNIT),
    "set_trace_mode": Case(
        lambda: Optics.set_trace_mode(0, Optics.ZoomTraceMode.CONST), None,
        [(OPTICSD, "com.vorn.Zoom1.SetZoomTraceMode", ("const",))],
        lambda: Optics.set_trace_mode(1, Optics.ZoomTraceMode.OFF), 8, NO_ZOOM),
    "set_zoom_speed": Case(
        lambda: Optics.set_zoom_speed(0, 0.25), None,
        [(OPTICSD, "com.vorn.Zoom1.SetZoomSpeed", (0.25,))],
        lambda: Optics.set_zoom_speed(0, 1.0001), 7,
        "Invalid parameter value: Invalid zoom speed"),
    "get_zoom_speed": Case(
        lambda: Optics.get_zoom_speed(0), 0.75,
        [(OPTICSD, "com.vorn.Zoom1.GetZoomSpeed", ())],
        lambda: Optics.get_zoom_speed(2), 8, NO_ZOOM,
        before=lambda: Optics.set_zoom_speed(0, 0.75)),
    "set_zoom": Case(
        lambda: Optics.set_zoom(0, 0.5), None,
        [(OPTICSD, "com.vorn.Zoom1.SetMagnification", (5.5,))],
        lambda: Optics.set_zoom(0, 1.5), 7, "Invalid parameter value: Invalid zoom value"),
    "get_zoom": Case(
        lambda: Optics.get_zoom(0), 0.25,
        [(OPTICSD, "com.vorn.Zoom1.GetMagnification", ())],
        lambda: Optics.get_zoom(1), 8, NO_ZOOM,
        before=lambda: Optics.set_zoom(0, 0.25)),
    "get_magnification_limits": Case(
        lambda: Optics.get_magnification_limits(0), (1.0, 10.0), [],
        lambda: Optics.get_magnification_limits(1), 8, NO_ZOOM),
    "stop_zoom": Case(
        lambda: Optics.stop_zoom(0), None, [(OPTICSD, "com.vorn.Zoom1.Stop", ())],
        lambda: Optics.stop_zoom(2), 8, NO_ZOOM),
    "set_focus": Case(
        lambda: Optics.set_focus(1, 0.375), None,
        [(FOCUS1, "com.vorn.InstallationFocus.SetFocusPosition", (0.375,))],
        lambda: Optics.set_focus(0, -0.125), 7, "Invalid parameter value: Invalid focus value"),
    "get_focus": Case(
        lambda: Optics.get_focus(0), 0.625,
        [(FOCUS0, f"{CONTINUOUS}.GetLegacyFocusPosition", ())],
        lambda: Optics.get_focus(2), 8, NO_FOCUS,
        before=lambda: Optics.set_focus(0, 0.625)),
    "set_focus_window": Case(
        lambda: Optics.set_focus_window(0, 0.5, 0.5, 0.5, 0.5), None,
        [(FOCUS0, f"{CONTINUOUS}.SetFocusWindow", (0.5, 0.5, 0.5, 0.5))],
        lambda: Optics.set_focus_window(0, 0.625, 0, 0.5, 0.5), 7,
        "Invalid parameter value: Invalid focus window"),
    "get_focus_window": Case(
        lambda: Optics.get_focus_window(1), (0.125, 0.25, 0.5, 0.25),
        [(FOCUS1, GET, ("com.vorn.InstallationFocus", "FocusWindow"))],
        lambda: Optics.get_focus_window(2), 8, NO_FOCUS,
        before=lambda: Optics.set_focus_window(1, 0.125, 0.25, 0.5, 0.25)),
    "perform_focus_search": Case(
        lambda: Optics.perform_focus_search(1), None,
        [(FOCUS1, "com.vorn.InstallationFocus.PerformSearch", ())],
        lambda: Optics.perform_focus_search(2), 8, NO_FOCUS),
    "enable_continuous_autofocus": Case(
        lambda: Optics.enable_continuous_autofocus(0, True), None,
        [(FOCUS0, f"{CONTINUOUS}.SetEnabled", (True,)), (FOCUS0, f"{CONTINUOUS}.Search", ())],
        lambda: Optics.enable_continuous_autofocus(1, True), 8, NO_AUTOFOCUS),
    "get_continuous_autofocus_enabled_status": Case(
        lambda: Optics.get_continuous_autofocus_enabled_status(0), False,
        [(FOCUS0, GET, (CONTINUOUS, "Enabled"))],
        lambda: Optics.get_continuous_autofocus_enabled_status(1), 8, NO_AUTOFOCUS,
        before=lambda: Optics.enable_continuous_autofocus(0, False)),
    "enable_spotfocus": Case(
        lambda: Optics.enable_spotfocus(0, True), None,
        [(FOCUS0, f"{CONTINUOUS}.SetFocusWindow", (0.4, 0.4, 0.2, 0.2))],
        lambda: Optics.enable_spotfocus(1, True), 8,
        "Function not supported: Spotfocus is only supported for continuous focus"),
    "set_focus_near_limit": Case(
        lambda: Optics.set_focus_near_limit(0, 0.125), None,
        [(FOCUS0, f"{CONTINUOUS}.SetLegacyFocusNearLimit", (0.125,))],
        lambda: Optics.set_focus_near_limit(0, 1.25), 7,
        "Invalid parameter value: Invalid near limit"),
    "set_focus_far_limit": Case(
        lambda: Optics.set_focus_far_limit(0, 0.875), None,
        [(FOCUS0, f"{CONTINUOUS}.SetLegacyFocusFarLimit", (0.875,))],
        lambda: Optics.set_focus_far_limit(1, 0.5), 8, "Function not supported"),
    "set_dioptre": Case(
        lambda: Optics.set_dioptre(0, -2.5), None,
        [(FOCUS0, f"{CONTINUOUS}.SetDioptre", (-2.5,))],
        lambda: Optics.set_dioptre(0, 1000.5), 7, "Invalid parameter value: Invalid dioptre"),
    # optics-sim maps a dioptre d onto the focus 0.5 + atan(d / 4) / pi.
    "dioptre_to_generic_focus": Case(
        lambda: Optics.dioptre_to_generic_focus(0, 4.0), 0.75,
        [(FOCUS0, f"{CONTINUOUS}.GetLegacyFocusPositionFromDioptre", (4.0,))],
        lambda: Optics.dioptre_to_generic_focus(1, 4.0), 8, "Function not supported",
        approx=True),
    "set_dome_compensation": Case(
        lambda: Optics.set_dome_compensation(0, True), None,
        [(FOCUS0, f"{CONTINUOUS}.SetDomeCompensationEnabled", (True,))],
        lambda: Optics.set_dome_compensation(1, True), 8, NO_AUTOFOCUS),
    "set_assisted_autofocus": Case(
        lambda: Optics.set_assisted_autofocus(0, False), None,
        [(FOCUS0, f"{CONTINUOUS}.SetAssistedAutoFocusEnabled", (False,))],
        lambda: Optics.set_assisted_autofocus(2, True), 8, NO_FOCUS),
    "get_uncompensated_margin_dioptre_limits": Case(
        lambda: Optics.get_uncompensated_margin_dioptre_limits(0), (-3.0, 5.0),
        [(OPTICSD, GET, ("com.vorn.Focus1", "MinMarginDioptre")),
         (OPTICSD, GET, ("com.vorn.Focus1", "MaxMarginDioptre"))],
        lambda: Optics.get_uncompensated_margin_dioptre_limits(2), 8, NO_FOCUS),
    "enable_ir_compensation": Case(
        lambda: Optics.enable_ir_compensation(0, True), None,
        [(OPTICSD, "com.vorn.Focus1.SetEnabledIrCompensation", (True,))],
        lambda: Optics.enable_ir_compensation(3, True), 7, NO_SUCH_UNIT),
    # Switched off, the maximum read anew stays 10, which the zoom cases use.
    "enable_FBC": Case(
        lambda: Optics.enable_FBC(0, False), None,
        [(OPTICSD, GET, ("com.vorn.Focus1", "FBCSupported")),
         (OPTICSD, "com.vorn.Focus1.SetFBCEnabled", (False,)),
         (OPTICSD, GET, ("com.vorn.Zoom1", "MaxMagnification"))],
        lambda: Optics.enable_FBC(1, True), 8,
        "Function not supported: FBC is not supported in opticsd"),
    "stop_focus": Case(
        lambda: Optics.stop_focus(0), None, [(OPTICSD, "com.vorn.Focus1.Stop", ())],
        lambda: Optics.stop_focus(2), 8, NO_FOCUS),
    "get_focus_moving": Case(
        lambda: Optics.get_focus_moving(0), False,
        [(OPTICSD, GET, ("com.vorn.Focus1", "isMoving"))],
        lambda: Optics.get_focus_moving(2), 8, NO_FOCUS),
    "set_daynight_state": Case(
        lambda: Optics.set_daynight_state(0, Optics.DaynightState.NIGHT), None,
        [(OPTICSD, "com.vorn.DayNight1.SetDayNight", ("night",))],
        lambda: Optics.set_daynight_state(2, Optics.DaynightState.DAY), 2,
        "Error when making dbus call: GDBus.Error:com.vorn.Error.NotSupported: "
        "Day/night is not controllable"),
    "get_daynight_state": Case(
        lambda: Optics.get_daynight_state(0), Optics.DaynightState.NIGHT,
        [(OPTICSD, "com.vorn.DayNight1.GetDayNight", ())],
        lambda: Optics.get_daynight_state(3), 7, NO_SUCH_UNIT,
        before=lambda: Optics.set_daynight_state(0, Optics.DaynightState.NIGHT)),
    "set_daynight_mode": Case(
        lambda: Optics.set_daynight_mode(0, Optics.DaynightMode.AUTO), None,
        [(OPTICSD, "com.vorn.DayNight1.SetDayNightMode", ("auto",))],
        lambda: Optics.set_daynight_mode(2, Optics.DaynightMode.OFF), 2,
        "Error when making dbus call: GDBus.Error:com.vorn.Error.NotSupported: "
        "Day/night is not controllable"),
    "get_daynight_mode": Case(
        lambda: Optics.get_daynight_mode(0), Optics.DaynightMode.OFF,
        [(OPTICSD, "com.vorn.DayNight1.GetDayNightMode", ())],
        lambda: Optics.get_daynight_mode(3), 7, NO_SUCH_UNIT,
        before=lambda: Optics.set_daynight_mode(0, Optics.DaynightMode.OFF)),
    # The answer itself: False without an error for a unit that cannot.
    "is_daynight_controllable": Case(
        lambda: Optics.is_daynight_controllable(2), False,
        [("/com/vorn/Optics2", GET, ("com.vorn.DayNight1", "ControllableDayNight"))],
        lambda: Optics.is_daynight_controllable(3), 7, NO_SUCH_UNIT),
    "calibrate": Case(
        lambda: Optics.calibrate(0), None, [(OPTICSD, "com.vorn.Optics2.Reset", ())],
        lambda: Optics.calibrate(3), 7, NO_SUCH_UNIT),
    "reset_positions": Case(
        lambda: Optics.reset_positions(0, True, False, False, True), None,
        [(OPTICSD, "com.vorn.Optics2.ResetPositions", (True, False, False, True))],
        lambda: Optics.reset_positions(3, False, False, False, False), 7, NO_SUCH_UNIT),
    "get_camerablock_status": Case(
        lambda: Optics.get_camerablock_status(0), 4711,
        [(OPTICSD, "com.vorn.Optics2.GetDriverStatus", ())],
        lambda: Optics.get_camerablock_status(3), 7, NO_SUCH_UNIT),
    "get_reset_status": Case(
        lambda: Optics.get_reset_status(1), Optics.ResetStatus.TEMPERATURE,
        [("/com/vorn/Optics1", GET, ("com.vorn.Optics2", "ResetStatus"))],
        lambda: Optics.get_reset_status(3), 7, NO_SUCH_UNIT),
    "get_fov_limits": Case(
        lambda: Optics.get_fov_limits(0), (58.0, 33.0, 5.5, 3.1),
        [(FOV0, "com.vorn.ExtendedProperties.GetMany",
          ("com.vorn.FieldOfView",
           ["WideHorizontal", "WideVertical", "TeleHorizontal", "TeleVertical"]))],
        lambda: Optics.get_fov_limits(2), 2,
        "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: "
        "The name com.vorn.Pixd1.ch2 was not provided by any .service files"),
}


def fields(value):
    """A record by its fields, anything else as it is."""
    if isinstance(value, Optics.Capabilities):
        return (value.zoom_supported, value.focus_supported, value.continuous_focus_supported,
                value.installation_focus_supported, value.autofocus_supported)
    return value


def test_every_public_function_is_in_the_table(optics):
    public = {name for name in dir(optics) if callable(getattr(optics, name))
              and name[0].islower()}
    blocking = {name for name in public if not name.endswith(("_async", "_finish"))}
    assert blocking - {"error_quark"} == set(CASES)
    assert public - blocking == {f"{name}{suffix}" for name in CASES
                                 for suffix in ("_async", "_finish")}


class Started:
    """Optics as the same calls see it through the _async/_finish pairs: each
    function starts its pair in callback style, as PyGObject 3.42 offers it,
    waits on a main loop of its own and gives what _finish gives."""

    def __init__(self, cancellable=None):
        self.cancellable = cancellable

    # The module itself: the name Optics is this proxy while it stands in.
    module = Optics

    def __getattr__(self, name):
        real = getattr(self.module, name)
        if not callable(real) or not hasattr(self.module, name + "_async"):
            return real

        def call(*args):
            context = GLib.MainContext.new()
            context.push_thread_default()
            try:
                done = []
                getattr(self.module, name + "_async")(
                    *args, self.cancellable, lambda _source, result, _data: done.append(result),
                    None)
                assert not done, "the callback ran before _async returned"
                while not done:
                    context.iteration(True)
                return getattr(self.module, name + "_finish")(done[0])
            finally:
                context.pop_thread_default()
        return call


@pytest.fixture
def started(monkeypatch):
    monkeypatch.setitem(globals(), "Optics", Started())


@pytest.mark.parametrize("name", CASES)
def test_async_success_is_the_blocking_success(optics, sim, started, name):
    test_success(optics, sim, name)


@pytest.mark.parametrize("name", CASES)
def test_async_refusal_is_the_blocking_refusal(optics, started, name):
    test_refusal(optics, name)


def test_cancelled_before_the_call_sends_nothing(optics, sim):
    cancellable = Gio.Cancellable.new()
    cancellable.cancel()
    sim.mark()
    with pytest.raises(GLib.Error) as cancelled:
        Started(cancellable).get_zoom(0)
    assert cancelled.value.matches(Gio.io_error_quark(), Gio.IOErrorEnum.CANCELLED)
    assert sim.calls_since_mark() == []


def test_error_domain_maps_to_the_enumeration(optics):
    with pytest.raises(GLib.Error) as refused:
        Optics.set_zoom(0, 1.5)
    assert refused.value.matches(Optics.error_quark(), Optics.Error.INVALID_PARAMETER)


@pytest.mark.parametrize("name", CASES)
def test_success(optics, sim, name):
    case = CASES[name]
    if case.before:
        case.before()
    sim.mark()
    got = fields(case.call())
    if case.approx:
        assert got == pytest.approx(case.want, abs=1e-12)
    else:
        assert got == case.want
    assert sim.calls_since_mark() == case.sent


@pytest.mark.parametrize("name", CASES)
def test_refusal(optics, name):
    case = CASES[name]
    with pytest.raises(GLib.Error) as refused:
        case.refuse()
    assert (refused.value.domain, refused.value.code, refused.value.message) == (
        "liboptics-error-quark", case.code, case.message)
