// SPDX-License-Identifier: LGPL-2.1-or-later
// The public functions: assert, common check, gate, argument check, binding.
// Each is one operation, written once below; the blocking function, the
// _async function and its _finish are three ways into it.
#include "optics.h"

#include <cmath>

#include "dbus_opticsd.h"
#include "dbus_pixd.h"
#include "enum_utils.h"
#include "optics_assert.h"
#include "optics_error.h"
#include "optics_utils.h"
#include "task.h"
#include "validators.h"
// The installed header of the lower layers, seen beside their internal
// declarations: a prototype that drifts from it is a compile error here.
#include "optics_lowlevel.h"

using optics::block;
using optics::finish_task;
using optics::Op;
using optics::start_task;
using namespace optics::co;

namespace {

// OPTICS_ERROR_INVALID_PARAMETER for an argument outside its range; nothing is sent.
gboolean invalid_parameter(const gchar *detail, GError **error) {
  set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, detail);
  return FALSE;
}

Op<gboolean> get_capabilities(guint32 unit, OpticsCapabilities *capabilities, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_optics_get_capabilities(unit, capabilities, error);
}

// ---- Zoom ----

// The common check and the zoom gate that every zoom function begins with.
Op<bool> zoom_usable(guint32 unit, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return false;
  co_return co_await utils_is_zoom_supported(unit, error);
}

Op<gboolean> set_trace_mode(guint32 unit, gint32 mode, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  if (!enum_utils_is_valid_trace_mode(mode))
    co_return invalid_parameter("Invalid trace mode", error);
  co_return co_await opticsd_zoom_set_zoom_based_trace_mode(unit, mode, error);
}

Op<gboolean> set_zoom_speed(guint32 unit, gdouble speed, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  if (!optics::within(speed, 0, 1)) co_return invalid_parameter("Invalid zoom speed", error);
  co_return co_await opticsd_zoom_set_zoom_speed(unit, speed, error);
}

Op<gboolean> get_zoom_speed(guint32 unit, gdouble *speed, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_zoom_get_zoom_speed(unit, speed, error);
}

Op<gboolean> set_zoom(guint32 unit, gdouble zoom, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  if (!optics::within(zoom, 0, 1)) co_return invalid_parameter("Invalid zoom value", error);
  gdouble minimum = 0, maximum = 0;
  bool cached = false;
  const gboolean limits =
      co_await opticsd_zoom_get_magnification_limits(unit, &minimum, &maximum, &cached, error);
  if (!limits) co_return FALSE;
  // One rounding after the product, so zoom 0 and 1 land exactly on the limits.
  const gdouble range = maximum - minimum;
  co_return co_await opticsd_zoom_set_magnification(unit, std::fma(range, zoom, minimum), error);
}

Op<gboolean> get_zoom(guint32 unit, gdouble *zoom, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  gdouble minimum = 0, maximum = 0, magnification = 0;
  bool cached = false;
  const gboolean limits =
      co_await opticsd_zoom_get_magnification_limits(unit, &minimum, &maximum, &cached, error);
  if (!limits) co_return FALSE;
  if (const auto ok = co_await opticsd_zoom_get_magnification(unit, &magnification, error); !ok)
    co_return FALSE;
  // Above a cached maximum: the maximum changed elsewhere (FBC switched by
  // another process, a daemon restarted), so it is read again and kept.
  if (cached && magnification > maximum) {
    const gboolean reread =
        co_await opticsd_zoom_update_magnification_limits(unit, &minimum, &maximum, error);
    if (!reread) co_return FALSE;
  }
  const gdouble range = maximum - minimum;
  // A unit whose maximum is the minimum has one position only: zoom 0.
  *zoom = range > 0 ? (magnification - minimum) / range : 0.0;
  co_return TRUE;
}

Op<gboolean> get_magnification_limits(guint32 unit, gdouble *min_magnification,
                                      gdouble *max_magnification, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  bool cached = false;
  co_return co_await opticsd_zoom_get_magnification_limits(unit, min_magnification,
                                                           max_magnification, &cached, error);
}

Op<gboolean> stop_zoom(guint32 unit, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_zoom_stop_zoom(unit, error);
}

// ---- Focus position, window and search ----

// Common check, then the focus-mode gate: the unit's mode, or NONE with the error set.
Op<OpticsFocusMode> focus_mode_gate(guint32 unit, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok)
    co_return OPTICS_FOCUS_MODE_NONE;
  // NONE always comes with the gate's error: it is never a mode to run.
  co_return co_await utils_get_supported_focus_mode(unit, error);
}

Op<gboolean> set_focus(guint32 unit, gdouble focus, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  if (!optics::within(focus, 0, 1)) co_return invalid_parameter("Invalid focus value", error);
  co_return co_await pixd_autofocus_set_focus(unit, mode, focus, error);
}

