// SPDX-License-Identifier: LGPL-2.1-or-later
// The image daemon's focus object, continuous and installation modes.
#include <algorithm>
#include <cmath>

#include "simulator.h"

namespace optics_sim {

namespace {

constexpr char kContinuous[] = "com.vorn.ContinuousFocus";
constexpr char kInstallation[] = "com.vorn.InstallationFocus";
// How long a search runs when motion takes time.
constexpr int kSearchMilliseconds = 1500;
// Share of the search spent sweeping the range before settling on the best position.
constexpr double kSweepShare = 2.0 / 3.0;

bool within(double v, double low, double high) { return v >= low && v <= high; }

double double_arg(GVariant *params) {
  double v = 0;
  g_variant_get(params, "(d)", &v);
  return v;
}

bool bool_arg(GVariant *params) {
  gboolean v = FALSE;
  g_variant_get(params, "(b)", &v);
  return v != FALSE;
}

bool window_inside_image(const std::array<double, 4> &w) {
  return w[0] >= 0 && w[1] >= 0 && w[2] >= 0 && w[3] >= 0 && w[0] + w[2] <= 1 && w[1] + w[3] <= 1;
}

std::array<double, 4> window_of(GVariant *value) {
  std::array<double, 4> w{};
  g_variant_get(value, "(dddd)", &w[0], &w[1], &w[2], &w[3]);
  return w;
}

GVariant *window_value(const Unit &u) {
  const auto &w = u.focus_window;
  return g_variant_new("(dddd)", w[0], w[1], w[2], w[3]);
}

// The lens's focus scale: 0 dioptres (infinity) in the middle, strong
// corrections either way approach the ends without reaching them.
double focus_from_dioptre(double dioptre) { return 0.5 + std::atan(dioptre / 4.0) / M_PI; }

// Where a search ends: the scene is taken to be sharp at the set dioptre,
// and the search finds it within the limits.
double search_result(const Unit &u) {
  const double low = std::min(u.near_limit, u.far_limit);
  const double high = std::max(u.near_limit, u.far_limit);
  return std::clamp(focus_from_dioptre(u.dioptre), low, high);
}

// Sends the focus to `target`: at once, or for the drive to travel there.
void move_focus(Context &c, double target) {
  Unit &u = c.unit;
  u.search_ticks = 0;
  u.target_focus = target;
  if (c.device.instant) {
    u.focus_position = target;
    u.focus_moving = false;
  } else {
    u.focus_moving = u.focus_position != target;
  }
}

void start_search(Context &c) {
  Unit &u = c.unit;
  u.target_focus = search_result(u);
  if (c.device.instant) {
    u.focus_position = u.target_focus;
    u.focus_moving = false;
    u.search_ticks = 0;
    return;
  }
  // search_ticks counts the milliseconds the search still needs.
  u.search_ticks = kSearchMilliseconds;
  u.focus_moving = true;
}

// A running search sweeps from the near to the far limit, then settles.
void run_searches(Device &device, double seconds) {
  for (Unit &u : device.units) {
    if (u.search_ticks <= 0) continue;
    u.search_ticks -= static_cast<int>(seconds * 1000);
    if (u.search_ticks <= 0) {
      u.search_ticks = 0;
      u.focus_position = u.target_focus;
      u.focus_moving = false;
      continue;
    }
    const double done = 1.0 - static_cast<double>(u.search_ticks) / kSearchMilliseconds;
    if (done < kSweepShare) {
      u.focus_position = u.near_limit + (u.far_limit - u.near_limit) * done / kSweepShare;
    } else {
      const double settle = (done - kSweepShare) / (1.0 - kSweepShare);
      u.focus_position += (u.target_focus - u.focus_position) * settle;
    }
  }
}

Result boolean_reply(bool done) { return Result::ok(g_variant_new("(b)", done)); }

}  // namespace

void register_focus_members(Members &m) {
  const ObjectKind focus = ObjectKind::PixdFocus;

  // Members both modes offer, under their own names.
  auto set_focus = [](Context &c, GVariant *params) {
    const double target = double_arg(params);
    if (!within(target, 0, 1)) return boolean_reply(false);
    move_focus(c, target);
    return boolean_reply(true);
  };
  auto get_focus = [](Context &c, GVariant *) {
    return Result::ok(g_variant_new("(d)", c.unit.focus_position));
  };
  auto search = [](Context &c, GVariant *) {
    start_search(c);
    return Result::ok();
  };
  // The window as a method's arguments, or as the property's value: both "(dddd)".
  auto set_window = [](Context &c, GVariant *window) {
    const auto w = window_of(window);
    if (!window_inside_image(w)) return Result::invalid_args("Focus window outside the image");
    c.unit.focus_window = w;
    return Result::ok();
  };

  m.method(focus, kContinuous, "SetLegacyFocusPosition", {{"position", "d"}}, {{"accepted", "b"}},
           set_focus);
  m.method(focus, kContinuous, "GetLegacyFocusPosition", {}, {{"position", "d"}}, get_focus);
  m.method(focus, kContinuous, "Search", {}, {}, search);
  m.method(focus, kInstallation, "SetFocusPosition", {{"position", "d"}}, {{"accepted", "b"}},
           set_focus);
  m.method(focus, kInstallation, "GetFocusPosition", {}, {{"position", "d"}}, get_focus);
  m.method(focus, kInstallation, "PerformSearch", {}, {}, search);
  for (const char *interface : {kContinuous, kInstallation}) {
    m.method(focus, interface, "SetFocusWindow",
             {{"upper_left_x", "d"}, {"upper_left_y", "d"}, {"width", "d"}, {"height", "d"}}, {},
             set_window);
    m.property(
        focus, interface, "FocusWindow", "(dddd)", [](Context &c) { return window_value(c.unit); },
        set_window);
  }

  // Continuous autofocus only.
  auto switch_member = [](bool Unit::*field) {
    return [field](Context &c, GVariant *params) {
      c.unit.*field = bool_arg(params);
      return Result::ok();
    };
  };
  auto limit_member = [](double Unit::*field) {
    return [field](Context &c, GVariant *params) {
      const double limit = double_arg(params);
      if (!within(limit, 0, 1)) return boolean_reply(false);
      c.unit.*field = limit;
      return boolean_reply(true);
    };
  };
  m.method(focus, kContinuous, "SetEnabled", {{"enabled", "b"}}, {},
           switch_member(&Unit::autofocus_enabled));
  m.property(
      focus, kContinuous, "Enabled", "b",
      [](Context &c) { return g_variant_new_boolean(c.unit.autofocus_enabled); },
      [](Context &c, GVariant *value) {
        c.unit.autofocus_enabled = g_variant_get_boolean(value);
        return Result::ok();
      });
  m.method(focus, kContinuous, "SetLegacyFocusNearLimit", {{"limit", "d"}}, {{"accepted", "b"}},
           limit_member(&Unit::near_limit));
  m.method(focus, kContinuous, "SetLegacyFocusFarLimit", {{"limit", "d"}}, {{"accepted", "b"}},
           limit_member(&Unit::far_limit));
  m.method(focus, kContinuous, "SetDioptre", {{"dioptre", "d"}}, {{"accepted", "b"}},
           [](Context &c, GVariant *params) {
             const double dioptre = double_arg(params);
             if (!within(dioptre, -1000, 1000)) return boolean_reply(false);
             c.unit.dioptre = dioptre;
             move_focus(c, focus_from_dioptre(dioptre));
             return boolean_reply(true);
           });
  m.method(focus, kContinuous, "GetLegacyFocusPositionFromDioptre", {{"dioptre", "d"}},
           {{"position", "d"}}, [](Context &, GVariant *params) {
             const double dioptre = double_arg(params);
             if (!within(dioptre, -1000, 1000))
               return Result::invalid_args("Dioptre outside [-1000, 1000]");
             return Result::ok(g_variant_new("(d)", focus_from_dioptre(dioptre)));
           });
  m.method(focus, kContinuous, "SetDomeCompensationEnabled", {{"enabled", "b"}}, {},
           switch_member(&Unit::dome_compensation));
  m.method(focus, kContinuous, "SetAssistedAutoFocusEnabled", {{"enabled", "b"}}, {},
           switch_member(&Unit::assisted_autofocus));

  m.ticker(run_searches);
}

}  // namespace optics_sim
