// SPDX-License-Identifier: LGPL-2.1-or-later
// The connection of each exchange. GLib hands out one shared system-bus
// connection per process; two of its faults must not outlive the moment:
// a shared connection that closed when the bus went away stays the one
// g_bus_get_sync returns for as long as anything holds it (a pending "closed"
// emission does), and a connect to a bus that accepts but never answers
// blocks without end. Work that callers share (one connect, its deadline)
// runs in the library's own context, so no caller waits on another's loop.
#include "bus.h"

#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "log.h"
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

// ---- fork ----

// Set in the parent just before a fork when GDBus's thread runs; the child has
// no such thread, so GLib's D-Bus cannot work there until exec.
gint gdbus_ran_at_fork = 0;
gint forked_child = 0;

// GDBus names its one worker thread "gdbus"; it runs from the first connection
// of the process (ours or the application's) on.
bool gdbus_thread_running() {
  DIR *tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return true;  // unknown: a child is refused rather than left to hang
  bool found = false;
  while (const dirent *task = readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    char path[64], name[32] = "";
    g_snprintf(path, sizeof path, "/proc/self/task/%s/comm", task->d_name);
    if (FILE *comm = fopen(path, "re")) {
      if (fgets(name, sizeof name, comm) == nullptr) name[0] = '\0';
      fclose(comm);
    }
    if (strcmp(name, "gdbus\n") == 0) {
      found = true;
      break;
    }
  }
  closedir(tasks);
  return found;
}

void prepare_fork() { g_atomic_int_set(&gdbus_ran_at_fork, gdbus_thread_running()); }
void forked() {
  if (g_atomic_int_get(&gdbus_ran_at_fork)) g_atomic_int_set(&forked_child, 1);
}

// The library's own main context and the thread that iterates it, started by
// the first use that needs it and then kept (an application that holds the
// connection and never makes the library wait for a connect never starts it).
class OwnContext {
 public:
  GMainContext *context() {
    std::lock_guard<std::mutex> hold(lock_);
    if (context_ == nullptr) {
      context_ = g_main_context_new();
      quit_ = 0;
      thread_ = g_thread_new("optics-connect", run, this);
    }
    return context_;
  }

  // Unload comes after the last call: the thread is asked to end and joined.
  ~OwnContext() {
    if (thread_ == nullptr) return;
    g_atomic_int_set(&quit_, 1);
    g_main_context_wakeup(context_);
    g_thread_join(thread_);
    g_main_context_unref(context_);
  }

  // In a forked child the thread is gone and the child makes no exchange; what
  // the parent's thread held is left as it is, it cannot be used safely.
  void forget() {
    new (&lock_) std::mutex;  // a lock held at the fork is held by nobody here
    context_ = nullptr;
    thread_ = nullptr;
  }

 private:
  static gpointer run(gpointer self) {
    auto *own = static_cast<OwnContext *>(self);
    GMainContext *context = own->context_;
    // Its thread-default, so what is started here (g_bus_get, the queue's
    // calls) also ends here.
    g_main_context_push_thread_default(context);
    while (!g_atomic_int_get(&own->quit_)) g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    return nullptr;
  }

  std::mutex lock_;
  GMainContext *context_ = nullptr;
  GThread *thread_ = nullptr;
  gint quit_ = 0;
};

struct Waiter;

// The connect in progress, if any, and who waits for it. Defined before the
// context's thread, so that at exit they outlive it: it is joined first.
std::mutex connecting_lock;
std::vector<Waiter *> waiters;
bool connecting = false;

OwnContext own;

// The fresh connection the asynchronous exchanges share while the shared
// one is closed; it lives while any of them holds it.
GWeakRef last_fresh;

// At unload the weak references must not outlive the library's memory.
__attribute__((destructor)) void forget_connections() {
  g_weak_ref_set(&last_shared, nullptr);
  g_weak_ref_set(&last_fresh, nullptr);
}

// Registered once at load; glibc drops the handlers again when the library
// is unloaded.
__attribute__((constructor)) void watch_forks() {
  pthread_atfork(
      prepare_fork, nullptr, +[] {
        forked();
        own.forget();
      });
}

gboolean cancel_connect(gpointer cancellable) {
  g_cancellable_cancel(static_cast<GCancellable *>(cancellable));
  return G_SOURCE_REMOVE;
}

