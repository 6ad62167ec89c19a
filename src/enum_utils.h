// The enumerations that cross the bus as text: value <-> name. Beside the
// bindings, which send and read the names; it calls no layer.
#ifndef OPTICS_ENUM_UTILS_H
#define OPTICS_ENUM_UTILS_H

#include "optics.h"

G_BEGIN_DECLS

OPTICS_API const gchar *enum_utils_daynight_state_to_string(gint32 state);
OPTICS_API gint32 enum_utils_string_to_daynight_state(const gchar *text);
OPTICS_API gboolean enum_utils_is_valid_daynight_state(gint32 state);
OPTICS_API const gchar *enum_utils_daynight_mode_to_string(gint32 mode);
OPTICS_API gint32 enum_utils_string_to_daynight_mode(const gchar *text);
OPTICS_API gboolean enum_utils_is_valid_daynight_mode(gint32 mode);
OPTICS_API const gchar *enum_utils_trace_mode_to_string(gint32 mode);
OPTICS_API gboolean enum_utils_is_valid_trace_mode(gint32 mode);
OPTICS_API gint32 enum_utils_string_to_reset_status(const gchar *text);

G_END_DECLS

#endif  // OPTICS_ENUM_UTILS_H
