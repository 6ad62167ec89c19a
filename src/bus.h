// SPDX-License-Identifier: LGPL-2.1-or-later
// The system-bus connection of one exchange: the process's shared connection
// as GLib hands it out, a fresh one when that is closed, a bound on every
// connect, the library's own main context where work shared between callers
// runs, and the refusal of a forked child. Stands on the error layer only.
#ifndef OPTICS_BUS_H
#define OPTICS_BUS_H

#include "glib_owners.h"
#include "optics/types.h"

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
// its own) or the connect's error. At once, in this call, when a live
// connection is known; else from the main context that was the thread's
// default when this was called, once the connect ends, its own
// kConnectTimeoutMs pass, or `cancellable` is cancelled (G_IO_ERROR_CANCELLED).
// `since` (monotonic µs, 0 for now) is when the caller began to wait: a call
// that waited first for work it shared with others keeps its bound from then.
// The connect itself runs in the library's own context, made once for all who
// wait meanwhile, so no caller's main context has to be iterated for another.
using ConnectionReady = void (*)(gpointer waiter, Owned<GDBusConnection> bus, const GError *error);
void connection_async(GCancellable *cancellable, ConnectionReady ready, gpointer waiter,
                      gint64 since = 0);

// The library's own main context, iterated by a thread of its own started on
// first use: the timers of the connects, the shared connect and the calls sent
// for the queue run here, never in a caller's context.
GMainContext *own_context();

// True in a child forked from a process whose GDBus thread was running: GLib's
// D-Bus does not work there until exec. Then every exchange fails at once, by
// `refuse_in_forked_child`, with code OPTICS_ERROR_DBUS_CONNECTION.
bool in_forked_child();
void refuse_in_forked_child(GError **error);

// The system bus's address as GLib resolves it, for messages; "" when none.
Owned<gchar> system_bus_address();

// Code OPTICS_ERROR_DBUS_CONNECTION for a connect that failed with
// `connect_error`; a cancelled connect is one that ran out of time.
void set_connect_error(const GError *connect_error, GError **error);

}  // namespace optics

#endif  // OPTICS_BUS_H
