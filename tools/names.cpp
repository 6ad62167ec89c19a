#include "names.h"

#include "enum_names.h"
#include "glib_owners.h"

namespace opticsctl {

namespace {

// The type the library registered for the enumeration.
GType type_of(Enumeration e) {
  switch (e) {
    case Enumeration::DaynightState:
      return optics_names::daynight_state_type();
    case Enumeration::DaynightMode:
      return optics_names::daynight_mode_type();
    case Enumeration::TraceMode:
      return optics_names::trace_mode_type();
    case Enumeration::ResetStatus:
      return optics_names::reset_status_type();
  }
  g_assert_not_reached();
}

}  // namespace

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
  const gchar *name = optics_names::name_of(type_of(e), value);
  return name != nullptr ? name : "unknown";
}

// Looked up in the enumeration's class, as the library looks names up; trace
// modes are only sent, so the library itself has no lookup for them.
gint32 value_of(Enumeration e, const std::string &text) {
  optics::Owned<gchar> lower(g_ascii_strdown(text.c_str(), -1));
  return optics_names::value_of(type_of(e), lower.get());
}

std::string name_list(Enumeration e) {
  std::string out;
  for (const std::string &name : names_of(e)) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace opticsctl
