// SPDX-License-Identifier: LGPL-2.1-or-later
/* A program built against an installed liboptics, as its users build theirs:
 * prints the version of the headers and what unit 0 can do. */
#include <stdio.h>

#include <optics.h>

#if !OPTICS_CHECK_VERSION(0, 1, 0) ||                                                 \
    OPTICS_CHECK_VERSION(OPTICS_MAJOR_VERSION, OPTICS_MINOR_VERSION + 1, 0) ||          \
    !OPTICS_CHECK_VERSION(OPTICS_MAJOR_VERSION, OPTICS_MINOR_VERSION, OPTICS_MICRO_VERSION)
#error "OPTICS_CHECK_VERSION disagrees with the version macros"
#endif

static int yes(gboolean value) { return value ? 1 : 0; }

int main(void) {
  g_autoptr(GError) error = NULL;
  OpticsCapabilities caps;
  printf("headers %d.%d.%d\n", OPTICS_MAJOR_VERSION, OPTICS_MINOR_VERSION, OPTICS_MICRO_VERSION);
  if (!optics_get_capabilities(0, &caps, &error)) {
    fprintf(stderr, "unit 0: %s (%s, code %d)\n", error->message,
            g_quark_to_string(error->domain), error->code);
    return 1;
  }
  printf("unit 0: zoom %d, focus %d, continuous %d, installation %d, autofocus %d\n",
         yes(caps.zoom_supported), yes(caps.focus_supported),
         yes(caps.continuous_focus_supported), yes(caps.installation_focus_supported),
         yes(caps.autofocus_supported));
  return 0;
}
