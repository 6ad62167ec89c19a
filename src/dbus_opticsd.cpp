// Bindings of the optics daemon: unit discovery and the capability record.
#include <cstring>

#include "glib_ptr.h"
#include "optics_lowlevel.h"

using optics::ConnectionPtr;
using optics::ErrorOut;
using optics::ErrorPtr;
using optics::VariantPtr;

namespace {

// Units found by the object manager; negative until a discovery succeeds.
gint32 nbr_of_optics = -1;

constexpr gchar kUnitPathStem[] = "/com/vorn/Optics";

// A unit's path is the stem plus exactly one character; the digit is not read.
bool is_unit_path(const gchar *path) {
  const gsize stem = sizeof(kUnitPathStem) - 1;
  return strlen(path) == stem + 1 && memcmp(path, kUnitPathStem, stem) == 0;
}

gint32 count_units(GVariant *reply, GError **error) {
  VariantPtr objects = optics::reply_child(
      reply, 0, G_VARIANT_TYPE("a{oa{sa{sv}}}"), error);
  if (!objects) return -1;
  gint32 count = 0;
  const gsize n = g_variant_n_children(objects.get());
  for (gsize i = 0; i < n; i++) {
    VariantPtr entry(g_variant_get_child_value(objects.get(), i));
    VariantPtr path(g_variant_get_child_value(entry.get(), 0));
    if (is_unit_path(g_variant_get_string(path.get(), nullptr))) count++;
  }
  return count;
}

// Answer-not-success read of a boolean property: FALSE also on failure.
gboolean read_bool_property(guint32 optics_index, const gchar *interface,
                            const gchar *property, GError **error) {
  VariantPtr value(dbus_get_property_opticsd(optics_index, interface, property, error));
  if (!value || !optics::value_has_type(value.get(), G_VARIANT_TYPE_BOOLEAN, error))
    return FALSE;
  return g_variant_get_boolean(value.get());
}

__attribute__((destructor)) void free_capabilities_list() {
  if (capabilities_list == nullptr) return;
  for (gint32 i = 0; i < nbr_of_optics; i++) {
    g_free(capabilities_list[i]);
    capabilities_list[i] = nullptr;
  }
  g_free(capabilities_list);
  capabilities_list = nullptr;
}

}  // namespace

extern "C" {

OpticsCapabilities **capabilities_list = nullptr;

gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error) {
  if (nbr_of_optics >= 0) return nbr_of_optics;
  ConnectionPtr bus = optics::system_bus(error);
  if (!bus) return -1;
  ErrorPtr call_error;
  VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "com.vorn.Optics2", "/com/vorn",
      "org.freedesktop.DBus.ObjectManager", "GetManagedObjects",
      g_variant_new("()"), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      ErrorOut(call_error)));
  bus.reset();
  if (!reply) {
    set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CALL,
                              call_error ? call_error->message : "");
    return -1;
  }
  const gint32 count = count_units(reply.get(), error);
  if (count >= 0) nbr_of_optics = count;
  return count;
}

gboolean dbus_opticsd_optics_get_capabilities(guint32 optics_index,
                                              OpticsCapabilities *capabilities,
                                              GError **error) {
  const gint32 n = dbus_opticsd_optics_get_nbr_of_optics(error);
  if (*error != nullptr) return FALSE;
  if (n <= 0 || optics_index >= static_cast<guint32>(n)) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return FALSE;
  }
  if (capabilities_list == nullptr) capabilities_list = g_new0(OpticsCapabilities *, n);
  if (capabilities_list[optics_index] != nullptr) {
    *capabilities = *capabilities_list[optics_index];
    return TRUE;
  }

  const gboolean zoom = dbus_opticsd_zoom_is_zoom_controllable(optics_index, error);
  if (*error != nullptr) return FALSE;
  const gboolean focus = dbus_opticsd_focus_is_focus_controllable(optics_index, error);
  if (*error != nullptr) return FALSE;
  OpticsFocusMode mode = OPTICS_FOCUS_MODE_NONE;
  if (focus) {
    mode = dbus_pixd_autofocus_get_focus_mode(optics_index, error);
    if (*error != nullptr) return FALSE;
  }

  OpticsCapabilities *record = g_new0(OpticsCapabilities, 1);
  record->zoom_supported = zoom;
  record->focus_supported = mode != OPTICS_FOCUS_MODE_NONE;
  record->continuous_focus_supported = mode == OPTICS_FOCUS_MODE_CONTINUOUS;
  record->installation_focus_supported = mode == OPTICS_FOCUS_MODE_INSTALLATION;
  record->autofocus_supported = record->focus_supported;
  capabilities_list[optics_index] = record;
  *capabilities = *record;
  return TRUE;
}

gboolean dbus_opticsd_zoom_is_zoom_controllable(guint32 optics_index, GError **error) {
  return read_bool_property(optics_index, "com.vorn.Zoom1", "ControllableZoom", error);
}

gboolean dbus_opticsd_focus_is_focus_controllable(guint32 optics_index,
                                                  GError **error) {
  return read_bool_property(optics_index, "com.vorn.Focus1", "ControllableFocus",
                            error);
}

// ---- Zoom ----


// ---- Focus drive and compensation ----


// ---- FBC ----


// ---- Day/night ----


// ---- Maintenance and status ----


}  // extern "C"
