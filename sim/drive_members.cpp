// SPDX-License-Identifier: LGPL-2.1-or-later
// com.vorn.Focus1 on the optics daemon: focus drive, margins, IR compensation
// (FBC lives with the zoom, whose range it changes).

#include "simulator.h"

namespace optics_sim {

namespace {

// Share of the focus range the drive travels per second.
constexpr double kFocusRate = 0.5;

// Moves a unit's focus toward its target; the movement ends there. A search
// keeps the drive busy on its own count and is left to run.
void drive_focus(Device &device, double seconds) {
  for (Unit &u : device.units) {
    if (!u.focus_moving || u.search_ticks > 0) continue;
    u.focus_position =
        advance(u.focus_motion, u.focus_position, u.target_focus, kFocusRate, seconds);
    u.focus_moving = u.focus_position != u.target_focus;
  }
}

}  // namespace

void register_drive_members(Members &m) {
  const ObjectKind unit = ObjectKind::OpticsdUnit;
  const std::string focus = "com.vorn.Focus1";
  m.property(unit, focus, "MinMarginDioptre", "d",
             [](Context &c) { return g_variant_new_double(c.unit.min_margin_dioptre); });
  m.property(unit, focus, "MaxMarginDioptre", "d",
             [](Context &c) { return g_variant_new_double(c.unit.max_margin_dioptre); });
  m.property(unit, focus, "isMoving", "b",
             [](Context &c) { return g_variant_new_boolean(c.unit.focus_moving); });
  m.method(unit, focus, "SetEnabledIrCompensation", {{"enabled", "b"}}, {},
           [](Context &c, GVariant *params) {
             gboolean enabled = FALSE;
             g_variant_get(params, "(b)", &enabled);
             c.unit.ir_compensation = enabled;
             return Result::ok();
           });
  m.method(unit, focus, "Stop", {}, {}, [](Context &c, GVariant *) {
    // The drive halts where it is, a search included.
    c.unit.target_focus = c.unit.focus_position;
    c.unit.search_ticks = 0;
    c.unit.focus_moving = false;
    return Result::ok();
  });
  m.ticker(drive_focus);
}

}  // namespace optics_sim
