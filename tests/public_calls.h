// Every public function as one row: how to call it on a unit, which gate it
// passes first, and whether its out-values stayed as they were. Arguments
// are out of range wherever the function checks them, so a row also shows
// that the index and the gate are checked before the arguments.
#ifndef OPTICS_TESTS_PUBLIC_CALLS_H
#define OPTICS_TESTS_PUBLIC_CALLS_H

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "optics.h"

namespace optics_test {

enum class Gate { None, Zoom, Focus, FocusMode, Continuous };

struct PublicOutcome {
  gboolean ok;
  bool untouched;  // every out-value still holds what it held before the call
};

struct PublicCall {
  const char *name;
  Gate gate;
  std::function<PublicOutcome(guint32 unit, GError **error)> call;
};

namespace public_calls_detail {

constexpr double kSentinel = -7777.25;
constexpr gint32 kIntSentinel = 0x5a5a5a5a;

inline PublicOutcome none(gboolean ok) { return {ok, true}; }

template <typename F>
PublicOutcome doubles(F f) {
  double v[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  const gboolean ok = f(v);
  return {ok, v[0] == kSentinel && v[1] == kSentinel && v[2] == kSentinel && v[3] == kSentinel};
}

template <typename F>
PublicOutcome integer(F f) {
  gint32 v = kIntSentinel;  // enum out-values are held as integers: the sentinel is no member
  const gboolean ok = f(&v);
  return {ok, v == kIntSentinel};
}

}  // namespace public_calls_detail

inline const std::vector<PublicCall> &public_calls() {
  using namespace public_calls_detail;
  static const std::vector<PublicCall> calls = {
      // clang-format off
      {"optics_get_capabilities", Gate::None, [](guint32 u, GError **e) {
         OpticsCapabilities c;
         memset(&c, 0x5a, sizeof c);
         const gboolean ok = optics_get_capabilities(u, &c, e);
         return PublicOutcome{ok, c.zoom_supported == kIntSentinel && c.autofocus_supported == kIntSentinel}; }},
      {"optics_set_trace_mode", Gate::Zoom, [](guint32 u, GError **e) { return none(optics_set_trace_mode(u, static_cast<OpticsZoomTraceMode>(3), e)); }},
      {"optics_set_zoom_speed", Gate::Zoom, [](guint32 u, GError **e) { return none(optics_set_zoom_speed(u, 2, e)); }},
      {"optics_get_zoom_speed", Gate::Zoom, [](guint32 u, GError **e) { return doubles([&](double *v) { return optics_get_zoom_speed(u, v, e); }); }},
      {"optics_set_zoom", Gate::Zoom, [](guint32 u, GError **e) { return none(optics_set_zoom(u, 1.5, e)); }},
      {"optics_get_zoom", Gate::Zoom, [](guint32 u, GError **e) { return doubles([&](double *v) { return optics_get_zoom(u, v, e); }); }},
      {"optics_get_magnification_limits", Gate::Zoom, [](guint32 u, GError **e) { return doubles([&](double *v) { return optics_get_magnification_limits(u, &v[0], &v[1], e); }); }},
      {"optics_stop_zoom", Gate::Zoom, [](guint32 u, GError **e) { return none(optics_stop_zoom(u, e)); }},
      {"optics_set_focus", Gate::FocusMode, [](guint32 u, GError **e) { return none(optics_set_focus(u, 1.5, e)); }},
      {"optics_get_focus", Gate::FocusMode, [](guint32 u, GError **e) { return doubles([&](double *v) { return optics_get_focus(u, v, e); }); }},
      {"optics_set_focus_window", Gate::FocusMode, [](guint32 u, GError **e) { return none(optics_set_focus_window(u, -1, 0, 0.5, 0.5, e)); }},
      {"optics_get_focus_window", Gate::FocusMode, [](guint32 u, GError **e) { return doubles([&](double *v) { return optics_get_focus_window(u, &v[0], &v[1], &v[2], &v[3], e); }); }},
      {"optics_perform_focus_search", Gate::FocusMode, [](guint32 u, GError **e) { return none(optics_perform_focus_search(u, e)); }},
      {"optics_enable_continuous_autofocus", Gate::Continuous, [](guint32 u, GError **e) { return none(optics_enable_continuous_autofocus(u, TRUE, e)); }},
      {"optics_get_continuous_autofocus_enabled_status", Gate::Continuous, [](guint32 u, GError **e) { return integer([&](gint32 *v) { return optics_get_continuous_autofocus_enabled_status(u, v, e); }); }},
      {"optics_enable_spotfocus", Gate::Continuous, [](guint32 u, GError **e) { return none(optics_enable_spotfocus(u, TRUE, e)); }},
      {"optics_set_focus_near_limit", Gate::Continuous, [](guint32 u, GError **e) { return none(optics_set_focus_near_limit(u, 1.2, e)); }},
      {"optics_set_focus_far_limit", Gate::Continuous, [](guint32 u, GError **e) { return none(optics_set_focus_far_limit(u, -0.1, e)); }},
      {"optics_set_dioptre", Gate::Continuous, [](guint32 u, GError **e) { return none(optics_set_dioptre(u, 5000, e)); }},
      {"optics_dioptre_to_generic_focus", Gate::Continuous, [](guint32 u, GError **e) { return doubles([&](double *v) { return optics_dioptre_to_generic_focus(u, NAN, v, e); }); }},
      {"optics_set_dome_compensation", Gate::Continuous, [](guint32 u, GError **e) { return none(optics_set_dome_compensation(u, TRUE, e)); }},
      {"optics_set_assisted_autofocus", Gate::Continuous, [](guint32 u, GError **e) { return none(optics_set_assisted_autofocus(u, TRUE, e)); }},
      {"optics_get_uncompensated_margin_dioptre_limits", Gate::Focus, [](guint32 u, GError **e) { return doubles([&](double *v) { return optics_get_uncompensated_margin_dioptre_limits(u, &v[0], &v[1], e); }); }},
      {"optics_enable_ir_compensation", Gate::None, [](guint32 u, GError **e) { return none(optics_enable_ir_compensation(u, TRUE, e)); }},
      {"optics_stop_focus", Gate::Focus, [](guint32 u, GError **e) { return none(optics_stop_focus(u, e)); }},
      {"optics_get_focus_moving", Gate::Focus, [](guint32 u, GError **e) { return integer([&](gint32 *v) { return optics_get_focus_moving(u, v, e); }); }},
      {"optics_enable_FBC", Gate::None, [](guint32 u, GError **e) { return none(optics_enable_FBC(u, TRUE, e)); }},
      {"optics_set_daynight_state", Gate::None, [](guint32 u, GError **e) { return none(optics_set_daynight_state(u, static_cast<OpticsDaynightState>(9), e)); }},
      {"optics_get_daynight_state", Gate::None, [](guint32 u, GError **e) { return integer([&](gint32 *v) { return optics_get_daynight_state(u, reinterpret_cast<OpticsDaynightState *>(v), e); }); }},
      {"optics_set_daynight_mode", Gate::None, [](guint32 u, GError **e) { return none(optics_set_daynight_mode(u, static_cast<OpticsDaynightMode>(9), e)); }},
      {"optics_get_daynight_mode", Gate::None, [](guint32 u, GError **e) { return integer([&](gint32 *v) { return optics_get_daynight_mode(u, reinterpret_cast<OpticsDaynightMode *>(v), e); }); }},
      {"optics_is_daynight_controllable", Gate::None, [](guint32 u, GError **e) { return none(optics_is_daynight_controllable(u, e)); }},
      {"optics_calibrate", Gate::None, [](guint32 u, GError **e) { return none(optics_calibrate(u, e)); }},
      {"optics_reset_positions", Gate::None, [](guint32 u, GError **e) { return none(optics_reset_positions(u, TRUE, TRUE, TRUE, TRUE, e)); }},
      {"optics_get_camerablock_status", Gate::None, [](guint32 u, GError **e) { return integer([&](gint32 *v) { return optics_get_camerablock_status(u, v, e); }); }},
      {"optics_get_reset_status", Gate::None, [](guint32 u, GError **e) { return integer([&](gint32 *v) { return optics_get_reset_status(u, reinterpret_cast<OpticsResetStatus *>(v), e); }); }},
      {"optics_get_fov_limits", Gate::None, [](guint32 u, GError **e) { return doubles([&](double *v) { return optics_get_fov_limits(u, &v[0], &v[1], &v[2], &v[3], e); }); }},
      // clang-format on
  };
  return calls;
}

}  // namespace optics_test

#endif  // OPTICS_TESTS_PUBLIC_CALLS_H
