// SPDX-License-Identifier: LGPL-2.1-or-later
// Every public function as one row: how to call it on a unit, which gate it
// passes first, and what came back. Shared by the order tables (index, gate,
// mode) and the fuzz harness.
#ifndef OPTICS_TESTS_PUBLIC_CALLS_H
#define OPTICS_TESTS_PUBLIC_CALLS_H

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "optics_lowlevel.h"

namespace optics_test {

// Lists public optics functions as rows that a test can loop over without knowing their
// signatures. A row's lambda turns a unit, a choice of arguments and an error slot into one
// library call. The helpers capabilities, doubles and integer fill the out-values with sentinels,
// make the call, then record whether the sentinels survived and whether a successful result is in
// range; functions without out-values go through none or answer. Nothing is asserted here: the
// caller holds the outcome and the error against the row's gate and refusal message.
enum class Gate { None, Zoom, Focus, FocusMode, Continuous };

// Valid: arguments the function accepts. Refused: arguments out of range
// wherever the function checks them, so a row shows what is checked first.
enum class Args { Valid, Refused };

// The helpers fill this by position as {ok, untouched, in_range}, so the order of the members
// matters: swapping the two bools would still compile and quietly exchange their meaning.
struct PublicOutcome {
  gboolean ok;
  bool untouched;                   // every out-value still holds its sentinel
  bool in_range = true;             // every out-value inside its contract (read only when ok)
  bool answer_not_success = false;  // FALSE without an error is an answer
};

// The gate is plain data that `call` does not consult. Rows that stop after the lambda leave
// installation_refusal null, which holds for the rows whose gate is not Continuous.
struct PublicCall {
  const char *name;
  Gate gate;
  // Lambdas that leave the Args parameter unnamed make the same call for Valid and Refused,
  // because their function takes only a unit, out-values or flags. `error` is handed to the
  // library as it is.
  std::function<PublicOutcome(guint32 unit, Args args, GError **error)> call;
  const char *installation_refusal =
      nullptr;  // Continuous rows: the message for an installation unit
};

namespace public_calls_detail {

// The fraction .25 is exact in binary, so comparing with == after the call is reliable. The value
// lies outside the fixed ranges checked below, such as 0 to 1 or -1000 to 1000; optics_get_zoom
// asks only for a finite number, which the sentinel is too.
constexpr double kSentinel = -7777.25;
// The byte 0x5a four times over, so the memset in capabilities leaves exactly this value in each
// 32-bit field.
constexpr gint32 kIntSentinel = 0x5a5a5a5a;

// With no out-value there is nothing to write, so untouched is true whatever the result, and
// in_range keeps its default of true.
inline PublicOutcome none(gboolean ok) { return {ok, true}; }

// A gboolean that is the function's answer: FALSE without an error is "no".
inline PublicOutcome answer(gboolean yes) {
  PublicOutcome o = none(yes);
  // ok now carries the answer itself, so a reader must look at this flag before taking FALSE for a
  // refusal.
  o.answer_not_success = true;
  return o;
}

// A gboolean is an int and can hold other numbers; a field still at its sentinel fails this test.
inline bool is_bool(gboolean b) { return b == TRUE || b == FALSE; }

// A capability record, every byte a sentinel before the call.
template <typename F>
PublicOutcome capabilities(F f) {
  OpticsCapabilities c;
  memset(&c, 0x5a, sizeof c);
  const gboolean ok = f(&c);
  // Focus and autofocus support must agree, and a unit with focus has exactly one of the two
  // kinds. Continuous 1 plus installation 0 passes; 1 + 1 and 0 + 0 fail. Without focus the sum
  // must be 0.
  const bool range = is_bool(c.zoom_supported) && is_bool(c.focus_supported) &&
                     c.focus_supported == c.autofocus_supported &&
                     (c.continuous_focus_supported + c.installation_focus_supported) ==
                         (c.focus_supported ? 1 : 0);
  // Two fields stand for the whole record when deciding whether it was written.
  return {ok, c.zoom_supported == kIntSentinel && c.autofocus_supported == kIntSentinel,
          ok && range};
}

// NaN fails both comparisons, so it is reported as out of range; the same goes for dioptre.
inline bool unit_range(double v) { return v >= 0.0 && v <= 1.0; }
inline bool dioptre(double v) { return v >= -1000 && v <= 1000; }
// The minimum 1 and a maximum the library accepts.
inline bool magnification_limits(double *v) { return v[0] == 1.0 && v[1] >= 1.0 && v[1] <= 1000.0; }

// Up to four doubles, each starting as the sentinel.
template <typename F, typename R>
PublicOutcome doubles(F f, R range) {
  // A function that fills fewer than four slots leaves the others at the sentinel. If a getter
  // writes 0.5 to v[0] alone, that one difference already makes untouched false. A range check
  // must therefore look only at the slots its function fills.
  double v[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  const gboolean ok = f(v);
  const bool untouched =
      v[0] == kSentinel && v[1] == kSentinel && v[2] == kSentinel && v[3] == kSentinel;
  // range runs only after a success, so it does not see slots left over from a refusal; in_range
  // is then false and says nothing.
  return {ok, untouched, ok && range(v)};
}

// One integer or enumeration, held as an integer so the sentinel is no member.
template <typename F>
PublicOutcome integer(F f, gint32 low, gint32 high) {
  // A success that never wrote v is caught by the range as well: 0x5a5a5a5a is 1515870810, far
  // above 65536, the largest bound a row passes.
  gint32 v = kIntSentinel;
  const gboolean ok = f(&v);
  return {ok, v == kIntSentinel, ok && v >= low && v <= high};
}

inline gdouble pick(Args a, gdouble valid, gdouble refused) {
  return a == Args::Valid ? valid : refused;
}

// These arrays have static storage, so the rows can keep plain pointers to them.
constexpr char kNoContinuous[] = "Function not supported: Continuous autofocus is not supported";
// Spotfocus is the one Continuous row with a wording of its own.
constexpr char kNoSpot[] =
    "Function not supported: Spotfocus is only supported for continuous focus";
// Used by the near and far limit rows and the two dioptre rows, where no detail follows the
// general text.
constexpr char kPlainNotSupported[] = "Function not supported";

}  // namespace public_calls_detail

// The table is built once, on the first call, and lives until the program ends, so references and
// pointers to its rows stay valid. Being inline, the function gives all source files that include
// it the same table.
inline const std::vector<PublicCall> &public_calls() {
  using namespace public_calls_detail;
  using A = Args;
  // A refused call changes one argument and keeps the rest good: the focus window row swaps its
  // first 0.1 for 0.6 and still passes 0.1, 0.5, 0.5. Enumerations are refused with a cast
  // integer, 3 or 9. The casts from gint32 pointers to enumeration pointers need those
  // enumerations to be 32 bits wide. A new Continuous row must also bring its refusal message.
  static const std::vector<PublicCall> calls = {
      // clang-format off
      {"optics_get_capabilities", Gate::None, [](guint32 u, A, GError **e) { return capabilities([&](OpticsCapabilities *c) { return optics_get_capabilities(u, c, e); }); }},
      // Zoom
      {"optics_set_trace_mode", Gate::Zoom, [](guint32 u, A a, GError **e) { return none(optics_set_trace_mode(u, a == A::Valid ? OPTICS_ZOOM_TRACE_MODE_CONST : static_cast<OpticsZoomTraceMode>(3), e)); }},
      {"optics_set_zoom_speed", Gate::Zoom, [](guint32 u, A a, GError **e) { return none(optics_set_zoom_speed(u, pick(a, 0.5, 2), e)); }},
      {"optics_get_zoom_speed", Gate::Zoom, [](guint32 u, A, GError **e) { return doubles([&](double *v) { return optics_get_zoom_speed(u, v, e); }, [](double *v) { return unit_range(v[0]); }); }},
      {"optics_set_zoom", Gate::Zoom, [](guint32 u, A a, GError **e) { return none(optics_set_zoom(u, pick(a, 0.25, 1.5), e)); }},
      {"optics_get_zoom", Gate::Zoom, [](guint32 u, A, GError **e) { return doubles([&](double *v) { return optics_get_zoom(u, v, e); }, [](double *v) { return std::isfinite(v[0]) != 0; }); }},
      {"optics_get_magnification_limits", Gate::Zoom, [](guint32 u, A, GError **e) { return doubles([&](double *v) { return optics_get_magnification_limits(u, &v[0], &v[1], e); }, magnification_limits); }},
      {"optics_stop_zoom", Gate::Zoom, [](guint32 u, A, GError **e) { return none(optics_stop_zoom(u, e)); }},
      // Focus position, window and search
      {"optics_set_focus", Gate::FocusMode, [](guint32 u, A a, GError **e) { return none(optics_set_focus(u, pick(a, 0.5, 1.5), e)); }},
      {"optics_get_focus", Gate::FocusMode, [](guint32 u, A, GError **e) { return doubles([&](double *v) { return optics_get_focus(u, v, e); }, [](double *v) { return unit_range(v[0]); }); }},
      {"optics_set_focus_window", Gate::FocusMode, [](guint32 u, A a, GError **e) { return none(optics_set_focus_window(u, pick(a, 0.1, 0.6), 0.1, 0.5, 0.5, e)); }},
      {"optics_get_focus_window", Gate::FocusMode, [](guint32 u, A, GError **e) { return doubles([&](double *v) { return optics_get_focus_window(u, &v[0], &v[1], &v[2], &v[3], e); }, [](double *v) { return optics_utils_validate_focus_window(v[0], v[1], v[2], v[3]) != 0; }); }},
      {"optics_perform_focus_search", Gate::FocusMode, [](guint32 u, A, GError **e) { return none(optics_perform_focus_search(u, e)); }},
      // Continuous autofocus
      {"optics_enable_continuous_autofocus", Gate::Continuous, [](guint32 u, A, GError **e) { return none(optics_enable_continuous_autofocus(u, TRUE, e)); }, kNoContinuous},
      {"optics_get_continuous_autofocus_enabled_status", Gate::Continuous, [](guint32 u, A, GError **e) { return integer([&](gint32 *v) { return optics_get_continuous_autofocus_enabled_status(u, v, e); }, FALSE, TRUE); }, kNoContinuous},
      {"optics_enable_spotfocus", Gate::Continuous, [](guint32 u, A, GError **e) { return none(optics_enable_spotfocus(u, TRUE, e)); }, kNoSpot},
      {"optics_set_focus_near_limit", Gate::Continuous, [](guint32 u, A a, GError **e) { return none(optics_set_focus_near_limit(u, pick(a, 0.2, 1.2), e)); }, kPlainNotSupported},
      {"optics_set_focus_far_limit", Gate::Continuous, [](guint32 u, A a, GError **e) { return none(optics_set_focus_far_limit(u, pick(a, 0.8, -0.1), e)); }, kPlainNotSupported},
      {"optics_set_dioptre", Gate::Continuous, [](guint32 u, A a, GError **e) { return none(optics_set_dioptre(u, pick(a, 2.5, 5000), e)); }, kPlainNotSupported},
      {"optics_dioptre_to_generic_focus", Gate::Continuous, [](guint32 u, A a, GError **e) { return doubles([&](double *v) { return optics_dioptre_to_generic_focus(u, pick(a, 2.5, NAN), v, e); }, [](double *v) { return unit_range(v[0]); }); }, kPlainNotSupported},
      {"optics_set_dome_compensation", Gate::Continuous, [](guint32 u, A, GError **e) { return none(optics_set_dome_compensation(u, TRUE, e)); }, kNoContinuous},
      {"optics_set_assisted_autofocus", Gate::Continuous, [](guint32 u, A, GError **e) { return none(optics_set_assisted_autofocus(u, TRUE, e)); }, kNoContinuous},
      // Focus drive and FBC
      {"optics_get_uncompensated_margin_dioptre_limits", Gate::Focus, [](guint32 u, A, GError **e) { return doubles([&](double *v) { return optics_get_uncompensated_margin_dioptre_limits(u, &v[0], &v[1], e); }, [](double *v) { return dioptre(v[0]) && dioptre(v[1]) && v[0] <= v[1]; }); }},
      {"optics_enable_ir_compensation", Gate::None, [](guint32 u, A, GError **e) { return none(optics_enable_ir_compensation(u, TRUE, e)); }},
      {"optics_stop_focus", Gate::Focus, [](guint32 u, A, GError **e) { return none(optics_stop_focus(u, e)); }},
      {"optics_get_focus_moving", Gate::Focus, [](guint32 u, A, GError **e) { return integer([&](gint32 *v) { return optics_get_focus_moving(u, v, e); }, FALSE, TRUE); }},
      {"optics_enable_FBC", Gate::None, [](guint32 u, A, GError **e) { return none(optics_enable_FBC(u, TRUE, e)); }},
      // Day/night
      {"optics_set_daynight_state", Gate::None, [](guint32 u, A a, GError **e) { return none(optics_set_daynight_state(u, a == A::Valid ? OPTICS_DAYNIGHT_STATE_NIGHT : static_cast<OpticsDaynightState>(9), e)); }},
      {"optics_get_daynight_state", Gate::None, [](guint32 u, A, GError **e) { return integer([&](gint32 *v) { return optics_get_daynight_state(u, reinterpret_cast<OpticsDaynightState *>(v), e); }, 0, 1); }},
      {"optics_set_daynight_mode", Gate::None, [](guint32 u, A a, GError **e) { return none(optics_set_daynight_mode(u, a == A::Valid ? OPTICS_DAYNIGHT_MODE_AUTO : static_cast<OpticsDaynightMode>(9), e)); }},
      {"optics_get_daynight_mode", Gate::None, [](guint32 u, A, GError **e) { return integer([&](gint32 *v) { return optics_get_daynight_mode(u, reinterpret_cast<OpticsDaynightMode *>(v), e); }, 0, 2); }},
      {"optics_is_daynight_controllable", Gate::None, [](guint32 u, A, GError **e) { return answer(optics_is_daynight_controllable(u, e)); }},
      // Maintenance and status
      {"optics_calibrate", Gate::None, [](guint32 u, A, GError **e) { return none(optics_calibrate(u, e)); }},
      {"optics_reset_positions", Gate::None, [](guint32 u, A, GError **e) { return none(optics_reset_positions(u, TRUE, FALSE, TRUE, FALSE, e)); }},
      {"optics_get_camerablock_status", Gate::None, [](guint32 u, A, GError **e) { return integer([&](gint32 *v) { return optics_get_camerablock_status(u, v, e); }, 0, 65536); }},
      {"optics_get_reset_status", Gate::None, [](guint32 u, A, GError **e) { return integer([&](gint32 *v) { return optics_get_reset_status(u, reinterpret_cast<OpticsResetStatus *>(v), e); }, 0, 6); }},
      // Field of view
      {"optics_get_fov_limits", Gate::None, [](guint32 u, A, GError **e) { return doubles([&](double *v) { return optics_get_fov_limits(u, &v[0], &v[1], &v[2], &v[3], e); }, [](double *v) {
         bool range = true;
         // The comparison with 0 turns the gboolean into a bool before the bitwise &=; a true
         // value of 2 would otherwise clear bit 0 and read as false. One bad angle keeps range
         // false for the rest of the loop.
         for (int i = 0; i < 4; i++) range &= optics_utils_validate_fov(v[i]) != 0;
         return range; }); }},
      // clang-format on
  };
  return calls;
}

}  // namespace optics_test

#endif  // OPTICS_TESTS_PUBLIC_CALLS_H