Op<gboolean> get_focus(guint32 unit, gdouble *focus, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  co_return co_await pixd_autofocus_get_focus(unit, focus, mode, error);
}

Op<gboolean> set_focus_window(guint32 unit, gdouble upper_left_x, gdouble upper_left_y,
                              gdouble width, gdouble height, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  if (!optics_utils_validate_focus_window(upper_left_x, upper_left_y, width, height))
    co_return invalid_parameter("Invalid focus window", error);
  co_return co_await pixd_autofocus_set_focus_window(unit, mode, upper_left_x, upper_left_y, width,
                                                     height, error);
}

Op<gboolean> get_focus_window(guint32 unit, gdouble *upper_left_x, gdouble *upper_left_y,
                              gdouble *width, gdouble *height, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  co_return co_await pixd_autofocus_get_focus_window(unit, mode, upper_left_x, upper_left_y, width,
                                                     height, error);
}

Op<gboolean> perform_focus_search(guint32 unit, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  co_return co_await pixd_autofocus_perform_search(unit, mode, error);
}

// ---- Continuous-autofocus settings ----

constexpr gchar kNoContinuousAutofocus[] = "Continuous autofocus is not supported";
constexpr gchar kNoSpotfocus[] = "Spotfocus is only supported for continuous focus";

// Common check, focus gate, then continuous mode. `detail` NULL: the plain
// OPTICS_ERROR_NOT_SUPPORTED error.
Op<bool> continuous_mode_gate(guint32 unit, const gchar *detail, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return false;
  if (mode == OPTICS_FOCUS_MODE_CONTINUOUS) co_return true;
  if (detail != nullptr)
    set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED, detail);
  else
    set_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED);
  co_return false;
}

Op<gboolean> enable_continuous_autofocus(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoContinuousAutofocus, error); !ok)
    co_return FALSE;
  const gboolean switched =
      co_await pixd_autofocus_enable_continuous_autofocus(unit, enabled, error);
  if (!switched) co_return FALSE;
  if (!enabled) co_return TRUE;
  // Autofocus stays on when the search fails: the switch is not undone.
  co_return co_await pixd_autofocus_perform_search(unit, OPTICS_FOCUS_MODE_CONTINUOUS, error);
}

Op<gboolean> get_continuous_autofocus_enabled_status(guint32 unit, gboolean *enabled,
                                                     GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoContinuousAutofocus, error); !ok)
    co_return FALSE;
  co_return co_await pixd_autofocus_get_continuous_autofocus_enabled_status(unit, enabled, error);
}

Op<gboolean> enable_spotfocus(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoSpotfocus, error); !ok)
    co_return FALSE;
  // Both windows lie inside the image; switching off restores the whole image.
  if (enabled)
    co_return co_await pixd_autofocus_set_focus_window(unit, OPTICS_FOCUS_MODE_CONTINUOUS, 0.4, 0.4,
                                                       0.2, 0.2, error);
  co_return co_await pixd_autofocus_set_focus_window(unit, OPTICS_FOCUS_MODE_CONTINUOUS, 0.0, 0.0,
                                                     1.0, 1.0, error);
}

Op<gboolean> set_focus_near_limit(guint32 unit, gdouble near_limit, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, nullptr, error); !ok) co_return FALSE;
  if (!optics_utils_validate_autofocus_limit(near_limit))
    co_return invalid_parameter("Invalid near limit", error);
  co_return co_await pixd_autofocus_set_focus_near_limit(unit, near_limit, error);
}

Op<gboolean> set_focus_far_limit(guint32 unit, gdouble far_limit, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, nullptr, error); !ok) co_return FALSE;
  if (!optics_utils_validate_autofocus_limit(far_limit))
    co_return invalid_parameter("Invalid far limit", error);
  co_return co_await pixd_autofocus_set_focus_far_limit(unit, far_limit, error);
}

Op<gboolean> set_dioptre(guint32 unit, gdouble dioptre, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, nullptr, error); !ok) co_return FALSE;
  if (!optics_utils_validate_dioptre(dioptre))
    co_return invalid_parameter("Invalid dioptre", error);
  co_return co_await pixd_autofocus_set_dioptre(unit, dioptre, error);
}

Op<gboolean> dioptre_to_generic_focus(guint32 unit, gdouble dioptre, gdouble *focus_out,
                                      GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, nullptr, error); !ok) co_return FALSE;
  if (!optics_utils_validate_dioptre(dioptre))
    co_return invalid_parameter("Invalid dioptre", error);
  co_return co_await pixd_autofocus_dioptre_to_focus(unit, dioptre, focus_out, error);
}

