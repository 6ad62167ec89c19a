// SPDX-License-Identifier: LGPL-2.1-or-later
/* liboptics: the exported lower layers (error helpers, D-Bus call layer,
 * unit discovery, checks and daemon bindings). Most programs need only
 * optics.h.
 *
 * These are the tools' API, not the applications': they are not in the GIR.
 * Layers, from the bottom:
 *
 *   error domain      set_optics_error, set_detailed_optics_error
 *   call layer        dbus_call_*, dbus_get_property_*, dbus_set_property_pixd:
 *                     one synchronous call on the shared system-bus connection
 *   discovery, gates  dbus_opticsd_optics_get_nbr_of_optics, the capability
 *                     query and its caches, optics_utils_* checks and validators
 *   enumerations      enum_utils_*: values to and from the names on the wire
 *   bindings          dbus_opticsd_* (optics daemon), dbus_pixd_* (image daemon):
 *                     parameters built, one member called, the reply's shape and
 *                     range checked
 *
 * Conventions of every function here that takes @error: it must point to an
 * empty location, and success is told by that location (a binding reads it
 * after each call below it). Unlike the public functions, none of them checks
 * the unit index against the unit count, the unit's capabilities or its
 * arguments' ranges, unless its comment says so. A gboolean result is the
 * success, with out-values written only on TRUE, except where a comment calls
 * it the answer: then FALSE with @error empty means "no". A channel is the
 * index of the unit the image daemon's instance serves.
 *
 * Every function is safe from any number of threads at once, as those of
 * optics.h are. */
#ifndef OPTICS_LOWLEVEL_H
#define OPTICS_LOWLEVEL_H

#include <gio/gio.h>

#include "optics.h"

/* One header per layer, in the order of the list above. */
#include "optics/error.h"
#include "optics/call.h"
#include "optics/checks.h"
#include "optics/enumerations.h"
#include "optics/opticsd.h"
#include "optics/pixd.h"

#endif /* OPTICS_LOWLEVEL_H */
