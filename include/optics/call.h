/* SPDX-License-Identifier: LGPL-2.1-or-later */
/* liboptics: the D-Bus call layer, one synchronous exchange with a daemon.
 * Part of optics_lowlevel.h, which includes every layer; see there. */
#ifndef OPTICS_LOWLEVEL_CALL_H
#define OPTICS_LOWLEVEL_CALL_H

#include "types.h"

G_BEGIN_DECLS

/* D-Bus call layer. Parameters are taken over on every path; replies and
 * property values are new references owned by the caller.
 *
 * Each call takes a reference to the shared system-bus connection and drops
 * it before returning. Errors: OPTICS_ERROR_DBUS_CONNECTION (no connection,
 * the bus library's message as detail), OPTICS_ERROR_DBUS_CALL (the call
 * failed, its message as detail), and for the property reads
 * OPTICS_ERROR_INTERNAL (a reply without its value). The result is NULL
 * whenever @error is set. */

/* Calls @method of @interface on the optics daemon, "com.vorn.Optics2", at
 * "/com/vorn/Optics<optics_index>".
 * @parameters: (transfer full) (nullable): a tuple, or NULL for none. A
 *   floating value is sunk; a normal reference is taken over as well, so a
 *   caller that keeps using it holds a reference of its own.
 * Returns: (transfer full): the reply tuple, or NULL with @error set. */
OPTICS_API GVariant *dbus_call_opticsd(guint32 optics_index,
                                       const gchar *interface,
                                       const gchar *method,
                                       GVariant *parameters, GError **error);
/* Calls @method of @interface on the image daemon of @channel,
 * "com.vorn.Pixd1.ch<channel>", at "/com/vorn/Pixd1/ch<channel>/<object>"
 * (@object "Focus" or "FieldOfView"). A call answered with the D-Bus error
 * "com.vorn.Error.RequestLost" is made once more with the same parameters;
 * the second outcome counts.
 * @parameters: (transfer full) (nullable): as for dbus_call_opticsd().
 * Returns: (transfer full): the reply tuple, or NULL with @error set. */
OPTICS_API GVariant *dbus_call_pixd(guint32 channel, const gchar *object,
                                    const gchar *interface,
                                    const gchar *method, GVariant *parameters,
                                    GError **error);
/* Reads @property of @interface from the unit's object of the optics daemon
 * ("Get" of "org.freedesktop.DBus.Properties"). The value's type is not
 * checked here: the caller checks it before reading it.
 * Returns: (transfer full): the property's value (unboxed from its variant),
 *   or NULL with @error set (OPTICS_ERROR_INTERNAL for a reply without the
 *   value). */
OPTICS_API GVariant *dbus_get_property_opticsd(guint32 optics_index,
                                               const gchar *interface,
                                               const gchar *property,
                                               GError **error);
/* The same on @object of the image daemon of @channel, with the one repeat
 * of dbus_call_pixd().
 * Returns: (transfer full): the property's value, or NULL with @error set. */
OPTICS_API GVariant *dbus_get_property_pixd(guint32 channel,
                                            const gchar *object,
                                            const gchar *interface,
                                            const gchar *property,
                                            GError **error);
/* Writes @property of @interface on @object of the image daemon of @channel
 * ("Set" of "org.freedesktop.DBus.Properties"). No function of the library
 * uses it; it is here for tools.
 * @value: a floating value is taken over; a normal reference stays the
 *   caller's (the parameters take a reference of their own).
 * Returns: (transfer full): the reply, unexamined (normally the empty tuple),
 *   or NULL with @error set. */
OPTICS_API GVariant *dbus_set_property_pixd(guint32 channel,
                                            const gchar *object,
                                            const gchar *interface,
                                            const gchar *property,
                                            GVariant *value, GError **error);

G_END_DECLS

#endif /* OPTICS_LOWLEVEL_CALL_H */
