// SPDX-License-Identifier: LGPL-2.1-or-later
#include "handlers.h"

#include "arguments.h"
#include "calls.h"
#include "errors.h"
#include "follow.h"
#include "names.h"
#include "optics.h"
#include "optics_lowlevel.h"
#include "pairs.h"
#include "reads.h"

namespace opticsctl {

using namespace pairs;

namespace {

// Handlers call this first, so a stray word is refused before anything is sent to the device.
bool no_args(const Args &args, GError **error) {
  if (!args.empty()) return usage(error, "unexpected argument '%s'", args[0].c_str());
  return true;
}

// n counts the subcommand word too: "zoom set VALUE" needs 2. With too many arguments, args[n] is
// the first one that does not belong.
bool arg_count(const Args &args, size_t n, const char *synopsis, GError **error) {
  if (args.size() < n) return usage(error, "missing argument: %s", synopsis);
  if (args.size() > n) return usage(error, "unexpected argument '%s'", args[n].c_str());
  return true;
}

// The labels of the focus window's four numbers, in the order the command takes them.
const char *const kWindowKeys[] = {"upper_left_x", "upper_left_y", "width", "height"};

// The library's detail names the argument it refused; opticsctl adds what
// the argument must be.
bool name_range(bool ok, GError **error, const char *detail, const std::string &context) {
  // With no error to extend, the result goes back unchanged, be it success or a failure whose
  // caller asked for no details.
  if (ok || error == nullptr || *error == nullptr) return ok;
  // Both the code and the end of the message must match. A failure of another kind, such as an
  // absent daemon, keeps its message, as the range would mislead there.
  if (g_error_matches(*error, OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER) &&
      g_str_has_suffix((*error)->message, detail)) {
    // The error changes hands: e owns it while the context is added, and *error is cleared so that
    // it has one owner and g_propagate_error finds an empty place to put it back.
    optics::Owned<GError> e(*error);
    *error = nullptr;
    add_context(e, context);
    g_propagate_error(error, e.release());
  }
  return false;
}

// "1.5 is outside 0 to 1".
std::string outside(double v, const char *range) { return number_text(v) + " is outside " + range; }

// "get" is the default of commands that read and write one value.
bool is_get(const Args &args) { return args.empty() || (args.size() == 1 && args[0] == "get"); }

}  // namespace

bool cmd_caps(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, "capabilities", r, error);
}

bool cmd_zoom(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) return read_one(c, "zoom", r, error);
  // args[0] exists here, because is_get has already taken the empty list.
  if (args[0] != "set") return usage(error, "zoom takes get or set VALUE");
  double target = 0, start = 0;
  if (!arg_count(args, 2, "zoom set VALUE", error) ||
      !parse_number(args[1], "zoom", &target, error))
    return false;
  // The start must be read before the lens is told to move, since follow_zoom measures the share
  // done from it. Without a wait nobody needs it and the extra call is saved.
  if (c.wait && !GetZoom::call(c.run, error, &start, c.unit)) return false;
  // The range is left to the library; a refusal of 1.5 then ends in "Invalid zoom value (1.5 is
  // outside 0 to 1)".
  if (!name_range(SetZoom::call(c.run, error, c.unit, target), error, "Invalid zoom value",
                  outside(target, "0 to 1")))
    return false;
  // Without a wait the command succeeds as soon as the call is accepted, and nothing goes into the
  // report.
  return !c.wait || follow_zoom(c, start, target, r, error);
}

bool cmd_zoom_speed(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) return read_one(c, "zoom_speed", r, error);
  if (args[0] != "set") return usage(error, "zoom-speed takes get or set VALUE");
  double s = 0;
  // The chain stops at the first step that fails, and that step's error is the one reported. The
  // text for s is built after parsing, so it shows the number that was sent.
  return arg_count(args, 2, "zoom-speed set VALUE", error) &&
         parse_number(args[1], "zoom speed", &s, error) &&
         name_range(SetZoomSpeed::call(c.run, error, c.unit, s), error, "Invalid zoom speed",
                    outside(s, "0 to 1"));
}