// A cancellable that the library's context cancels kConnectTimeoutMs after
// it was made, unless it has been dropped before.
class Deadline {
 public:
  Deadline() : cancellable_(g_cancellable_new()), source_(g_timeout_source_new(kConnectTimeoutMs)) {
    g_source_set_callback(source_.get(), cancel_connect, g_object_ref(cancellable_.get()),
                          g_object_unref);
    g_source_attach(source_.get(), own_context());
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

// A connect's outcome in the debug log.
void log_connect(GDBusConnection *bus, const GError *error, gint64 microseconds, size_t waiting) {
  Owned<gchar> address = system_bus_address();
  if (bus != nullptr)
    log_event("connect",
              "connected to the bus at %s as %s after %" G_GINT64_FORMAT " us, for %zu calls",
              address.get(), g_dbus_connection_get_unique_name(bus), microseconds, waiting);
  else
    log_event("connect",
              "no connection to the bus at %s after %" G_GINT64_FORMAT " us, for %zu calls: %s",
              address.get(), microseconds, waiting, error != nullptr ? error->message : "");
}

}  // namespace

GMainContext *own_context() { return own.context(); }

bool in_forked_child() { return g_atomic_int_get(&forked_child) != 0; }

void refuse_in_forked_child(GError **error) {
  set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CONNECTION,
                            "This process was forked from one whose D-Bus thread was running, and "
                            "GLib's D-Bus does not work in such a child until it calls exec");
}

Owned<gchar> system_bus_address() {
  Owned<gchar> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
  return address ? std::move(address) : Owned<gchar>(g_strdup(""));
}

void set_connect_error(const GError *connect_error, GError **error) {
  if (connect_error != nullptr &&
      (g_error_matches(connect_error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ||
       g_error_matches(connect_error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT))) {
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
    const gint64 began = logging() ? g_get_monotonic_time() : -1;
    Deadline deadline;
    bus.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, deadline.cancellable(), out(bus_error)));
    if (bus) g_weak_ref_set(&last_shared, bus.get());
    if (began >= 0) log_connect(bus.get(), bus_error.get(), g_get_monotonic_time() - began, 1);
  }
  known.reset();
  if (!bus) {
    set_connect_error(bus_error.get(), error);
    return nullptr;
  }
  if (!g_dbus_connection_is_closed(bus.get())) return bus;
  bus.reset();
  if (logging())
    log_event("connect", "the shared connection is closed: a connection of the library's own");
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

// An exchange waiting for a connect, in its own main context, where its
// cancellation, its deadline and its outcome all arrive.
struct Waiter {
  ConnectionReady ready;
  gpointer data;
  Owned<GMainContext> context;
  Owned<GSource> cancelled;  // in `context`, while it waits
  Owned<GSource> deadline;   // in `context`, while it waits
  Owned<GDBusConnection> bus;
  Owned<GError> error;
  gint64 since = 0;  // when it began to wait
};

struct Connect {
  Owned<GCancellable> cancellable{g_cancellable_new()};
  Owned<GSource> deadline{g_timeout_source_new(kConnectTimeoutMs)};
  gint64 began = g_get_monotonic_time();
};

// Takes `w` out of the waiting; true when it was still there, so that its
// outcome is the caller's to give (else it is on its way already).
bool withdraw(Waiter *w) {
  std::lock_guard<std::mutex> hold(connecting_lock);
  auto it = std::find(waiters.begin(), waiters.end(), w);
  if (it == waiters.end()) return false;
  waiters.erase(it);
  return true;
}

// Hands a waiter its outcome, in its context; the waiter ends there. What the
// waiter starts (its call) must end in that context too, so it is the
// thread-default meanwhile: this thread is dispatching it, so owns it.
gboolean deliver(gpointer data) {
  std::unique_ptr<Waiter> w(static_cast<Waiter *>(data));
  for (GSource *source : {w->cancelled.get(), w->deadline.get()})
    if (source != nullptr) g_source_destroy(source);
  g_main_context_push_thread_default(w->context.get());
  w->ready(w->data, std::move(w->bus), w->error.get());
  g_main_context_pop_thread_default(w->context.get());
  return G_SOURCE_REMOVE;
}

