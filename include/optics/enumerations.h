/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* liboptics: the enumerations sent as names, value to name and back.
 * Part of optics_lowlevel.h, which includes every layer; see there. */
#ifndef OPTICS_LOWLEVEL_ENUMERATIONS_H
#define OPTICS_LOWLEVEL_ENUMERATIONS_H

#include "types.h"

G_BEGIN_DECLS

/* Enumerations: conversions between values and the names on the wire.
 * Each enumeration is registered once per process as a static GLib enum type
 * ("DaynightStates", "DaynightModes", "ZoomTraceModes", "ResetStatuses").
 * A name returned is a static string of the library: never free it. A name
 * looked up is matched exactly; NULL or no match gives -1, a value outside the
 * enumeration NULL or FALSE. */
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

#endif /* OPTICS_LOWLEVEL_ENUMERATIONS_H */
