// SPDX-License-Identifier: LGPL-2.1-or-later
#include "names.h"

#include "enum_names.h"
#include "glib_owners.h"

namespace opticsctl {

namespace {

// What the library gives of one enumeration: its registered type, its names.
struct Source {
  GType (*type)();
  const std::vector<std::string> &(*names)();
};

Source source_of(Enumeration e) {
  switch (e) {
    case Enumeration::DaynightState:
      return {optics_names::daynight_state_type, optics_names::daynight_state_names};
    case Enumeration::DaynightMode:
      return {optics_names::daynight_mode_type, optics_names::daynight_mode_names};
    case Enumeration::TraceMode:
      return {optics_names::trace_mode_type, optics_names::trace_mode_names};
    case Enumeration::ResetStatus:
      return {optics_names::reset_status_type, optics_names::reset_status_names};
  }
  g_assert_not_reached();
}

}  // namespace

const std::vector<std::string> &names_of(Enumeration e) { return source_of(e).names(); }

std::string name_of(Enumeration e, gint32 value) {
  const gchar *name = optics_names::name_of(source_of(e).type(), value);
  return name != nullptr ? name : "unknown";
}

// Looked up in the enumeration's class, as the library looks names up; trace
// modes are only sent, so the library itself has no lookup for them.
gint32 value_of(Enumeration e, const std::string &text) {
  optics::Owned<gchar> lower(g_ascii_strdown(text.c_str(), -1));
  return optics_names::value_of(source_of(e).type(), lower.get());
}

std::string name_list(Enumeration e) {
  std::string out;
  for (const std::string &name : names_of(e)) out += (out.empty() ? "" : ", ") + name;
  return out;
}

}  // namespace opticsctl
