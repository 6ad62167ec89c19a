// SPDX-License-Identifier: LGPL-2.1-or-later
// A simulated device described in a key file (GKeyFile format), one group
// per unit: "[Unit 0]", "[Unit 1]", ... (none: a device without units).
// Keys left out keep the defaults of `Unit`, a zoom lens with continuous focus.
#ifndef OPTICS_SIM_DEVICE_CONFIG_H
#define OPTICS_SIM_DEVICE_CONFIG_H

#include <string>

#include "simulator.h"

namespace optics_sim {

// Builds a device from key-file text. On failure returns false and sets
// `message` to "NAME:LINE: what is wrong" (or "NAME: ..." when no line is
// to blame); `device` is then left as it was.
bool parse_device_config(const std::string &text, const std::string &name, Device *device,
                         std::string *message);

// The same for a file; NAME is the path.
bool load_device_config(const std::string &path, Device *device, std::string *message);

// The key-file text that describes `device`, every key of every unit
// written out: what parse_device_config turns back into the same device.
std::string device_config_text(const Device &device);

}  // namespace optics_sim

#endif  // OPTICS_SIM_DEVICE_CONFIG_H
