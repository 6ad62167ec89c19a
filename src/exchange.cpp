// SPDX-License-Identifier: LGPL-2.1-or-later
// The two ways an exchange is carried out. Both send the same call with the
// library's fixed settings (no reply type, no flags, the default timeout)
// and report failures alike; the task driver also passes its cancellable.
#include "exchange.h"

namespace optics {

namespace {

constexpr gchar kOpticsdName[] = "com.vorn.Optics2";
constexpr gchar kRequestLost[] = "com.vorn.Error.RequestLost";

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

// ---- Blocking ----

bool BlockingDriver::start(Exchange &x, std::coroutine_handle<>) {
  Owned<GDBusConnection> bus = system_bus(x.error_);
  if (!bus) return false;
  Owned<GError> call_error;
  auto call = [&] {
    return Owned<GVariant>(g_dbus_connection_call_sync(
        bus.get(), x.name_.get(), x.path_.get(), x.interface_, x.member_, x.parameters_.get(),
        nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, out(call_error)));
  };
  x.reply_ = call();
  if (!x.reply_ && x.repeat_lost_ && is_request_lost(call_error.get())) {
    call_error.reset();
    x.reply_ = call();
  }
  if (!x.reply_) fail_call(call_error.get(), x.error_);
  return false;
}

// ---- Through a task ----

bool TaskDriver::start(Exchange &x, std::coroutine_handle<> waiting) {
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
      &x);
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

void TaskDriver::send(Exchange &x) {
  g_dbus_connection_call(x.bus_.get(), x.name_.get(), x.path_.get(), x.interface_, x.member_,
                         x.parameters_.get(), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable(),
                         replied, &x);
}

void TaskDriver::replied(GObject *, GAsyncResult *result, gpointer data) {
  auto &x = *static_cast<Exchange *>(data);
  Owned<GError> call_error;
  x.reply_.reset(g_dbus_connection_call_finish(x.bus_.get(), result, out(call_error)));
  if (!x.reply_ && x.repeat_lost_ && !x.repeated_ && is_request_lost(call_error.get())) {
    x.repeated_ = true;
    if (!g_cancellable_set_error_if_cancelled(x.task_->cancellable(), x.error_)) {
      x.task_->send(x);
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