bool cmd_trace_mode(const Context &c, const Args &args, Report &, GError **error) {
  gint32 mode = 0;
  // parse_name turns the word into a number of the enumeration, so a word it refuses never reaches
  // the device.
  return arg_count(args, 1, "trace-mode MODE", error) &&
         parse_name(args[0], Enumeration::TraceMode, "trace mode", &mode, error) &&
         SetTraceMode::call(c.run, error, c.unit, static_cast<OpticsZoomTraceMode>(mode));
}

bool cmd_magnification(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, "magnification", r, error);
}

bool cmd_zoom_stop(const Context &c, const Args &args, Report &, GError **error) {
  return no_args(args, error) && StopZoom::call(c.run, error, c.unit);
}

bool cmd_focus(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) return read_one(c, "focus", r, error);
  if (args[0] != "set") return usage(error, "focus takes get or set VALUE");
  double target = 0, start = 0;
  if (!arg_count(args, 2, "focus set VALUE", error) ||
      !parse_number(args[1], "focus", &target, error))
    return false;
  // Read before the move for the same reason as in cmd_zoom: it is where the progress bar begins.
  if (c.wait && !GetFocus::call(c.run, error, &start, c.unit)) return false;
  if (!name_range(SetFocus::call(c.run, error, c.unit, target), error, "Invalid focus value",
                  outside(target, "0 to 1")))
    return false;
  // Unlike the zoom, the focus is followed until the drive reports that it stands still, not until
  // it reads the target. The focus in the report can therefore differ from the value asked for.
  return !c.wait || follow_focus(c, start, target, "moving", r, error);
}

bool cmd_focus_window(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) return read_one(c, "focus_window", r, error);
  if (args[0] != "set") return usage(error, "focus-window takes get or set X Y WIDTH HEIGHT");
  // Five counts "set" and the four numbers, which is why the loop below reads args[i + 1].
  if (!arg_count(args, 5, "focus-window set X Y WIDTH HEIGHT", error)) return false;
  double w[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; i++)
    if (!parse_number(args[i + 1], label_of(kWindowKeys[i]).c_str(), &w[i], error)) return false;
  // The library judges the four numbers together, so the context states the rules for all of them
  // instead of blaming one value. A window with x 0.6 and width 0.5 breaks them, as the sum is
  // 1.1.
  return name_range(SetFocusWindow::call(c.run, error, c.unit, w[0], w[1], w[2], w[3]), error,
                    "Invalid focus window",
                    "x, y, width and height from 0 to 1, x + width and y + height at most 1");
}

bool cmd_focus_search(const Context &c, const Args &args, Report &r, GError **error) {
  double start = 0;
  if (!no_args(args, error)) return false;
  if (c.wait && !GetFocus::call(c.run, error, &start, c.unit)) return false;
  if (!FocusSearch::call(c.run, error, c.unit)) return false;
  // A search has no target known beforehand; -1 makes follow_focus draw a spinner and wait for the
  // drive to stand still.
  return !c.wait || follow_focus(c, start, -1, "searching", r, error);
}

bool cmd_autofocus(const Context &c, const Args &args, Report &r, GError **error) {
  // Reading is asked for with "status" here, not "get", so is_get does not fit. A single other
  // word goes on to parse_switch.
  if (args.empty() || (args.size() == 1 && args[0] == "status"))
    return read_one(c, "autofocus", r, error);
  gboolean on = FALSE;
  return arg_count(args, 1, "autofocus on|off|status", error) &&
         parse_switch(args[0], &on, error) && EnableAutofocus::call(c.run, error, c.unit, on);
}