Op<gboolean> set_dome_compensation(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoContinuousAutofocus, error); !ok)
    co_return FALSE;
  co_return co_await pixd_autofocus_set_dome_compensation(unit, enabled, error);
}

Op<gboolean> set_assisted_autofocus(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoContinuousAutofocus, error); !ok)
    co_return FALSE;
  co_return co_await pixd_autofocus_set_assisted_autofocus(unit, enabled, error);
}

// ---- Focus drive and compensation ----

Op<gboolean> get_uncompensated_margin_dioptre_limits(guint32 unit, gdouble *min_margin_dioptre,
                                                     gdouble *max_margin_dioptre, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  if (const auto ok = co_await utils_is_focus_supported(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_focus_get_uncompensated_margin_dioptre_limits(
      unit, min_margin_dioptre, max_margin_dioptre, error);
}

// No focus gate: IR compensation belongs to the optics daemon, which decides.
Op<gboolean> enable_ir_compensation(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_focus_enable_ir_compensation(unit, enabled, error);
}

Op<gboolean> stop_focus(guint32 unit, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  if (const auto ok = co_await utils_is_focus_supported(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_focus_stop_focus(unit, error);
}

Op<gboolean> get_focus_moving(guint32 unit, gboolean *moving, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  if (const auto ok = co_await utils_is_focus_supported(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_focus_get_focus_moving(unit, moving, error);
}

// ---- FBC ----

Op<gboolean> enable_FBC(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  // FALSE is the daemon's "no" unless the read itself failed, which keeps its own error.
  optics::Owned<GError> failure;
  const gboolean supported = co_await opticsd_focus_get_FBC_supported(unit, optics::out(failure));
  if (!supported) {
    if (!optics::propagate(failure, error))
      set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED,
                                "FBC is not supported in opticsd");
    co_return FALSE;
  }
  if (const auto ok = co_await opticsd_focus_enable_FBC(unit, enabled, error); !ok) co_return FALSE;
  // FBC changes the unit's maximum magnification, on which the zoom mapping rests.
  gdouble minimum = 0, maximum = 0;
  co_return co_await opticsd_zoom_update_magnification_limits(unit, &minimum, &maximum, error);
}

// ---- Day/night ----

Op<gboolean> set_daynight_state(guint32 unit, gint32 state, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  if (!enum_utils_is_valid_daynight_state(state))
    co_return invalid_parameter("Invalid daynight state", error);
  co_return co_await opticsd_daynight_set_daynight_state(unit, state, error);
}

Op<gboolean> get_daynight_state(guint32 unit, OpticsDaynightState *state, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_daynight_get_daynight_state(unit, state, error);
}

Op<gboolean> set_daynight_mode(guint32 unit, gint32 mode, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  if (!enum_utils_is_valid_daynight_mode(mode))
    co_return invalid_parameter("Invalid daynight mode", error);
  co_return co_await opticsd_daynight_set_daynight_mode(unit, mode, error);
}

Op<gboolean> get_daynight_mode(guint32 unit, OpticsDaynightMode *mode, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_daynight_get_daynight_mode(unit, mode, error);
}

// The answer itself: FALSE with an empty error location means "no".
Op<gboolean> is_daynight_controllable(guint32 unit, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_is_daynight_controllable(unit, error);
}

// ---- Maintenance and status ----

Op<gboolean> calibrate(guint32 unit, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_optics_calibrate_optics(unit, error);
}

Op<gboolean> reset_positions(guint32 unit, gboolean selector_1, gboolean selector_2,
                             gboolean selector_3, gboolean selector_4, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  // Nothing selected is nothing to do; the index is still checked first.
  if (!selector_1 && !selector_2 && !selector_3 && !selector_4) co_return TRUE;
  co_return co_await opticsd_optics_reset_optics_positions(unit, selector_1, selector_2, selector_3,
                                                           selector_4, error);
}

Op<gboolean> get_camerablock_status(guint32 unit, gint32 *status, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_optics_get_camerablock_status(unit, status, error);
}

Op<gboolean> get_reset_status(guint32 unit, OpticsResetStatus *status, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_optics_get_reset_status(unit, status, error);
}

// ---- Field of view ----

Op<gboolean> get_fov_limits(guint32 unit, gdouble *wide_horizontal, gdouble *wide_vertical,
                            gdouble *tele_horizontal, gdouble *tele_vertical, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await pixd_fov_get_fov_limits(unit, wide_horizontal, wide_vertical, tele_horizontal,
                                             tele_vertical, error);
}

}  // namespace

// Each public function three ways: blocking, started, finished. The blocking
// function and _finish assert the caller's pointers; the operation does the rest.
extern "C" {

gboolean optics_get_capabilities(guint32 unit, OpticsCapabilities *capabilities, GError **error) {
  OPTICS_ASSERT(capabilities != NULL);
  return block(get_capabilities(unit, capabilities, error));
}

void optics_get_capabilities_async(guint32 unit, GCancellable *cancellable,
                                   GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_capabilities, OpticsCapabilities>(optics_get_capabilities_async, cancellable,
                                                   callback, user_data, unit);
}

gboolean optics_get_capabilities_finish(GAsyncResult *result, OpticsCapabilities *capabilities,
                                        GError **error) {
  OPTICS_ASSERT(capabilities != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_capabilities_async, error, capabilities);
}

gboolean optics_set_trace_mode(guint32 unit, OpticsZoomTraceMode mode, GError **error) {
  return block(set_trace_mode(unit, mode, error));
}

void optics_set_trace_mode_async(guint32 unit, OpticsZoomTraceMode mode, GCancellable *cancellable,
                                 GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_trace_mode>(optics_set_trace_mode_async, cancellable, callback, user_data, unit,
                             static_cast<gint32>(mode));
}

gboolean optics_set_trace_mode_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_trace_mode_async, error);
}

gboolean optics_set_zoom_speed(guint32 unit, gdouble speed, GError **error) {
  return block(set_zoom_speed(unit, speed, error));
}

void optics_set_zoom_speed_async(guint32 unit, gdouble speed, GCancellable *cancellable,
                                 GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_zoom_speed>(optics_set_zoom_speed_async, cancellable, callback, user_data, unit,
                             speed);
}

gboolean optics_set_zoom_speed_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_zoom_speed_async, error);
}

gboolean optics_get_zoom_speed(guint32 unit, gdouble *speed, GError **error) {
  OPTICS_ASSERT(speed != NULL);
  return block(get_zoom_speed(unit, speed, error));
}

void optics_get_zoom_speed_async(guint32 unit, GCancellable *cancellable,
                                 GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_zoom_speed, gdouble>(optics_get_zoom_speed_async, cancellable, callback, user_data,
                                      unit);
}

gboolean optics_get_zoom_speed_finish(GAsyncResult *result, gdouble *speed, GError **error) {
  OPTICS_ASSERT(speed != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_zoom_speed_async, error, speed);
}

gboolean optics_set_zoom(guint32 unit, gdouble zoom, GError **error) {
  return block(set_zoom(unit, zoom, error));
}

void optics_set_zoom_async(guint32 unit, gdouble zoom, GCancellable *cancellable,
                           GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_zoom>(optics_set_zoom_async, cancellable, callback, user_data, unit, zoom);
}

gboolean optics_set_zoom_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_zoom_async, error);
}

