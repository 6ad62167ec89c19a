// The wire names of the enumerations the optics daemon sends and takes as
// text, as the library names them, for the simulator and opticsctl alike:
// neither spells one of them itself.
#ifndef OPTICS_ENUM_NAMES_H
#define OPTICS_ENUM_NAMES_H

#include <string>
#include <vector>

#include "optics_lowlevel.h"

namespace optics_names {

// Every name of each enumeration, in value order.
const std::vector<std::string> &daynight_state_names();
const std::vector<std::string> &daynight_mode_names();
const std::vector<std::string> &trace_mode_names();
const std::vector<std::string> &reset_status_names();

// The name of one value; the value must be one of the enumeration's.
const std::string &daynight_state_name(OpticsDaynightState state);
const std::string &daynight_mode_name(OpticsDaynightMode mode);
const std::string &trace_mode_name(OpticsZoomTraceMode mode);
const std::string &reset_status_name(OpticsResetStatus status);

bool is_name(const std::vector<std::string> &names, const std::string &name);

}  // namespace optics_names

#endif  // OPTICS_ENUM_NAMES_H
