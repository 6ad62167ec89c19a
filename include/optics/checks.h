/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* liboptics: the common check and the capability gates every public
 * function begins with, and the validators beneath them.
 * Part of optics_lowlevel.h, which includes every layer; see there. */
#ifndef OPTICS_LOWLEVEL_CHECKS_H
#define OPTICS_LOWLEVEL_CHECKS_H

#include "types.h"
#include "validators.h"

G_BEGIN_DECLS

/* Common checks, gates and validators */

/* The check every public function begins with: asserts that @error is
 * non-NULL and empty, then TRUE when the index is below the unit count;
 * otherwise OPTICS_ERROR_INVALID_PARAMETER "Invalid optics index", or the
 * discovery's error. */
OPTICS_API gboolean optics_utils_validate_common_input(guint32 optics_index,
                                                       GError **error);
/* The zoom gate: TRUE when the unit has zoom control; otherwise
 * OPTICS_ERROR_NOT_SUPPORTED "Zoom control is not provided", or the capability
 * query's error. */
OPTICS_API gboolean optics_utils_is_zoom_supported(guint32 optics_index,
                                                   GError **error);
/* The focus gate: the same for focus control, "Focus control is not provided". */
OPTICS_API gboolean optics_utils_is_focus_supported(guint32 optics_index,
                                                    GError **error);
/* The focus-mode gate: OPTICS_FOCUS_MODE_INSTALLATION or _CONTINUOUS (in that
 * order of preference); OPTICS_FOCUS_MODE_NONE with @error set:
 * OPTICS_ERROR_NOT_SUPPORTED "Focus control is not provided",
 * OPTICS_ERROR_INTERNAL for a record with focus but no mode, or the capability
 * query's error. */
OPTICS_API OpticsFocusMode optics_utils_get_supported_focus_mode(
    guint32 optics_index, GError **error);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_CHECKS_H */