gboolean optics_get_zoom(guint32 unit, gdouble *zoom, GError **error) {
  OPTICS_ASSERT(zoom != NULL);
  return block(get_zoom(unit, zoom, error));
}

void optics_get_zoom_async(guint32 unit, GCancellable *cancellable, GAsyncReadyCallback callback,
                           gpointer user_data) {
  start_task<get_zoom, gdouble>(optics_get_zoom_async, cancellable, callback, user_data, unit);
}

gboolean optics_get_zoom_finish(GAsyncResult *result, gdouble *zoom, GError **error) {
  OPTICS_ASSERT(zoom != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_zoom_async, error, zoom);
}

gboolean optics_get_magnification_limits(guint32 unit, gdouble *min_magnification,
                                         gdouble *max_magnification, GError **error) {
  OPTICS_ASSERT(min_magnification != NULL && max_magnification != NULL);
  return block(get_magnification_limits(unit, min_magnification, max_magnification, error));
}

void optics_get_magnification_limits_async(guint32 unit, GCancellable *cancellable,
                                           GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_magnification_limits, gdouble, gdouble>(optics_get_magnification_limits_async,
                                                         cancellable, callback, user_data, unit);
}

gboolean optics_get_magnification_limits_finish(GAsyncResult *result, gdouble *min_magnification,
                                                gdouble *max_magnification, GError **error) {
  OPTICS_ASSERT(min_magnification != NULL && max_magnification != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_magnification_limits_async, error, min_magnification,
                     max_magnification);
}

gboolean optics_stop_zoom(guint32 unit, GError **error) { return block(stop_zoom(unit, error)); }

void optics_stop_zoom_async(guint32 unit, GCancellable *cancellable, GAsyncReadyCallback callback,
                            gpointer user_data) {
  start_task<stop_zoom>(optics_stop_zoom_async, cancellable, callback, user_data, unit);
}

gboolean optics_stop_zoom_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_stop_zoom_async, error);
}

gboolean optics_set_focus(guint32 unit, gdouble focus, GError **error) {
  return block(set_focus(unit, focus, error));
}

