// The call layer: every exchange with the optics and image daemons, and the
// steps the bindings take with an answer.
#include "dbus_utils.h"

#include "optics_assert.h"
#include "validators.h"

namespace optics {

Owned<GVariant> reply_child(GVariant *reply, gsize index, const GVariantType *type,
                            GError **error) {
  if (reply == nullptr || !g_variant_is_of_type(reply, G_VARIANT_TYPE_TUPLE) ||
      g_variant_n_children(reply) <= index) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return nullptr;
  }
  Owned<GVariant> child(g_variant_get_child_value(reply, index));
  if (!g_variant_is_of_type(child.get(), type)) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return nullptr;
  }
  return child;
}

bool value_has_type(GVariant *value, const GVariantType *type, GError **error) {
  if (value != nullptr && g_variant_is_of_type(value, type)) return true;
  set_optics_error(error, OPTICS_ERROR_INTERNAL);
  return false;
}

}  // namespace optics

namespace {

using optics::out;
using optics::Owned;

constexpr gchar kOpticsdName[] = "com.vorn.Optics2";
constexpr gchar kProperties[] = "org.freedesktop.DBus.Properties";
constexpr gchar kRequestLost[] = "com.vorn.Error.RequestLost";

// Adopts a parameter tuple: a floating reference is sunk, a normal one is
// taken over, so the call layer owns exactly one reference either way.
Owned<GVariant> adopt_parameters(GVariant *parameters) {
  if (parameters != nullptr && g_variant_is_floating(parameters)) g_variant_ref_sink(parameters);
  return Owned<GVariant>(parameters);
}

// One synchronous call with the library's fixed settings: no reply type,
// no flags, default timeout. `parameters` stays the caller's.
Owned<GVariant> call_once(GDBusConnection *bus, const gchar *name, const gchar *path,
                          const gchar *interface, const gchar *method, GVariant *parameters,
                          Owned<GError> &call_error) {
  return Owned<GVariant>(g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                                     nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                                     out(call_error)));
}

GVariant *fail_call(const Owned<GError> &call_error, GError **error) {
  set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CALL, call_error ? call_error->message : "");
  return nullptr;
}

// The daemon's own error name, as GDBus carries it for a remote error.
bool is_request_lost(const Owned<GError> &call_error) {
  if (!call_error) return false;
  Owned<gchar> remote(g_dbus_error_get_remote_error(call_error.get()));
  return remote && g_strcmp0(remote.get(), kRequestLost) == 0;
}

// The value inside a property reply "(v)"; OPTICS_ERROR_INTERNAL when it is not there.
GVariant *property_value(Owned<GVariant> reply, GError **error) {
  if (!reply) return nullptr;
  Owned<GVariant> boxed = optics::reply_child(reply.get(), 0, G_VARIANT_TYPE_VARIANT, error);
  if (!boxed) return nullptr;
  return g_variant_get_variant(boxed.get());
}

}  // namespace

extern "C" {

GVariant *dbus_call_opticsd(guint32 unit, const gchar *interface, const gchar *method,
                            GVariant *parameters, GError **error) {
  Owned<GVariant> params = adopt_parameters(parameters);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  Owned<GDBusConnection> bus = optics::system_bus(error);
  if (!bus) return nullptr;
  Owned<gchar> path(g_strdup_printf("/com/vorn/Optics%u", unit));
  Owned<GError> call_error;
  Owned<GVariant> reply =
      call_once(bus.get(), kOpticsdName, path.get(), interface, method, params.get(), call_error);
  if (!reply) return fail_call(call_error, error);
  return reply.release();
}

GVariant *dbus_call_pixd(guint32 unit, const gchar *object, const gchar *interface,
                         const gchar *method, GVariant *parameters, GError **error) {
  // Held as a normal reference, so a repeat sends the very same value.
  Owned<GVariant> params = adopt_parameters(parameters);
  OPTICS_ASSERT_ERROR_LOCATION(error);
  Owned<GDBusConnection> bus = optics::system_bus(error);
  if (!bus) return nullptr;
  Owned<gchar> name(g_strdup_printf("com.vorn.Pixd1.ch%u", unit));
  Owned<gchar> path(g_strdup_printf("/com/vorn/Pixd1/ch%u/%s", unit, object));
  Owned<GError> call_error;
  Owned<GVariant> reply =
      call_once(bus.get(), name.get(), path.get(), interface, method, params.get(), call_error);
  if (!reply && is_request_lost(call_error)) {
    call_error.reset();
    reply =
        call_once(bus.get(), name.get(), path.get(), interface, method, params.get(), call_error);
  }
  if (!reply) return fail_call(call_error, error);
  return reply.release();
}

GVariant *dbus_get_property_opticsd(guint32 unit, const gchar *interface, const gchar *property,
                                    GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return property_value(
      Owned<GVariant>(dbus_call_opticsd(unit, kProperties, "Get",
                                        g_variant_new("(ss)", interface, property), error)),
      error);
}

GVariant *dbus_get_property_pixd(guint32 unit, const gchar *object, const gchar *interface,
                                 const gchar *property, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return property_value(
      Owned<GVariant>(dbus_call_pixd(unit, object, kProperties, "Get",
                                     g_variant_new("(ss)", interface, property), error)),
      error);
}

GVariant *dbus_set_property_pixd(guint32 unit, const gchar *object, const gchar *interface,
                                 const gchar *property, GVariant *value, GError **error) {
  OPTICS_ASSERT_ERROR_LOCATION(error);
  return dbus_call_pixd(unit, object, kProperties, "Set",
                        g_variant_new("(ssv)", interface, property, value), error);
}

}  // extern "C"

