#include "enum_names.h"

#include <glib-object.h>

#include <algorithm>

namespace optics_names {

namespace {

// The names of the values 0, 1, ... up to the first that has none; every
// enumeration of the library counts from 0 without gaps.
std::vector<std::string> names_of(const gchar *(*to_string)(gint32)) {
  std::vector<std::string> names;
  for (gint32 v = 0; const gchar *name = to_string(v); v++) names.push_back(name);
  return names;
}

// The library converts reset statuses only from text; the type it
// registers for them has the names.
const gchar *reset_status_text(gint32 status) {
  enum_utils_string_to_reset_status("");  // registers the type on first use
  auto *klass = static_cast<GEnumClass *>(g_type_class_peek(g_type_from_name("ResetStatuses")));
  const GEnumValue *entry = klass != nullptr ? g_enum_get_value(klass, status) : nullptr;
  return entry != nullptr ? entry->value_name : nullptr;
}

}  // namespace

// Filled once, on first use (thread-safe statics): the library's
// registration is then behind us, and later callers only read.
const std::vector<std::string> &daynight_state_names() {
  static const std::vector<std::string> names = names_of(enum_utils_daynight_state_to_string);
  return names;
}

const std::vector<std::string> &daynight_mode_names() {
  static const std::vector<std::string> names = names_of(enum_utils_daynight_mode_to_string);
  return names;
}

const std::vector<std::string> &trace_mode_names() {
  static const std::vector<std::string> names = names_of(enum_utils_trace_mode_to_string);
  return names;
}

const std::vector<std::string> &reset_status_names() {
  static const std::vector<std::string> names = names_of(reset_status_text);
  return names;
}

const std::string &daynight_state_name(OpticsDaynightState state) {
  return daynight_state_names().at(state);
}

const std::string &daynight_mode_name(OpticsDaynightMode mode) {
  return daynight_mode_names().at(mode);
}

const std::string &trace_mode_name(OpticsZoomTraceMode mode) { return trace_mode_names().at(mode); }

const std::string &reset_status_name(OpticsResetStatus status) {
  return reset_status_names().at(status);
}

bool is_name(const std::vector<std::string> &names, const std::string &name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace optics_names
