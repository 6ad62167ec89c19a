/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* liboptics: the error domain's two setters, beneath the call layer.
 * Part of optics_lowlevel.h, which includes every layer; see there. */
#ifndef OPTICS_LOWLEVEL_ERROR_H
#define OPTICS_LOWLEVEL_ERROR_H

#include "types.h"

G_BEGIN_DECLS

/* Error domain */

/* Sets an error of the domain OPTICS_ERROR with @code (an OpticsError) and the
 * code's base message. @error: NULL (nothing is set) or an empty location. */
OPTICS_API void set_optics_error(GError **error, guint32 code);
/* The same, with the message "<base message>: <detail>". @detail stays the
 * caller's and is copied as it is: a '%' in it is not a format. */
OPTICS_API void set_detailed_optics_error(GError **error, guint32 code,
                                          const gchar *detail);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_ERROR_H */
