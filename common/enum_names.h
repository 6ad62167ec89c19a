// SPDX-License-Identifier: LGPL-2.1-or-later
// The wire names of the enumerations the optics daemon sends and takes as
// text, as the library names them, for the simulator and opticsctl alike:
// neither spells one of them itself. They come from the enumeration classes
// the library registers with GLib's type system, every value as the class
// has it, so a value the enumeration skips is simply not there.
#ifndef OPTICS_ENUM_NAMES_H
#define OPTICS_ENUM_NAMES_H

#include <glib-object.h>

#include <string>
#include <vector>

#include "optics_lowlevel.h"

namespace optics_names {

// The registered type of each enumeration, registered by the library first
// when it is not yet.
GType daynight_state_type();
GType daynight_mode_type();
GType trace_mode_type();
GType reset_status_type();

// The name of `value` in the enumeration of `type`, or nullptr for a value
// it does not have; the value named `name` (matched exactly), or -1.
const gchar *name_of(GType type, gint32 value);
gint32 value_of(GType type, const gchar *name);
// Every name of the enumeration of `type`, in value order.
std::vector<std::string> names_of(GType type);

// Every name of each enumeration, in value order.
const std::vector<std::string> &daynight_state_names();
const std::vector<std::string> &daynight_mode_names();
const std::vector<std::string> &trace_mode_names();
const std::vector<std::string> &reset_status_names();

// The name of one value; the value must be one of the enumeration's.
std::string daynight_state_name(OpticsDaynightState state);
std::string daynight_mode_name(OpticsDaynightMode mode);
std::string trace_mode_name(OpticsZoomTraceMode mode);
std::string reset_status_name(OpticsResetStatus status);

bool is_name(const std::vector<std::string> &names, const std::string &name);

}  // namespace optics_names

#endif  // OPTICS_ENUM_NAMES_H
