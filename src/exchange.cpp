// SPDX-License-Identifier: LGPL-2.1-or-later
// The two ways an exchange is carried out. Both send the same call with the
// library's fixed settings (no reply type, no flags, the default timeout)
// and report failures alike; the task driver also passes its cancellable and
// keeps its calls on a connection below kMaxInFlight.
#include "exchange.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "log.h"

namespace optics {

namespace {

constexpr gchar kOpticsdName[] = "com.vorn.Optics2";
constexpr gchar kBusName[] = "org.freedesktop.DBus";
constexpr gchar kBusPath[] = "/org/freedesktop/DBus";
constexpr gchar kRequestLost[] = "com.vorn.Error.RequestLost";

// The bus library's default call timeout, after which a call that had no
// reply no longer holds its place at the bus; a little more, so its own
// time-out comes first.
constexpr gint64 kReplyGoneUs = 26 * G_USEC_PER_SEC;

bool is_request_lost(const GError *call_error) {
  if (call_error == nullptr || !g_dbus_error_is_remote_error(call_error)) return false;
  Owned<gchar> name(g_dbus_error_get_remote_error(call_error));
  return g_strcmp0(name.get(), kRequestLost) == 0;
}

bool is_cancelled(const GError *error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

void fail_call(const GError *call_error, GError **error) {
  set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CALL,
                            call_error != nullptr ? call_error->message : "");
}

// What g_dbus_connection_call makes of a reply: its body ("()" for none), or
// the error it carries.
Owned<GVariant> reply_body(GDBusMessage *reply, GError **call_error) {
  if (g_dbus_message_to_gerror(reply, call_error)) return nullptr;
  GVariant *body = g_dbus_message_get_body(reply);
  return Owned<GVariant>(body != nullptr ? g_variant_ref(body)
                                         : g_variant_ref_sink(g_variant_new("()")));
}

}  // namespace

Exchange opticsd_exchange(guint32 unit, const gchar *interface, const gchar *member,
                          Owned<GVariant> parameters, GError **error) {
  return Exchange(Owned<gchar>(g_strdup(kOpticsdName)),
                  Owned<gchar>(g_strdup_printf("/com/vorn/Optics%u", unit)), interface, member,
                  std::move(parameters), false, error);
}

Exchange pixd_exchange(guint32 unit, const gchar *object, const gchar *interface,
                       const gchar *member, Owned<GVariant> parameters, GError **error) {
  return Exchange(Owned<gchar>(g_strdup_printf("com.vorn.Pixd1.ch%u", unit)),
                  Owned<gchar>(g_strdup_printf("/com/vorn/Pixd1/ch%u/%s", unit, object)), interface,
                  member, std::move(parameters), true, error);
}

Exchange object_manager_exchange(GError **error) {
  return Exchange(Owned<gchar>(g_strdup(kOpticsdName)), Owned<gchar>(g_strdup("/com/vorn")),
                  "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
                  Owned<GVariant>(g_variant_ref_sink(g_variant_new("()"))), false, error);
}

// ---- Who answers for each of the library's bus names ----

namespace {

// Plain memory without destructors: GDBus's thread may run the filter while
// the process exits.
struct Owner {
  gchar name[256];          // a bus name the library called; "" for a free entry
  gchar unique[256];        // its owner last seen; "" before the first answer
  guint64 generation;       // changes with every news of another instance
  guint64 confirmed_epoch;  // when `unique` was last seen or confirmed
};

// The optics daemon and one image daemon per unit fit many times over.
constexpr gsize kOwners = 64;

// Never held across an exchange; the filter takes it in GDBus's thread.
std::mutex owners_lock;
Owner owners[kOwners];

// Changes whenever a connection of ours gets or loses its filter: an owner
// confirmed in another epoch may have changed while nothing was watching.
std::atomic<guint64> watch_epoch{1};

// The entry of `name`; made for a name the library calls (`add`), else
// nullptr for one it never did. Under the lock.
Owner *owner_locked(const gchar *name, bool add) {
  for (Owner &o : owners)
    if (g_strcmp0(o.name, name) == 0) return &o;
  if (!add) return nullptr;
  for (Owner &o : owners)
    if (o.name[0] == '\0' && g_strlcpy(o.name, name, sizeof o.name) < sizeof o.name) {
      o.unique[0] = '\0';
      o.generation = 1;
      o.confirmed_epoch = 0;
      return &o;
    }
  return nullptr;
}

void new_epoch() { watch_epoch.fetch_add(1, std::memory_order_acq_rel); }

// The connections of ours that watch the owners. One closed (the bus went
// away) watches nothing, though its object may live on for a while.
// Plain memory, as the owners: a connection may go while the process exits.
// One not kept here (all taken) only costs a confirmation more.
std::mutex watchers_lock;
GDBusConnection *watchers[16];

void add_watcher(GDBusConnection *bus) {
  std::lock_guard<std::mutex> hold(watchers_lock);
  for (GDBusConnection *&w : watchers)
    if (w == nullptr) {
      w = bus;
      return;
    }
}

void remove_watcher(GDBusConnection *bus) {
  std::lock_guard<std::mutex> hold(watchers_lock);
  for (GDBusConnection *&w : watchers)
    if (w == bus) w = nullptr;
}

// The epoch now, a new one once no connection of ours is open to watch.
guint64 current_epoch() {
  {
    std::lock_guard<std::mutex> hold(watchers_lock);
    for (GDBusConnection *bus : watchers)
      if (bus != nullptr && !g_dbus_connection_is_closed(bus))
        return watch_epoch.load(std::memory_order_acquire);
  }
  new_epoch();
  return watch_epoch.load(std::memory_order_acquire);
}

// The bus the owners were learnt on: unique names start again on a new one,
// so an owner learnt on another bus says nothing of the same name here.
gchar owners_bus[128];

void drop_generation_locked(const gchar *name, Owner &o, const gchar *why) {
  o.generation++;  // never 0: it would read as "filled under none"
  if (logging()) log_event("cache-drop", "%s: %s; what was learnt of it is asked again", name, why);
}

// A connection of ours to the bus `guid`: a bus other than the one the owners
// were learnt on has other daemons, whatever names they have.
void note_bus(const gchar *guid) {
  if (guid == nullptr) return;
  std::lock_guard<std::mutex> hold(owners_lock);
  if (g_strcmp0(owners_bus, guid) == 0) return;
  const bool first = owners_bus[0] == '\0';
  g_strlcpy(owners_bus, guid, sizeof owners_bus);
  if (first) return;
  for (Owner &o : owners)
    if (o.name[0] != '\0' && o.unique[0] != '\0') {
      o.unique[0] = '\0';
      drop_generation_locked(o.name, o, "another bus");
    }
}

// `unique` answered for `name`, or the bus says it owns it now.
void note_owner(const gchar *name, const gchar *unique, bool add) {
  std::lock_guard<std::mutex> hold(owners_lock);
  Owner *o = owner_locked(name, add);
  if (o == nullptr) return;
  o->confirmed_epoch = watch_epoch.load(std::memory_order_acquire);
  if (g_strcmp0(o->unique, unique) == 0) return;
  const bool first = o->unique[0] == '\0';
  Owned<gchar> why(g_strdup_printf("now owned by %s, was %s", unique, o->unique));
  g_strlcpy(o->unique, unique, sizeof o->unique);
  // The first owner seen is the one whose answers filled the caches so far.
  if (!first) drop_generation_locked(name, *o, why.get());
}

// What a reply tells of the daemon that sent it.
void note_reply(const gchar *name, GDBusMessage *reply) {
  if (g_str_equal(name, kBusName)) return;
  const gchar *sender = g_dbus_message_get_sender(reply);
  // The bus answers for an absent daemon (ServiceUnknown): it is away, not replaced.
  if (sender == nullptr || g_str_equal(sender, kBusName)) return;
  note_owner(name, sender, true);
  if (g_dbus_message_get_message_type(reply) != G_DBUS_MESSAGE_TYPE_ERROR) return;
  const gchar *error_name = g_dbus_message_get_error_name(reply);
  // The daemon no longer has what a cache named: that cache is wrong now.
  for (const gchar *gone :
       {"org.freedesktop.DBus.Error.UnknownObject", "org.freedesktop.DBus.Error.UnknownInterface",
        "org.freedesktop.DBus.Error.UnknownMethod"})
    if (g_strcmp0(error_name, gone) == 0) {
      std::lock_guard<std::mutex> hold(owners_lock);
      if (Owner *o = owner_locked(name, true)) drop_generation_locked(name, *o, error_name);
      return;
    }
}

// The bus's NameOwnerChanged, seen by a connection's filter.
void note_owner_changed(GDBusMessage *signal) {
  if (g_strcmp0(g_dbus_message_get_sender(signal), kBusName) != 0 ||
      g_strcmp0(g_dbus_message_get_member(signal), "NameOwnerChanged") != 0 ||
      g_strcmp0(g_dbus_message_get_interface(signal), kBusName) != 0)
    return;
  GVariant *body = g_dbus_message_get_body(signal);
  if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE("(sss)"))) return;
  const gchar *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
  g_variant_get(body, "(&s&s&s)", &name, &old_owner, &new_owner);
  // A name that lost its owner keeps what was learnt: its next owner tells.
  if (new_owner[0] != '\0') note_owner(name, new_owner, false);
}

}  // namespace

