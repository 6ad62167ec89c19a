// The public functions: assert, common check, gate, argument check, binding.
#include "optics.h"

#include <cmath>

#include "dbus_opticsd.h"
#include "dbus_pixd.h"
#include "enum_utils.h"
#include "optics_assert.h"
#include "optics_error.h"
#include "optics_utils.h"
#include "validators.h"

namespace {

// OPTICS_ERROR_INVALID_PARAMETER for an argument outside its range; nothing is sent.
gboolean invalid_parameter(const gchar *detail, GError **error) {
  set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, detail);
  return FALSE;
}

}  // namespace

extern "C" {

gboolean optics_get_capabilities(guint32 unit, OpticsCapabilities *capabilities, GError **error) {
  OPTICS_ASSERT(capabilities != NULL);
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_opticsd_optics_get_capabilities(unit, capabilities, error);
}

// ---- Zoom ----

namespace {

// The common check and the zoom gate that every zoom function begins with.
bool zoom_usable(guint32 unit, GError **error) {
  return optics_utils_validate_common_input(unit, error) &&
         optics_utils_is_zoom_supported(unit, error);
}

}  // namespace

gboolean optics_set_trace_mode(guint32 unit, OpticsZoomTraceMode mode, GError **error) {
  if (!zoom_usable(unit, error)) return FALSE;
  if (!enum_utils_is_valid_trace_mode(mode)) return invalid_parameter("Invalid trace mode", error);
  return dbus_opticsd_zoom_set_zoom_based_trace_mode(unit, mode, error);
}

gboolean optics_set_zoom_speed(guint32 unit, gdouble speed, GError **error) {
  if (!zoom_usable(unit, error)) return FALSE;
  if (!optics::within(speed, 0, 1)) return invalid_parameter("Invalid zoom speed", error);
  return dbus_opticsd_zoom_set_zoom_speed(unit, speed, error);
}

gboolean optics_get_zoom_speed(guint32 unit, gdouble *speed, GError **error) {
  OPTICS_ASSERT(speed != NULL);
  if (!zoom_usable(unit, error)) return FALSE;
  return dbus_opticsd_zoom_get_zoom_speed(unit, speed, error);
}

gboolean optics_set_zoom(guint32 unit, gdouble zoom, GError **error) {
  if (!zoom_usable(unit, error)) return FALSE;
  if (!optics::within(zoom, 0, 1)) return invalid_parameter("Invalid zoom value", error);
  gdouble minimum = 0, maximum = 0;
  if (!dbus_opticsd_zoom_get_magnification_limits(unit, &minimum, &maximum, error)) return FALSE;
  // One rounding after the product, so zoom 0 and 1 land exactly on the limits.
  const gdouble range = maximum - minimum;
  return dbus_opticsd_zoom_set_magnification(unit, std::fma(range, zoom, minimum), error);
}

gboolean optics_get_zoom(guint32 unit, gdouble *zoom, GError **error) {
  OPTICS_ASSERT(zoom != NULL);
  if (!zoom_usable(unit, error)) return FALSE;
  gdouble minimum = 0, maximum = 0, magnification = 0;
  bool cached = false;
  if (!optics::magnification_limits(unit, &minimum, &maximum, &cached, error))
    return FALSE;
  if (!dbus_opticsd_zoom_get_magnification(unit, &magnification, error)) return FALSE;
  // Above a cached maximum: the maximum changed elsewhere (FBC switched by
  // another process, a daemon restarted), so it is read again and kept.
  if (cached && magnification > maximum &&
      !dbus_opticsd_zoom_update_magnification_limits(unit, &minimum, &maximum, error))
    return FALSE;
  const gdouble range = maximum - minimum;
  // A unit whose maximum is the minimum has one position only: zoom 0.
  *zoom = range > 0 ? (magnification - minimum) / range : 0.0;
  return TRUE;
}

gboolean optics_get_magnification_limits(guint32 unit, gdouble *min_magnification,
                                         gdouble *max_magnification, GError **error) {
  OPTICS_ASSERT(min_magnification != NULL && max_magnification != NULL);
  if (!zoom_usable(unit, error)) return FALSE;
  return dbus_opticsd_zoom_get_magnification_limits(unit, min_magnification, max_magnification,
                                                    error);
}

gboolean optics_stop_zoom(guint32 unit, GError **error) {
  if (!zoom_usable(unit, error)) return FALSE;
  return dbus_opticsd_zoom_stop_zoom(unit, error);
}

// ---- Focus position, window and search ----

// Common check, then the focus-mode gate: the unit's mode, or NONE with the error set.
static OpticsFocusMode focus_mode_gate(guint32 unit, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return OPTICS_FOCUS_MODE_NONE;
  // NONE always comes with the gate's error: it is never a mode to run.
  return optics_utils_get_supported_focus_mode(unit, error);
}

gboolean optics_set_focus(guint32 unit, gdouble focus, GError **error) {
  const OpticsFocusMode mode = focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  if (!optics::within(focus, 0, 1)) return invalid_parameter("Invalid focus value", error);
  return dbus_pixd_autofocus_set_focus(unit, mode, focus, error);
}

gboolean optics_get_focus(guint32 unit, gdouble *focus, GError **error) {
  OPTICS_ASSERT(focus != NULL);
  const OpticsFocusMode mode = focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  return dbus_pixd_autofocus_get_focus(unit, focus, mode, error);
}

gboolean optics_set_focus_window(guint32 unit, gdouble upper_left_x, gdouble upper_left_y,
                                 gdouble width, gdouble height, GError **error) {
  const OpticsFocusMode mode = focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  if (!optics_utils_validate_focus_window(upper_left_x, upper_left_y, width, height))
    return invalid_parameter("Invalid focus window", error);
  return dbus_pixd_autofocus_set_focus_window(unit, mode, upper_left_x, upper_left_y, width, height,
                                              error);
}

gboolean optics_get_focus_window(guint32 unit, gdouble *upper_left_x, gdouble *upper_left_y,
                                 gdouble *width, gdouble *height, GError **error) {
  OPTICS_ASSERT(upper_left_x != NULL && upper_left_y != NULL && width != NULL && height != NULL);
  const OpticsFocusMode mode = focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  return dbus_pixd_autofocus_get_focus_window(unit, mode, upper_left_x, upper_left_y, width, height,
                                              error);
}

gboolean optics_perform_focus_search(guint32 unit, GError **error) {
  const OpticsFocusMode mode = focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  return dbus_pixd_autofocus_perform_search(unit, mode, error);
}

// ---- Continuous-autofocus settings ----

static constexpr gchar kNoContinuousAutofocus[] = "Continuous autofocus is not supported";
static constexpr gchar kNoSpotfocus[] = "Spotfocus is only supported for continuous focus";

// Common check, focus gate, then continuous mode. `detail` NULL: the plain
// OPTICS_ERROR_NOT_SUPPORTED error.
static gboolean continuous_mode_gate(guint32 unit, const gchar *detail, GError **error) {
  const OpticsFocusMode mode = focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  if (mode == OPTICS_FOCUS_MODE_CONTINUOUS) return TRUE;
  if (detail != nullptr)
    set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED, detail);
  else
    set_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED);
  return FALSE;
}

