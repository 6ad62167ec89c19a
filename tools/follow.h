// SPDX-License-Identifier: LGPL-2.1-or-later
// Following a movement to its end: the zoom to its target, the focus drive
// until it stands still, a calibration through the reset status.
#ifndef OPTICSCTL_FOLLOW_H
#define OPTICSCTL_FOLLOW_H

#include <glib.h>

#include "context.h"
#include "output.h"

namespace opticsctl {

// Whether a progress bar may be drawn: stderr is a terminal that knows the
// escape that clears a line.
bool progress_wanted(bool json);

// Each puts where the movement ended into the report.
bool follow_zoom(const Context &c, double start, double target, Report &r, GError **error);
// `target` below 0: no known end, so a spinner in place of a bar.
bool follow_focus(const Context &c, double start, double target, const char *what, Report &r,
                  GError **error);
bool follow_reset(const Context &c, Report &r, GError **error);

}  // namespace opticsctl

#endif  // OPTICSCTL_FOLLOW_H
