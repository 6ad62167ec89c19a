// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's asynchronous pairs that opticsctl calls, each under the name
// of its blocking function, with the types of the values it gives.
#ifndef OPTICSCTL_PAIRS_H
#define OPTICSCTL_PAIRS_H

#include "calls.h"
#include "optics.h"

namespace opticsctl::pairs {

// clang-format off
using GetCapabilities   = Pair<optics_get_capabilities_async, optics_get_capabilities_finish, OpticsCapabilities>;
using SetTraceMode      = Pair<optics_set_trace_mode_async, optics_set_trace_mode_finish>;
using SetZoomSpeed      = Pair<optics_set_zoom_speed_async, optics_set_zoom_speed_finish>;
using GetZoomSpeed      = Pair<optics_get_zoom_speed_async, optics_get_zoom_speed_finish, gdouble>;
using SetZoom           = Pair<optics_set_zoom_async, optics_set_zoom_finish>;
using GetZoom           = Pair<optics_get_zoom_async, optics_get_zoom_finish, gdouble>;
using GetMagnification  = Pair<optics_get_magnification_limits_async, optics_get_magnification_limits_finish, gdouble, gdouble>;
using StopZoom          = Pair<optics_stop_zoom_async, optics_stop_zoom_finish>;
using SetFocus          = Pair<optics_set_focus_async, optics_set_focus_finish>;
using GetFocus          = Pair<optics_get_focus_async, optics_get_focus_finish, gdouble>;
using SetFocusWindow    = Pair<optics_set_focus_window_async, optics_set_focus_window_finish>;
using GetFocusWindow    = Pair<optics_get_focus_window_async, optics_get_focus_window_finish, gdouble, gdouble, gdouble, gdouble>;
using FocusSearch       = Pair<optics_perform_focus_search_async, optics_perform_focus_search_finish>;
using EnableAutofocus   = Pair<optics_enable_continuous_autofocus_async, optics_enable_continuous_autofocus_finish>;
using GetAutofocus      = Pair<optics_get_continuous_autofocus_enabled_status_async, optics_get_continuous_autofocus_enabled_status_finish, gboolean>;
using EnableSpotfocus   = Pair<optics_enable_spotfocus_async, optics_enable_spotfocus_finish>;
using SetNearLimit      = Pair<optics_set_focus_near_limit_async, optics_set_focus_near_limit_finish>;
using SetFarLimit       = Pair<optics_set_focus_far_limit_async, optics_set_focus_far_limit_finish>;
using SetDioptre        = Pair<optics_set_dioptre_async, optics_set_dioptre_finish>;
using DioptreToFocus    = Pair<optics_dioptre_to_generic_focus_async, optics_dioptre_to_generic_focus_finish, gdouble>;
using SetDomeCompensation = Pair<optics_set_dome_compensation_async, optics_set_dome_compensation_finish>;
using SetAssistedAutofocus = Pair<optics_set_assisted_autofocus_async, optics_set_assisted_autofocus_finish>;
using GetMarginDioptres = Pair<optics_get_uncompensated_margin_dioptre_limits_async, optics_get_uncompensated_margin_dioptre_limits_finish, gdouble, gdouble>;
using EnableIrCompensation = Pair<optics_enable_ir_compensation_async, optics_enable_ir_compensation_finish>;
using EnableFbc         = Pair<optics_enable_FBC_async, optics_enable_FBC_finish>;
using StopFocus         = Pair<optics_stop_focus_async, optics_stop_focus_finish>;
using GetFocusMoving    = Pair<optics_get_focus_moving_async, optics_get_focus_moving_finish, gboolean>;
using SetDaynightState  = Pair<optics_set_daynight_state_async, optics_set_daynight_state_finish>;
using GetDaynightState  = Pair<optics_get_daynight_state_async, optics_get_daynight_state_finish, OpticsDaynightState>;
using SetDaynightMode   = Pair<optics_set_daynight_mode_async, optics_set_daynight_mode_finish>;
using GetDaynightMode   = Pair<optics_get_daynight_mode_async, optics_get_daynight_mode_finish, OpticsDaynightMode>;
using Calibrate         = Pair<optics_calibrate_async, optics_calibrate_finish>;
using ResetPositions    = Pair<optics_reset_positions_async, optics_reset_positions_finish>;
using GetCamblockStatus = Pair<optics_get_camerablock_status_async, optics_get_camerablock_status_finish, gint32>;
using GetResetStatus    = Pair<optics_get_reset_status_async, optics_get_reset_status_finish, OpticsResetStatus>;
using GetFov            = Pair<optics_get_fov_limits_async, optics_get_fov_limits_finish, gdouble, gdouble, gdouble, gdouble>;
// clang-format on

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