gboolean optics_enable_continuous_autofocus(guint32 unit, gboolean enabled, GError **error) {
  if (!continuous_mode_gate(unit, kNoContinuousAutofocus, error)) return FALSE;
  if (!dbus_pixd_autofocus_enable_continuous_autofocus(unit, enabled, error)) return FALSE;
  if (!enabled) return TRUE;
  // Autofocus stays on when the search fails: the switch is not undone.
  return dbus_pixd_autofocus_perform_search(unit, OPTICS_FOCUS_MODE_CONTINUOUS, error);
}

gboolean optics_get_continuous_autofocus_enabled_status(guint32 unit, gboolean *enabled,
                                                        GError **error) {
  OPTICS_ASSERT(enabled != NULL);
  if (!continuous_mode_gate(unit, kNoContinuousAutofocus, error)) return FALSE;
  return dbus_pixd_autofocus_get_continuous_autofocus_enabled_status(unit, enabled, error);
}

gboolean optics_enable_spotfocus(guint32 unit, gboolean enabled, GError **error) {
  if (!continuous_mode_gate(unit, kNoSpotfocus, error)) return FALSE;
  // Both windows lie inside the image; switching off restores the whole image.
  if (enabled)
    return dbus_pixd_autofocus_set_focus_window(unit, OPTICS_FOCUS_MODE_CONTINUOUS, 0.4, 0.4, 0.2,
                                                0.2, error);
  return dbus_pixd_autofocus_set_focus_window(unit, OPTICS_FOCUS_MODE_CONTINUOUS, 0.0, 0.0, 1.0,
                                              1.0, error);
}

