// SPDX-License-Identifier: LGPL-2.1-or-later
// com.vorn.Optics2 on the optics daemon: calibration, reset, driver status.
#include "simulator.h"

namespace optics_sim {

namespace {

constexpr char kInterface[] = "com.vorn.Optics2";
// How long a calibration runs when motion takes time.
constexpr int kCalibrationMilliseconds = 1000;

// Zoom and focus back at their start positions.
void reset_zoom(Unit &u) { u.magnification = u.target_magnification = 1.0; }
void reset_focus(Unit &u) {
  u.focus_position = u.target_focus = Unit().focus_position;
  u.focus_moving = false;
  u.search_ticks = 0;
}

bool calibrating(const Unit &u) {
  return u.reset_status == reset_status_name(OPTICS_RESET_STATUS_PROGRESSING);
}

}  // namespace

void register_maintenance_members(Members &m) {
  const ObjectKind unit = ObjectKind::OpticsdUnit;
  m.method(unit, kInterface, "Reset", {}, {}, [](Context &c, GVariant *) {
    if (c.device.instant) {
      c.unit.reset_status = reset_status_name(OPTICS_RESET_STATUS_READY);
      c.unit.reset_ticks = 0;
    } else {
      // reset_ticks counts the milliseconds the calibration still needs.
      c.unit.reset_status = reset_status_name(OPTICS_RESET_STATUS_PROGRESSING);
      c.unit.reset_ticks = kCalibrationMilliseconds;
    }
    return Result::ok();
  });
  m.method(unit, kInterface, "ResetPositions",
           {{"zoom", "b"}, {"focus", "b"}, {"selector_3", "b"}, {"selector_4", "b"}},
           {{"reset", "b"}}, [](Context &c, GVariant *params) {
             gboolean zoom = FALSE, focus = FALSE, third = FALSE, fourth = FALSE;
             g_variant_get(params, "(bbbb)", &zoom, &focus, &third, &fourth);
             // Refused while a calibration moves the lens; the last two select nothing here.
             if (calibrating(c.unit)) return Result::ok(g_variant_new("(b)", FALSE));
             if (zoom) reset_zoom(c.unit);
             if (focus) reset_focus(c.unit);
             return Result::ok(g_variant_new("(b)", TRUE));
           });
  m.method(unit, kInterface, "GetDriverStatus", {}, {{"status", "i"}}, [](Context &c, GVariant *) {
    return Result::ok(g_variant_new("(i)", c.unit.driver_status));
  });
  m.property(unit, kInterface, "ResetStatus", "s",
             [](Context &c) { return g_variant_new_string(c.unit.reset_status.c_str()); });

  m.ticker([](Device &d, double seconds) {
    for (Unit &u : d.units) {
      if (!calibrating(u)) continue;
      u.reset_ticks -= static_cast<int>(seconds * 1000);
      if (u.reset_ticks <= 0) {
        u.reset_ticks = 0;
        u.reset_status = reset_status_name(OPTICS_RESET_STATUS_READY);
      }
    }
  });
}

}  // namespace optics_sim
