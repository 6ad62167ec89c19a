/* liboptics: control and query of a camera's lens optics over D-Bus. */
#ifndef OPTICS_H
#define OPTICS_H

#include <glib.h>

G_BEGIN_DECLS

#if defined(__GNUC__)
#define OPTICS_API __attribute__((visibility("default")))
#else
#define OPTICS_API
#endif

/* Every failure is a GError in this domain, with one of the codes below. */
#define OPTICS_ERROR_DOMAIN_NAME "liboptics-error-quark"
#define OPTICS_ERROR (g_quark_from_static_string(OPTICS_ERROR_DOMAIN_NAME))

typedef enum {
  OPTICS_ERROR_DBUS_CONNECTION = 1,
  OPTICS_ERROR_DBUS_CALL = 2,
  OPTICS_ERROR_INTERNAL = 3,
  OPTICS_ERROR_RESET_POSITIONS = 4,
  OPTICS_ERROR_SET_FOCUS = 5,
  OPTICS_ERROR_SET_DIOPTRE = 6,
  OPTICS_ERROR_INVALID_PARAMETER = 7,
  OPTICS_ERROR_NOT_SUPPORTED = 8,
  OPTICS_ERROR_UNEXPECTED_RETURN = 9,
  OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT = 10,
  OPTICS_ERROR_SET_FOCUS_FAR_LIMIT = 11
} OpticsError;

typedef enum {
  OPTICS_FOCUS_MODE_NONE = 0,
  OPTICS_FOCUS_MODE_CONTINUOUS = 1,
  OPTICS_FOCUS_MODE_INSTALLATION = 2
} OpticsFocusMode;

typedef struct {
  gboolean zoom_supported;
  gboolean focus_supported;
  gboolean continuous_focus_supported;
  gboolean installation_focus_supported;
  gboolean autofocus_supported;
} OpticsCapabilities;

/* Capabilities */
OPTICS_API gboolean optics_get_capabilities(guint32 optics_index,
                                            OpticsCapabilities *capabilities,
                                            GError **error);

G_END_DECLS

#endif /* OPTICS_H */
