// Bindings of the optics daemon: unit discovery and the capability record.
#include <cstring>
#include <memory>
#include <utility>

#include "glib_ptr.h"
#include "optics_lowlevel.h"

using optics::ConnectionPtr;
using optics::ErrorOut;
using optics::ErrorPtr;
using optics::VariantPtr;

namespace {

// Units found by the object manager; negative until a discovery succeeds.
// Read and set atomically: the first count stored stays, since the cache
// arrays are sized from it.
gint32 nbr_of_optics = -1;

constexpr gchar kUnitPathStem[] = "/com/vorn/Optics";

// A unit's path is the stem plus exactly one character; the digit is not read.
bool is_unit_path(const gchar *path) {
  const gsize stem = sizeof(kUnitPathStem) - 1;
  return strlen(path) == stem + 1 && memcmp(path, kUnitPathStem, stem) == 0;
}

gint32 count_units(GVariant *reply, GError **error) {
  VariantPtr objects = optics::reply_child(reply, 0, G_VARIANT_TYPE("a{oa{sa{sv}}}"), error);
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
gboolean read_bool_property(guint32 optics_index, const gchar *interface, const gchar *property,
                            GError **error) {
  VariantPtr value(dbus_get_property_opticsd(optics_index, interface, property, error));
  if (!value || !optics::value_has_type(value.get(), G_VARIANT_TYPE_BOOLEAN, error)) return FALSE;
  return g_variant_get_boolean(value.get());
}

// Sends an enumeration value as its name; code 3, and no call, for a value
// the enumeration does not have.
gboolean send_value_name(guint32 optics_index, const gchar *interface, const gchar *method,
                         const gchar *name, GError **error) {
  if (name == nullptr) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return FALSE;
  }
  return optics::opticsd_exchange(optics_index, interface, method, g_variant_new("(s)", name),
                                  error);
}

// Reads an enumeration value from its name; code 9 quoting a name it lacks.
// `detail` is a format with one %s for the received text.
bool read_value_name(GVariant *text, gint32 (*to_value)(const gchar *), const gchar *detail,
                     gint32 *out, GError **error) {
  const gchar *name = g_variant_get_string(text, nullptr);
  const gint32 value = to_value(name);
  if (value < 0) {
    optics::set_unexpected_return(error, detail, name);
    return false;
  }
  *out = value;
  return true;
}

// Child 0 of a reply read as an enumeration name.
bool reply_value_name(guint32 optics_index, const gchar *interface, const gchar *method,
                      gint32 (*to_value)(const gchar *), const gchar *detail, gint32 *out,
                      GError **error) {
  VariantPtr reply(dbus_call_opticsd(optics_index, interface, method, nullptr, error));
  if (*error != nullptr) return false;
  VariantPtr child = optics::reply_child(reply.get(), 0, G_VARIANT_TYPE_STRING, error);
  return child && read_value_name(child.get(), to_value, detail, out, error);
}

// The count check of the bindings that index the caches: code 3 when the
// index names no unit (the public functions have given code 7 before).
bool unit_count(guint32 optics_index, gint32 *count, GError **error) {
  const gint32 n = dbus_opticsd_optics_get_nbr_of_optics(error);
  if (*error != nullptr) return false;
  if (n <= 0 || optics_index >= static_cast<guint32>(n)) {
    set_optics_error(error, OPTICS_ERROR_INTERNAL);
    return false;
  }
  *count = n;
  return true;
}

// A record built for the cache, released unless it is published.
using CapabilitiesOwner = std::unique_ptr<OpticsCapabilities, optics::GFree>;

// The array of slots, allocated once; a thread that arrives while another
// allocates waits for it (no D-Bus call happens inside).
OpticsCapabilities **capability_slots(gint32 count) {
  if (g_once_init_enter(&capabilities_list))
    g_once_init_leave(&capabilities_list, g_new0(OpticsCapabilities *, count));
  return capabilities_list;
}

// Stores `record` in the unit's slot unless another thread did first; either
// way the slot's record is the one every caller gets from now on.
const OpticsCapabilities *publish_capabilities(OpticsCapabilities **slot,
                                               CapabilitiesOwner record) {
  if (g_atomic_pointer_compare_and_exchange(slot, nullptr, record.get())) return record.release();
  return static_cast<const OpticsCapabilities *>(g_atomic_pointer_get(slot));
}

// Unload comes after the last call, so nothing races with it. The caches are
// plain C memory of the exported names, freed with g_free as they were got.
__attribute__((destructor)) void free_capabilities_list() {
  if (capabilities_list == nullptr) return;
  for (gint32 i = 0; i < nbr_of_optics; i++) {
    g_free(capabilities_list[i]);  // exported cache record, owned by the library
    capabilities_list[i] = nullptr;
  }
  g_free(capabilities_list);  // exported cache array, owned by the library
  capabilities_list = nullptr;
}

}  // namespace

