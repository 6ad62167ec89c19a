// SPDX-License-Identifier: LGPL-2.1-or-later
// The public functions: assert, common check, gate, argument check, binding.
// Each is one operation, written once below; the blocking function, the
// _async function and its _finish are three ways into it.
#include "optics.h"

#include <cmath>
#include <cstddef>
#include <string_view>

#include "dbus_opticsd.h"
#include "dbus_pixd.h"
#include "enum_utils.h"
#include "optics_assert.h"
#include "optics_error.h"
#include "optics_utils.h"
#include "public_functions.h"
#include "task.h"
#include "validators.h"
// The installed header of the lower layers, seen beside their internal
// declarations: a prototype that drifts from it is a compile error here.
#include "optics_lowlevel.h"

using optics::block;
using optics::finish_task;
using optics::Op;
using optics::co::Relied;
using optics::start_task;
using namespace optics::co;

namespace {

// OPTICS_ERROR_INVALID_PARAMETER for an argument outside its range; nothing is sent.
gboolean invalid_parameter(const gchar *detail, GError **error) {
  // Returning FALSE lets an operation set the error and end in one co_return expression. The error
  // location must still be empty here, which holds because the checks before it end the operation
  // when they fail.
  set_detailed_optics_error(error, OPTICS_ERROR_INVALID_PARAMETER, detail);
  return FALSE;
}

Op<gboolean> get_capabilities(guint32 unit, OpticsCapabilities *capabilities, GError **error) {
  // This runs ahead of the common check, so it receives a unit number not yet validated. It gets
  // no error location and its result is dropped: what can end the operation is the check below.
  co_await opticsd_confirm_cached(unit, Relied::kRecord, true);
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_optics_get_capabilities(unit, capabilities, error);
}

// ---- Zoom ----

// The common check and the zoom gate that every zoom function begins with.
Op<bool> zoom_usable(guint32 unit, GError **error) {
  // A failed check ends the gate at once, so the second check does not run with an error already
  // set; GLib allows an error location to be filled just once. The callers return FALSE on false
  // and add no error of their own.
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return false;
  co_return co_await utils_is_zoom_supported(unit, error);
}

// The gate comes before the argument check, so an invalid mode on a unit that fails the gate gives
// the gate's error, not OPTICS_ERROR_INVALID_PARAMETER. The other zoom setters keep this order.
Op<gboolean> set_trace_mode(guint32 unit, gint32 mode, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  if (!enum_utils_is_valid_trace_mode(mode))
    co_return invalid_parameter("Invalid trace mode", error);
  co_return co_await opticsd_zoom_set_zoom_based_trace_mode(unit, mode, error);
}

Op<gboolean> set_zoom_speed(guint32 unit, gdouble speed, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  if (!optics::within(speed, 0, 1)) co_return invalid_parameter("Invalid zoom speed", error);
  co_return co_await opticsd_zoom_set_zoom_speed(unit, speed, error);
}

Op<gboolean> get_zoom_speed(guint32 unit, gdouble *speed, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_zoom_get_zoom_speed(unit, speed, error);
}

// Maps the range 0 to 1 linearly onto the unit's own magnification limits. get_zoom is the
// inverse, so a change to the mapping must be made in both.
Op<gboolean> set_zoom(guint32 unit, gdouble zoom, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  if (!optics::within(zoom, 0, 1)) co_return invalid_parameter("Invalid zoom value", error);
  // These locals live in the coroutine frame, so their addresses stay valid while the task driver
  // has the operation suspended in the call below.
  gdouble minimum = 0, maximum = 0;
  bool cached = false;
  const gboolean limits =
      co_await opticsd_zoom_get_magnification_limits(unit, &minimum, &maximum, &cached, error);
  if (!limits) co_return FALSE;
  // One rounding after the product, so zoom 0 and 1 land exactly on the limits.
  const gdouble range = maximum - minimum;
  // With limits 1 and 30, zoom 0.5 gives 29 * 0.5 + 1 = 15.5, zoom 0 gives 1 and zoom 1 gives 30.
  co_return co_await opticsd_zoom_set_magnification(unit, std::fma(range, zoom, minimum), error);
}

// Reads the limits first, then the magnification, and reads the limits a second time if the two do
// not fit together. `*zoom` is written after the last exchange has succeeded, so a failure on the
// way leaves the caller's value untouched.
Op<gboolean> get_zoom(guint32 unit, gdouble *zoom, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  gdouble minimum = 0, maximum = 0, magnification = 0;
  bool cached = false;
  const gboolean limits =
      co_await opticsd_zoom_get_magnification_limits(unit, &minimum, &maximum, &cached, error);
  if (!limits) co_return FALSE;
  if (const auto ok = co_await opticsd_zoom_get_magnification(unit, &magnification, error); !ok)
    co_return FALSE;
  // Above a cached maximum: the maximum changed elsewhere (FBC switched by
  // another process, a daemon restarted), so it is read again and kept.
  if (cached && magnification > maximum) {
    // Suppose the cached limits are 1 and 20 and the unit reports 25: without this step the result
    // would be 24 / 19, about 1.26, above the range. If the new maximum is 30, it becomes 24 / 29,
    // about 0.83. Limits that did not come from the cache are not read twice.
    const gboolean reread =
        co_await opticsd_zoom_update_magnification_limits(unit, &minimum, &maximum, error);
    if (!reread) co_return FALSE;
  }
  const gdouble range = maximum - minimum;
  // A unit whose maximum is the minimum has one position only: zoom 0.
  *zoom = range > 0 ? (magnification - minimum) / range : 0.0;
  co_return TRUE;
}

Op<gboolean> get_magnification_limits(guint32 unit, gdouble *min_magnification,
                                      gdouble *max_magnification, GError **error) {
  // The limits are themselves the answer here and may come from the cache, hence kMaximum where
  // the focus gates use kRecord.
  co_await opticsd_confirm_cached(unit, Relied::kMaximum, false);
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  bool cached = false;
  co_return co_await opticsd_zoom_get_magnification_limits(unit, min_magnification,
                                                           max_magnification, &cached, error);
}

Op<gboolean> stop_zoom(guint32 unit, GError **error) {
  if (const auto ok = co_await zoom_usable(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_zoom_stop_zoom(unit, error);
}

// ---- Focus position, window and search ----

// Common check, then the focus-mode gate: the unit's mode, or NONE with the error set.
Op<OpticsFocusMode> focus_mode_gate(guint32 unit, GError **error) {
  // What follows goes to the image daemon only: the optics daemon's part is confirmed.
  co_await opticsd_confirm_cached(unit, Relied::kRecord, false);
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok)
    co_return OPTICS_FOCUS_MODE_NONE;
  // NONE always comes with the gate's error: it is never a mode to run.
  co_return co_await utils_get_supported_focus_mode(unit, error);
}

Op<gboolean> set_focus(guint32 unit, gdouble focus, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  if (!optics::within(focus, 0, 1)) co_return invalid_parameter("Invalid focus value", error);
  co_return co_await pixd_autofocus_set_focus(unit, mode, focus, error);
}

Op<gboolean> get_focus(guint32 unit, gdouble *focus, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  co_return co_await pixd_autofocus_get_focus(unit, focus, mode, error);
}

Op<gboolean> set_focus_window(guint32 unit, gdouble upper_left_x, gdouble upper_left_y,
                              gdouble width, gdouble height, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  if (!optics_utils_validate_focus_window(upper_left_x, upper_left_y, width, height))
    co_return invalid_parameter("Invalid focus window", error);
  co_return co_await pixd_autofocus_set_focus_window(unit, mode, upper_left_x, upper_left_y, width,
                                                     height, error);
}

Op<gboolean> get_focus_window(guint32 unit, gdouble *upper_left_x, gdouble *upper_left_y,
                              gdouble *width, gdouble *height, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  co_return co_await pixd_autofocus_get_focus_window(unit, mode, upper_left_x, upper_left_y, width,
                                                     height, error);
}

Op<gboolean> perform_focus_search(guint32 unit, GError **error) {
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return FALSE;
  co_return co_await pixd_autofocus_perform_search(unit, mode, error);
}

// ---- Continuous-autofocus settings ----

constexpr gchar kNoContinuousAutofocus[] = "Continuous autofocus is not supported";
constexpr gchar kNoSpotfocus[] = "Spotfocus is only supported for continuous focus";

// Common check, focus gate, then continuous mode. `detail` NULL: the plain
// OPTICS_ERROR_NOT_SUPPORTED error.
Op<bool> continuous_mode_gate(guint32 unit, const gchar *detail, GError **error) {
  // At most two passes through focus_mode_gate are made. In each, NONE ends with the gate's own
  // error and CONTINUOUS succeeds; another mode leads on to the next step.
  const OpticsFocusMode mode = co_await focus_mode_gate(unit, error);
  if (mode == OPTICS_FOCUS_MODE_NONE) co_return false;
  if (mode == OPTICS_FOCUS_MODE_CONTINUOUS) co_return true;
  // A refusal on the image daemon's cached answer: a new one may differ.
  if (const bool replaced = co_await opticsd_confirm_cached(unit, Relied::kRecord, true, false);
      replaced) {
    // The first pass gave a mode other than NONE, so it left the error location empty and the
    // whole gate can run again with the same one. There is no loop: a second answer that is still
    // not continuous is final.
    const OpticsFocusMode again = co_await focus_mode_gate(unit, error);
    if (again == OPTICS_FOCUS_MODE_NONE) co_return false;
    if (again == OPTICS_FOCUS_MODE_CONTINUOUS) co_return true;
  }
  if (detail != nullptr)
    set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED, detail);
  else
    set_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED);
  co_return false;
}