void optics_set_focus_async(guint32 unit, gdouble focus, GCancellable *cancellable,
                            GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_focus>(optics_set_focus_async, cancellable, callback, user_data, unit, focus);
}

gboolean optics_set_focus_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_focus_async, error);
}

gboolean optics_get_focus(guint32 unit, gdouble *focus, GError **error) {
  OPTICS_ASSERT(focus != NULL);
  return block(get_focus(unit, focus, error));
}

void optics_get_focus_async(guint32 unit, GCancellable *cancellable, GAsyncReadyCallback callback,
                            gpointer user_data) {
  start_task<get_focus, gdouble>(optics_get_focus_async, cancellable, callback, user_data, unit);
}

gboolean optics_get_focus_finish(GAsyncResult *result, gdouble *focus, GError **error) {
  OPTICS_ASSERT(focus != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_focus_async, error, focus);
}

gboolean optics_set_focus_window(guint32 unit, gdouble upper_left_x, gdouble upper_left_y,
                                 gdouble width, gdouble height, GError **error) {
  return block(set_focus_window(unit, upper_left_x, upper_left_y, width, height, error));
}

void optics_set_focus_window_async(guint32 unit, gdouble upper_left_x, gdouble upper_left_y,
                                   gdouble width, gdouble height, GCancellable *cancellable,
                                   GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_focus_window>(optics_set_focus_window_async, cancellable, callback, user_data,
                               unit, upper_left_x, upper_left_y, width, height);
}

gboolean optics_set_focus_window_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_focus_window_async, error);
}

gboolean optics_get_focus_window(guint32 unit, gdouble *upper_left_x, gdouble *upper_left_y,
                                 gdouble *width, gdouble *height, GError **error) {
  OPTICS_ASSERT(upper_left_x != NULL && upper_left_y != NULL && width != NULL && height != NULL);
  return block(get_focus_window(unit, upper_left_x, upper_left_y, width, height, error));
}

void optics_get_focus_window_async(guint32 unit, GCancellable *cancellable,
                                   GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_focus_window, gdouble, gdouble, gdouble, gdouble>(
      optics_get_focus_window_async, cancellable, callback, user_data, unit);
}

gboolean optics_get_focus_window_finish(GAsyncResult *result, gdouble *upper_left_x,
                                        gdouble *upper_left_y, gdouble *width, gdouble *height,
                                        GError **error) {
  OPTICS_ASSERT(upper_left_x != NULL && upper_left_y != NULL && width != NULL && height != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_focus_window_async, error, upper_left_x, upper_left_y,
                     width, height);
}

gboolean optics_perform_focus_search(guint32 unit, GError **error) {
  return block(perform_focus_search(unit, error));
}

void optics_perform_focus_search_async(guint32 unit, GCancellable *cancellable,
                                       GAsyncReadyCallback callback, gpointer user_data) {
  start_task<perform_focus_search>(optics_perform_focus_search_async, cancellable, callback,
                                   user_data, unit);
}

gboolean optics_perform_focus_search_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_perform_focus_search_async, error);
}

gboolean optics_enable_continuous_autofocus(guint32 unit, gboolean enabled, GError **error) {
  return block(enable_continuous_autofocus(unit, enabled, error));
}

void optics_enable_continuous_autofocus_async(guint32 unit, gboolean enabled,
                                              GCancellable *cancellable,
                                              GAsyncReadyCallback callback, gpointer user_data) {
  start_task<enable_continuous_autofocus>(optics_enable_continuous_autofocus_async, cancellable,
                                          callback, user_data, unit, enabled);
}

gboolean optics_enable_continuous_autofocus_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_enable_continuous_autofocus_async, error);
}

gboolean optics_get_continuous_autofocus_enabled_status(guint32 unit, gboolean *enabled,
                                                        GError **error) {
  OPTICS_ASSERT(enabled != NULL);
  return block(get_continuous_autofocus_enabled_status(unit, enabled, error));
}

void optics_get_continuous_autofocus_enabled_status_async(guint32 unit, GCancellable *cancellable,
                                                          GAsyncReadyCallback callback,
                                                          gpointer user_data) {
  start_task<get_continuous_autofocus_enabled_status, gboolean>(
      optics_get_continuous_autofocus_enabled_status_async, cancellable, callback, user_data, unit);
}

gboolean optics_get_continuous_autofocus_enabled_status_finish(GAsyncResult *result,
                                                               gboolean *enabled, GError **error) {
  OPTICS_ASSERT(enabled != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_continuous_autofocus_enabled_status_async, error, enabled);
}

gboolean optics_enable_spotfocus(guint32 unit, gboolean enabled, GError **error) {
  return block(enable_spotfocus(unit, enabled, error));
}