// ---- The steps of a binding ----

namespace optics {

namespace {

Owned<GVariant> exchange(guint32 unit, const Binding &b, GVariant *parameters, GError **error) {
  if (b.access == Access::Property) {
    if (b.daemon == Daemon::Opticsd)
      return Owned<GVariant>(dbus_get_property_opticsd(unit, b.interface, b.member, error));
    return Owned<GVariant>(dbus_get_property_pixd(unit, b.object, b.interface, b.member, error));
  }
  if (b.daemon == Daemon::Opticsd)
    return Owned<GVariant>(dbus_call_opticsd(unit, b.interface, b.member, parameters, error));
  return Owned<GVariant>(dbus_call_pixd(unit, b.object, b.interface, b.member, parameters, error));
}

}  // namespace

Owned<GVariant> ask(guint32 unit, const Binding &b, GVariant *parameters, GError **error) {
  Owned<GVariant> answer = exchange(unit, b, parameters, error);
  if (!answer) return nullptr;
  const GVariantType *type = G_VARIANT_TYPE(b.type);
  if (b.access == Access::Method) return reply_child(answer.get(), 0, type, error);
  if (!value_has_type(answer.get(), type, error)) return nullptr;
  return answer;
}

gboolean send(guint32 unit, const Binding &b, GVariant *parameters, GError **error) {
  return exchange(unit, b, parameters, error) != nullptr;
}

gboolean read_double(guint32 unit, const Binding &b, GVariant *parameters, gdouble *out,
                     GError **error) {
  Owned<GVariant> answer = ask(unit, b, parameters, error);
  if (!answer) return FALSE;
  const gdouble value = g_variant_get_double(answer.get());
  if (!within(value, b.low, b.high)) {
    set_unexpected_return(error, "%s: %f", b.message, value);
    return FALSE;
  }
  *out = value;
  return TRUE;
}

gboolean read_boolean(guint32 unit, const Binding &b, gboolean *out, GError **error) {
  Owned<GVariant> answer = ask(unit, b, nullptr, error);
  if (!answer) return FALSE;
  *out = g_variant_get_boolean(answer.get());
  return TRUE;
}

gboolean read_answer(guint32 unit, const Binding &b, GError **error) {
  gboolean yes = FALSE;
  return read_boolean(unit, b, &yes, error) && yes;
}

gboolean send_confirmed(guint32 unit, const Binding &b, GVariant *parameters, guint32 refused_code,
                        GError **error) {
  Owned<GVariant> answer = ask(unit, b, parameters, error);
  if (!answer) return FALSE;
  if (!g_variant_get_boolean(answer.get())) {
    set_optics_error(error, refused_code);
    return FALSE;
  }
  return TRUE;
}

gboolean read_name(guint32 unit, const Binding &b, gint32 (*to_value)(const gchar *), gint32 *out,
                   GError **error) {
  Owned<GVariant> answer = ask(unit, b, nullptr, error);
  if (!answer) return FALSE;
  const gchar *name = g_variant_get_string(answer.get(), nullptr);
  const gint32 value = to_value(name);
  if (value < 0) {
    set_unexpected_return(error, b.message, name);
    return FALSE;
  }
  *out = value;
  return TRUE;
}

}  // namespace optics