extern "C" {

OpticsCapabilities **capabilities_list = nullptr;

gint32 dbus_opticsd_optics_get_nbr_of_optics(GError **error) {
  const gint32 known = g_atomic_int_get(&nbr_of_optics);
  if (known >= 0) return known;
  ConnectionPtr bus = optics::system_bus(error);
  if (!bus) return -1;
  ErrorPtr call_error;
  VariantPtr reply(g_dbus_connection_call_sync(
      bus.get(), "com.vorn.Optics2", "/com/vorn", "org.freedesktop.DBus.ObjectManager",
      "GetManagedObjects", g_variant_new("()"), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      ErrorOut(call_error)));
  bus.reset();
  if (!reply) {
    set_detailed_optics_error(error, OPTICS_ERROR_DBUS_CALL, call_error ? call_error->message : "");
    return -1;
  }
  const gint32 count = count_units(reply.get(), error);
  if (count < 0) return count;
  // Two first discoveries may race; the count stored first is the one kept.
  g_atomic_int_compare_and_exchange(&nbr_of_optics, -1, count);
  return g_atomic_int_get(&nbr_of_optics);
}

gboolean dbus_opticsd_optics_get_capabilities(guint32 optics_index,
                                              OpticsCapabilities *capabilities, GError **error) {
  gint32 n = 0;
  if (!unit_count(optics_index, &n, error)) return FALSE;
  OpticsCapabilities **slot = &capability_slots(n)[optics_index];
  if (auto *known = static_cast<const OpticsCapabilities *>(g_atomic_pointer_get(slot))) {
    *capabilities = *known;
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

  CapabilitiesOwner record(g_new0(OpticsCapabilities, 1));
  record->zoom_supported = zoom;
  record->focus_supported = mode != OPTICS_FOCUS_MODE_NONE;
  record->continuous_focus_supported = mode == OPTICS_FOCUS_MODE_CONTINUOUS;
  record->installation_focus_supported = mode == OPTICS_FOCUS_MODE_INSTALLATION;
  record->autofocus_supported = record->focus_supported;
  *capabilities = *publish_capabilities(slot, std::move(record));
  return TRUE;
}

gboolean dbus_opticsd_zoom_is_zoom_controllable(guint32 optics_index, GError **error) {
  return read_bool_property(optics_index, "com.vorn.Zoom1", "ControllableZoom", error);
}

gboolean dbus_opticsd_focus_is_focus_controllable(guint32 optics_index, GError **error) {
  return read_bool_property(optics_index, "com.vorn.Focus1", "ControllableFocus", error);
}

// ---- Zoom ----

gdouble *max_magnifications = nullptr;

namespace {

constexpr gchar kZoomInterface[] = "com.vorn.Zoom1";

// A double reply of a zoom getter; code 9 naming `what` when it is out of range.
gboolean zoom_get_double(guint32 optics_index, const gchar *method, gdouble low, gdouble high,
                         const gchar *what, gdouble *out, GError **error) {
  VariantPtr reply(dbus_call_opticsd(optics_index, kZoomInterface, method, nullptr, error));
  if (*error != nullptr) return FALSE;
  gdouble value = 0;
  if (!optics::reply_double(reply.get(), &value, error)) return FALSE;
  if (!optics::within(value, low, high)) {
    optics::set_unexpected_return(error, "%s: %f", what, value);
    return FALSE;
  }
  *out = value;
  return TRUE;
}

// The array of maxima, allocated once, all entries empty (0).
gdouble *magnification_slots(gint32 count) {
  if (g_once_init_enter(&max_magnifications))
    g_once_init_leave(&max_magnifications, g_new0(gdouble, count));
  return max_magnifications;
}

// The entries are read and written whole from any thread. GLib has no atomic
// double; the compiler's generic atomic builtins are defined for any 8-byte
// type and compile to plain aligned 64-bit moves here, so readers that go
// through the exported array unsynchronised still see whole values.
gdouble load_maximum(const gdouble *entry) {
  gdouble value;
  __atomic_load(entry, &value, __ATOMIC_ACQUIRE);
  return value;
}

void store_maximum(gdouble *entry, gdouble value) {
  __atomic_store(entry, &value, __ATOMIC_RELEASE);
}

__attribute__((destructor)) void free_max_magnifications() {
  g_free(max_magnifications);  // exported cache array, owned by the library
  max_magnifications = nullptr;
}

}  // namespace

gboolean dbus_opticsd_zoom_set_zoom_based_trace_mode(guint32 optics_index, OpticsZoomTraceMode mode,
                                                     GError **error) {
  return send_value_name(optics_index, kZoomInterface, "SetZoomTraceMode",
                         enum_utils_trace_mode_to_string(mode), error);
}

gboolean dbus_opticsd_zoom_set_zoom_speed(guint32 optics_index, gdouble speed, GError **error) {
  return optics::opticsd_exchange(optics_index, kZoomInterface, "SetZoomSpeed",
                                  g_variant_new("(d)", speed), error);
}

gboolean dbus_opticsd_zoom_get_zoom_speed(guint32 optics_index, gdouble *speed, GError **error) {
  return zoom_get_double(optics_index, "GetZoomSpeed", 0, 1, "Invalid zoom speed", speed, error);
}

gboolean dbus_opticsd_zoom_set_magnification(guint32 optics_index, gdouble magnification,
                                             GError **error) {
  return optics::opticsd_exchange(optics_index, kZoomInterface, "SetMagnification",
                                  g_variant_new("(d)", magnification), error);
}

gboolean dbus_opticsd_zoom_get_magnification(guint32 optics_index, gdouble *magnification,
                                             GError **error) {
  return zoom_get_double(optics_index, "GetMagnification", 0, 1000, "Invalid magnification",
                         magnification, error);
}

gboolean dbus_opticsd_zoom_update_magnification_limits(guint32 optics_index,
                                                       gdouble *min_magnification,
                                                       gdouble *max_magnification, GError **error) {
  gint32 count = 0;
  if (!unit_count(optics_index, &count, error)) return FALSE;
  VariantPtr value(
      dbus_get_property_opticsd(optics_index, kZoomInterface, "MaxMagnification", error));
  if (*error != nullptr) return FALSE;
  if (!optics::value_has_type(value.get(), G_VARIANT_TYPE_DOUBLE, error)) return FALSE;
  const gdouble maximum = g_variant_get_double(value.get());
  // A refused maximum (NaN included) leaves the cache as it was.
  if (!optics::within(maximum, 1, 1000)) {
    optics::set_unexpected_return(error, "Invalid max magnification: %f", maximum);
    return FALSE;
  }
  // A later read replaces the entry (an FBC switch changes the maximum).
  store_maximum(&magnification_slots(count)[optics_index], maximum);
  *min_magnification = 1.0;
  *max_magnification = maximum;
  return TRUE;
}

gboolean dbus_opticsd_zoom_get_magnification_limits(guint32 optics_index,
                                                    gdouble *min_magnification,
                                                    gdouble *max_magnification, GError **error) {
  gint32 count = 0;
  if (!unit_count(optics_index, &count, error)) return FALSE;
  const gdouble *maxima = static_cast<const gdouble *>(g_atomic_pointer_get(&max_magnifications));
  const gdouble known = maxima != nullptr ? load_maximum(&maxima[optics_index]) : 0;
  if (known > 0) {
    *min_magnification = 1.0;
    *max_magnification = known;
    return TRUE;
  }
  return dbus_opticsd_zoom_update_magnification_limits(optics_index, min_magnification,
                                                       max_magnification, error);
}

gboolean dbus_opticsd_zoom_stop_zoom(guint32 optics_index, GError **error) {
  return optics::opticsd_exchange(optics_index, kZoomInterface, "Stop", nullptr, error);
}

// ---- Focus drive and compensation ----

gboolean dbus_opticsd_focus_get_uncompensated_margin_dioptre_limits(guint32 optics_index,
                                                                    gdouble *min_margin_dioptre,
                                                                    gdouble *max_margin_dioptre,
                                                                    GError **error) {
  VariantPtr min_value(
      dbus_get_property_opticsd(optics_index, "com.vorn.Focus1", "MinMarginDioptre", error));
  if (*error != nullptr) return FALSE;
  VariantPtr max_value(
      dbus_get_property_opticsd(optics_index, "com.vorn.Focus1", "MaxMarginDioptre", error));
  if (*error != nullptr) return FALSE;
  if (!optics::value_has_type(min_value.get(), G_VARIANT_TYPE_DOUBLE, error) ||
      !optics::value_has_type(max_value.get(), G_VARIANT_TYPE_DOUBLE, error))
    return FALSE;
  const gdouble min = g_variant_get_double(min_value.get());
  const gdouble max = g_variant_get_double(max_value.get());
  if (!optics_utils_validate_dioptre(min)) {
    optics::set_unexpected_return(error, "Invalid min margin dioptre: %f", min);
    return FALSE;
  }
  // An order fault is reported on the maximum, which may itself be in range.
  if (!optics_utils_validate_dioptre(max) || min > max) {
    optics::set_unexpected_return(error, "Invalid max margin dioptre: %f", max);
    return FALSE;
  }
  *min_margin_dioptre = min;
  *max_margin_dioptre = max;
  return TRUE;
}

gboolean dbus_opticsd_focus_enable_ir_compensation(guint32 optics_index, gboolean enabled,
                                                   GError **error) {
  // A GVariant boolean keeps only the low byte of a gboolean: normalise first.
  return optics::opticsd_exchange(optics_index, "com.vorn.Focus1", "SetEnabledIrCompensation",
                                  g_variant_new("(b)", enabled != FALSE), error);
}

gboolean dbus_opticsd_focus_stop_focus(guint32 optics_index, GError **error) {
  return optics::opticsd_exchange(optics_index, "com.vorn.Focus1", "Stop", nullptr, error);
}

gboolean dbus_opticsd_focus_get_focus_moving(guint32 optics_index, gboolean *moving,
                                             GError **error) {
  VariantPtr value(dbus_get_property_opticsd(optics_index, "com.vorn.Focus1", "isMoving", error));
  if (*error != nullptr) return FALSE;
  if (!optics::value_has_type(value.get(), G_VARIANT_TYPE_BOOLEAN, error)) return FALSE;
  *moving = g_variant_get_boolean(value.get());
  return TRUE;
}

// ---- FBC ----

gboolean dbus_opticsd_focus_enable_FBC(guint32 optics_index, gboolean enabled, GError **error) {
  return optics::opticsd_exchange(optics_index, "com.vorn.Focus1", "SetFBCEnabled",
                                  g_variant_new("(b)", enabled), error);
}

gboolean dbus_opticsd_focus_get_FBC_supported(guint32 optics_index, GError **error) {
  return read_bool_property(optics_index, "com.vorn.Focus1", "FBCSupported", error);
}

// ---- Day/night ----

gboolean dbus_opticsd_daynight_set_daynight_state(guint32 optics_index, OpticsDaynightState state,
                                                  GError **error) {
  return send_value_name(optics_index, "com.vorn.DayNight1", "SetDayNight",
                         enum_utils_daynight_state_to_string(state), error);
}

gboolean dbus_opticsd_daynight_get_daynight_state(guint32 optics_index, OpticsDaynightState *state,
                                                  GError **error) {
  gint32 value = 0;
  if (!reply_value_name(optics_index, "com.vorn.DayNight1", "GetDayNight",
                        enum_utils_string_to_daynight_state, "Invalid daynight state: %s", &value,
                        error))
    return FALSE;
  *state = static_cast<OpticsDaynightState>(value);
  return TRUE;
}

gboolean dbus_opticsd_daynight_set_daynight_mode(guint32 optics_index, OpticsDaynightMode mode,
                                                 GError **error) {
  return send_value_name(optics_index, "com.vorn.DayNight1", "SetDayNightMode",
                         enum_utils_daynight_mode_to_string(mode), error);
}

gboolean dbus_opticsd_daynight_get_daynight_mode(guint32 optics_index, OpticsDaynightMode *mode,
                                                 GError **error) {
  gint32 value = 0;
  if (!reply_value_name(optics_index, "com.vorn.DayNight1", "GetDayNightMode",
                        enum_utils_string_to_daynight_mode, "Invalid daynight mode: %s", &value,
                        error))
    return FALSE;
  *mode = static_cast<OpticsDaynightMode>(value);
  return TRUE;
}

gboolean dbus_opticsd_is_daynight_controllable(guint32 optics_index, GError **error) {
  return read_bool_property(optics_index, "com.vorn.DayNight1", "ControllableDayNight", error);
}

// ---- Maintenance and status ----

gboolean dbus_opticsd_optics_calibrate_optics(guint32 optics_index, GError **error) {
  return optics::opticsd_exchange(optics_index, "com.vorn.Optics2", "Reset", nullptr, error);
}

gboolean dbus_opticsd_optics_reset_optics_positions(guint32 optics_index, gboolean selector_1,
                                                    gboolean selector_2, gboolean selector_3,
                                                    gboolean selector_4, GError **error) {
  // Any non-zero selector is set; a GVariant boolean would keep only its low byte.
  VariantPtr reply(
      dbus_call_opticsd(optics_index, "com.vorn.Optics2", "ResetPositions",
                        g_variant_new("(bbbb)", selector_1 != FALSE, selector_2 != FALSE,
                                      selector_3 != FALSE, selector_4 != FALSE),
                        error));
  if (*error != nullptr) return FALSE;
  gboolean done = FALSE;
  if (!optics::reply_boolean(reply.get(), &done, error)) return FALSE;
  if (!done) {
    set_optics_error(error, OPTICS_ERROR_RESET_POSITIONS);
    return FALSE;
  }
  return TRUE;
}

gboolean dbus_opticsd_optics_get_camerablock_status(guint32 optics_index, gint32 *status,
                                                    GError **error) {
  VariantPtr reply(
      dbus_call_opticsd(optics_index, "com.vorn.Optics2", "GetDriverStatus", nullptr, error));
  if (*error != nullptr) return FALSE;
  VariantPtr child = optics::reply_child(reply.get(), 0, G_VARIANT_TYPE_INT32, error);
  if (!child) return FALSE;
  const gint32 value = g_variant_get_int32(child.get());
  // Taken as unsigned, so every negative value lies above the bound too.
  if (static_cast<guint32>(value) > 65536u) {
    optics::set_unexpected_return(error, "Invalid camblock status: %d", value);
    return FALSE;
  }
  *status = value;
  return TRUE;
}

gboolean dbus_opticsd_optics_get_reset_status(guint32 optics_index, OpticsResetStatus *status,
                                              GError **error) {
  VariantPtr value(
      dbus_get_property_opticsd(optics_index, "com.vorn.Optics2", "ResetStatus", error));
  if (*error != nullptr) return FALSE;
  gint32 result = 0;
  if (!optics::value_has_type(value.get(), G_VARIANT_TYPE_STRING, error) ||
      !read_value_name(value.get(), enum_utils_string_to_reset_status, "Invalid reset status: %s",
                       &result, error))
    return FALSE;
  *status = static_cast<OpticsResetStatus>(result);
  return TRUE;
}

}  // extern "C"