void optics_enable_spotfocus_async(guint32 unit, gboolean enabled, GCancellable *cancellable,
                                   GAsyncReadyCallback callback, gpointer user_data) {
  start_task<enable_spotfocus>(optics_enable_spotfocus_async, cancellable, callback, user_data,
                               unit, enabled);
}

gboolean optics_enable_spotfocus_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_enable_spotfocus_async, error);
}

gboolean optics_set_focus_near_limit(guint32 unit, gdouble near_limit, GError **error) {
  return block(set_focus_near_limit(unit, near_limit, error));
}

void optics_set_focus_near_limit_async(guint32 unit, gdouble near_limit, GCancellable *cancellable,
                                       GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_focus_near_limit>(optics_set_focus_near_limit_async, cancellable, callback,
                                   user_data, unit, near_limit);
}

gboolean optics_set_focus_near_limit_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_focus_near_limit_async, error);
}

gboolean optics_set_focus_far_limit(guint32 unit, gdouble far_limit, GError **error) {
  return block(set_focus_far_limit(unit, far_limit, error));
}

void optics_set_focus_far_limit_async(guint32 unit, gdouble far_limit, GCancellable *cancellable,
                                      GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_focus_far_limit>(optics_set_focus_far_limit_async, cancellable, callback,
                                  user_data, unit, far_limit);
}

gboolean optics_set_focus_far_limit_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_focus_far_limit_async, error);
}

gboolean optics_set_dioptre(guint32 unit, gdouble dioptre, GError **error) {
  return block(set_dioptre(unit, dioptre, error));
}

void optics_set_dioptre_async(guint32 unit, gdouble dioptre, GCancellable *cancellable,
                              GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_dioptre>(optics_set_dioptre_async, cancellable, callback, user_data, unit,
                          dioptre);
}

gboolean optics_set_dioptre_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_dioptre_async, error);
}

gboolean optics_dioptre_to_generic_focus(guint32 unit, gdouble dioptre, gdouble *focus_out,
                                         GError **error) {
  OPTICS_ASSERT(focus_out != NULL);
  return block(dioptre_to_generic_focus(unit, dioptre, focus_out, error));
}

void optics_dioptre_to_generic_focus_async(guint32 unit, gdouble dioptre, GCancellable *cancellable,
                                           GAsyncReadyCallback callback, gpointer user_data) {
  start_task<dioptre_to_generic_focus, gdouble>(optics_dioptre_to_generic_focus_async, cancellable,
                                                callback, user_data, unit, dioptre);
}

gboolean optics_dioptre_to_generic_focus_finish(GAsyncResult *result, gdouble *focus_out,
                                                GError **error) {
  OPTICS_ASSERT(focus_out != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_dioptre_to_generic_focus_async, error, focus_out);
}

gboolean optics_set_dome_compensation(guint32 unit, gboolean enabled, GError **error) {
  return block(set_dome_compensation(unit, enabled, error));
}

void optics_set_dome_compensation_async(guint32 unit, gboolean enabled, GCancellable *cancellable,
                                        GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_dome_compensation>(optics_set_dome_compensation_async, cancellable, callback,
                                    user_data, unit, enabled);
}

gboolean optics_set_dome_compensation_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_dome_compensation_async, error);
}

gboolean optics_set_assisted_autofocus(guint32 unit, gboolean enabled, GError **error) {
  return block(set_assisted_autofocus(unit, enabled, error));
}

void optics_set_assisted_autofocus_async(guint32 unit, gboolean enabled, GCancellable *cancellable,
                                         GAsyncReadyCallback callback, gpointer user_data) {
  start_task<set_assisted_autofocus>(optics_set_assisted_autofocus_async, cancellable, callback,
                                     user_data, unit, enabled);
}

gboolean optics_set_assisted_autofocus_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_assisted_autofocus_async, error);
}

gboolean optics_get_uncompensated_margin_dioptre_limits(guint32 unit, gdouble *min_margin_dioptre,
                                                        gdouble *max_margin_dioptre,
                                                        GError **error) {
  OPTICS_ASSERT(min_margin_dioptre != NULL && max_margin_dioptre != NULL);
  return block(
      get_uncompensated_margin_dioptre_limits(unit, min_margin_dioptre, max_margin_dioptre, error));
}

void optics_get_uncompensated_margin_dioptre_limits_async(guint32 unit, GCancellable *cancellable,
                                                          GAsyncReadyCallback callback,
                                                          gpointer user_data) {
  start_task<get_uncompensated_margin_dioptre_limits, gdouble, gdouble>(
      optics_get_uncompensated_margin_dioptre_limits_async, cancellable, callback, user_data, unit);
}