namespace {

// Commands that switch one thing on or off.
template <typename Switch>
bool switch_command(const Context &c, const Args &args, GError **error) {
  // Switch is one of the call types from pairs, and its call must take the unit and one gboolean.
  // Commands that also read their value, such as autofocus, need a handler of their own.
  gboolean on = FALSE;
  return arg_count(args, 1, "on|off", error) && parse_switch(args[0], &on, error) &&
         Switch::call(c.run, error, c.unit, on);
}

// Commands that set one number.
template <typename Set>
bool number_command(const Context &c, const Args &args, const char *detail, GError **error) {
  // detail must be the exact end of the library's message for this call, or name_range leaves the
  // refusal without the range. The range text is fixed, so this template suits calls that take 0
  // to 1.
  double v = 0;
  return arg_count(args, 1, "VALUE", error) && parse_number(args[0], "value", &v, error) &&
         name_range(Set::call(c.run, error, c.unit, v), error, detail, outside(v, "0 to 1"));
}

}  // namespace

bool cmd_spotfocus(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<EnableSpotfocus>(c, args, error);
}
bool cmd_near_limit(const Context &c, const Args &args, Report &, GError **error) {
  return number_command<SetNearLimit>(c, args, "Invalid near limit", error);
}
bool cmd_far_limit(const Context &c, const Args &args, Report &, GError **error) {
  return number_command<SetFarLimit>(c, args, "Invalid far limit", error);
}
bool cmd_dome_compensation(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<SetDomeCompensation>(c, args, error);
}
bool cmd_assisted_autofocus(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<SetAssistedAutofocus>(c, args, error);
}
bool cmd_ir_compensation(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<EnableIrCompensation>(c, args, error);
}
bool cmd_fbc(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<EnableFbc>(c, args, error);
}
bool cmd_focus_stop(const Context &c, const Args &args, Report &, GError **error) {
  return no_args(args, error) && StopFocus::call(c.run, error, c.unit);
}

bool cmd_dioptre(const Context &c, const Args &args, Report &r, GError **error) {
  double d = 0;
  // The empty list is tested first, because args[0] is read right after it.
  if (args.empty() || (args[0] != "set" && args[0] != "to-focus"))
    return usage(error, "dioptre takes set VALUE or to-focus VALUE");
  if (!arg_count(args, 2, "dioptre set|to-focus VALUE", error) ||
      !parse_number(args[1], "dioptre", &d, error))
    return false;
  // Both subcommands take the same range, so the text is built once, before they part.
  const std::string range = outside(d, "-1000 to 1000");
  if (args[0] == "set")
    return name_range(SetDioptre::call(c.run, error, c.unit, d), error, "Invalid dioptre", range);
  double f = 0;
  if (!name_range(DioptreToFocus::call(c.run, error, &f, c.unit, d), error, "Invalid dioptre",
                  range))
    return false;
  // Both values are reported once the conversion has succeeded, so a refused dioptre leaves the
  // report as it was.
  r.number("dioptre", d);
  r.number("focus", f);
  return true;
}

bool cmd_focus_moving(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, "focus_moving", r, error);
}

bool cmd_margin_dioptres(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, "margin_dioptres", r, error);
}

bool cmd_daynight(const Context &c, const Args &args, Report &r, GError **error) {
  // Without arguments what is empty, matches no subcommand and falls through to the usage error at
  // the end.
  const std::string what = args.empty() ? "" : args[0];
  if (what == "controllable")
    return arg_count(args, 1, "daynight controllable", error) &&
           read_one(c, "daynight.controllable", r, error);
  // The bare word reads the value. With more words the same name is met again below, where it sets
  // one.
  if (what == "state" && args.size() == 1) return read_one(c, "daynight.state", r, error);
  if (what == "mode" && args.size() == 1) return read_one(c, "daynight.mode", r, error);
  gint32 v = 0;
  // A single argument was dealt with above, so the count can fail here just for too many:
  // "daynight state A B" is refused at B.
  if (what == "state")
    return arg_count(args, 2, "daynight state [STATE]", error) &&
           parse_name(args[1], Enumeration::DaynightState, "day/night state", &v, error) &&
           SetDaynightState::call(c.run, error, c.unit, static_cast<OpticsDaynightState>(v));
  if (what == "mode")
    return arg_count(args, 2, "daynight mode [MODE]", error) &&
           parse_name(args[1], Enumeration::DaynightMode, "day/night mode", &v, error) &&
           SetDaynightMode::call(c.run, error, c.unit, static_cast<OpticsDaynightMode>(v));
  return usage(error, "daynight takes state [STATE], mode [MODE] or controllable");
}

