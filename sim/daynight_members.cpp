// com.vorn.DayNight1 on the optics daemon.
#include <cmath>

#include "simulator.h"

namespace optics_sim {

namespace {

constexpr char kInterface[] = "com.vorn.DayNight1";
constexpr char kNotControllable[] = "com.vorn.Error.NotSupported";
// One simulated day and night of light, in seconds.
constexpr double kLightCycleSeconds = 60.0;

bool is_state(const std::string &s) { return s == "day" || s == "night"; }
bool is_mode(const std::string &s) { return s == "on" || s == "off" || s == "auto"; }

// The one string of an "(s)" body, or false when the body is another shape.
bool string_argument(GVariant *params, std::string *out) {
  if (params == nullptr || !g_variant_is_of_type(params, G_VARIANT_TYPE("(s)"))) return false;
  const gchar *text = nullptr;
  g_variant_get(params, "(&s)", &text);
  *out = text;
  return true;
}

// In mode "auto" the state follows the light: day above half, night below.
void follow_light(Unit &u) {
  if (u.daynight_mode == "auto") u.daynight_state = u.light_level >= 0.5 ? "day" : "night";
}

}  // namespace

void register_daynight_members(Members &m) {
  const ObjectKind unit = ObjectKind::OpticsdUnit;
  m.method(unit, kInterface, "SetDayNight", [](Context &c, GVariant *params) {
    std::string state;
    if (!string_argument(params, &state)) return Result::invalid_args("SetDayNight takes (s)");
    if (!is_state(state)) return Result::invalid_args("Unknown day/night state '" + state + "'");
    if (!c.unit.daynight_controllable)
      return Result::fail(kNotControllable, "Day/night is not controllable");
    c.unit.daynight_state = state;
    return Result::ok();
  });
  m.method(unit, kInterface, "GetDayNight", [](Context &c, GVariant *) {
    return Result::ok(g_variant_new("(s)", c.unit.daynight_state.c_str()));
  });
  m.method(unit, kInterface, "SetDayNightMode", [](Context &c, GVariant *params) {
    std::string mode;
    if (!string_argument(params, &mode)) return Result::invalid_args("SetDayNightMode takes (s)");
    if (!is_mode(mode)) return Result::invalid_args("Unknown day/night mode '" + mode + "'");
    if (!c.unit.daynight_controllable)
      return Result::fail(kNotControllable, "Day/night is not controllable");
    c.unit.daynight_mode = mode;
    follow_light(c.unit);
    return Result::ok();
  });
  m.method(unit, kInterface, "GetDayNightMode", [](Context &c, GVariant *) {
    return Result::ok(g_variant_new("(s)", c.unit.daynight_mode.c_str()));
  });
  m.property(unit, kInterface, "ControllableDayNight",
             [](Context &c) { return g_variant_new_boolean(c.unit.daynight_controllable); });

  // The light rises and falls over the cycle, starting at full day.
  m.ticker([elapsed = 0.0](Device &d, double seconds) mutable {
    elapsed = std::fmod(elapsed + seconds, kLightCycleSeconds);
    const double light = 0.5 + 0.5 * std::cos(2 * G_PI * elapsed / kLightCycleSeconds);
    for (Unit &u : d.units) {
      u.light_level = light;
      follow_light(u);
    }
  });
}

}  // namespace optics_sim
