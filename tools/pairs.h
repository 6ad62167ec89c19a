// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's asynchronous pairs that opticsctl calls, under the names its
// commands use; the types of the values each gives are its _finish's own.
#ifndef OPTICSCTL_PAIRS_H
#define OPTICSCTL_PAIRS_H

#include "calls.h"
#include "optics.h"
#include "public_functions.h"

namespace opticsctl::pairs {

// Each public function's pair under the function's own name (pairs::of::get_zoom),
// made from the list of the public functions; apart, so that `using namespace
// pairs` brings in only the names below.
namespace of {
#define OPTICSCTL_PAIR(f, inputs, outputs) using f = Pair<optics_##f##_async, optics_##f##_finish>;
OPTICS_PUBLIC_FUNCTIONS(OPTICSCTL_PAIR)
#undef OPTICSCTL_PAIR
}  // namespace of

// The names the commands use.
using GetCapabilities = of::get_capabilities;
using SetTraceMode = of::set_trace_mode;
using SetZoomSpeed = of::set_zoom_speed;
using GetZoomSpeed = of::get_zoom_speed;
using SetZoom = of::set_zoom;
using GetZoom = of::get_zoom;
using GetMagnification = of::get_magnification_limits;
using StopZoom = of::stop_zoom;
using SetFocus = of::set_focus;
using GetFocus = of::get_focus;
using SetFocusWindow = of::set_focus_window;
using GetFocusWindow = of::get_focus_window;
using FocusSearch = of::perform_focus_search;
using EnableAutofocus = of::enable_continuous_autofocus;
using GetAutofocus = of::get_continuous_autofocus_enabled_status;
using EnableSpotfocus = of::enable_spotfocus;
using SetNearLimit = of::set_focus_near_limit;
using SetFarLimit = of::set_focus_far_limit;
using SetDioptre = of::set_dioptre;
using DioptreToFocus = of::dioptre_to_generic_focus;
using SetDomeCompensation = of::set_dome_compensation;
using SetAssistedAutofocus = of::set_assisted_autofocus;
using GetMarginDioptres = of::get_uncompensated_margin_dioptre_limits;
using EnableIrCompensation = of::enable_ir_compensation;
using EnableFbc = of::enable_FBC;
using StopFocus = of::stop_focus;
using GetFocusMoving = of::get_focus_moving;
using SetDaynightState = of::set_daynight_state;
using GetDaynightState = of::get_daynight_state;
using SetDaynightMode = of::set_daynight_mode;
using GetDaynightMode = of::get_daynight_mode;
using Calibrate = of::calibrate;
using ResetPositions = of::reset_positions;
using GetCamblockStatus = of::get_camerablock_status;
using GetResetStatus = of::get_reset_status;
using GetFov = of::get_fov_limits;

// optics_is_daynight_controllable_finish returns the answer itself: FALSE
// with the error empty is "not controllable". `fill(report, yes)` at its end.
template <typename Fill>
void read_daynight_controllable(Calls &calls, Slot &slot, guint32 unit, Fill fill) {
  calls.start(
      [unit](GCancellable *cancellable, GAsyncReadyCallback callback, gpointer data) {
        optics_is_daynight_controllable_async(unit, cancellable, callback, data);
      },
      [&calls, &slot, fill](GAsyncResult *result) {
        optics::Owned<GError> e;
        const gboolean yes = optics_is_daynight_controllable_finish(result, optics::out(e));
        if (e) {
          calls.explain(e);
          slot.error = std::move(e);
        } else {
          fill(slot.report, yes != FALSE);
        }
      });
}

}  // namespace opticsctl::pairs

#endif  // OPTICSCTL_PAIRS_H
