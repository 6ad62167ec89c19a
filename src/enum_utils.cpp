// SPDX-License-Identifier: LGPL-2.1-or-later
// The four enumerations that cross the bus as text, registered with GLib's
// type system on first use.
#include "enum_utils.h"

#include <glib-object.h>

namespace {

const GEnumValue daynight_states[] = {
    {OPTICS_DAYNIGHT_STATE_DAY, "day", nullptr},
    {OPTICS_DAYNIGHT_STATE_NIGHT, "night", nullptr},
    {0, nullptr, nullptr},
};

const GEnumValue daynight_modes[] = {
    {OPTICS_DAYNIGHT_MODE_ON, "on", nullptr},
    {OPTICS_DAYNIGHT_MODE_OFF, "off", nullptr},
    {OPTICS_DAYNIGHT_MODE_AUTO, "auto", nullptr},
    {0, nullptr, nullptr},
};

const GEnumValue zoom_trace_modes[] = {
    {OPTICS_ZOOM_TRACE_MODE_OFF, "off", nullptr},
    {OPTICS_ZOOM_TRACE_MODE_MAX, "max", nullptr},
    {OPTICS_ZOOM_TRACE_MODE_CONST, "const", nullptr},
    {0, nullptr, nullptr},
};

const GEnumValue reset_statuses[] = {
    {OPTICS_RESET_STATUS_READY, "ready", nullptr},
    {OPTICS_RESET_STATUS_PROGRESSING, "progressing", nullptr},
    {OPTICS_RESET_STATUS_ERROR_ZOOM, "error:zoom", nullptr},
    {OPTICS_RESET_STATUS_ERROR_FOCUS, "error:focus", nullptr},
    {OPTICS_RESET_STATUS_TEMPERATURE, "temperature", nullptr},
    {OPTICS_RESET_STATUS_NOT_READY, "not_ready", nullptr},
    {OPTICS_RESET_STATUS_CANCELLED, "cancelled", nullptr},
    {0, nullptr, nullptr},
};

struct Enumeration {
  const gchar *type_name;
  const GEnumValue *values;
  GType type;  // 0 until registered; a refused registration stays 0 and is tried again
};

Enumeration daynight_state_enum{"DaynightStates", daynight_states, 0};
Enumeration daynight_mode_enum{"DaynightModes", daynight_modes, 0};
Enumeration trace_mode_enum{"ZoomTraceModes", zoom_trace_modes, 0};
Enumeration reset_status_enum{"ResetStatuses", reset_statuses, 0};

// Taken only while an enumeration is unregistered. Not g_once_init_enter:
// it cannot leave a 0, and a refused registration must stay open to a retry.
GMutex registration_lock;

// The enumeration's type id, registering it on first use; 0 when the type
// system refuses it (a type of that name exists). Two threads never both
// register: the second would be refused and log a warning.
GType registered_type(Enumeration &e) {
  const GType known = g_atomic_pointer_get(&e.type);
  if (known != 0) return known;
  g_mutex_lock(&registration_lock);
  GType type = e.type;
  if (type == 0) {
    type = g_enum_register_static(e.type_name, e.values);
    if (type != 0) g_atomic_pointer_set(&e.type, type);
  }
  g_mutex_unlock(&registration_lock);
  return type;
}

// The class of a registered enumeration; static types are never finalised,
// so the reference taken here is simply kept.
GEnumClass *enum_class(Enumeration &e) {
  const GType type = registered_type(e);
  if (type == 0) return nullptr;
  return static_cast<GEnumClass *>(g_type_class_ref(type));
}

const gchar *value_to_name(Enumeration &e, gint32 value) {
  GEnumClass *klass = enum_class(e);
  const GEnumValue *entry = klass ? g_enum_get_value(klass, value) : nullptr;
  return entry ? entry->value_name : nullptr;
}

gint32 name_to_value(Enumeration &e, const gchar *text) {
  if (text == nullptr) return -1;
  GEnumClass *klass = enum_class(e);
  const GEnumValue *entry = klass ? g_enum_get_value_by_name(klass, text) : nullptr;
  return entry ? entry->value : -1;
}

gboolean is_value(Enumeration &e, gint32 value) { return value_to_name(e, value) != nullptr; }

}  // namespace

extern "C" {

const gchar *enum_utils_daynight_state_to_string(gint32 state) {
  return value_to_name(daynight_state_enum, state);
}

gint32 enum_utils_string_to_daynight_state(const gchar *text) {
  return name_to_value(daynight_state_enum, text);
}

gboolean enum_utils_is_valid_daynight_state(gint32 state) {
  return is_value(daynight_state_enum, state);
}

const gchar *enum_utils_daynight_mode_to_string(gint32 mode) {
  return value_to_name(daynight_mode_enum, mode);
}

gint32 enum_utils_string_to_daynight_mode(const gchar *text) {
  return name_to_value(daynight_mode_enum, text);
}

gboolean enum_utils_is_valid_daynight_mode(gint32 mode) {
  return is_value(daynight_mode_enum, mode);
}

const gchar *enum_utils_trace_mode_to_string(gint32 mode) {
  return value_to_name(trace_mode_enum, mode);
}

gboolean enum_utils_is_valid_trace_mode(gint32 mode) { return is_value(trace_mode_enum, mode); }

gint32 enum_utils_string_to_reset_status(const gchar *text) {
  return name_to_value(reset_status_enum, text);
}

}  // extern "C"
