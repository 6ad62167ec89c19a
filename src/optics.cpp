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

// Code 7 for an argument outside its range; nothing is sent.
gboolean invalid_parameter(const gchar *detail, GError **error) {
  set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, detail);
  return FALSE;
}

}  // namespace

extern "C" {

gboolean optics_get_capabilities(guint32 optics_index, OpticsCapabilities *capabilities,
                                 GError **error) {
  OPTICS_ASSERT(capabilities != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_optics_get_capabilities(optics_index, capabilities, error);
}

// ---- Zoom ----

namespace {

// The common check and the zoom gate that every zoom function begins with.
bool zoom_usable(guint32 optics_index, GError **error) {
  return optics_utils_validate_common_input(optics_index, error) &&
         optics_utils_is_zoom_supported(optics_index, error);
}

}  // namespace

gboolean optics_set_trace_mode(guint32 optics_index, OpticsZoomTraceMode mode, GError **error) {
  if (!zoom_usable(optics_index, error)) return FALSE;
  if (!enum_utils_is_valid_trace_mode(mode)) return invalid_parameter("Invalid trace mode", error);
  return dbus_opticsd_zoom_set_zoom_based_trace_mode(optics_index, mode, error);
}

gboolean optics_set_zoom_speed(guint32 optics_index, gdouble speed, GError **error) {
  if (!zoom_usable(optics_index, error)) return FALSE;
  if (!optics::within(speed, 0, 1)) return invalid_parameter("Invalid zoom speed", error);
  return dbus_opticsd_zoom_set_zoom_speed(optics_index, speed, error);
}

gboolean optics_get_zoom_speed(guint32 optics_index, gdouble *speed, GError **error) {
  OPTICS_ASSERT(speed != NULL);
  if (!zoom_usable(optics_index, error)) return FALSE;
  return dbus_opticsd_zoom_get_zoom_speed(optics_index, speed, error);
}

gboolean optics_set_zoom(guint32 optics_index, gdouble zoom, GError **error) {
  if (!zoom_usable(optics_index, error)) return FALSE;
  if (!optics::within(zoom, 0, 1)) return invalid_parameter("Invalid zoom value", error);
  gdouble minimum = 0, maximum = 0;
  if (!dbus_opticsd_zoom_get_magnification_limits(optics_index, &minimum, &maximum, error))
    return FALSE;
  // One rounding after the product, so zoom 0 and 1 land exactly on the limits.
  const gdouble range = maximum - minimum;
  return dbus_opticsd_zoom_set_magnification(optics_index, std::fma(range, zoom, minimum), error);
}

gboolean optics_get_zoom(guint32 optics_index, gdouble *zoom, GError **error) {
  OPTICS_ASSERT(zoom != NULL);
  if (!zoom_usable(optics_index, error)) return FALSE;
  gdouble minimum = 0, maximum = 0, magnification = 0;
  if (!dbus_opticsd_zoom_get_magnification_limits(optics_index, &minimum, &maximum, error))
    return FALSE;
  if (!dbus_opticsd_zoom_get_magnification(optics_index, &magnification, error)) return FALSE;
  const gdouble range = maximum - minimum;
  // A unit whose maximum is the minimum has one position only: zoom 0.
  *zoom = range > 0 ? (magnification - minimum) / range : 0.0;
  return TRUE;
}

gboolean optics_get_magnification_limits(guint32 optics_index, gdouble *min_magnification,
                                         gdouble *max_magnification, GError **error) {
  OPTICS_ASSERT(min_magnification != NULL && max_magnification != NULL);
  if (!zoom_usable(optics_index, error)) return FALSE;
  return dbus_opticsd_zoom_get_magnification_limits(optics_index, min_magnification,
                                                    max_magnification, error);
}

gboolean optics_stop_zoom(guint32 optics_index, GError **error) {
  if (!zoom_usable(optics_index, error)) return FALSE;
  return dbus_opticsd_zoom_stop_zoom(optics_index, error);
}

// ---- Focus position, window and search ----

// Common check, then the focus-mode gate: the unit's mode, or NONE with the error set.
static OpticsFocusMode focus_mode_gate(guint32 optics_index, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return OPTICS_FOCUS_MODE_NONE;
  // NONE always comes with the gate's error: it is never a mode to run.
  return optics_utils_get_supported_focus_mode(optics_index, error);
}

gboolean optics_set_focus(guint32 optics_index, gdouble focus, GError **error) {
  const OpticsFocusMode mode = focus_mode_gate(optics_index, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  if (!optics::within(focus, 0, 1)) return invalid_parameter("Invalid focus value", error);
  return dbus_pixd_autofocus_set_focus(optics_index, mode, focus, error);
}

gboolean optics_get_focus(guint32 optics_index, gdouble *focus, GError **error) {
  OPTICS_ASSERT(focus != NULL);
  const OpticsFocusMode mode = focus_mode_gate(optics_index, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  return dbus_pixd_autofocus_get_focus(optics_index, focus, mode, error);
}

gboolean optics_set_focus_window(guint32 optics_index, gdouble upper_left_x, gdouble upper_left_y,
                                 gdouble width, gdouble height, GError **error) {
  const OpticsFocusMode mode = focus_mode_gate(optics_index, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  if (!optics_utils_validate_focus_window(upper_left_x, upper_left_y, width, height))
    return invalid_parameter("Invalid focus window", error);
  return dbus_pixd_autofocus_set_focus_window(optics_index, mode, upper_left_x, upper_left_y, width,
                                              height, error);
}

gboolean optics_get_focus_window(guint32 optics_index, gdouble *upper_left_x, gdouble *upper_left_y,
                                 gdouble *width, gdouble *height, GError **error) {
  OPTICS_ASSERT(upper_left_x != NULL && upper_left_y != NULL && width != NULL && height != NULL);
  const OpticsFocusMode mode = focus_mode_gate(optics_index, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  return dbus_pixd_autofocus_get_focus_window(optics_index, mode, upper_left_x, upper_left_y, width,
                                              height, error);
}

gboolean optics_perform_focus_search(guint32 optics_index, GError **error) {
  const OpticsFocusMode mode = focus_mode_gate(optics_index, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  return dbus_pixd_autofocus_perform_search(optics_index, mode, error);
}

// ---- Continuous-autofocus settings ----

static constexpr gchar kNoContinuousAutofocus[] = "Continuous autofocus is not supported";
static constexpr gchar kNoSpotfocus[] = "Spotfocus is only supported for continuous focus";

// Common check, focus gate, then continuous mode. `detail` NULL: the plain code 8 error.
static gboolean continuous_mode_gate(guint32 optics_index, const gchar *detail, GError **error) {
  const OpticsFocusMode mode = focus_mode_gate(optics_index, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) return FALSE;
  if (mode == OPTICS_FOCUS_MODE_CONTINUOUS) return TRUE;
  if (detail != nullptr)
    set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED, detail);
  else
    set_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED);
  return FALSE;
}

gboolean optics_enable_continuous_autofocus(guint32 optics_index, gboolean enabled,
                                            GError **error) {
  if (!continuous_mode_gate(optics_index, kNoContinuousAutofocus, error)) return FALSE;
  if (!dbus_pixd_autofocus_enable_continuous_autofocus(optics_index, enabled, error)) return FALSE;
  if (!enabled) return TRUE;
  // Autofocus stays on when the search fails: the switch is not undone.
  return dbus_pixd_autofocus_perform_search(optics_index, OPTICS_FOCUS_MODE_CONTINUOUS, error);
}

gboolean optics_get_continuous_autofocus_enabled_status(guint32 optics_index, gboolean *enabled,
                                                        GError **error) {
  OPTICS_ASSERT(enabled != NULL);
  if (!continuous_mode_gate(optics_index, kNoContinuousAutofocus, error)) return FALSE;
  return dbus_pixd_autofocus_get_continuous_autofocus_enabled_status(optics_index, enabled, error);
}

gboolean optics_enable_spotfocus(guint32 optics_index, gboolean enabled, GError **error) {
  if (!continuous_mode_gate(optics_index, kNoSpotfocus, error)) return FALSE;
  // Both windows lie inside the image; switching off restores the whole image.
  if (enabled)
    return dbus_pixd_autofocus_set_focus_window(optics_index, OPTICS_FOCUS_MODE_CONTINUOUS, 0.4,
                                                0.4, 0.2, 0.2, error);
  return dbus_pixd_autofocus_set_focus_window(optics_index, OPTICS_FOCUS_MODE_CONTINUOUS, 0.0, 0.0,
                                              1.0, 1.0, error);
}

gboolean optics_set_focus_near_limit(guint32 optics_index, gdouble near_limit, GError **error) {
  if (!continuous_mode_gate(optics_index, nullptr, error)) return FALSE;
  if (!optics_utils_validate_autofocus_limit(near_limit))
    return invalid_parameter("Invalid near limit", error);
  return dbus_pixd_autofocus_set_focus_near_limit(optics_index, near_limit, error);
}

gboolean optics_set_focus_far_limit(guint32 optics_index, gdouble far_limit, GError **error) {
  if (!continuous_mode_gate(optics_index, nullptr, error)) return FALSE;
  if (!optics_utils_validate_autofocus_limit(far_limit))
    return invalid_parameter("Invalid far limit", error);
  return dbus_pixd_autofocus_set_focus_far_limit(optics_index, far_limit, error);
}

gboolean optics_set_dioptre(guint32 optics_index, gdouble dioptre, GError **error) {
  if (!continuous_mode_gate(optics_index, nullptr, error)) return FALSE;
  if (!optics_utils_validate_dioptre(dioptre)) return invalid_parameter("Invalid dioptre", error);
  return dbus_pixd_autofocus_set_dioptre(optics_index, dioptre, error);
}

gboolean optics_dioptre_to_generic_focus(guint32 optics_index, gdouble dioptre, gdouble *focus_out,
                                         GError **error) {
  OPTICS_ASSERT(focus_out != NULL);
  if (!continuous_mode_gate(optics_index, nullptr, error)) return FALSE;
  if (!optics_utils_validate_dioptre(dioptre)) return invalid_parameter("Invalid dioptre", error);
  return dbus_pixd_autofocus_dioptre_to_focus(optics_index, dioptre, focus_out, error);
}

gboolean optics_set_dome_compensation(guint32 optics_index, gboolean enabled, GError **error) {
  if (!continuous_mode_gate(optics_index, kNoContinuousAutofocus, error)) return FALSE;
  return dbus_pixd_autofocus_set_dome_compensation(optics_index, enabled, error);
}

gboolean optics_set_assisted_autofocus(guint32 optics_index, gboolean enabled, GError **error) {
  if (!continuous_mode_gate(optics_index, kNoContinuousAutofocus, error)) return FALSE;
  return dbus_pixd_autofocus_set_assisted_autofocus(optics_index, enabled, error);
}

// ---- Focus drive and compensation ----

gboolean optics_get_uncompensated_margin_dioptre_limits(guint32 optics_index,
                                                        gdouble *min_margin_dioptre,
                                                        gdouble *max_margin_dioptre,
                                                        GError **error) {
  OPTICS_ASSERT(min_margin_dioptre != NULL && max_margin_dioptre != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  if (!optics_utils_is_focus_supported(optics_index, error)) return FALSE;
  return dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits(
      optics_index, min_margin_dioptre, max_margin_dioptre, error);
}

// No focus gate: IR compensation belongs to the optics daemon, which decides.
gboolean optics_enable_ir_compensation(guint32 optics_index, gboolean enabled, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_focus_enable_ir_compensation(optics_index, enabled, error);
}

gboolean optics_stop_focus(guint32 optics_index, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  if (!optics_utils_is_focus_supported(optics_index, error)) return FALSE;
  return dbus_opticsd_focus_stop_focus(optics_index, error);
}

gboolean optics_get_focus_moving(guint32 optics_index, gboolean *moving, GError **error) {
  OPTICS_ASSERT(moving != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  if (!optics_utils_is_focus_supported(optics_index, error)) return FALSE;
  return dbus_opticsd_focus_get_focus_moving(optics_index, moving, error);
}

// ---- FBC ----

gboolean optics_enable_FBC(guint32 optics_index, gboolean enabled, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  // FALSE is the daemon's "no" unless the read itself failed, which keeps its own error.
  optics::Owned<GError> failure;
  if (!dbus_opticsd_focus_get_FBC_supported(optics_index, optics::out(failure))) {
    if (!optics::propagate(failure, error))
      set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED,
                                "FBC is not supported in opticsd");
    return FALSE;
  }
  if (!dbus_opticsd_focus_enable_FBC(optics_index, enabled, error)) return FALSE;
  // FBC changes the unit's maximum magnification, on which the zoom mapping rests.
  gdouble minimum = 0, maximum = 0;
  return dbus_opticsd_zoom_update_magnification_limits(optics_index, &minimum, &maximum, error);
}

// ---- Day/night ----

gboolean optics_set_daynight_state(guint32 optics_index, OpticsDaynightState state,
                                   GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  if (!enum_utils_is_valid_daynight_state(state))
    return invalid_parameter("Invalid daynight state", error);
  return dbus_opticsd_daynight_set_daynight_state(optics_index, state, error);
}

gboolean optics_get_daynight_state(guint32 optics_index, OpticsDaynightState *state,
                                   GError **error) {
  OPTICS_ASSERT(state != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_daynight_get_daynight_state(optics_index, state, error);
}

gboolean optics_set_daynight_mode(guint32 optics_index, OpticsDaynightMode mode, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  if (!enum_utils_is_valid_daynight_mode(mode))
    return invalid_parameter("Invalid daynight mode", error);
  return dbus_opticsd_daynight_set_daynight_mode(optics_index, mode, error);
}

gboolean optics_get_daynight_mode(guint32 optics_index, OpticsDaynightMode *mode, GError **error) {
  OPTICS_ASSERT(mode != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_daynight_get_daynight_mode(optics_index, mode, error);
}

// The answer itself: FALSE with an empty error location means "no".
gboolean optics_is_daynight_controllable(guint32 optics_index, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_is_daynight_controllable(optics_index, error);
}

// ---- Maintenance and status ----

gboolean optics_calibrate(guint32 optics_index, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_optics_calibrate_optics(optics_index, error);
}

gboolean optics_reset_positions(guint32 optics_index, gboolean selector_1, gboolean selector_2,
                                gboolean selector_3, gboolean selector_4, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  // Nothing selected is nothing to do; the index is still checked first.
  if (!selector_1 && !selector_2 && !selector_3 && !selector_4) return TRUE;
  return dbus_opticsd_optics_reset_optics_positions(optics_index, selector_1, selector_2,
                                                    selector_3, selector_4, error);
}

gboolean optics_get_camerablock_status(guint32 optics_index, gint32 *status, GError **error) {
  OPTICS_ASSERT(status != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_optics_get_camerablock_status(optics_index, status, error);
}

gboolean optics_get_reset_status(guint32 optics_index, OpticsResetStatus *status, GError **error) {
  OPTICS_ASSERT(status != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_optics_get_reset_status(optics_index, status, error);
}

// ---- Field of view ----

gboolean optics_get_fov_limits(guint32 optics_index, gdouble *wide_horizontal,
                               gdouble *wide_vertical, gdouble *tele_horizontal,
                               gdouble *tele_vertical, GError **error) {
  OPTICS_ASSERT(wide_horizontal != NULL && wide_vertical != NULL && tele_horizontal != NULL &&
                tele_vertical != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_pixd_fov_get_fov_limits(optics_index, wide_horizontal, wide_vertical, tele_horizontal,
                                      tele_vertical, error);
}

}  // extern "C"