gboolean optics_set_focus_near_limit(guint32 unit, gdouble near_limit, GError **error) {
  if (!continuous_mode_gate(unit, nullptr, error)) return FALSE;
  if (!optics_utils_validate_autofocus_limit(near_limit))
    return invalid_parameter("Invalid near limit", error);
  return dbus_pixd_autofocus_set_focus_near_limit(unit, near_limit, error);
}

gboolean optics_set_focus_far_limit(guint32 unit, gdouble far_limit, GError **error) {
  if (!continuous_mode_gate(unit, nullptr, error)) return FALSE;
  if (!optics_utils_validate_autofocus_limit(far_limit))
    return invalid_parameter("Invalid far limit", error);
  return dbus_pixd_autofocus_set_focus_far_limit(unit, far_limit, error);
}

gboolean optics_set_dioptre(guint32 unit, gdouble dioptre, GError **error) {
  if (!continuous_mode_gate(unit, nullptr, error)) return FALSE;
  if (!optics_utils_validate_dioptre(dioptre)) return invalid_parameter("Invalid dioptre", error);
  return dbus_pixd_autofocus_set_dioptre(unit, dioptre, error);
}

gboolean optics_dioptre_to_generic_focus(guint32 unit, gdouble dioptre, gdouble *focus_out,
                                         GError **error) {
  OPTICS_ASSERT(focus_out != NULL);
  if (!continuous_mode_gate(unit, nullptr, error)) return FALSE;
  if (!optics_utils_validate_dioptre(dioptre)) return invalid_parameter("Invalid dioptre", error);
  return dbus_pixd_autofocus_dioptre_to_focus(unit, dioptre, focus_out, error);
}

gboolean optics_set_dome_compensation(guint32 unit, gboolean enabled, GError **error) {
  if (!continuous_mode_gate(unit, kNoContinuousAutofocus, error)) return FALSE;
  return dbus_pixd_autofocus_set_dome_compensation(unit, enabled, error);
}

gboolean optics_set_assisted_autofocus(guint32 unit, gboolean enabled, GError **error) {
  if (!continuous_mode_gate(unit, kNoContinuousAutofocus, error)) return FALSE;
  return dbus_pixd_autofocus_set_assisted_autofocus(unit, enabled, error);
}

// ---- Focus drive and compensation ----

gboolean optics_get_uncompensated_margin_dioptre_limits(guint32 unit, gdouble *min_margin_dioptre,
                                                        gdouble *max_margin_dioptre,
                                                        GError **error) {
  OPTICS_ASSERT(min_margin_dioptre != NULL && max_margin_dioptre != NULL);
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  if (!optics_utils_is_focus_supported(unit, error)) return FALSE;
  return dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits(unit, min_margin_dioptre,
                                                                    max_margin_dioptre, error);
}

// No focus gate: IR compensation belongs to the optics daemon, which decides.
gboolean optics_enable_ir_compensation(guint32 unit, gboolean enabled, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_opticsd_focus_enable_ir_compensation(unit, enabled, error);
}

gboolean optics_stop_focus(guint32 unit, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  if (!optics_utils_is_focus_supported(unit, error)) return FALSE;
  return dbus_opticsd_focus_stop_focus(unit, error);
}