gboolean optics_get_uncompensated_margin_dioptre_limits_finish(GAsyncResult *result,
                                                               gdouble *min_margin_dioptre,
                                                               gdouble *max_margin_dioptre,
                                                               GError **error) {
  OPTICS_ASSERT(min_margin_dioptre != NULL && max_margin_dioptre != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_uncompensated_margin_dioptre_limits_async, error,
                     min_margin_dioptre, max_margin_dioptre);
}

gboolean optics_enable_ir_compensation(guint32 unit, gboolean enabled, GError **error) {
  return block(enable_ir_compensation(unit, enabled, error));
}

void optics_enable_ir_compensation_async(guint32 unit, gboolean enabled, GCancellable *cancellable,
                                         GAsyncReadyCallback callback, gpointer user_data) {
  start_task<enable_ir_compensation>(optics_enable_ir_compensation_async, cancellable, callback,
                                     user_data, unit, enabled);
}

gboolean optics_enable_ir_compensation_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_enable_ir_compensation_async, error);
}

gboolean optics_enable_FBC(guint32 unit, gboolean enabled, GError **error) {
  return block(enable_FBC(unit, enabled, error));
}

void optics_enable_FBC_async(guint32 unit, gboolean enabled, GCancellable *cancellable,
                             GAsyncReadyCallback callback, gpointer user_data) {
  start_task<enable_FBC>(optics_enable_FBC_async, cancellable, callback, user_data, unit, enabled);
}

gboolean optics_enable_FBC_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_enable_FBC_async, error);
}

gboolean optics_stop_focus(guint32 unit, GError **error) { return block(stop_focus(unit, error)); }

void optics_stop_focus_async(guint32 unit, GCancellable *cancellable, GAsyncReadyCallback callback,
                             gpointer user_data) {
  start_task<stop_focus>(optics_stop_focus_async, cancellable, callback, user_data, unit);
}

gboolean optics_stop_focus_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_stop_focus_async, error);
}

gboolean optics_get_focus_moving(guint32 unit, gboolean *moving, GError **error) {
  OPTICS_ASSERT(moving != NULL);
  return block(get_focus_moving(unit, moving, error));
}

void optics_get_focus_moving_async(guint32 unit, GCancellable *cancellable,
                                   GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_focus_moving, gboolean>(optics_get_focus_moving_async, cancellable, callback,
                                         user_data, unit);
}

gboolean optics_get_focus_moving_finish(GAsyncResult *result, gboolean *moving, GError **error) {
  OPTICS_ASSERT(moving != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_focus_moving_async, error, moving);
}

gboolean optics_set_daynight_state(guint32 unit, OpticsDaynightState state, GError **error) {
  return block(set_daynight_state(unit, state, error));
}

void optics_set_daynight_state_async(guint32 unit, OpticsDaynightState state,
                                     GCancellable *cancellable, GAsyncReadyCallback callback,
                                     gpointer user_data) {
  start_task<set_daynight_state>(optics_set_daynight_state_async, cancellable, callback, user_data,
                                 unit, static_cast<gint32>(state));
}

gboolean optics_set_daynight_state_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_daynight_state_async, error);
}

gboolean optics_get_daynight_state(guint32 unit, OpticsDaynightState *state, GError **error) {
  OPTICS_ASSERT(state != NULL);
  return block(get_daynight_state(unit, state, error));
}

void optics_get_daynight_state_async(guint32 unit, GCancellable *cancellable,
                                     GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_daynight_state, OpticsDaynightState>(optics_get_daynight_state_async, cancellable,
                                                      callback, user_data, unit);
}

gboolean optics_get_daynight_state_finish(GAsyncResult *result, OpticsDaynightState *state,
                                          GError **error) {
  OPTICS_ASSERT(state != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_daynight_state_async, error, state);
}

gboolean optics_set_daynight_mode(guint32 unit, OpticsDaynightMode mode, GError **error) {
  return block(set_daynight_mode(unit, mode, error));
}

void optics_set_daynight_mode_async(guint32 unit, OpticsDaynightMode mode,
                                    GCancellable *cancellable, GAsyncReadyCallback callback,
                                    gpointer user_data) {
  start_task<set_daynight_mode>(optics_set_daynight_mode_async, cancellable, callback, user_data,
                                unit, static_cast<gint32>(mode));
}

gboolean optics_set_daynight_mode_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_set_daynight_mode_async, error);
}

gboolean optics_get_daynight_mode(guint32 unit, OpticsDaynightMode *mode, GError **error) {
  OPTICS_ASSERT(mode != NULL);
  return block(get_daynight_mode(unit, mode, error));
}

