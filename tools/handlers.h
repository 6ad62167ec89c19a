// SPDX-License-Identifier: LGPL-2.1-or-later
// One handler per command: reads its arguments, calls the library, puts
// what it read into the report.
#ifndef OPTICSCTL_HANDLERS_H
#define OPTICSCTL_HANDLERS_H

#include "context.h"

namespace opticsctl {

// Carries out the tool's commands behind one shared signature, which matches the call main() makes
// through command->run. The context brings the unit, the settings for waiting and watching, and
// the run with its deadline. The arguments start after the command's own word, so 'zoom set 0.5'
// arrives as 'set' and '0.5'. Results go into the report, which main() passes to finish() once the
// handler has returned. A false return must come with the GError set, because main() then looks
// into that error for a plainer cause.
bool cmd_units(const Context &, const Args &, Report &, GError **);
bool cmd_caps(const Context &, const Args &, Report &, GError **);
bool cmd_status(const Context &, const Args &, Report &, GError **);
bool cmd_zoom(const Context &, const Args &, Report &, GError **);
bool cmd_zoom_speed(const Context &, const Args &, Report &, GError **);
bool cmd_trace_mode(const Context &, const Args &, Report &, GError **);
bool cmd_magnification(const Context &, const Args &, Report &, GError **);
bool cmd_zoom_stop(const Context &, const Args &, Report &, GError **);
bool cmd_focus(const Context &, const Args &, Report &, GError **);
bool cmd_focus_window(const Context &, const Args &, Report &, GError **);
bool cmd_focus_search(const Context &, const Args &, Report &, GError **);
bool cmd_autofocus(const Context &, const Args &, Report &, GError **);
bool cmd_spotfocus(const Context &, const Args &, Report &, GError **);
bool cmd_near_limit(const Context &, const Args &, Report &, GError **);
bool cmd_far_limit(const Context &, const Args &, Report &, GError **);
bool cmd_dioptre(const Context &, const Args &, Report &, GError **);
bool cmd_dome_compensation(const Context &, const Args &, Report &, GError **);
bool cmd_assisted_autofocus(const Context &, const Args &, Report &, GError **);
bool cmd_focus_stop(const Context &, const Args &, Report &, GError **);
bool cmd_focus_moving(const Context &, const Args &, Report &, GError **);
bool cmd_margin_dioptres(const Context &, const Args &, Report &, GError **);
bool cmd_ir_compensation(const Context &, const Args &, Report &, GError **);
bool cmd_fbc(const Context &, const Args &, Report &, GError **);
bool cmd_daynight(const Context &, const Args &, Report &, GError **);
bool cmd_calibrate(const Context &, const Args &, Report &, GError **);
bool cmd_reset_positions(const Context &, const Args &, Report &, GError **);
bool cmd_camblock_status(const Context &, const Args &, Report &, GError **);
bool cmd_reset_status(const Context &, const Args &, Report &, GError **);
bool cmd_fov(const Context &, const Args &, Report &, GError **);
// For a command marked as watching, finish() prints no report when the run ended without an error,
// so its readings have to reach stdout while the handler runs.
bool cmd_watch(const Context &, const Args &, Report &, GError **);

}  // namespace opticsctl

#endif  // OPTICSCTL_HANDLERS_H
