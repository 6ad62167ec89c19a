#include "names.h"

#include <glib-object.h>

#include "glib_owners.h"
#include "optics.h"
#include "optics_lowlevel.h"

namespace opticsctl {

namespace {

// The library names reset statuses only in the direction it reads them; the
// other direction comes from the enumeration type it registers for them.
const char *reset_status_name(gint32 value) {
  enum_utils_string_to_reset_status("ready");  // makes sure the type is registered
  GType type = g_type_from_name("ResetStatuses");
  if (type == 0) return nullptr;
  // The class of a static type is never finalised; this reference is held
  // as the library holds its own.
  auto *klass = static_cast<GEnumClass *>(g_type_class_ref(type));
  GEnumValue *v = g_enum_get_value(klass, value);
  return v != nullptr ? v->value_name : nullptr;
}

const char *to_string(Enumeration e, gint32 value) {
  switch (e) {
    case Enumeration::DaynightState:
      return enum_utils_daynight_state_to_string(value);
    case Enumeration::DaynightMode:
      return enum_utils_daynight_mode_to_string(value);
    case Enumeration::TraceMode:
      return enum_utils_trace_mode_to_string(value);
    case Enumeration::ResetStatus:
      return reset_status_name(value);
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> names_of(Enumeration e) {
  std::vector<std::string> names;
  // Values run from 0 without gaps in all four.
  for (gint32 v = 0;; v++) {
    const char *name = to_string(e, v);
    if (name == nullptr) break;
    names.push_back(name);
  }
  return names;
}

std::string name_of(Enumeration e, gint32 value) {
  const char *name = to_string(e, value);
  return name != nullptr ? name : "unknown";
}

gint32 value_of(Enumeration e, const std::string &text) {
  optics::Owned<gchar> lower(g_ascii_strdown(text.c_str(), -1));
  switch (e) {
    case Enumeration::DaynightState:
      return enum_utils_string_to_daynight_state(lower.get());
    case Enumeration::DaynightMode:
      return enum_utils_string_to_daynight_mode(lower.get());
    case Enumeration::ResetStatus:
      return enum_utils_string_to_reset_status(lower.get());
    case Enumeration::TraceMode:
      break;
  }
  // Trace modes are only sent, so the library has no lookup by name for them.
  const std::vector<std::string> names = names_of(e);
  for (size_t v = 0; v < names.size(); v++)
    if (names[v] == lower.get()) return static_cast<gint32>(v);
  return -1;
}

std::string name_list(Enumeration e) {
  std::string out;
  for (const std::string &name : names_of(e)) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace opticsctl