Owned<gchar> pixd_bus_name(guint32 unit) {
  return Owned<gchar>(g_strdup_printf("com.vorn.Pixd1.ch%u", unit));
}

guint64 daemon_generation(const gchar *name) {
  std::lock_guard<std::mutex> hold(owners_lock);
  const Owner *o = owner_locked(name, true);
  return o != nullptr ? o->generation : 1;
}

Op<bool> confirm_owner(const gchar *name) {
  {
    std::lock_guard<std::mutex> hold(owners_lock);
    const Owner *o = owner_locked(name, true);
    // Nothing learnt yet, so nothing to be stale: the first answer tells.
    if (o == nullptr || o->unique[0] == '\0' ||
        o->confirmed_epoch == current_epoch())
      co_return true;
  }
  Owned<GError> failure;
  Owned<GVariant> reply = co_await Exchange(
      Owned<gchar>(g_strdup(kBusName)), Owned<gchar>(g_strdup(kBusPath)), kBusName, "GetNameOwner",
      Owned<GVariant>(g_variant_ref_sink(g_variant_new("(s)", name))), false, out(failure));
  if (!reply || !g_variant_is_of_type(reply.get(), G_VARIANT_TYPE("(s)"))) co_return false;
  const gchar *unique = nullptr;
  g_variant_get(reply.get(), "(&s)", &unique);
  note_owner(name, unique, true);
  co_return true;
}