gboolean optics_get_focus_moving(guint32 unit, gboolean *moving, GError **error) {
  OPTICS_ASSERT(moving != NULL);
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  if (!optics_utils_is_focus_supported(unit, error)) return FALSE;
  return dbus_opticsd_focus_get_focus_moving(unit, moving, error);
}

// ---- FBC ----

gboolean optics_enable_FBC(guint32 unit, gboolean enabled, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  // FALSE is the daemon's "no" unless the read itself failed, which keeps its own error.
  optics::Owned<GError> failure;
  if (!dbus_opticsd_focus_get_FBC_supported(unit, optics::out(failure))) {
    if (!optics::propagate(failure, error))
      set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED,
                                "FBC is not supported in opticsd");
    return FALSE;
  }
  if (!dbus_opticsd_focus_enable_FBC(unit, enabled, error)) return FALSE;
  // FBC changes the unit's maximum magnification, on which the zoom mapping rests.
  gdouble minimum = 0, maximum = 0;
  return dbus_opticsd_zoom_update_magnification_limits(unit, &minimum, &maximum, error);
}

// ---- Day/night ----

gboolean optics_set_daynight_state(guint32 unit, OpticsDaynightState state, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  if (!enum_utils_is_valid_daynight_state(state))
    return invalid_parameter("Invalid daynight state", error);
  return dbus_opticsd_daynight_set_daynight_state(unit, state, error);
}

gboolean optics_get_daynight_state(guint32 unit, OpticsDaynightState *state, GError **error) {
  OPTICS_ASSERT(state != NULL);
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_opticsd_daynight_get_daynight_state(unit, state, error);
}

gboolean optics_set_daynight_mode(guint32 unit, OpticsDaynightMode mode, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  if (!enum_utils_is_valid_daynight_mode(mode))
    return invalid_parameter("Invalid daynight mode", error);
  return dbus_opticsd_daynight_set_daynight_mode(unit, mode, error);
}

gboolean optics_get_daynight_mode(guint32 unit, OpticsDaynightMode *mode, GError **error) {
  OPTICS_ASSERT(mode != NULL);
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_opticsd_daynight_get_daynight_mode(unit, mode, error);
}

// The answer itself: FALSE with an empty error location means "no".
gboolean optics_is_daynight_controllable(guint32 unit, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_opticsd_is_daynight_controllable(unit, error);
}

// ---- Maintenance and status ----

gboolean optics_calibrate(guint32 unit, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_opticsd_optics_calibrate_optics(unit, error);
}

gboolean optics_reset_positions(guint32 unit, gboolean selector_1, gboolean selector_2,
                                gboolean selector_3, gboolean selector_4, GError **error) {
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  // Nothing selected is nothing to do; the index is still checked first.
  if (!selector_1 && !selector_2 && !selector_3 && !selector_4) return TRUE;
  return dbus_opticsd_optics_reset_optics_positions(unit, selector_1, selector_2, selector_3,
                                                    selector_4, error);
}

gboolean optics_get_camerablock_status(guint32 unit, gint32 *status, GError **error) {
  OPTICS_ASSERT(status != NULL);
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_opticsd_optics_get_camerablock_status(unit, status, error);
}

gboolean optics_get_reset_status(guint32 unit, OpticsResetStatus *status, GError **error) {
  OPTICS_ASSERT(status != NULL);
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_opticsd_optics_get_reset_status(unit, status, error);
}

// ---- Field of view ----

gboolean optics_get_fov_limits(guint32 unit, gdouble *wide_horizontal, gdouble *wide_vertical,
                               gdouble *tele_horizontal, gdouble *tele_vertical, GError **error) {
  OPTICS_ASSERT(wide_horizontal != NULL && wide_vertical != NULL && tele_horizontal != NULL &&
                tele_vertical != NULL);
  if (!optics_utils_validate_common_input(unit, error)) return FALSE;
  return dbus_pixd_fov_get_fov_limits(unit, wide_horizontal, wide_vertical, tele_horizontal,
                                      tele_vertical, error);
}

}  // extern "C"
