// SPDX-License-Identifier: LGPL-2.1-or-later
// com.vorn.Zoom1 on the optics daemon: magnification, speed, trace mode, stop;
// and the FBC members of com.vorn.Focus1, which change the maximum magnification.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator.h"

namespace optics_sim {

namespace {

constexpr char kZoom[] = "com.vorn.Zoom1";
constexpr char kFocus[] = "com.vorn.Focus1";

// The maximum as FBC leaves it; Unit::max_magnification stays the base value.
double max_magnification(const Unit &u) {
  return u.fbc_enabled ? u.fbc_max_magnification : u.max_magnification;
}

double double_arg(GVariant *params) {
  double value = 0;
  g_variant_get(params, "(d)", &value);
  return value;
}

std::string number(double v) {
  char text[64];
  snprintf(text, sizeof text, "%g", v);
  return text;
}

// Where the zoom goes: at once in tests, else the ticker moves it there.
void aim(Device &d, Unit &u, double magnification) {
  u.target_magnification = magnification;
  if (d.instant) u.magnification = magnification;
}

// Seconds for a full sweep of the range at `speed`: speed 1 takes one second.
// A speed of 0 still creeps, so a set zoom arrives in the end.
double sweep_seconds(double speed) { return 1.0 / std::max(speed, 0.01); }

// A range of one position is crossed at once (a rate of 0 is no travel).
void travel(Unit &u, double seconds) {
  const double range = max_magnification(u) - 1.0;
  const double rate = range > 0 ? range / sweep_seconds(u.zoom_speed) : 0;
  u.magnification = advance(u.zoom_motion, u.magnification, u.target_magnification, rate, seconds);
}

}  // namespace

void register_zoom_members(Members &m) {
  const ObjectKind unit = ObjectKind::OpticsdUnit;

  m.method(unit, kZoom, "SetZoomTraceMode", {{"mode", "s"}}, {}, [](Context &c, GVariant *params) {
    const char *mode = nullptr;
    g_variant_get(params, "(&s)", &mode);
    const std::string name = mode;
    if (!is_name(trace_mode_names(), name))
      return Result::invalid_args("Unknown trace mode '" + name + "'");
    c.unit.trace_mode = name;
    return Result::ok();
  });

  m.method(unit, kZoom, "SetZoomSpeed", {{"speed", "d"}}, {}, [](Context &c, GVariant *params) {
    const double speed = double_arg(params);
    if (!(speed >= 0 && speed <= 1))
      return Result::invalid_args("Zoom speed " + number(speed) + " outside [0, 1]");
    c.unit.zoom_speed = speed;
    return Result::ok();
  });

  m.method(unit, kZoom, "GetZoomSpeed", {}, {{"speed", "d"}}, [](Context &c, GVariant *) {
    return Result::ok(g_variant_new("(d)", c.unit.zoom_speed));
  });

  m.method(unit, kZoom, "SetMagnification", {{"magnification", "d"}}, {},
           [](Context &c, GVariant *params) {
             const double magnification = double_arg(params);
             const double maximum = max_magnification(c.unit);
             if (!(magnification >= 1 && magnification <= maximum))
               return Result::invalid_args("Magnification " + number(magnification) +
                                           " outside [1, " + number(maximum) + "]");
             aim(c.device, c.unit, magnification);
             return Result::ok();
           });

  m.method(unit, kZoom, "GetMagnification", {}, {{"magnification", "d"}},
           [](Context &c, GVariant *) {
             return Result::ok(g_variant_new("(d)", c.unit.magnification));
           });

  m.method(unit, kZoom, "Stop", {}, {}, [](Context &c, GVariant *) {
    c.unit.target_magnification = c.unit.magnification;
    return Result::ok();
  });

  m.property(unit, kZoom, "MaxMagnification", "d",
             [](Context &c) { return g_variant_new_double(max_magnification(c.unit)); });

  m.property(unit, kFocus, "FBCSupported", "b",
             [](Context &c) { return g_variant_new_boolean(c.unit.fbc_supported); });

  m.method(unit, kFocus, "SetFBCEnabled", {{"enabled", "b"}}, {}, [](Context &c, GVariant *params) {
    if (!c.unit.fbc_supported)
      return Result::fail("com.vorn.Error.NotSupported", "FBC is not available on this unit");
    gboolean enabled = FALSE;
    g_variant_get(params, "(b)", &enabled);
    Unit &u = c.unit;
    u.fbc_enabled = enabled;
    // A smaller range pulls the zoom back inside it.
    const double maximum = max_magnification(u);
    u.magnification = std::min(u.magnification, maximum);
    u.target_magnification = std::min(u.target_magnification, maximum);
    return Result::ok();
  });

  m.ticker([](Device &d, double seconds) {
    for (Unit &u : d.units) travel(u, seconds);
  });
}

}  // namespace optics_sim
