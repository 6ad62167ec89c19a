// SPDX-License-Identifier: LGPL-2.1-or-later
// The connection of each exchange. GLib hands out one shared system-bus
// connection per process; two of its faults must not outlive the moment:
// a shared connection that closed when the bus went away stays the one
// g_bus_get_sync returns for as long as anything holds it (a pending "closed"
// emission does), and a connect to a bus that accepts but never answers
// blocks without end, in every thread that waits for that connection.
#include "bus.h"

#include <pthread.h>

#include "optics_error.h"

namespace optics {

namespace {

// The shared connection last seen initialised. While it lives, g_bus_get_sync
// hands it out without connecting, so no deadline is needed; a weak reference
// keeps no connection alive.
GWeakRef last_shared;

// The one timer of the blocking connects: a thread with a main context of its
// own, started by the first connect the library makes itself and then kept
// (an application that holds the connection never starts it). Each connect
// arms a timeout on it that cancels the connect's cancellable.
class ConnectTimer {
 public:
  GMainContext *context() {
    g_mutex_lock(&lock_);
    if (context_ == nullptr) {
      context_ = g_main_context_new();
      quit_ = 0;
      thread_ = g_thread_new("optics-connect", run, this);
      static gsize forked_once = 0;
      if (g_once_init_enter(&forked_once)) {
        pthread_atfork(nullptr, nullptr, +[] { timer().forget(); });
        g_once_init_leave(&forked_once, 1);
      }
    }
    GMainContext *context = context_;
    g_mutex_unlock(&lock_);
    return context;
  }

  // Unload comes after the last call: the thread is asked to end and joined.
  ~ConnectTimer() {
    if (thread_ == nullptr) return;
    g_atomic_int_set(&quit_, 1);
    g_main_context_wakeup(context_);
    g_thread_join(thread_);
    g_main_context_unref(context_);
  }

  static ConnectTimer &timer();

 private:
  static gpointer run(gpointer self) {
    auto *timer = static_cast<ConnectTimer *>(self);
    GMainContext *context = timer->context_;
    while (!g_atomic_int_get(&timer->quit_)) g_main_context_iteration(context, TRUE);
    return nullptr;
  }

  // In a forked child the thread is gone: the next connect starts another.
  // What the parent's thread held is left as it is; it cannot be used safely.
  void forget() {
    g_mutex_init(&lock_);
    context_ = nullptr;
    thread_ = nullptr;
  }

  GMutex lock_;
  GMainContext *context_ = nullptr;
  GThread *thread_ = nullptr;
  gint quit_ = 0;
};

ConnectTimer connect_timer;

// At unload the weak reference must not outlive the library's memory.
__attribute__((destructor)) void forget_last_shared() { g_weak_ref_set(&last_shared, nullptr); }

ConnectTimer &ConnectTimer::timer() { return connect_timer; }

gboolean cancel_connect(gpointer cancellable) {
  g_cancellable_cancel(static_cast<GCancellable *>(cancellable));
  return G_SOURCE_REMOVE;
}

// A cancellable that the timer cancels kConnectTimeoutMs after it was made,
// unless it has been dropped before.
class Deadline {
 public:
  Deadline() : cancellable_(g_cancellable_new()), source_(g_timeout_source_new(kConnectTimeoutMs)) {
    g_source_set_callback(source_.get(), cancel_connect, g_object_ref(cancellable_.get()),
                          g_object_unref);
    g_source_attach(source_.get(), ConnectTimer::timer().context());
  }
  ~Deadline() { g_source_destroy(source_.get()); }
  Deadline(const Deadline &) = delete;
  Deadline &operator=(const Deadline &) = delete;
  GCancellable *cancellable() const { return cancellable_.get(); }

 private:
  Owned<GCancellable> cancellable_;
  Owned<GSource> source_;
};

// A connection of our own to the system bus's address, for when the shared
// one is closed; exit-on-close is off on such a connection.
Owned<GDBusConnection> fresh_connection(GError **error) {
  Owned<GError> connect_error;
  Owned<gchar> address(
      g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, out(connect_error)));
  if (!address) {
    set_connect_error(connect_error.get(), error);
    return nullptr;
  }
  Deadline deadline;
  Owned<GDBusConnection> bus(g_dbus_connection_new_for_address_sync(
      address.get(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, deadline.cancellable(), out(connect_error)));
  if (!bus) set_connect_error(connect_error.get(), error);
  return bus;
}

}  // namespace

Owned<gchar> system_bus_address() {
  Owned<gchar> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
  return address ? std::move(address) : Owned<gchar>(g_strdup(""));
}

void set_connect_error(const GError *connect_error, GError **error) {
  if (connect_error != nullptr &&
      g_error_matches(connect_error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    Owned<gchar> detail(g_strdup_printf("Connecting to the bus at %s did not complete within %d s",
                                        system_bus_address().get(), kConnectTimeoutMs / 1000));
    set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CONNECTION, detail.get());
    return;
  }
  set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CONNECTION,
                            connect_error != nullptr ? connect_error->message : "");
}

Owned<GDBusConnection> system_bus(GError **error) {
  Owned<GError> bus_error;
  Owned<GDBusConnection> bus;
  // Held across the lookup, so the connection cannot be finalised meanwhile.
  Owned<GObject> known(static_cast<GObject *>(g_weak_ref_get(&last_shared)));
  if (known) {
    bus.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, out(bus_error)));
  } else {
    Deadline deadline;
    bus.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, deadline.cancellable(), out(bus_error)));
    if (bus) g_weak_ref_set(&last_shared, bus.get());
  }
  known.reset();
  if (!bus) {
    set_connect_error(bus_error.get(), error);
    return nullptr;
  }
  if (!g_dbus_connection_is_closed(bus.get())) return bus;
  bus.reset();
  return fresh_connection(error);
}

}  // namespace optics
