// The call layer: every exchange with the optics and image daemons.
#include <cstdarg>
#include <cstring>

#include "glib_ptr.h"
#include "optics_lowlevel.h"

namespace optics {

ConnectionPtr system_bus(GError **error) {
  ErrorPtr bus_error;
  ConnectionPtr bus(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, ErrorOut(bus_error)));
  if (!bus)
    set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CONNECTION,
                              bus_error ? bus_error->message : "");
  return bus;
}

VariantPtr reply_child(GVariant *reply, gsize index, const GVariantType *type, GError **error) {
  if (reply == nullptr || !g_variant_is_of_type(reply, G_VARIANT_TYPE_TUPLE) ||
      g_variant_n_children(reply) <= index) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return nullptr;
  }
  VariantPtr child(g_variant_get_child_value(reply, index));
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

bool reply_double(GVariant *reply, gdouble *out, GError **error) {
  VariantPtr child = reply_child(reply, 0, G_VARIANT_TYPE_DOUBLE, error);
  if (!child) return false;
  *out = g_variant_get_double(child.get());
  return true;
}

bool reply_boolean(GVariant *reply, gboolean *out, GError **error) {
  VariantPtr child = reply_child(reply, 0, G_VARIANT_TYPE_BOOLEAN, error);
  if (!child) return false;
  *out = g_variant_get_boolean(child.get());
  return true;
}

gboolean opticsd_exchange(guint32 optics_index, const gchar *interface, const gchar *method,
                          GVariant *parameters, GError **error) {
  VariantPtr reply(dbus_call_opticsd(optics_index, interface, method, parameters, error));
  return *error == nullptr;
}

gboolean pixd_exchange(guint32 channel, const gchar *object, const gchar *interface,
                       const gchar *method, GVariant *parameters, GError **error) {
  VariantPtr reply(dbus_call_pixd(channel, object, interface, method, parameters, error));
  return *error == nullptr;
}

void set_unexpected_return(GError **error, const gchar *format, ...) {
  va_list args;
  va_start(args, format);
  CharPtr detail(g_strdup_vprintf(format, args));
  va_end(args);
  set_detailed_optics_error(error, OPTICS_ERROR_UNEXPECTED_RETURN, detail.get());
}

}  // namespace optics

namespace {

using optics::CharPtr;
using optics::ConnectionPtr;
using optics::ErrorOut;
using optics::ErrorPtr;
using optics::VariantPtr;

constexpr gchar kOpticsdName[] = "com.vorn.Optics2";
constexpr gchar kRequestLost[] = "GDBus.Error:com.vorn.Error.RequestLost";

// One synchronous call with the library's fixed settings: no reply type,
// no flags, default timeout. `parameters` stays the caller's.
VariantPtr call_once(GDBusConnection *bus, const gchar *name, const gchar *path,
                     const gchar *interface, const gchar *method, GVariant *parameters,
                     ErrorPtr &call_error) {
  return VariantPtr(g_dbus_connection_call_sync(bus, name, path, interface, method, parameters,
                                                nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                                                ErrorOut(call_error)));
}

GVariant *fail_call(const ErrorPtr &call_error, GError **error) {
  set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CALL, call_error ? call_error->message : "");
  return nullptr;
}

bool is_request_lost(const ErrorPtr &call_error) {
  return call_error && g_str_has_prefix(call_error->message, kRequestLost);
}

// The value inside a property reply "(v)"; code 3 when it is not there.
GVariant *property_value(VariantPtr reply, GError **error) {
  if (!reply) return nullptr;
  VariantPtr boxed = optics::reply_child(reply.get(), 0, G_VARIANT_TYPE_VARIANT, error);
  if (!boxed) return nullptr;
  return g_variant_get_variant(boxed.get());
}

}  // namespace

extern "C" {

GVariant *dbus_call_opticsd(guint32 optics_index, const gchar *interface, const gchar *method,
                            GVariant *parameters, GError **error) {
  VariantPtr params = optics::adopt_parameters(parameters);
  ConnectionPtr bus = optics::system_bus(error);
  if (!bus) return nullptr;
  CharPtr path(g_strdup_printf("/com/vorn/Optics%u", optics_index));
  ErrorPtr call_error;
  VariantPtr reply =
      call_once(bus.get(), kOpticsdName, path.get(), interface, method, params.get(), call_error);
  if (!reply) return fail_call(call_error, error);
  return reply.release();
}

GVariant *dbus_call_pixd(guint32 channel, const gchar *object, const gchar *interface,
                         const gchar *method, GVariant *parameters, GError **error) {
  // Held as a normal reference, so a repeat sends the very same value.
  VariantPtr params = optics::adopt_parameters(parameters);
  ConnectionPtr bus = optics::system_bus(error);
  if (!bus) return nullptr;
  CharPtr name(g_strdup_printf("com.vorn.Pixd1.ch%u", channel));
  CharPtr path(g_strdup_printf("/com/vorn/Pixd1/ch%u/%s", channel, object));
  ErrorPtr call_error;
  VariantPtr reply =
      call_once(bus.get(), name.get(), path.get(), interface, method, params.get(), call_error);
  if (!reply && is_request_lost(call_error)) {
    call_error.reset();
    reply =
        call_once(bus.get(), name.get(), path.get(), interface, method, params.get(), call_error);
  }
  if (!reply) return fail_call(call_error, error);
  return reply.release();
}

GVariant *dbus_get_property_opticsd(guint32 optics_index, const gchar *interface,
                                    const gchar *property, GError **error) {
  return property_value(
      VariantPtr(dbus_call_opticsd(optics_index, "org.freedesktop.DBus.Properties", "Get",
                                   g_variant_new("(ss)", interface, property), error)),
      error);
}

GVariant *dbus_get_property_pixd(guint32 channel, const gchar *object, const gchar *interface,
                                 const gchar *property, GError **error) {
  return property_value(
      VariantPtr(dbus_call_pixd(channel, object, "org.freedesktop.DBus.Properties", "Get",
                                g_variant_new("(ss)", interface, property), error)),
      error);
}

GVariant *dbus_set_property_pixd(guint32 channel, const gchar *object, const gchar *interface,
                                 const gchar *property, GVariant *value, GError **error) {
  return dbus_call_pixd(channel, object, "org.freedesktop.DBus.Properties", "Set",
                        g_variant_new("(ssv)", interface, property, value), error);
}

}  // extern "C"
