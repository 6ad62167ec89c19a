// SPDX-License-Identifier: LGPL-2.1-or-later
// The connection of each exchange. GLib hands out one shared system-bus
// connection per process; two of its faults must not outlive the moment:
// a shared connection that closed when the bus went away stays the one
// g_bus_get_sync returns for as long as anything holds it (a pending "closed"
// emission does), and a connect to a bus that accepts but never answers
// blocks without end, in every thread that waits for that connection.
#include "bus.h"

#include <pthread.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "optics_error.h"

namespace optics {

namespace {

// How a connection of our own to the bus's address is made.
constexpr GDBusConnectionFlags kBusFlags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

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
    std::lock_guard<std::mutex> hold(lock_);
    if (context_ == nullptr) {
      context_ = g_main_context_new();
      quit_ = 0;
      thread_ = g_thread_new("optics-connect", run, this);
      static gsize forked_once = 0;
      if (g_once_init_enter(&forked_once)) {
        pthread_atfork(
            nullptr, nullptr, +[] { timer().forget(); });
        g_once_init_leave(&forked_once, 1);
      }
    }
    return context_;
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
    new (&lock_) std::mutex;  // a lock held at the fork is held by nobody here
    context_ = nullptr;
    thread_ = nullptr;
  }

  std::mutex lock_;
  GMainContext *context_ = nullptr;
  GThread *thread_ = nullptr;
  gint quit_ = 0;
};

ConnectTimer connect_timer;

// The fresh connection the asynchronous exchanges share while the shared
// one is closed; it lives while any of them holds it.
GWeakRef last_fresh;

// At unload the weak references must not outlive the library's memory.
__attribute__((destructor)) void forget_connections() {
  g_weak_ref_set(&last_shared, nullptr);
  g_weak_ref_set(&last_fresh, nullptr);
}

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
      address.get(), kBusFlags, nullptr, deadline.cancellable(), out(connect_error)));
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

// ---- Connections for the asynchronous exchanges ----

namespace {

// The shared connection when it is alive and open, else a fresh one of ours
// that is; nullptr when a connect is needed.
Owned<GDBusConnection> live_connection() {
  for (GWeakRef *known : {&last_shared, &last_fresh}) {
    Owned<GDBusConnection> bus(static_cast<GDBusConnection *>(g_weak_ref_get(known)));
    if (bus && !g_dbus_connection_is_closed(bus.get())) return bus;
  }
  return nullptr;
}

// An exchange waiting for a connect, in its own main context.
struct Waiter {
  ConnectionReady ready;
  gpointer data;
  Owned<GMainContext> context;
  Owned<GSource> cancelled;  // in `context`, while it waits
  Owned<GDBusConnection> bus;
  Owned<GError> error;
};

// The connect in progress, if any, and who waits for it.
std::mutex connecting_lock;
std::vector<Waiter *> waiters;
bool connecting = false;

struct Connect {
  Owned<GCancellable> cancellable{g_cancellable_new()};
  Owned<GSource> deadline{g_timeout_source_new(kConnectTimeoutMs)};
};

// Hands a waiter its outcome, in its context; the waiter ends there.
gboolean deliver(gpointer data) {
  std::unique_ptr<Waiter> w(static_cast<Waiter *>(data));
  w->ready(w->data, std::move(w->bus), w->error.get());
  return G_SOURCE_REMOVE;
}

// A waiter's cancellable fired: it stops waiting, unless the connect's end
// has already taken it (its outcome is then on the way).
gboolean waiter_cancelled(GCancellable *, gpointer data) {
  auto *w = static_cast<Waiter *>(data);
  bool found = false;
  {
    std::lock_guard<std::mutex> hold(connecting_lock);
    auto it = std::find(waiters.begin(), waiters.end(), w);
    found = it != waiters.end();
    if (found) waiters.erase(it);
  }
  if (!found) return G_SOURCE_REMOVE;
  w->cancelled.reset();
  g_set_error_literal(out(w->error), G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
  deliver(w);
  return G_SOURCE_REMOVE;
}

void connect_ended(Connect *c, GDBusConnection *bus, const GError *error) {
  std::unique_ptr<Connect> done(c);
  g_source_destroy(done->deadline.get());
  std::vector<Waiter *> ready;
  {
    std::lock_guard<std::mutex> hold(connecting_lock);
    ready.swap(waiters);
    connecting = false;
  }
  Owned<GMainContext> here(g_main_context_ref_thread_default());
  for (Waiter *w : ready) {
    if (w->cancelled) g_source_destroy(w->cancelled.get());
    if (bus != nullptr)
      w->bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    else
      w->error.reset(g_error_copy(error));
    if (w->context == here) {
      deliver(w);
      continue;
    }
    Owned<GSource> hop(g_idle_source_new());
    g_source_set_callback(hop.get(), deliver, w, nullptr);
    g_source_attach(hop.get(), w->context.get());
  }
}

void fresh_connected(GObject *, GAsyncResult *result, gpointer data) {
  Owned<GError> error;
  Owned<GDBusConnection> bus(g_dbus_connection_new_for_address_finish(result, out(error)));
  if (bus) g_weak_ref_set(&last_fresh, bus.get());
  connect_ended(static_cast<Connect *>(data), bus.get(), error.get());
}

void shared_connected(GObject *, GAsyncResult *result, gpointer data) {
  auto *c = static_cast<Connect *>(data);
  Owned<GError> error;
  Owned<GDBusConnection> bus(g_bus_get_finish(result, out(error)));
  if (bus && !g_dbus_connection_is_closed(bus.get())) {
    g_weak_ref_set(&last_shared, bus.get());
    connect_ended(c, bus.get(), nullptr);
    return;
  }
  if (!bus) {
    connect_ended(c, nullptr, error.get());
    return;
  }
  // The shared connection is closed: a connection of our own to its address.
  Owned<gchar> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, out(error)));
  if (!address) {
    connect_ended(c, nullptr, error.get());
    return;
  }
  g_dbus_connection_new_for_address(address.get(), kBusFlags, nullptr, c->cancellable.get(),
                                    fresh_connected, c);
}

}  // namespace

void connection_async(GCancellable *cancellable, ConnectionReady ready, gpointer data) {
  if (Owned<GDBusConnection> bus = live_connection()) {
    ready(data, std::move(bus), nullptr);
    return;
  }
  auto *w = new Waiter{ready,   data,    Owned<GMainContext>(g_main_context_ref_thread_default()),
                       nullptr, nullptr, nullptr};
  if (cancellable != nullptr) {
    w->cancelled.reset(g_cancellable_source_new(cancellable));
    g_source_set_callback(w->cancelled.get(), G_SOURCE_FUNC(waiter_cancelled), w, nullptr);
    g_source_attach(w->cancelled.get(), w->context.get());
  }
  bool start = false;
  {
    std::lock_guard<std::mutex> hold(connecting_lock);
    waiters.push_back(w);
    start = !connecting;
    connecting = true;
  }
  if (!start) return;
  // The deadline runs in this context, which is iterated while calls wait.
  auto *c = new Connect;
  g_source_set_callback(c->deadline.get(), cancel_connect, g_object_ref(c->cancellable.get()),
                        g_object_unref);
  g_source_attach(c->deadline.get(), w->context.get());
  g_bus_get(G_BUS_TYPE_SYSTEM, c->cancellable.get(), shared_connected, c);
}

}  // namespace optics
