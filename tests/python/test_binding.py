# SPDX-License-Identifier: LGPL-2.1-or-later
"""What the overview promises a Python caller beyond the table of functions."""

import pytest
from gi.repository import GLib, Optics


def test_error_domain_is_matched_by_its_name(optics):
    with pytest.raises(GLib.Error) as refused:
        Optics.set_zoom(0, 1.5)
    error = refused.value
    assert error.domain == Optics.ERROR_DOMAIN_NAME == "liboptics-error-quark"
    assert error.matches(GLib.quark_from_string(Optics.ERROR_DOMAIN_NAME),
                         Optics.Error.INVALID_PARAMETER)
    assert not error.matches(GLib.quark_from_string(Optics.ERROR_DOMAIN_NAME),
                             Optics.Error.NOT_SUPPORTED)


@pytest.mark.parametrize("call", [
    lambda: Optics.set_daynight_state(0, 2),
    lambda: Optics.set_daynight_mode(0, 3),
    lambda: Optics.set_trace_mode(0, -1),
])
def test_a_number_outside_an_enumeration_never_reaches_the_library(optics, sim, call):
    sim.mark()
    with pytest.raises(TypeError):
        call()
    assert sim.calls_since_mark() == []