bool owner_watched(const gchar *name) {
  std::lock_guard<std::mutex> hold(owners_lock);
  const Owner *o = owner_locked(name, true);
  return o == nullptr || o->unique[0] == '\0' ||
         o->confirmed_epoch == current_epoch();
}

guint64 fill_generation(const gchar *name, guint64 before, bool watched) {
  return watched ? before : daemon_generation(name);
}

Op<bool> owner_replaced(const gchar *name) {
  const guint64 before = daemon_generation(name);
  const bool asked = co_await confirm_owner(name);
  (void)asked;  // unanswered: what was learnt stays
  co_return daemon_generation(name) != before;
}

// Gives `bus` its per-connection object, which watches the daemons' owners
// from before the library's first call on it.
void watch_owners(GDBusConnection *bus);

// The method call an exchange sends; the parameters stay the exchange's, so
// a repeat sends the very same value.
Owned<GDBusMessage> method_call(const Exchange &x);

// ---- Blocking ----

Driver &blocking_driver() {
  static BlockingDriver driver;
  return driver;
}

bool BlockingDriver::start(Exchange &x, std::coroutine_handle<>) {
  if (in_forked_child()) {
    refuse_in_forked_child(x.error_);
    return false;
  }
  Owned<GDBusConnection> bus = system_bus(x.error_);
  if (!bus) return false;
  watch_owners(bus.get());
  Owned<GError> call_error;
  auto call = [&] {
    const gint64 began = logging() ? g_get_monotonic_time() : -1;
    Owned<GDBusMessage> message = method_call(x);
    Owned<GDBusMessage> reply(g_dbus_connection_send_message_with_reply_sync(
        bus.get(), message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, -1, nullptr, nullptr,
        out(call_error)));
    if (reply) note_reply(x.name_.get(), reply.get());
    Owned<GVariant> body = reply ? reply_body(reply.get(), out(call_error)) : nullptr;
    if (began >= 0) x.log(g_get_monotonic_time() - began, call_error.get());
    return body;
  };
  x.reply_ = call();
  if (!x.reply_ && x.repeat_lost_ && is_request_lost(call_error.get())) {
    call_error.reset();
    x.reply_ = call();
  }
  if (!x.reply_) fail_call(call_error.get(), x.error_);
  return false;
}