// A waiter's cancellable fired: it stops waiting.
gboolean waiter_cancelled(GCancellable *, gpointer data) {
  auto *w = static_cast<Waiter *>(data);
  if (!withdraw(w)) return G_SOURCE_REMOVE;
  g_set_error_literal(out(w->error), G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
  deliver(w);
  return G_SOURCE_REMOVE;
}

// A waiter's own bound passed: it stops waiting, whatever the connect does.
gboolean waiter_timed_out(gpointer data) {
  auto *w = static_cast<Waiter *>(data);
  if (!withdraw(w)) return G_SOURCE_REMOVE;
  if (logging())
    log_event("connect", "a call gave up waiting for the connect after %d s",
              kConnectTimeoutMs / 1000);
  g_set_error_literal(out(w->error), G_IO_ERROR, G_IO_ERROR_TIMED_OUT, "Timeout was reached");
  deliver(w);
  return G_SOURCE_REMOVE;
}

gboolean start_connect(gpointer);

// Runs in the library's context: every waiter gets the outcome in its own.
void connect_ended(Connect *c, GDBusConnection *bus, const GError *error) {
  std::unique_ptr<Connect> done(c);
  g_source_destroy(done->deadline.get());
  std::vector<Waiter *> ready;
  bool again = false;
  {
    std::lock_guard<std::mutex> hold(connecting_lock);
    ready.swap(waiters);
    // Given up at its own bound: who joined after it began has not waited
    // that long (a call made once the bus is back), and gets a connect of its own.
    if (bus == nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      auto late = std::stable_partition(ready.begin(), ready.end(),
                                        [&](const Waiter *w) { return w->since <= done->began; });
      waiters.assign(late, ready.end());
      ready.erase(late, ready.end());
    }
    again = !waiters.empty();
    connecting = again;
  }
  if (logging()) log_connect(bus, error, g_get_monotonic_time() - done->began, ready.size());
  for (Waiter *w : ready) {
    // Neither fires any more: the waiter is no longer among the waiting.
    for (GSource *source : {w->cancelled.get(), w->deadline.get()})
      if (source != nullptr) g_source_destroy(source);
    if (bus != nullptr)
      w->bus.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
    else
      w->error.reset(g_error_copy(error));
    Owned<GSource> hop(g_idle_source_new());
    g_source_set_callback(hop.get(), deliver, w, nullptr);
    g_source_attach(hop.get(), w->context.get());
  }
  if (again) start_connect(nullptr);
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
  // GLib keeps a shared connection's failed start for as long as that object
  // lives: a cancellation that is not this connect's is an earlier one's.
  const bool stale = !bus && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED) &&
                     !g_cancellable_is_cancelled(c->cancellable.get());
  if (!bus && !stale) {
    connect_ended(c, nullptr, error.get());
    return;
  }
  // The shared connection is closed, or failed before: one of our own to its address.
  if (logging())
    log_event("connect", "the shared connection is closed: a connection of the library's own");
  error.reset();
  Owned<gchar> address(g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, out(error)));
  if (!address) {
    connect_ended(c, nullptr, error.get());
    return;
  }
  g_dbus_connection_new_for_address(address.get(), kBusFlags, nullptr, c->cancellable.get(),
                                    fresh_connected, c);
}

// In the library's context, so that the connect's callback and its deadline
// run where nothing can stop them being dispatched.
gboolean start_connect(gpointer) {
  auto *c = new Connect;
  g_source_set_callback(c->deadline.get(), cancel_connect, g_object_ref(c->cancellable.get()),
                        g_object_unref);
  g_source_attach(c->deadline.get(), own_context());
  g_bus_get(G_BUS_TYPE_SYSTEM, c->cancellable.get(), shared_connected, c);
  return G_SOURCE_REMOVE;
}

}  // namespace

void connection_async(GCancellable *cancellable, ConnectionReady ready, gpointer data,
                      gint64 since) {
  if (Owned<GDBusConnection> bus = live_connection()) {
    ready(data, std::move(bus), nullptr);
    return;
  }
  auto *w = new Waiter{ready,   data,    Owned<GMainContext>(g_main_context_ref_thread_default()),
                       nullptr, nullptr, nullptr,
                       nullptr};
  if (cancellable != nullptr) {
    w->cancelled.reset(g_cancellable_source_new(cancellable));
    g_source_set_callback(w->cancelled.get(), G_SOURCE_FUNC(waiter_cancelled), w, nullptr);
  }
  const gint64 now = g_get_monotonic_time();
  w->since = since > 0 && since < now ? since : now;
  const gint64 left_ms = kConnectTimeoutMs - (now - w->since) / 1000;
  w->deadline.reset(g_timeout_source_new(guint(std::max<gint64>(left_ms, 0))));
  g_source_set_callback(w->deadline.get(), waiter_timed_out, w, nullptr);
  bool start = false;
  {
    // Attached under the lock: a connect that ends meanwhile destroys them
    // only after they are attached.
    std::lock_guard<std::mutex> hold(connecting_lock);
    for (GSource *source : {w->cancelled.get(), w->deadline.get()})
      if (source != nullptr) g_source_attach(source, w->context.get());
    waiters.push_back(w);
    start = !connecting;
    connecting = true;
  }
  if (!start) return;
  Owned<GSource> kick(g_idle_source_new());
  g_source_set_callback(kick.get(), start_connect, nullptr, nullptr);
  g_source_attach(kick.get(), own_context());
}

}  // namespace optics