// Switching on takes two steps in a fixed order, the switch and then a focus search. FALSE with
// `enabled` set therefore does not prove that autofocus is off.
Op<gboolean> enable_continuous_autofocus(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoContinuousAutofocus, error); !ok)
    co_return FALSE;
  const gboolean switched =
      co_await pixd_autofocus_enable_continuous_autofocus(unit, enabled, error);
  if (!switched) co_return FALSE;
  if (!enabled) co_return TRUE;
  // Autofocus stays on when the search fails: the switch is not undone.
  co_return co_await pixd_autofocus_perform_search(unit, OPTICS_FOCUS_MODE_CONTINUOUS, error);
}

Op<gboolean> get_continuous_autofocus_enabled_status(guint32 unit, gboolean *enabled,
                                                     GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoContinuousAutofocus, error); !ok)
    co_return FALSE;
  co_return co_await pixd_autofocus_get_continuous_autofocus_enabled_status(unit, enabled, error);
}

Op<gboolean> enable_spotfocus(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoSpotfocus, error); !ok)
    co_return FALSE;
  // Both windows lie inside the image; switching off restores the whole image.
  if (enabled)
    co_return co_await pixd_autofocus_set_focus_window(unit, OPTICS_FOCUS_MODE_CONTINUOUS, 0.4, 0.4,
                                                       0.2, 0.2, error);
  co_return co_await pixd_autofocus_set_focus_window(unit, OPTICS_FOCUS_MODE_CONTINUOUS, 0.0, 0.0,
                                                     1.0, 1.0, error);
}

