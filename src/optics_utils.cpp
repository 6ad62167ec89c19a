// The checks every public function begins with, and the value validators.

#include "optics_utils.h"

#include "dbus_opticsd.h"
#include "optics_assert.h"
#include "optics_error.h"
#include "validators.h"

using optics::within;

namespace {

// The capability record behind the gates; FALSE with the query's error.
bool query_capabilities(guint32 unit, OpticsCapabilities *caps, GError **error) {
  return dbus_opticsd_optics_get_capabilities(unit, caps, error);
}

gboolean require(gboolean supported, const gchar *detail, GError **error) {
  if (!supported) set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED, detail);
  return supported;
}

}  // namespace

extern "C" {

gboolean optics_utils_validate_common_input(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  const gint32 n = dbus_opticsd_optics_get_nbr_of_optics(error);
  if (n < 0) return FALSE;
  if (unit < static_cast<guint32>(n)) return TRUE;
  set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, "Invalid optics index");
  return FALSE;
}

gboolean optics_utils_is_zoom_supported(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  OpticsCapabilities caps;
  if (!query_capabilities(unit, &caps, error)) return FALSE;
  return require(caps.zoom_supported, "Zoom control is not provided", error);
}

gboolean optics_utils_is_focus_supported(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  OpticsCapabilities caps;
  if (!query_capabilities(unit, &caps, error)) return FALSE;
  return require(caps.focus_supported, "Focus control is not provided", error);
}

OpticsFocusMode optics_utils_get_supported_focus_mode(guint32 unit, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  OpticsCapabilities caps;
  if (!query_capabilities(unit, &caps, error)) return OPTICS_FOCUS_MODE_NONE;
  if (!require(caps.focus_supported, "Focus control is not provided", error))
    return OPTICS_FOCUS_MODE_NONE;
  if (caps.installation_focus_supported) return OPTICS_FOCUS_MODE_INSTALLATION;
  if (caps.continuous_focus_supported) return OPTICS_FOCUS_MODE_CONTINUOUS;
  set_optics_error(error, OPTICS_ERROR_INTERNAL);
  return OPTICS_FOCUS_MODE_NONE;
}

gboolean optics_utils_validate_focus_window(gdouble upper_left_x, gdouble upper_left_y,
                                            gdouble width, gdouble height) {
  return upper_left_x >= 0 && upper_left_y >= 0 && width >= 0 && height >= 0 &&
         upper_left_x + width <= 1 && upper_left_y + height <= 1;
}

gboolean optics_utils_validate_dioptre(gdouble dioptre) { return within(dioptre, -1000, 1000); }

gboolean optics_utils_validate_fov(gdouble angle) { return within(angle, 0, 360); }

gboolean optics_utils_validate_autofocus_limit(gdouble limit) { return within(limit, 0, 1); }

}  // extern "C"
