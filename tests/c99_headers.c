/* Both public headers, compiled as C99 with every warning an error. */
#include <optics.h>
#include <optics_lowlevel.h>

#include <stdio.h>

int main(void) {
  OpticsCapabilities caps = {FALSE, FALSE, FALSE, FALSE, FALSE};
  OpticsFocusMode mode = OPTICS_FOCUS_MODE_CONTINUOUS;
  OpticsError code = OPTICS_ERROR_INVALID_PARAMETER;
  gboolean (*get_caps)(guint32, OpticsCapabilities *, GError **) = optics_get_capabilities;
  GError *error = NULL;
  set_detailed_optics_error(&error, code, "Invalid optics index");
  int ok = error != NULL && g_error_matches(error, OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER) &&
           get_caps != NULL && mode == 1 && !caps.zoom_supported &&
           optics_utils_validate_fov(360.0) && capabilities_list == NULL;
  printf("%s\n", error != NULL ? error->message : "no error");
  g_clear_error(&error);  /* plain C99 as a caller writes it: the C++ owners do not apply */
  return ok ? 0 : 1;
}
