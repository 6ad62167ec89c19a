/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* liboptics: the pure value validators, beneath the bindings and the checks.
 * Part of optics_lowlevel.h, which includes every layer; see there. */
#ifndef OPTICS_LOWLEVEL_VALIDATORS_H
#define OPTICS_LOWLEVEL_VALIDATORS_H

#include "types.h"

G_BEGIN_DECLS

/* The validators: pure, bounds inclusive, and a value that is not a number
 * passes. A window is valid when no value is below 0, x + width is not above 1
 * and y + height is not above 1. */
OPTICS_API gboolean optics_utils_validate_focus_window(gdouble upper_left_x,
                                                       gdouble upper_left_y,
                                                       gdouble width,
                                                       gdouble height);
/* [-1000, 1000] */
OPTICS_API gboolean optics_utils_validate_dioptre(gdouble dioptre);
/* [0, 360] */
OPTICS_API gboolean optics_utils_validate_fov(gdouble angle);
/* [0, 1] */
OPTICS_API gboolean optics_utils_validate_autofocus_limit(gdouble limit);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_VALIDATORS_H */
