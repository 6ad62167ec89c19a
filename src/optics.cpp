// The public functions: assert, common check, gate, argument check, binding.
#include <cmath>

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

namespace {

// The common check and the zoom gate that every zoom function begins with.
bool zoom_usable(guint32 optics_index, GError **error) {
  return optics_utils_validate_common_input(optics_index, error) &&
         optics_utils_is_zoom_supported(optics_index, error);
}

gboolean invalid_zoom_argument(const gchar *detail, GError **error) {
  set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, detail);
  return FALSE;
}

}  // namespace

gboolean optics_set_trace_mode(guint32 optics_index, OpticsZoomTraceMode mode, GError **error) {
  if (!zoom_usable(optics_index, error)) return FALSE;
  if (!enum_utils_is_valid_trace_mode(mode))
    return invalid_zoom_argument("Invalid trace mode", error);
  return dbus_opticsd_zoom_set_zoom_based_trace_mode(optics_index, mode, error);
}

gboolean optics_set_zoom_speed(guint32 optics_index, gdouble speed, GError **error) {
  if (!zoom_usable(optics_index, error)) return FALSE;
  if (!optics::within(speed, 0, 1)) return invalid_zoom_argument("Invalid zoom speed", error);
  return dbus_opticsd_zoom_set_zoom_speed(optics_index, speed, error);
}

gboolean optics_get_zoom_speed(guint32 optics_index, gdouble *speed, GError **error) {
  OPTICS_ASSERT(speed != NULL);
  if (!zoom_usable(optics_index, error)) return FALSE;
  return dbus_opticsd_zoom_get_zoom_speed(optics_index, speed, error);
}

gboolean optics_set_zoom(guint32 optics_index, gdouble zoom, GError **error) {
  if (!zoom_usable(optics_index, error)) return FALSE;
  if (!optics::within(zoom, 0, 1)) return invalid_zoom_argument("Invalid zoom value", error);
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


// ---- Continuous-autofocus settings ----


// ---- Focus drive and compensation ----


// ---- FBC ----

gboolean optics_enable_FBC(guint32 optics_index, gboolean enabled, GError **error) {
  if (!optics_utils_validate_common_input(optics_index, error)) return FALSE;
  if (!dbus_opticsd_focus_get_FBC_supported(optics_index, error)) {
    // FALSE with no error pending is the daemon's "no"; a failed read keeps its own error.
    if (*error == nullptr)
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


// ---- Maintenance and status ----


// ---- Field of view ----


}  // extern "C"
