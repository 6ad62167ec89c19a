// SPDX-License-Identifier: LGPL-2.1-or-later
/* Both public headers, compiled as C99 with every warning an error; a name
 * of each layer's header, as optics_lowlevel.h brings them in. */
#include <optics.h>
#include <optics_lowlevel.h>

#include <stdio.h>

int main(void) {
  OpticsCapabilities caps = {FALSE, FALSE, FALSE, FALSE, FALSE};
  OpticsFocusMode mode = OPTICS_FOCUS_MODE_CONTINUOUS;
  OpticsError code = OPTICS_ERROR_INVALID_PARAMETER;
  gboolean (*get_caps)(guint32, OpticsCapabilities *, GError **) = optics_get_capabilities;
  /* optics/call.h, optics/opticsd.h, optics/pixd.h, optics/checks.h */
  GVariant *(*call)(guint32, const gchar *, const gchar *, GVariant *, GError **) =
      dbus_call_opticsd;
  gint32 (*count)(GError **) = dbus_opticsd_optics_get_nbr_of_optics;
  OpticsFocusMode (*focus_mode)(guint32, GError **) = dbus_pixd_autofocus_get_focus_mode;
  gboolean (*gate)(guint32, GError **) = optics_utils_is_zoom_supported;
  GError *error = NULL;
  set_detailed_optics_error(&error, code, "Invalid optics index"); /* optics/error.h */
  int ok = error != NULL && g_error_matches(error, OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER) &&
           get_caps != NULL && call != NULL && count != NULL && focus_mode != NULL &&
           gate != NULL && mode == 1 && !caps.zoom_supported &&
           optics_utils_validate_fov(360.0) &&                              /* optics/validators.h */
           g_strcmp0(enum_utils_daynight_mode_to_string(2), "auto") == 0 && /* enumerations.h */
           capabilities_list == NULL && max_magnifications == NULL;
  printf("%s\n", error != NULL ? error->message : "no error");
  g_clear_error(&error);  /* plain C99 as a caller writes it: the C++ owners do not apply */
  return ok ? 0 : 1;
}
