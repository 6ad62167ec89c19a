// SPDX-License-Identifier: LGPL-2.1-or-later
/* Prints what each optics unit of the device can do. */
#include <stdio.h>

#include <optics.h>

// Counts units up from 0 with no known total, so the loop ends only when a call fails, and that
// failure picks the exit status.
int main(void) {
  for (guint32 i = 0;; i++) {
    OpticsCapabilities caps;
    GError *error = NULL;
    if (!optics_get_capabilities(i, &caps, &error)) {
      // Invalid parameter means the end only after some unit has answered: at index 2 it exits 0
      // silently, at index 0 it is printed and exits 1.
      gboolean done = i > 0 && g_error_matches(error, OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER);
      if (!done) fprintf(stderr, "unit %u: %s\n", i, error->message);
      g_error_free(error);
      return done ? 0 : 1;
    }
    printf("unit %u: zoom %s, focus %s (continuous %s, installation %s), autofocus %s\n", i,
           caps.zoom_supported ? "yes" : "no", caps.focus_supported ? "yes" : "no",
           caps.continuous_focus_supported ? "yes" : "no",
           caps.installation_focus_supported ? "yes" : "no",
           caps.autofocus_supported ? "yes" : "no");
  }
}