void Exchange::log(gint64 microseconds, const GError *failure) const {
  // A property's call names the property, which is what a reader looks for.
  Owned<gchar> member;
  if (g_str_equal(interface_, "org.freedesktop.DBus.Properties") && parameters_ &&
      (g_variant_is_of_type(parameters_.get(), G_VARIANT_TYPE("(ss)")) ||
       g_variant_is_of_type(parameters_.get(), G_VARIANT_TYPE("(ssv)")))) {
    const gchar *owner = nullptr, *property = nullptr;
    g_variant_get_child(parameters_.get(), 0, "&s", &owner);
    g_variant_get_child(parameters_.get(), 1, "&s", &property);
    member.reset(g_strdup_printf("%s %s.%s", member_, owner, property));
  }
  log_exchange(name_.get(), path_.get(), interface_, member ? member.get() : member_, microseconds,
               failure);
}

Owned<GDBusMessage> method_call(const Exchange &x) {
  Owned<GDBusMessage> message(
      g_dbus_message_new_method_call(x.name_.get(), x.path_.get(), x.interface_, x.member_));
  if (x.parameters_) g_dbus_message_set_body(message.get(), x.parameters_.get());
  return message;
}

// ---- The calls of one connection awaiting replies, and those queued ----

// Kept with the connection it counts for. A call holds its place from its
// send until its reply reaches the connection (seen by a filter in GDBus's
// thread, whether or not its caller's context is ever iterated again), its
// time-out, or the connection's end; a cancelled call keeps it, since the
// daemon still answers. Queued calls are sent from the library's context, in
// the order they came, and their outcome hops to their caller's context.
class Slots {
 public:
  static Slots &of(GDBusConnection *bus);

  // Sends `x` now from the caller's context, or queues it.
  void send(Exchange &x);
  // The reply to `serial` came, or never will: its place is free.
  void release(guint32 serial);
  // A sent call's outcome, kept in it: the reply, or the failure.
  static void take_outcome(Exchange &x, GAsyncResult *result);

 private:
  explicit Slots(GDBusConnection *bus) : bus_(bus) {}

  void send_locked(Exchange &x, GAsyncReadyCallback callback);
  void expire_locked();
  void schedule_pump_locked();
  void pump();

  static GDBusMessage *filter(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                              gpointer self);
  static gboolean queued_cancelled(GCancellable *, gpointer exchange);
  static void replied_from_queue(GObject *, GAsyncResult *result, gpointer exchange);
  static void conclude_in_caller(Exchange &x);
  static void hop_to_caller(Exchange &x);
  // Runs `source` in the library's context, pumping this connection's queue.
  void attach_pump(GSource *source, gboolean again);

  GDBusConnection *bus_;  // owns this
  std::mutex lock_;
  std::unordered_map<guint32, gint64> sent_;  // serial -> when sent
  std::deque<Exchange *> queue_;
  bool pump_pending_ = false;
  Owned<GSource> timer_;  // in the library's context, while calls are queued
};

namespace {

GQuark slots_quark() {
  static gsize quark = 0;
  if (g_once_init_enter(&quark))
    g_once_init_leave(&quark, g_quark_from_static_string("liboptics-slots"));
  return static_cast<GQuark>(quark);
}

}  // namespace

void Slots::take_outcome(Exchange &x, GAsyncResult *result) {
  x.answer_.reset(
      g_dbus_connection_send_message_with_reply_finish(x.bus_.get(), result, out(x.failure_)));
  if (x.answer_) note_reply(x.name_.get(), x.answer_.get());
  // A cancelled call's reply is still to come: the filter frees its place then.
  if (!is_cancelled(x.failure_.get())) of(x.bus_.get()).release(x.serial_);
}

