// SPDX-License-Identifier: LGPL-2.1-or-later
// The names of the four enumerations as the library gives them, for
// parsing, printing, messages and completion alike.
#ifndef OPTICSCTL_NAMES_H
#define OPTICSCTL_NAMES_H

#include <glib.h>

#include <string>
#include <vector>

namespace opticsctl {

enum class Enumeration { DaynightState, DaynightMode, TraceMode, ResetStatus };

// Every name of the enumeration, in value order.
const std::vector<std::string> &names_of(Enumeration e);
// The name of `value`, or "unknown" for a value the library does not name.
std::string name_of(Enumeration e, gint32 value);
// The value named `text` (case does not matter), or -1.
gint32 value_of(Enumeration e, const std::string &text);

// "day, night": the names for a message.
std::string name_list(Enumeration e);

}  // namespace opticsctl

#endif  // OPTICSCTL_NAMES_H
