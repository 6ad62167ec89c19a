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

}  // namespace

void register_maintenance_members(Members &m) {
  const ObjectKind unit = ObjectKind::OpticsdUnit;
  m.method(unit, kInterface, "Reset", [](Context &c, GVariant *params) {
    if (params != nullptr && g_variant_n_children(params) != 0)
      return Result::invalid_args("Reset takes no arguments");
    if (c.device.instant) {
      c.unit.reset_status = "ready";
      c.unit.reset_ticks = 0;
    } else {
      // reset_ticks counts the milliseconds the calibration still needs.
      c.unit.reset_status = "progressing";
      c.unit.reset_ticks = kCalibrationMilliseconds;
    }
    return Result::ok();
  });
  m.method(unit, kInterface, "ResetPositions", [](Context &c, GVariant *params) {
    if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(bbbb)")))
      return Result::invalid_args("ResetPositions takes (bbbb)");
    gboolean zoom = FALSE, focus = FALSE, third = FALSE, fourth = FALSE;
    g_variant_get(params, "(bbbb)", &zoom, &focus, &third, &fourth);
    // Refused while a calibration moves the lens; the last two select nothing here.
    if (c.unit.reset_status == "progressing") return Result::ok(g_variant_new("(b)", FALSE));
    if (zoom) reset_zoom(c.unit);
    if (focus) reset_focus(c.unit);
    return Result::ok(g_variant_new("(b)", TRUE));
  });
  m.method(unit, kInterface, "GetDriverStatus", [](Context &c, GVariant *) {
    return Result::ok(g_variant_new("(i)", c.unit.driver_status));
  });
  m.property(unit, kInterface, "ResetStatus",
             [](Context &c) { return g_variant_new_string(c.unit.reset_status.c_str()); });

  m.ticker([](Device &d, double seconds) {
    for (Unit &u : d.units) {
      if (u.reset_status != "progressing") continue;
      u.reset_ticks -= static_cast<int>(seconds * 1000);
      if (u.reset_ticks <= 0) {
        u.reset_ticks = 0;
        u.reset_status = "ready";
      }
    }
  });
}

}  // namespace optics_sim
