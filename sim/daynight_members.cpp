// SPDX-License-Identifier: LGPL-2.1-or-later
// com.vorn.DayNight1 on the optics daemon.
#include <cmath>

#include "simulator.h"

namespace optics_sim {

namespace {

// Serves a unit's day/night state and mode over D-Bus and simulates the light that drives them.
// The setters check the name first and the unit's controllability second, then store the wire name
// in the Unit, where the getters read it. While the mode is auto, follow_light derives the state
// from the light level, after a mode change and on each tick. A state set by hand in auto mode
// therefore lasts only until the next tick.
constexpr char kInterface[] = "com.vorn.DayNight1";
constexpr char kNotControllable[] = "com.vorn.Error.NotSupported";
// One simulated day and night of light, in seconds.
constexpr double kLightCycleSeconds = 60.0;

// "&s" borrows the text from `params` without copying it; returning a std::string makes the copy
// that may outlive the call.
std::string string_arg(GVariant *params) {
  const gchar *text = nullptr;
  g_variant_get(params, "(&s)", &text);
  return text;
}

// In mode "auto" the state follows the light: day above half, night below.
void follow_light(Unit &u) {
  if (u.daynight_mode == daynight_mode_name(OPTICS_DAYNIGHT_MODE_AUTO))
    u.daynight_state = daynight_state_name(u.light_level >= 0.5 ? OPTICS_DAYNIGHT_STATE_DAY
                                                                : OPTICS_DAYNIGHT_STATE_NIGHT);
}

}  // namespace

void register_daynight_members(Members &m) {
  const ObjectKind unit = ObjectKind::OpticsdUnit;
  m.method(unit, kInterface, "SetDayNight", {{"state", "s"}}, {}, [](Context &c, GVariant *params) {
    const std::string state = string_arg(params);
    if (!is_name(daynight_state_names(), state))
      return Result::invalid_args("Unknown day/night state '" + state + "'");
    if (!c.unit.daynight_controllable)
      return Result::fail(kNotControllable, "Day/night is not controllable");
    c.unit.daynight_state = state;
    return Result::ok();
  });
  m.method(unit, kInterface, "GetDayNight", {}, {{"state", "s"}}, [](Context &c, GVariant *) {
    return Result::ok(g_variant_new("(s)", c.unit.daynight_state.c_str()));
  });
  m.method(unit, kInterface, "SetDayNightMode", {{"mode", "s"}}, {},
           [](Context &c, GVariant *params) {
             const std::string mode = string_arg(params);
             if (!is_name(daynight_mode_names(), mode))
               return Result::invalid_args("Unknown day/night mode '" + mode + "'");
             if (!c.unit.daynight_controllable)
               return Result::fail(kNotControllable, "Day/night is not controllable");
             c.unit.daynight_mode = mode;
             // Applied at once, so a switch to auto shows the right state without waiting for a
             // tick.
             follow_light(c.unit);
             return Result::ok();
           });
  m.method(unit, kInterface, "GetDayNightMode", {}, {{"mode", "s"}}, [](Context &c, GVariant *) {
    return Result::ok(g_variant_new("(s)", c.unit.daynight_mode.c_str()));
  });
  m.property(unit, kInterface, "ControllableDayNight", "b",
             [](Context &c) { return g_variant_new_boolean(c.unit.daynight_controllable); });

  // The light rises and falls over the cycle, starting at full day.
  m.ticker([elapsed = 0.0](Device &d, double seconds) mutable {
    // The closure keeps this clock, one for all units. The wrap holds it below 60: 59.5 plus 1
    // gives 0.5.
    elapsed = std::fmod(elapsed + seconds, kLightCycleSeconds);
    // Gives 1 at 0 s, 0 at 30 s and climbs back toward 1 by 60 s, so the wrap causes no jump.
    const double light = 0.5 + 0.5 * std::cos(2 * G_PI * elapsed / kLightCycleSeconds);
    for (Unit &u : d.units) {
      u.light_level = light;
      follow_light(u);
    }
  });
}

}  // namespace optics_sim
