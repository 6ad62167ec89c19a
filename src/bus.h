// SPDX-License-Identifier: LGPL-2.1-or-later
// The system-bus connection of one exchange: the process's shared connection
// as GLib hands it out, a fresh one when that is closed, and a bound on every
// connect. Stands on the error layer only.
#ifndef OPTICS_BUS_H
#define OPTICS_BUS_H

#include "glib_owners.h"
#include "optics.h"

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

// For an asynchronous exchange: `ready` gets a connection (a new reference of
// its own) or the connect's error. At once, in this call, when the shared
// connection (or, the shared one being closed, a fresh one) is alive; else
// once a connect started here ends, from the main context that was the
// thread's default when this was called. Connects that overlap are made once.
// A cancelled `cancellable` ends the wait at once with G_IO_ERROR_CANCELLED.
// Borrows GLib's worker thread only to connect, as GDBus does.
using ConnectionReady = void (*)(gpointer waiter, Owned<GDBusConnection> bus, const GError *error);
void connection_async(GCancellable *cancellable, ConnectionReady ready, gpointer waiter);

// The system bus's address as GLib resolves it, for messages; "" when none.
Owned<gchar> system_bus_address();

// Code OPTICS_ERROR_DBUS_CONNECTION for a connect that failed with
// `connect_error`; a cancelled connect is one that ran out of time.
void set_connect_error(const GError *connect_error, GError **error);

}  // namespace optics

#endif  // OPTICS_BUS_H
