// The public functions: assert, common check, gate, argument check, binding.
#include "glib_ptr.h"
#include "optics_lowlevel.h"

extern "C" {

gboolean optics_get_capabilities(guint32 optics_index, OpticsCapabilities *capabilities,
                                 GError **error) {
  OPTICS_ASSERT(capabilities != NULL);
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  return dbus_opticsd_optics_get_capabilities(optics_index, capabilities, error);
}

// ---- Zoom ----


// ---- Focus position, window and search ----


// ---- Continuous-autofocus settings ----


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


// ---- Day/night ----

gboolean optics_set_daynight_state(guint32 optics_index, OpticsDaynightState state,
                                   GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  if (!enum_utils_is_valid_daynight_state(state)) {
    set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, "Invalid daynight state");
    return FALSE;
  }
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
  if (!enum_utils_is_valid_daynight_mode(mode)) {
    set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, "Invalid daynight mode");
    return FALSE;
  }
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
