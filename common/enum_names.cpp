// SPDX-License-Identifier: LGPL-2.1-or-later
#include "enum_names.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "glib_owners.h"

// The array g_type_children returns.
OPTICS_OWNED_RELEASE(GType, g_free)

namespace optics_names {

namespace {

// The class of a registered enumeration. The library holds a reference to
// each of its classes for the process; any other is referenced here once
// and kept, as a static type's class is never finalised.
GEnumClass *enum_class(GType type) {
  gpointer klass = g_type_class_peek(type);
  if (klass == nullptr) klass = g_type_class_ref(type);
  return static_cast<GEnumClass *>(klass);
}

// The library registers each enumeration on its first conversion and
// exports no type function, so its type is found among the registered
// enumerations by the class the library's own conversions read. Of several
// that fit, the one with most values: the library's holds every name.
template <typename Fits>
GType registered_type(const char *what, Fits fits) {
  guint n = 0;
  optics::Owned<GType> types(g_type_children(G_TYPE_ENUM, &n));
  GType found = 0;
  guint found_values = 0;
  for (guint i = 0; i < n; i++) {
    // Only a referenced class can be the library's: it keeps a reference.
    auto *klass = static_cast<const GEnumClass *>(g_type_class_peek(types.get()[i]));
    if (klass != nullptr && klass->n_values > found_values && fits(klass)) {
      found = types.get()[i];
      found_values = klass->n_values;
    }
  }
  if (found == 0) g_error("the library has registered no enumeration of %s", what);
  return found;
}

// A class whose every name is the very string the library's conversion of
// that value returns: the library's own.
GType type_named_by(const char *what, const gchar *(*to_string)(gint32)) {
  to_string(0);  // any conversion, a miss too, makes the library register it
  return registered_type(what, [to_string](const GEnumClass *klass) {
    for (guint i = 0; i < klass->n_values; i++)
      if (to_string(klass->values[i].value) != klass->values[i].value_name) return false;
    return true;
  });
}

// A class whose every name the library's lookup takes to that value; for an
// enumeration the library converts only from text.
GType type_read_by(const char *what, gint32 (*to_value)(const gchar *)) {
  to_value("");  // any lookup of a name, a miss too, makes the library register it
  return registered_type(what, [to_value](const GEnumClass *klass) {
    for (guint i = 0; i < klass->n_values; i++)
      if (to_value(klass->values[i].value_name) != klass->values[i].value) return false;
    return true;
  });
}

std::string required_name(GType type, gint32 value) {
  const gchar *name = name_of(type, value);
  if (name == nullptr)
    throw std::out_of_range(std::string("no value ") + std::to_string(value) + " in " +
                            g_type_name(type));
  return name;
}

}  // namespace

std::vector<std::string> names_of(GType type) {
  const GEnumClass *klass = enum_class(type);
  std::vector<std::pair<gint32, std::string>> entries;
  for (guint i = 0; i < klass->n_values; i++)
    entries.emplace_back(klass->values[i].value, klass->values[i].value_name);
  std::sort(entries.begin(), entries.end());
  std::vector<std::string> names;
  for (auto &entry : entries) names.push_back(std::move(entry.second));
  return names;
}

// Found once, on first use (thread-safe statics).
GType daynight_state_type() {
  static const GType type = type_named_by("day/night states", enum_utils_daynight_state_to_string);
  return type;
}

GType daynight_mode_type() {
  static const GType type = type_named_by("day/night modes", enum_utils_daynight_mode_to_string);
  return type;
}

GType trace_mode_type() {
  static const GType type = type_named_by("zoom trace modes", enum_utils_trace_mode_to_string);
  return type;
}

GType reset_status_type() {
  static const GType type = type_read_by("reset statuses", enum_utils_string_to_reset_status);
  return type;
}

const gchar *name_of(GType type, gint32 value) {
  const GEnumValue *entry = g_enum_get_value(enum_class(type), value);
  return entry != nullptr ? entry->value_name : nullptr;
}

gint32 value_of(GType type, const gchar *name) {
  if (name == nullptr) return -1;
  const GEnumValue *entry = g_enum_get_value_by_name(enum_class(type), name);
  return entry != nullptr ? entry->value : -1;
}

const std::vector<std::string> &daynight_state_names() {
  static const std::vector<std::string> names = names_of(daynight_state_type());
  return names;
}

const std::vector<std::string> &daynight_mode_names() {
  static const std::vector<std::string> names = names_of(daynight_mode_type());
  return names;
}

const std::vector<std::string> &trace_mode_names() {
  static const std::vector<std::string> names = names_of(trace_mode_type());
  return names;
}

const std::vector<std::string> &reset_status_names() {
  static const std::vector<std::string> names = names_of(reset_status_type());
  return names;
}

std::string daynight_state_name(OpticsDaynightState state) {
  return required_name(daynight_state_type(), state);
}

std::string daynight_mode_name(OpticsDaynightMode mode) {
  return required_name(daynight_mode_type(), mode);
}

std::string trace_mode_name(OpticsZoomTraceMode mode) {
  return required_name(trace_mode_type(), mode);
}

std::string reset_status_name(OpticsResetStatus status) {
  return required_name(reset_status_type(), status);
}

bool is_name(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace optics_names