bool cmd_calibrate(const Context &c, const Args &args, Report &r, GError **error) {
  // With a wait, success means that the calibration ended in the ready status; follow_reset fails
  // on any other end. Without one, an accepted call is enough.
  return no_args(args, error) && Calibrate::call(c.run, error, c.unit) &&
         (!c.wait || follow_reset(c, r, error));
}

namespace {

// The daemon refuses a reset while it is busy: the reset status tells why,
// so the report carries it and the message names it.
void explain_refused_reset(const Context &c, Report &r, optics::Owned<GError> &e) {
  OpticsResetStatus s;
  optics::Owned<GError> unread;  // without the status, the refusal stands as it came
  // If the status cannot be read, or is ready and so explains nothing, both the report and the
  // refusal stay untouched.
  if (!GetResetStatus::call(c.run, optics::out(unread), &s, c.unit) ||
      s == OPTICS_RESET_STATUS_READY)
    return;
  const std::string name = name_of(Enumeration::ResetStatus, s);
  r.name("reset_status", name);
  const char *why = s == OPTICS_RESET_STATUS_PROGRESSING ? ", a calibration is running" : "";
  // Domain and code are carried over, so callers that test for them still recognise the refusal.
  // The old message is copied into the new one before reset frees it.
  e.reset(g_error_new(e->domain, e->code, "%s: the reset status is %s%s", e->message, name.c_str(),
                      why));
}

}  // namespace

bool cmd_reset_positions(const Context &c, const Args &args, Report &r, GError **error) {
  gboolean sel[4] = {FALSE, FALSE, FALSE, FALSE};
  if (args.empty())
    return usage(error, "missing argument: reset-positions SELECTOR... (1 to 4, or all)");
  // Selectors add up in any order, and naming one twice changes nothing. The whole list is read
  // before the call, so one bad selector means that no position is reset, even if valid ones came
  // before it.
  for (const std::string &a : args) {
    if (g_ascii_strcasecmp(a.c_str(), "all") == 0) {
      for (gboolean &s : sel) s = TRUE;
    } else if (a.size() == 1 && a[0] >= '1' && a[0] <= '4') {
      // The digits 1 to 4 map to the indexes 0 to 3: '3' - '1' is 2. The size check above keeps
      // out words such as "12".
      sel[a[0] - '1'] = TRUE;
    } else {
      return usage(error, "invalid selector '%s' (1 to 4, or all)", a.c_str());
    }
  }
  // The error is held here instead of going straight to the caller, so that the refusal can be
  // reworded first.
  optics::Owned<GError> e;
  if (ResetPositions::call(c.run, optics::out(e), c.unit, sel[0], sel[1], sel[2], sel[3]))
    return true;
  // Just the refusal of the reset itself is explained. Asking for the status after, say, a lost
  // bus would add nothing.
  if (g_error_matches(e.get(), OPTICS_ERROR, OPTICS_ERROR_RESET_POSITIONS))
    explain_refused_reset(c, r, e);
  // Ownership passes to the caller; if the caller gave no place for it, GLib frees the error.
  g_propagate_error(error, e.release());
  return false;
}

bool cmd_camblock_status(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, "camblock_status", r, error);
}

bool cmd_reset_status(const Context &c, const Args &args, Report &r, GError **error) {
  // A stray argument is refused before read_one runs, so the report is then left as it was.
  return no_args(args, error) && read_one(c, "reset_status", r, error);
}

bool cmd_fov(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, "fov", r, error);
}

}  // namespace opticsctl
