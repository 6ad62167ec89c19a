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


// ---- FBC ----


// ---- Day/night ----


// ---- Maintenance and status ----


// ---- Field of view ----


}  // extern "C"
