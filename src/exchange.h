// SPDX-License-Identifier: LGPL-2.1-or-later
// One exchange with a daemon as an awaitable step, and the two drivers that
// carry it out: in place with a blocking call, or through a GTask with
// g_dbus_connection_send_message_with_reply, resumed in the caller's main
// context, at most kMaxInFlight of them awaiting replies on one connection.
#ifndef OPTICS_EXCHANGE_H
#define OPTICS_EXCHANGE_H

#include <gio/gio.h>

#include <tuple>
#include <utility>

#include "bus.h"
#include "glib_owners.h"
#include "op.h"
#include "optics_error.h"

namespace optics {

// How many of the library's asynchronous calls may await their replies on one
// connection at once; later ones wait in the library, in order. The bus allows
// 128 per connection, and the rest is left to the application's own calls.
constexpr gsize kMaxInFlight = 64;

// One D-Bus call and its outcome: the reply, or the error set into the
// operation's error location (OPTICS_ERROR_DBUS_CONNECTION,
// OPTICS_ERROR_DBUS_CALL, or G_IO_ERROR_CANCELLED as it came).
class Exchange {
 public:
  // `interface` and `member` outlive the operation (the library's own are
  // literals). `parameters` are sent as they are; `repeat_lost` sends the
  // call once more when the daemon answers that it lost the request.
  Exchange(Owned<gchar> name, Owned<gchar> path, const gchar *interface, const gchar *member,
           Owned<GVariant> parameters, bool repeat_lost, GError **error)
      : name_(std::move(name)),
        path_(std::move(path)),
        interface_(interface),
        member_(member),
        parameters_(std::move(parameters)),
        repeat_lost_(repeat_lost),
        error_(error) {}
  Exchange(const Exchange &) = delete;
  Exchange &operator=(const Exchange &) = delete;

  bool await_ready() const noexcept { return false; }
  template <typename Promise>
  bool await_suspend(std::coroutine_handle<Promise> waiting) {
    return waiting.promise().driver->start(*this, waiting);
  }
  // The reply, or nullptr with the error set.
  Owned<GVariant> await_resume() { return std::move(reply_); }
  // A record of the debug log for one send of it.
  void log(gint64 microseconds, const GError *failure) const;

 private:
  friend class BlockingDriver;
  friend class TaskDriver;
  friend class Slots;
  friend Owned<GDBusMessage> method_call(const Exchange &x);

  Owned<gchar> name_, path_;
  const gchar *interface_, *member_;
  Owned<GVariant> parameters_;
  bool repeat_lost_;
  GError **error_;
  Owned<GVariant> reply_;

  // While the task driver carries it out.
  class TaskDriver *task_ = nullptr;
  std::coroutine_handle<> waiting_;
  Owned<GDBusConnection> bus_;
  bool repeated_ = false;
  guint32 serial_ = 0;            // of the message sent, while it awaits its reply
  gint64 sent_at_ = -1;           // when, while the debug log is on
  Owned<GDBusMessage> answer_;    // the reply message, or
  Owned<GError> failure_;         // why there is none, as the bus library said it
  Owned<GMainContext> context_;   // the caller's, while queued or answered through the queue
  Owned<GSource> queued_cancel_;  // in `context_`, while queued
};

// An exchange with the optics daemon at the unit's object.
Exchange opticsd_exchange(guint32 unit, const gchar *interface, const gchar *member,
                          Owned<GVariant> parameters, GError **error);
// An exchange with the unit's image daemon, at its object `object`; repeated
// once after a lost request.
Exchange pixd_exchange(guint32 unit, const gchar *object, const gchar *interface,
                       const gchar *member, Owned<GVariant> parameters, GError **error);
// "GetManagedObjects" of the optics daemon's object manager.
Exchange object_manager_exchange(GError **error);

// Each exchange a blocking call, in the caller's thread.
class BlockingDriver final : public Driver {
 public:
  bool start(Exchange &exchange, std::coroutine_handle<> waiting) override;
};

// Each exchange through g_dbus_connection_send_message_with_reply, the
// operation resumed from its reply in the thread-default main context of the
// thread that started it. Checks the cancellable before each exchange and
// passes it to each; a call cancelled while it waits in the queue is not sent.
class TaskDriver : public Driver {
 public:
  bool start(Exchange &exchange, std::coroutine_handle<> waiting) override;
  TaskDriver *task_driver() override { return this; }
  GCancellable *cancellable() const { return cancellable_.get(); }
  // The next connect this driver waits for is bounded from `since`, when the
  // call began to wait for a fill it shared (see shared_fill.h).
  void bound_next_connect_from(gint64 since) { connect_since_ = since; }

  // What the connection layer hands back for an exchange that waited.
  void connected(Exchange &exchange, GDBusConnection *bus);
  void not_connected(Exchange &exchange, const GError *connect_error);
  // The exchange's outcome is in it: read it, repeat or resume. In the
  // caller's context.
  void conclude(Exchange &exchange);

 protected:
  explicit TaskDriver(GCancellable *cancellable)
      : cancellable_(cancellable != nullptr ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr) {}
  ~TaskDriver() = default;

 private:
  void send(Exchange &exchange);
  static void replied(GObject *source, GAsyncResult *result, gpointer exchange);
  friend class Slots;
  static void resume(Exchange &exchange);

  Owned<GCancellable> cancellable_;
  gint64 connect_since_ = 0;
};

// ---- Which daemon instance answers for each of the library's bus names ----
//
// A cache is true of the daemon instance that answered it (its owner's unique
// name). The library learns of a new owner from the sender of every reply, from
// a reply saying the object, interface or method is gone, and, while a
// connection of ours lives, from the bus's NameOwnerChanged signals, which its
// filter sees in GDBus's thread. Each name has a generation that changes on
// every such news; a cache keeps the generation it was filled under.

inline constexpr gchar kOpticsdBusName[] = "com.vorn.Optics2";
// The unit's image daemon's bus name.
Owned<gchar> pixd_bus_name(guint32 unit);

// The generation of `name` now; never 0, so 0 can mean "filled under none".
guint64 daemon_generation(const gchar *name);

// When the owner of `name` was not seen while a connection of ours was
// watching (no connection held between calls), asks the bus who owns it
// and notes the answer; a name without owner (the daemon away) or no answer
// leaves what was learnt. Only for an answer decided from the caches of
// `name` alone: a call that goes on to an exchange with `name` learns its
// owner from that reply, at no cost.
Op<bool> confirm_owner(const gchar *name);
// Whether the owner of `name` is known from a connection of ours that still
// watches it (or nothing was learnt yet): then no news of another owner can
// hide in a reply. Read before a fill's question.
bool owner_watched(const gchar *name);
// The generation a fill's answer is true of: the one `before` its question
// while the owner was watched, else the one after its reply, which itself
// named the owner (the first news of a new one, perhaps).
guint64 fill_generation(const gchar *name, guint64 before, bool watched);
// confirm_owner, telling whether it showed another owner (the caches of
// `name` are stale now).
Op<bool> owner_replaced(const gchar *name);

}  // namespace optics

#endif  // OPTICS_EXCHANGE_H
