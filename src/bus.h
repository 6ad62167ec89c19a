// SPDX-License-Identifier: LGPL-2.1-or-later
// The system-bus connection of one exchange: the process's shared connection
// as GLib hands it out, a fresh one when that is closed, and a bound on every
// connect. Stands on the error layer only.
#ifndef OPTICS_BUS_H
#define OPTICS_BUS_H

#include "optics.h"
#include "owners/glib_owners.h"

namespace optics {

// How long a connect may take before it is given up: the bus library's
// default call timeout, so a connect is bounded as a call is.
constexpr gint kConnectTimeoutMs = 25000;

// A connection for one exchange, released by the caller after it: the shared
// system-bus connection, or a fresh connection to the same address when the
// shared one is closed (exit-on-close off). nullptr with code
// OPTICS_ERROR_DBUS_CONNECTION when neither can be had within
// kConnectTimeoutMs.
Owned<GDBusConnection> system_bus(GError **error);

// The system bus's address as GLib resolves it, for messages; "" when none.
Owned<gchar> system_bus_address();

// Code OPTICS_ERROR_DBUS_CONNECTION for a connect that failed with
// `connect_error`; a cancelled connect is one that ran out of time.
void set_connect_error(const GError *connect_error, GError **error);

}  // namespace optics

#endif  // OPTICS_BUS_H