Op<gboolean> set_focus_near_limit(guint32 unit, gdouble near_limit, GError **error) {
  // NULL as detail chooses the plain not-supported error. The limit and dioptre operations use it;
  // the on/off switches name what is missing instead.
  if (const auto ok = co_await continuous_mode_gate(unit, nullptr, error); !ok) co_return FALSE;
  if (!optics_utils_validate_autofocus_limit(near_limit))
    co_return invalid_parameter("Invalid near limit", error);
  co_return co_await pixd_autofocus_set_focus_near_limit(unit, near_limit, error);
}

Op<gboolean> set_focus_far_limit(guint32 unit, gdouble far_limit, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, nullptr, error); !ok) co_return FALSE;
  if (!optics_utils_validate_autofocus_limit(far_limit))
    co_return invalid_parameter("Invalid far limit", error);
  co_return co_await pixd_autofocus_set_focus_far_limit(unit, far_limit, error);
}

Op<gboolean> set_dioptre(guint32 unit, gdouble dioptre, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, nullptr, error); !ok) co_return FALSE;
  if (!optics_utils_validate_dioptre(dioptre))
    co_return invalid_parameter("Invalid dioptre", error);
  co_return co_await pixd_autofocus_set_dioptre(unit, dioptre, error);
}

Op<gboolean> dioptre_to_generic_focus(guint32 unit, gdouble dioptre, gdouble *focus_out,
                                      GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, nullptr, error); !ok) co_return FALSE;
  if (!optics_utils_validate_dioptre(dioptre))
    co_return invalid_parameter("Invalid dioptre", error);
  co_return co_await pixd_autofocus_dioptre_to_focus(unit, dioptre, focus_out, error);
}