void optics_get_daynight_mode_async(guint32 unit, GCancellable *cancellable,
                                    GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_daynight_mode, OpticsDaynightMode>(optics_get_daynight_mode_async, cancellable,
                                                    callback, user_data, unit);
}

gboolean optics_get_daynight_mode_finish(GAsyncResult *result, OpticsDaynightMode *mode,
                                         GError **error) {
  OPTICS_ASSERT(mode != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_daynight_mode_async, error, mode);
}

gboolean optics_is_daynight_controllable(guint32 unit, GError **error) {
  return block(is_daynight_controllable(unit, error));
}

void optics_is_daynight_controllable_async(guint32 unit, GCancellable *cancellable,
                                           GAsyncReadyCallback callback, gpointer user_data) {
  start_task<is_daynight_controllable>(optics_is_daynight_controllable_async, cancellable, callback,
                                       user_data, unit);
}

gboolean optics_is_daynight_controllable_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_is_daynight_controllable_async, error);
}

gboolean optics_calibrate(guint32 unit, GError **error) { return block(calibrate(unit, error)); }

void optics_calibrate_async(guint32 unit, GCancellable *cancellable, GAsyncReadyCallback callback,
                            gpointer user_data) {
  start_task<calibrate>(optics_calibrate_async, cancellable, callback, user_data, unit);
}

gboolean optics_calibrate_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_calibrate_async, error);
}

gboolean optics_reset_positions(guint32 unit, gboolean selector_1, gboolean selector_2,
                                gboolean selector_3, gboolean selector_4, GError **error) {
  return block(reset_positions(unit, selector_1, selector_2, selector_3, selector_4, error));
}

void optics_reset_positions_async(guint32 unit, gboolean selector_1, gboolean selector_2,
                                  gboolean selector_3, gboolean selector_4,
                                  GCancellable *cancellable, GAsyncReadyCallback callback,
                                  gpointer user_data) {
  start_task<reset_positions>(optics_reset_positions_async, cancellable, callback, user_data, unit,
                              selector_1, selector_2, selector_3, selector_4);
}

gboolean optics_reset_positions_finish(GAsyncResult *result, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_reset_positions_async, error);
}

gboolean optics_get_camerablock_status(guint32 unit, gint32 *status, GError **error) {
  OPTICS_ASSERT(status != NULL);
  return block(get_camerablock_status(unit, status, error));
}

void optics_get_camerablock_status_async(guint32 unit, GCancellable *cancellable,
                                         GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_camerablock_status, gint32>(optics_get_camerablock_status_async, cancellable,
                                             callback, user_data, unit);
}

gboolean optics_get_camerablock_status_finish(GAsyncResult *result, gint32 *status,
                                              GError **error) {
  OPTICS_ASSERT(status != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_camerablock_status_async, error, status);
}

gboolean optics_get_reset_status(guint32 unit, OpticsResetStatus *status, GError **error) {
  OPTICS_ASSERT(status != NULL);
  return block(get_reset_status(unit, status, error));
}

void optics_get_reset_status_async(guint32 unit, GCancellable *cancellable,
                                   GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_reset_status, OpticsResetStatus>(optics_get_reset_status_async, cancellable,
                                                  callback, user_data, unit);
}

gboolean optics_get_reset_status_finish(GAsyncResult *result, OpticsResetStatus *status,
                                        GError **error) {
  OPTICS_ASSERT(status != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_reset_status_async, error, status);
}

gboolean optics_get_fov_limits(guint32 unit, gdouble *wide_horizontal, gdouble *wide_vertical,
                               gdouble *tele_horizontal, gdouble *tele_vertical, GError **error) {
  OPTICS_ASSERT(wide_horizontal != NULL && wide_vertical != NULL && tele_horizontal != NULL &&
                tele_vertical != NULL);
  return block(
      get_fov_limits(unit, wide_horizontal, wide_vertical, tele_horizontal, tele_vertical, error));
}

void optics_get_fov_limits_async(guint32 unit, GCancellable *cancellable,
                                 GAsyncReadyCallback callback, gpointer user_data) {
  start_task<get_fov_limits, gdouble, gdouble, gdouble, gdouble>(
      optics_get_fov_limits_async, cancellable, callback, user_data, unit);
}

gboolean optics_get_fov_limits_finish(GAsyncResult *result, gdouble *wide_horizontal,
                                      gdouble *wide_vertical, gdouble *tele_horizontal,
                                      gdouble *tele_vertical, GError **error) {
  OPTICS_ASSERT(wide_horizontal != NULL && wide_vertical != NULL && tele_horizontal != NULL &&
                tele_vertical != NULL);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return finish_task(result, optics_get_fov_limits_async, error, wide_horizontal, wide_vertical,
                     tele_horizontal, tele_vertical);
}

}  // extern "C"
