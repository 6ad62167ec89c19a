#include "names.h"

#include "enum_names.h"
#include "glib_owners.h"
#include "optics.h"
#include "optics_lowlevel.h"

namespace opticsctl {

const std::vector<std::string> &names_of(Enumeration e) {
  switch (e) {
    case Enumeration::DaynightState:
      return optics_names::daynight_state_names();
    case Enumeration::DaynightMode:
      return optics_names::daynight_mode_names();
    case Enumeration::TraceMode:
      return optics_names::trace_mode_names();
    case Enumeration::ResetStatus:
      return optics_names::reset_status_names();
  }
  g_assert_not_reached();
}

std::string name_of(Enumeration e, gint32 value) {
  const std::vector<std::string> &names = names_of(e);
  return value >= 0 && static_cast<size_t>(value) < names.size() ? names[value] : "unknown";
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
  const std::vector<std::string> &names = names_of(e);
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