Op<gboolean> set_dome_compensation(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoContinuousAutofocus, error); !ok)
    co_return FALSE;
  co_return co_await pixd_autofocus_set_dome_compensation(unit, enabled, error);
}

Op<gboolean> set_assisted_autofocus(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await continuous_mode_gate(unit, kNoContinuousAutofocus, error); !ok)
    co_return FALSE;
  co_return co_await pixd_autofocus_set_assisted_autofocus(unit, enabled, error);
}

// ---- Focus drive and compensation ----

// The common check and the focus gate of the optics daemon's focus calls: the
// image daemon's part of the record is not confirmed by their replies.
Op<bool> focus_usable(guint32 unit, GError **error) {
  co_await opticsd_confirm_cached(unit, Relied::kRecord, true, false);
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return false;
  co_return co_await utils_is_focus_supported(unit, error);
}

Op<gboolean> get_uncompensated_margin_dioptre_limits(guint32 unit, gdouble *min_margin_dioptre,
                                                     gdouble *max_margin_dioptre, GError **error) {
  if (const auto ok = co_await focus_usable(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_focus_get_uncompensated_margin_dioptre_limits(
      unit, min_margin_dioptre, max_margin_dioptre, error);
}

// No focus gate: IR compensation belongs to the optics daemon, which decides.
Op<gboolean> enable_ir_compensation(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_focus_enable_ir_compensation(unit, enabled, error);
}

Op<gboolean> stop_focus(guint32 unit, GError **error) {
  if (const auto ok = co_await focus_usable(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_focus_stop_focus(unit, error);
}

// The answer is in `*moving`; the return value tells whether the question could be answered, so a
// FALSE return does not mean standing still.
Op<gboolean> get_focus_moving(guint32 unit, gboolean *moving, GError **error) {
  if (const auto ok = co_await focus_usable(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_focus_get_focus_moving(unit, moving, error);
}

// ---- FBC ----

Op<gboolean> enable_FBC(guint32 unit, gboolean enabled, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  // FALSE is the daemon's "no" unless the read itself failed, which keeps its own error.
  optics::Owned<GError> failure;
  // The question is asked with an error location of its own, so that a plain "no" and a failed
  // read can be told apart before anything reaches the caller's error. The not-supported error is
  // set just when there was no failure to hand on.
  const gboolean supported = co_await opticsd_focus_get_FBC_supported(unit, optics::out(failure));
  if (!supported) {
    if (!optics::propagate(failure, error))
      set_detailed_optics_error(error, OPTICS_ERROR_NOT_SUPPORTED,
                                "FBC is not supported in opticsd");
    co_return FALSE;
  }
  // The switch comes before the limits are read, because a read before it would keep the old
  // maximum.
  if (const auto ok = co_await opticsd_focus_enable_FBC(unit, enabled, error); !ok) co_return FALSE;
  // FBC changes the unit's maximum magnification, on which the zoom mapping rests.
  gdouble minimum = 0, maximum = 0;
  // The two values are dropped; the call is made for the limits it stores, on which set_zoom and
  // get_zoom then rest. If it fails, the result is FALSE although FBC has been switched.
  co_return co_await opticsd_zoom_update_magnification_limits(unit, &minimum, &maximum, error);
}

// ---- Day/night ----

Op<gboolean> set_daynight_state(guint32 unit, gint32 state, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  // The state arrives as a plain gint32, which can hold values outside the enumeration, so it is
  // checked before it is sent.
  if (!enum_utils_is_valid_daynight_state(state))
    co_return invalid_parameter("Invalid daynight state", error);
  co_return co_await opticsd_daynight_set_daynight_state(unit, state, error);
}

Op<gboolean> get_daynight_state(guint32 unit, OpticsDaynightState *state, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_daynight_get_daynight_state(unit, state, error);
}

Op<gboolean> set_daynight_mode(guint32 unit, gint32 mode, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  if (!enum_utils_is_valid_daynight_mode(mode))
    co_return invalid_parameter("Invalid daynight mode", error);
  co_return co_await opticsd_daynight_set_daynight_mode(unit, mode, error);
}

Op<gboolean> get_daynight_mode(guint32 unit, OpticsDaynightMode *mode, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_daynight_get_daynight_mode(unit, mode, error);
}

// The answer itself: FALSE with an empty error location means "no".
Op<gboolean> is_daynight_controllable(guint32 unit, GError **error) {
  // FALSE from this check comes with the error set, so callers of this operation must look at the
  // error before they read FALSE as "no".
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_is_daynight_controllable(unit, error);
}

// ---- Maintenance and status ----

Op<gboolean> calibrate(guint32 unit, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_optics_calibrate_optics(unit, error);
}

// The four selectors travel together in one call. With none set, the result is TRUE and no reset
// is sent; with just selector_3 set, all four go out with that one TRUE.
Op<gboolean> reset_positions(guint32 unit, gboolean selector_1, gboolean selector_2,
                             gboolean selector_3, gboolean selector_4, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  // Nothing selected is nothing to do; the index is still checked first.
  if (!selector_1 && !selector_2 && !selector_3 && !selector_4) co_return TRUE;
  co_return co_await opticsd_optics_reset_optics_positions(unit, selector_1, selector_2, selector_3,
                                                           selector_4, error);
}

Op<gboolean> get_camerablock_status(guint32 unit, gint32 *status, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_optics_get_camerablock_status(unit, status, error);
}

Op<gboolean> get_reset_status(guint32 unit, OpticsResetStatus *status, GError **error) {
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await opticsd_optics_get_reset_status(unit, status, error);
}

// ---- Field of view ----

Op<gboolean> get_fov_limits(guint32 unit, gdouble *wide_horizontal, gdouble *wide_vertical,
                            gdouble *tele_horizontal, gdouble *tele_vertical, GError **error) {
  // The image daemon's reply does not confirm the optics daemon's count.
  co_await opticsd_confirm_cached(unit, Relied::kCount, false);
  if (const auto ok = co_await utils_validate_common_input(unit, error); !ok) co_return FALSE;
  co_return co_await pixd_fov_get_fov_limits(unit, wide_horizontal, wide_vertical, tele_horizontal,
                                             tele_vertical, error);
}

// The out-pointer check of a public function as a C caller reads it, from its
// row's out-values: "((gdouble, min), (gdouble, max))" reads
// "min != NULL && max != NULL".
constexpr std::string_view kNotNull = " != NULL", kAnd = " && ";

// Walks the list once and calls `each` with the name from each (type, name) pair. Depth counts
// open parentheses: 1 inside the outer list, 2 inside a pair. In "((gdouble, min), (gdouble,
// max))" a comma at depth 2 starts a name, and the one at depth 1, between the pairs, is passed
// over. A list without pairs calls nothing.
template <typename Each>
constexpr void each_out_name(std::string_view outputs, Each each) {
  int depth = 0;
  std::size_t name = 0;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const char c = outputs[i];
    if (c == '(') ++depth;
    if (c == ',' && depth == 2) name = i + 1;
    // The decrement sits in the test, so it happens at each closing parenthesis, while the body
    // runs just for one that closes a pair. If the two are split apart, the depth must still drop
    // after the comparison.
    if (c == ')' && depth-- == 2) {
      std::string_view n = outputs.substr(name, i - name);
      while (!n.empty() && n.front() == ' ') n.remove_prefix(1);
      while (!n.empty() && n.back() == ' ') n.remove_suffix(1);
      each(n);
    }
  }
}

// First of two passes: the length must be known before the array in AssertionText can be sized.
// For min and max it is 3 + 8, then 4 + 3 + 8, so 26; without outputs it is 0.
constexpr std::size_t assertion_length(std::string_view outputs) {
  std::size_t length = 0;
  each_out_name(outputs, [&](std::string_view name) {
    length += (length > 0 ? kAnd.size() : 0) + name.size() + kNotNull.size();
  });
  return length;
}

// Second pass, writing what assertion_length counted. Both must follow the same rule for the
// separator: in a constant expression, a write past the array is a compile error.
template <std::size_t length>
struct AssertionText {
  char text[length + 1] = {};
  constexpr explicit AssertionText(std::string_view outputs) {
    std::size_t at = 0;
    const auto put = [&](std::string_view part) {
      for (const char c : part) text[at++] = c;
    };
    each_out_name(outputs, [&](std::string_view name) {
      if (at > 0) put(kAnd);
      put(name);
      put(kNotNull);
    });
  }
};

}  // namespace

// Each public function three ways: blocking, started, finished, made from its
// row of the list. The blocking function and _finish assert the caller's
// pointers; the operation does the rest.
#define OPTICS_INPUT(f, in) , OPTICS_TYPE in OPTICS_NAMED in
#define OPTICS_OUTPUT(f, out) , OPTICS_TYPE out *OPTICS_NAMED out
// The leading comma belongs to the item, so that an empty list leaves no stray comma after `unit`.
#define OPTICS_ARGUMENT(f, value) , OPTICS_NAMED value
// Each output adds one term to a chain that starts with `true` in OPTICS_ASSERT_OUTS, so the chain
// is a valid expression with no outputs too.
#define OPTICS_SET(f, out) &&OPTICS_NAMED out != NULL

// The text is built from the list because stringifying the condition itself would show the macros,
// not the names a C caller knows. `static constexpr` makes it at compile time, so a passing check
// costs just the pointer tests. __func__ is that of the exported function, since the macro is
// expanded inside it.
#define OPTICS_ASSERT_OUTS(f, outputs)                                                 \
  do {                                                                                 \
    static constexpr AssertionText<assertion_length(#outputs)> text{#outputs};         \
    OPTICS_ASSERT_TEXT(__func__, true OPTICS_EACH(OPTICS_SET, f, outputs), text.text); \
  } while (0)

// The operation `f` must take unit, inputs, outputs and error in that order, as the blocking
// function passes them. The _async function takes no out-pointers; they are given to _finish,
// which puts `error` ahead of them for finish_task. Both hand over the address of the same _async
// function, so start and finish name one operation. The out-pointers are asserted before the
// operation starts or the result is taken.
#define OPTICS_ENTRY_POINTS(f, inputs, outputs)                                             \
  gboolean optics_##f(guint32 unit OPTICS_EACH(OPTICS_INPUT, f, inputs)                     \
                          OPTICS_EACH(OPTICS_OUTPUT, f, outputs),                           \
                      GError **error) {                                                     \
    OPTICS_ASSERT_OUTS(f, outputs);                                                         \
    return block(f(unit OPTICS_EACH(OPTICS_ARGUMENT, f, inputs)                             \
                       OPTICS_EACH(OPTICS_ARGUMENT, f, outputs),                            \
                   error));                                                                 \
  }                                                                                         \
                                                                                            \
  void optics_##f##_async(guint32 unit OPTICS_EACH(OPTICS_INPUT, f, inputs),                \
                          GCancellable *cancellable, GAsyncReadyCallback callback,          \
                          gpointer user_data) {                                             \
    start_task<f>(optics_##f##_async, cancellable, callback, user_data,                     \
                  unit OPTICS_EACH(OPTICS_ARGUMENT, f, inputs));                            \
  }                                                                                         \
                                                                                            \
  gboolean optics_##f##_finish(GAsyncResult *result OPTICS_EACH(OPTICS_OUTPUT, f, outputs), \
                               GError **error) {                                            \
    OPTICS_ASSERT_OUTS(f, outputs);                                                         \
    OPTICS_ASSERT_ERROR_LOCATION(error);                                                    \
    return finish_task<f>(result, optics_##f##_async,                                       \
                          error OPTICS_EACH(OPTICS_ARGUMENT, f, outputs));                  \
  }

extern "C" {
// To add a public function, write its operation above under the row's name and add the row; a row
// with no operation does not compile. C linkage keeps the exported names unmangled.
OPTICS_PUBLIC_FUNCTIONS(OPTICS_ENTRY_POINTS)
}  // extern "C"