// Held while a connection's slots are looked up or made, so that no call of
// ours goes out on it before its match, and so that the slots a thread made
// are seen whole by the others (GLib's qdata lock is invisible to a race checker).
namespace {
std::mutex slots_made_lock;

// A forked child makes no exchange, but reads the caches and owners: a lock
// that a thread of the parent held at the fork is held by nobody there.
__attribute__((constructor)) void free_locks_in_forked_children() {
  pthread_atfork(nullptr, nullptr, +[] {
    new (&owners_lock) std::mutex;
    new (&watchers_lock) std::mutex;
    new (&slots_made_lock) std::mutex;
  });
}
}  // namespace

Slots &Slots::of(GDBusConnection *bus) {
  const GQuark key = slots_quark();
  std::lock_guard<std::mutex> hold(slots_made_lock);
  if (auto *known = static_cast<Slots *>(g_object_get_qdata(G_OBJECT(bus), key))) return *known;
  auto *fresh = new Slots(bus);
  auto release_slots = [](gpointer s) {
    remove_watcher(static_cast<Slots *>(s)->bus_);
    delete static_cast<Slots *>(s);
    new_epoch();  // its owner signals are seen no more
  };
  if (g_object_replace_qdata(G_OBJECT(bus), key, nullptr, fresh, release_slots, nullptr)) {
    note_bus(g_dbus_connection_get_guid(bus));
    add_watcher(bus);
    // No free function: the slots go with the connection, after its last filter call.
    g_dbus_connection_add_filter(bus, filter, fresh, nullptr);
    // The bus sends us the daemons' owner changes from now on; no reply is
    // awaited, and what the bus says before the match holds is confirmed
    // by asking (confirm_owner), so the epoch changes after the match is sent.
    Owned<GDBusMessage> match(
        g_dbus_message_new_method_call(kBusName, kBusPath, kBusName, "AddMatch"));
    g_dbus_message_set_body(match.get(),
                            g_variant_new("(s)",
                                          "type='signal',sender='org.freedesktop.DBus',"
                                          "interface='org.freedesktop.DBus',"
                                          "member='NameOwnerChanged',arg0namespace='com.vorn'"));
    g_dbus_message_set_flags(match.get(), G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
    g_dbus_connection_send_message(bus, match.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr,
                                   nullptr);
    new_epoch();
    return *fresh;
  }
  delete fresh;  // not reached under the lock; a failed replace must not leak
  return *static_cast<Slots *>(g_object_get_qdata(G_OBJECT(bus), key));
}

void watch_owners(GDBusConnection *bus) { Slots::of(bus); }

void Slots::send(Exchange &x) {
  std::lock_guard<std::mutex> hold(lock_);
  if (queue_.empty() && sent_.size() < kMaxInFlight) {
    send_locked(x, TaskDriver::replied);
    return;
  }
  x.context_.reset(g_main_context_ref_thread_default());
  queue_.push_back(&x);
  if (logging())
    log_event("queue", "%s.%s to %s queued: %zu calls await replies on this connection, %zu wait",
              x.interface_, x.member_, x.name_.get(), sent_.size(), queue_.size());
  if (GCancellable *cancellable = x.task_->cancellable()) {
    x.queued_cancel_.reset(g_cancellable_source_new(cancellable));
    g_source_set_callback(x.queued_cancel_.get(), G_SOURCE_FUNC(queued_cancelled), &x, nullptr);
    g_source_attach(x.queued_cancel_.get(), x.context_.get());
  }
  if (!timer_) {
    // Also frees the places of calls whose replies never come.
    timer_.reset(g_timeout_source_new(1000));
    attach_pump(timer_.get(), G_SOURCE_CONTINUE);
  }
}

// The reply comes to the thread-default context of the thread sending.
void Slots::send_locked(Exchange &x, GAsyncReadyCallback callback) {
  Owned<GDBusMessage> message = method_call(x);
  guint32 serial = 0;
  // Under the lock, so the filter cannot see the reply before its serial is known.
  g_dbus_connection_send_message_with_reply(bus_, message.get(), G_DBUS_SEND_MESSAGE_FLAGS_NONE, -1,
                                            &serial, x.task_->cancellable(), callback, &x);
  x.serial_ = serial;
  x.sent_at_ = logging() ? g_get_monotonic_time() : -1;
  // Not sent (cancelled, or the connection closed): the callback tells the caller.
  if (serial != 0) sent_.emplace(serial, g_get_monotonic_time());
}

void Slots::release(guint32 serial) {
  std::lock_guard<std::mutex> hold(lock_);
  if (sent_.erase(serial) != 0 && !queue_.empty()) schedule_pump_locked();
}

void Slots::expire_locked() {
  const bool closed = g_dbus_connection_is_closed(bus_);
  const gint64 now = g_get_monotonic_time();
  for (auto it = sent_.begin(); it != sent_.end();)
    it = closed || now - it->second > kReplyGoneUs ? sent_.erase(it) : std::next(it);
}

void Slots::schedule_pump_locked() {
  if (pump_pending_) return;
  pump_pending_ = true;
  Owned<GSource> source(g_idle_source_new());
  attach_pump(source.get(), G_SOURCE_REMOVE);
}

void Slots::attach_pump(GSource *source, gboolean again) {
  // The source holds the connection, and with it these slots, while it lives.
  static constexpr GSourceFunc kPumps[] = {
      [](gpointer bus) -> gboolean {
        Slots::of(G_DBUS_CONNECTION(bus)).pump();
        return G_SOURCE_REMOVE;
      },
      [](gpointer bus) -> gboolean {
        Slots::of(G_DBUS_CONNECTION(bus)).pump();
        return G_SOURCE_CONTINUE;
      }};
  g_source_set_callback(source, kPumps[again ? 1 : 0], g_object_ref(bus_), g_object_unref);
  g_source_attach(source, own_context());
}

// In the library's context.
void Slots::pump() {
  std::vector<Exchange *> cancelled;
  {
    std::lock_guard<std::mutex> hold(lock_);
    pump_pending_ = false;
    expire_locked();
    while (!queue_.empty() && sent_.size() < kMaxInFlight) {
      Exchange *x = queue_.front();
      queue_.pop_front();
      // Its cancellation is the send's from now on.
      if (x->queued_cancel_) g_source_destroy(x->queued_cancel_.get());
      if (g_cancellable_is_cancelled(x->task_->cancellable()))
        cancelled.push_back(x);
      else
        send_locked(*x, replied_from_queue);
      if (logging())
        log_event("queue", "%s.%s to %s taken from the queue: %zu calls wait", x->interface_,
                  x->member_, x->name_.get(), queue_.size());
    }
    if (queue_.empty() && timer_) {
      g_source_destroy(timer_.get());
      timer_.reset();
    }
  }
  for (Exchange *x : cancelled) {
    g_set_error_literal(out(x->failure_), G_IO_ERROR, G_IO_ERROR_CANCELLED,
                        "Operation was cancelled");
    hop_to_caller(*x);
  }
}

// In GDBus's thread, for every message the connection receives.
GDBusMessage *Slots::filter(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                            gpointer self) {
  if (!incoming) return message;
  const GDBusMessageType type = g_dbus_message_get_message_type(message);
  if (type == G_DBUS_MESSAGE_TYPE_SIGNAL) note_owner_changed(message);
  if (type == G_DBUS_MESSAGE_TYPE_METHOD_RETURN || type == G_DBUS_MESSAGE_TYPE_ERROR)
    static_cast<Slots *>(self)->release(g_dbus_message_get_reply_serial(message));
  return message;
}

// In the caller's context: a queued call's cancellable fired before its send.
gboolean Slots::queued_cancelled(GCancellable *, gpointer data) {
  auto &x = *static_cast<Exchange *>(data);
  Slots &slots = of(x.bus_.get());
  {
    std::lock_guard<std::mutex> hold(slots.lock_);
    auto it = std::find(slots.queue_.begin(), slots.queue_.end(), &x);
    // Gone already: taken for its send, which now sees the cancellation.
    if (it == slots.queue_.end()) return G_SOURCE_REMOVE;
    slots.queue_.erase(it);
  }
  g_set_error_literal(out(x.failure_), G_IO_ERROR, G_IO_ERROR_CANCELLED, "Operation was cancelled");
  if (logging())
    log_event("queue", "%s.%s to %s cancelled while queued: not sent", x.interface_, x.member_,
              x.name_.get());
  conclude_in_caller(x);
  return G_SOURCE_REMOVE;
}

// In the library's context: the reply of a call sent from the queue.
void Slots::replied_from_queue(GObject *, GAsyncResult *result, gpointer data) {
  auto &x = *static_cast<Exchange *>(data);
  take_outcome(x, result);
  hop_to_caller(x);
}

// The exchange's outcome is in it: it is concluded in its caller's context.
void Slots::hop_to_caller(Exchange &x) {
  // The caller may conclude and let go of its context as soon as the hop is
  // attached: our reference outlives the hop's.
  Owned<GMainContext> context(g_main_context_ref(x.context_.get()));
  Owned<GSource> hop(g_idle_source_new());
  g_source_set_callback(
      hop.get(),
      [](gpointer e) -> gboolean {
        conclude_in_caller(*static_cast<Exchange *>(e));
        return G_SOURCE_REMOVE;
      },
      &x, nullptr);
  g_source_attach(hop.get(), context.get());
}

// Being dispatched in it, this thread owns the caller's context; it is the
// thread-default meanwhile, so that a repeat or the next exchange replies there.
void Slots::conclude_in_caller(Exchange &x) {
  Owned<GMainContext> context = std::move(x.context_);
  x.queued_cancel_.reset();
  g_main_context_push_thread_default(context.get());
  x.task_->conclude(x);  // may end the exchange
  g_main_context_pop_thread_default(context.get());
}

// ---- Through a task ----

bool TaskDriver::start(Exchange &x, std::coroutine_handle<> waiting) {
  if (in_forked_child()) {
    refuse_in_forked_child(x.error_);
    return false;
  }
  // Cancelled before this exchange: it is not sent.
  if (g_cancellable_set_error_if_cancelled(cancellable(), x.error_)) return false;
  x.task_ = this;
  x.waiting_ = waiting;
  connection_async(
      cancellable(),
      [](gpointer data, Owned<GDBusConnection> bus, const GError *error) {
        auto &exchange = *static_cast<Exchange *>(data);
        if (bus)
          exchange.task_->connected(exchange, bus.get());
        else
          exchange.task_->not_connected(exchange, error);
      },
      &x, std::exchange(connect_since_, 0));
  return true;
}

void TaskDriver::connected(Exchange &x, GDBusConnection *bus) {
  if (g_cancellable_set_error_if_cancelled(cancellable(), x.error_)) {
    resume(x);
    return;
  }
  x.bus_.reset(G_DBUS_CONNECTION(g_object_ref(bus)));
  send(x);
}

void TaskDriver::not_connected(Exchange &x, const GError *connect_error) {
  if (is_cancelled(connect_error) && g_cancellable_is_cancelled(cancellable()))
    g_propagate_error(x.error_, g_error_copy(connect_error));
  else
    set_connect_error(connect_error, x.error_);
  resume(x);
}

void TaskDriver::send(Exchange &x) { Slots::of(x.bus_.get()).send(x); }

void TaskDriver::replied(GObject *, GAsyncResult *result, gpointer data) {
  auto &x = *static_cast<Exchange *>(data);
  Slots::take_outcome(x, result);
  x.task_->conclude(x);
}

void TaskDriver::conclude(Exchange &x) {
  Owned<GError> call_error = std::move(x.failure_);
  if (x.answer_) x.reply_ = reply_body(x.answer_.get(), out(call_error));
  x.answer_.reset();
  if (x.sent_at_ >= 0)
    x.log(g_get_monotonic_time() - std::exchange(x.sent_at_, -1), call_error.get());
  if (!x.reply_ && x.repeat_lost_ && !x.repeated_ && is_request_lost(call_error.get())) {
    x.repeated_ = true;
    if (!g_cancellable_set_error_if_cancelled(cancellable(), x.error_)) {
      send(x);
      return;
    }
  } else if (!x.reply_ && is_cancelled(call_error.get())) {
    g_propagate_error(x.error_, call_error.release());
  } else if (!x.reply_) {
    fail_call(call_error.get(), x.error_);
  }
  resume(x);
}

void TaskDriver::resume(Exchange &x) {
  // The connection stays held until the operation has moved on, so its next
  // exchange finds it alive; the exchange itself may be gone by then.
  Owned<GDBusConnection> bus = std::move(x.bus_);
  x.waiting_.resume();
}

}  // namespace optics
