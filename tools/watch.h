// SPDX-License-Identifier: LGPL-2.1-or-later
// Watching values: the daemons tell nobody of a change, so a watch reads
// again every interval and prints what is not as it was.
#ifndef OPTICSCTL_WATCH_H
#define OPTICSCTL_WATCH_H

#include <glib.h>

#include <cstdio>
#include <string>
#include <vector>

#include "context.h"

namespace opticsctl {

// Reads the values of `keys` (status's keys) every c.interval seconds, all
// at once, and writes to `out` a line for each one that changed: text, or
// JSON with c.json. Ends after c.count readings, or at SIGINT; false only
// for a unit that does not exist.
bool watch(const Context &c, const std::vector<std::string> &keys, FILE *out, GError **error);

}  // namespace opticsctl

#endif  // OPTICSCTL_WATCH_H
