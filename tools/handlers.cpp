// SPDX-License-Identifier: LGPL-2.1-or-later
#include "handlers.h"

#include "arguments.h"
#include "errors.h"
#include "follow.h"
#include "names.h"
#include "optics.h"
#include "optics_lowlevel.h"

namespace opticsctl {

namespace {

bool no_args(const Args &args, GError **error) {
  if (!args.empty()) return usage(error, "unexpected argument '%s'", args[0].c_str());
  return true;
}

bool arg_count(const Args &args, size_t n, const char *synopsis, GError **error) {
  if (args.size() < n) return usage(error, "missing argument: %s", synopsis);
  if (args.size() > n) return usage(error, "unexpected argument '%s'", args[n].c_str());
  return true;
}

// "get" is the default of commands that read and write one value.
bool is_get(const Args &args) { return args.empty() || (args.size() == 1 && args[0] == "get"); }

// A group of values under one key, with its text.
void group(Report &r, const std::string &key, Value v, std::string text, std::string label = "") {
  r.value(key, std::move(v), std::move(text), std::move(label));
}

Value range(double lo, double hi) {
  Value v = Value::object();
  v.set("min", Value::of_number(lo));
  v.set("max", Value::of_number(hi));
  return v;
}

void add_capabilities(Report &r, const OpticsCapabilities &caps) {
  Value v = Value::object();
  v.set("zoom_supported", Value::of_boolean(caps.zoom_supported));
  v.set("focus_supported", Value::of_boolean(caps.focus_supported));
  v.set("continuous_focus_supported", Value::of_boolean(caps.continuous_focus_supported));
  v.set("installation_focus_supported", Value::of_boolean(caps.installation_focus_supported));
  v.set("autofocus_supported", Value::of_boolean(caps.autofocus_supported));
  std::string words;
  auto add = [&words](bool on, const char *word) {
    if (on) words += (words.empty() ? "" : ", ") + std::string(word);
  };
  add(caps.zoom_supported, "zoom");
  add(caps.continuous_focus_supported, "continuous focus");
  add(caps.installation_focus_supported, "installation focus");
  add(caps.focus_supported && !caps.continuous_focus_supported &&
          !caps.installation_focus_supported,
      "focus");
  add(caps.autofocus_supported, "autofocus");
  group(r, "capabilities", std::move(v), words.empty() ? "no zoom, no focus" : words);
}

// One member of "daynight", as `daynight state|mode|controllable` prints it.
void daynight_member(Report &r, const std::string &member, Value v, std::string text) {
  group(r, "daynight", Value::object().set(member, std::move(v)), std::move(text),
        "daynight " + member);
}

}  // namespace

bool cmd_units(const Context &, const Args &args, Report &r, GError **error) {
  r.unit.reset();  // about every unit
  if (!no_args(args, error)) return false;
  gint32 n = dbus_opticsd_optics_get_nbr_of_optics(error);
  if (n < 0) return false;
  Value units = Value::array();
  for (gint32 i = 0; i < n; i++) {
    const std::string name = "unit " + std::to_string(i);
    Value entry = Value::object().set("unit", Value::of_integer(i));
    OpticsCapabilities caps;
    optics::Owned<GError> e;
    if (optics_get_capabilities(static_cast<guint32>(i), &caps, optics::out(e))) {
      Report one;
      add_capabilities(one, caps);
      const Field &f = one.fields().front();
      entry.set("capabilities", f.value);
      r.line(name + ": " + f.text);
    } else {
      entry.set("error", Value::error(e.get()));
      r.line(name + ": failed: " + e->message);
      r.problem(name + ": " + e->message);
    }
    units.push(std::move(entry));
  }
  if (n == 0) r.line("no optics units");
  r.value("units", std::move(units), "");
  return true;
}

bool cmd_caps(const Context &c, const Args &args, Report &r, GError **error) {
  OpticsCapabilities caps;
  if (!no_args(args, error) || !optics_get_capabilities(c.unit, &caps, error)) return false;
  add_capabilities(r, caps);
  return true;
}

bool cmd_zoom(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) {
    double z = 0;
    if (!optics_get_zoom(c.unit, &z, error)) return false;
    r.number("zoom", z);
    return true;
  }
  if (args[0] != "set") return usage(error, "zoom takes get or set VALUE");
  double target = 0, start = 0;
  if (!arg_count(args, 2, "zoom set VALUE", error) ||
      !parse_number(args[1], "zoom", &target, error))
    return false;
  if (c.wait && !optics_get_zoom(c.unit, &start, error)) return false;
  if (!optics_set_zoom(c.unit, target, error)) return false;
  return !c.wait || follow_zoom(c, start, target, r, error);
}

bool cmd_zoom_speed(const Context &c, const Args &args, Report &r, GError **error) {
  double s = 0;
  if (is_get(args)) {
    if (!optics_get_zoom_speed(c.unit, &s, error)) return false;
    r.number("zoom_speed", s);
    return true;
  }
  if (args[0] != "set") return usage(error, "zoom-speed takes get or set VALUE");
  return arg_count(args, 2, "zoom-speed set VALUE", error) &&
         parse_number(args[1], "zoom speed", &s, error) && optics_set_zoom_speed(c.unit, s, error);
}

bool cmd_trace_mode(const Context &c, const Args &args, Report &, GError **error) {
  gint32 mode = 0;
  return arg_count(args, 1, "trace-mode MODE", error) &&
         parse_name(args[0], Enumeration::TraceMode, "trace mode", &mode, error) &&
         optics_set_trace_mode(c.unit, static_cast<OpticsZoomTraceMode>(mode), error);
}

bool cmd_magnification(const Context &c, const Args &args, Report &r, GError **error) {
  double lo = 0, hi = 0;
  if (!no_args(args, error) || !optics_get_magnification_limits(c.unit, &lo, &hi, error))
    return false;
  group(r, "magnification", range(lo, hi), number_text(lo) + " to " + number_text(hi));
  return true;
}

bool cmd_zoom_stop(const Context &c, const Args &args, Report &, GError **error) {
  return no_args(args, error) && optics_stop_zoom(c.unit, error);
}

bool cmd_focus(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) {
    double f = 0;
    if (!optics_get_focus(c.unit, &f, error)) return false;
    r.number("focus", f);
    return true;
  }
  if (args[0] != "set") return usage(error, "focus takes get or set VALUE");
  double target = 0, start = 0;
  if (!arg_count(args, 2, "focus set VALUE", error) ||
      !parse_number(args[1], "focus", &target, error))
    return false;
  if (c.wait && !optics_get_focus(c.unit, &start, error)) return false;
  if (!optics_set_focus(c.unit, target, error)) return false;
  return !c.wait || follow_focus(c, start, target, "moving", r, error);
}

bool cmd_focus_window(const Context &c, const Args &args, Report &r, GError **error) {
  static const char *const keys[] = {"upper_left_x", "upper_left_y", "width", "height"};
  double w[4] = {0, 0, 0, 0};
  if (is_get(args)) {
    if (!optics_get_focus_window(c.unit, &w[0], &w[1], &w[2], &w[3], error)) return false;
    Value v = Value::object();
    for (int i = 0; i < 4; i++) v.set(keys[i], Value::of_number(w[i]));
    group(r, "focus_window", std::move(v),
          number_text(w[0]) + ", " + number_text(w[1]) + ", " + number_text(w[2]) + " x " +
              number_text(w[3]));
    return true;
  }
  if (args[0] != "set") return usage(error, "focus-window takes get or set X Y WIDTH HEIGHT");
  if (!arg_count(args, 5, "focus-window set X Y WIDTH HEIGHT", error)) return false;
  for (int i = 0; i < 4; i++)
    if (!parse_number(args[i + 1], label_of(keys[i]).c_str(), &w[i], error)) return false;
  return optics_set_focus_window(c.unit, w[0], w[1], w[2], w[3], error);
}

bool cmd_focus_search(const Context &c, const Args &args, Report &r, GError **error) {
  double start = 0;
  if (!no_args(args, error)) return false;
  if (c.wait && !optics_get_focus(c.unit, &start, error)) return false;
  if (!optics_perform_focus_search(c.unit, error)) return false;
  return !c.wait || follow_focus(c, start, -1, "searching", r, error);
}

bool cmd_autofocus(const Context &c, const Args &args, Report &r, GError **error) {
  gboolean on = FALSE;
  if (args.empty() || (args.size() == 1 && args[0] == "status")) {
    if (!optics_get_continuous_autofocus_enabled_status(c.unit, &on, error)) return false;
    r.boolean("autofocus", on, on ? "on" : "off");
    return true;
  }
  return arg_count(args, 1, "autofocus on|off|status", error) &&
         parse_switch(args[0], &on, error) && optics_enable_continuous_autofocus(c.unit, on, error);
}

namespace {

// Commands that switch one thing on or off.
template <gboolean (*F)(guint32, gboolean, GError **)>
bool switch_command(const Context &c, const Args &args, GError **error) {
  gboolean on = FALSE;
  return arg_count(args, 1, "on|off", error) && parse_switch(args[0], &on, error) &&
         F(c.unit, on, error);
}

// Commands that set one number.
template <gboolean (*F)(guint32, gdouble, GError **)>
bool number_command(const Context &c, const Args &args, GError **error) {
  double v = 0;
  return arg_count(args, 1, "VALUE", error) && parse_number(args[0], "value", &v, error) &&
         F(c.unit, v, error);
}

}  // namespace

bool cmd_spotfocus(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<optics_enable_spotfocus>(c, args, error);
}
bool cmd_near_limit(const Context &c, const Args &args, Report &, GError **error) {
  return number_command<optics_set_focus_near_limit>(c, args, error);
}
bool cmd_far_limit(const Context &c, const Args &args, Report &, GError **error) {
  return number_command<optics_set_focus_far_limit>(c, args, error);
}
bool cmd_dome_compensation(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<optics_set_dome_compensation>(c, args, error);
}
bool cmd_assisted_autofocus(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<optics_set_assisted_autofocus>(c, args, error);
}
bool cmd_ir_compensation(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<optics_enable_ir_compensation>(c, args, error);
}
bool cmd_fbc(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<optics_enable_FBC>(c, args, error);
}
bool cmd_focus_stop(const Context &c, const Args &args, Report &, GError **error) {
  return no_args(args, error) && optics_stop_focus(c.unit, error);
}

bool cmd_dioptre(const Context &c, const Args &args, Report &r, GError **error) {
  double d = 0;
  if (args.empty() || (args[0] != "set" && args[0] != "to-focus"))
    return usage(error, "dioptre takes set VALUE or to-focus VALUE");
  if (!arg_count(args, 2, "dioptre set|to-focus VALUE", error) ||
      !parse_number(args[1], "dioptre", &d, error))
    return false;
  if (args[0] == "set") return optics_set_dioptre(c.unit, d, error);
  double f = 0;
  if (!optics_dioptre_to_generic_focus(c.unit, d, &f, error)) return false;
  r.number("dioptre", d);
  r.number("focus", f);
  return true;
}

bool cmd_focus_moving(const Context &c, const Args &args, Report &r, GError **error) {
  gboolean moving = FALSE;
  if (!no_args(args, error) || !optics_get_focus_moving(c.unit, &moving, error)) return false;
  r.boolean("focus_moving", moving);
  return true;
}

bool cmd_margin_dioptres(const Context &c, const Args &args, Report &r, GError **error) {
  double lo = 0, hi = 0;
  if (!no_args(args, error) ||
      !optics_get_uncompensated_margin_dioptre_limits(c.unit, &lo, &hi, error))
    return false;
  group(r, "margin_dioptres", range(lo, hi), number_text(lo) + " to " + number_text(hi));
  return true;
}

bool cmd_daynight(const Context &c, const Args &args, Report &r, GError **error) {
  const std::string what = args.empty() ? "" : args[0];
  if (what == "controllable") {
    if (!arg_count(args, 1, "daynight controllable", error)) return false;
    optics::Owned<GError> e;
    gboolean yes = optics_is_daynight_controllable(c.unit, optics::out(e));
    if (e) {
      g_propagate_error(error, e.release());
      return false;
    }
    daynight_member(r, "controllable", Value::of_boolean(yes), yes ? "yes" : "no");
    return true;
  }
  if (what == "state" && args.size() == 1) {
    OpticsDaynightState s;
    if (!optics_get_daynight_state(c.unit, &s, error)) return false;
    const std::string name = name_of(Enumeration::DaynightState, s);
    daynight_member(r, "state", Value::of_string(name), name);
    return true;
  }
  if (what == "mode" && args.size() == 1) {
    OpticsDaynightMode m;
    if (!optics_get_daynight_mode(c.unit, &m, error)) return false;
    const std::string name = name_of(Enumeration::DaynightMode, m);
    daynight_member(r, "mode", Value::of_string(name), name);
    return true;
  }
  gint32 v = 0;
  if (what == "state")
    return arg_count(args, 2, "daynight state [STATE]", error) &&
           parse_name(args[1], Enumeration::DaynightState, "day/night state", &v, error) &&
           optics_set_daynight_state(c.unit, static_cast<OpticsDaynightState>(v), error);
  if (what == "mode")
    return arg_count(args, 2, "daynight mode [MODE]", error) &&
           parse_name(args[1], Enumeration::DaynightMode, "day/night mode", &v, error) &&
           optics_set_daynight_mode(c.unit, static_cast<OpticsDaynightMode>(v), error);
  return usage(error, "daynight takes state [STATE], mode [MODE] or controllable");
}

bool cmd_calibrate(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && optics_calibrate(c.unit, error) &&
         (!c.wait || follow_reset(c, r, error));
}

namespace {

// The daemon refuses a reset while it is busy: the reset status tells why,
// so the report carries it and the message names it.
void explain_refused_reset(const Context &c, Report &r, optics::Owned<GError> &e) {
  OpticsResetStatus s;
  optics::Owned<GError> unread;  // without the status, the refusal stands as it came
  if (!optics_get_reset_status(c.unit, &s, optics::out(unread)) || s == OPTICS_RESET_STATUS_READY)
    return;
  const std::string name = name_of(Enumeration::ResetStatus, s);
  r.name("reset_status", name);
  const char *why = s == OPTICS_RESET_STATUS_PROGRESSING ? ", a calibration is running" : "";
  e.reset(g_error_new(e->domain, e->code, "%s: the reset status is %s%s", e->message, name.c_str(),
                      why));
}

}  // namespace

bool cmd_reset_positions(const Context &c, const Args &args, Report &r, GError **error) {
  gboolean sel[4] = {FALSE, FALSE, FALSE, FALSE};
  if (args.empty())
    return usage(error, "missing argument: reset-positions SELECTOR... (1 to 4, or all)");
  for (const std::string &a : args) {
    if (g_ascii_strcasecmp(a.c_str(), "all") == 0) {
      for (gboolean &s : sel) s = TRUE;
    } else if (a.size() == 1 && a[0] >= '1' && a[0] <= '4') {
      sel[a[0] - '1'] = TRUE;
    } else {
      return usage(error, "invalid selector '%s' (1 to 4, or all)", a.c_str());
    }
  }
  optics::Owned<GError> e;
  if (optics_reset_positions(c.unit, sel[0], sel[1], sel[2], sel[3], optics::out(e))) return true;
  if (g_error_matches(e.get(), OPTICS_ERROR, OPTICS_ERROR_RESET_POSITIONS))
    explain_refused_reset(c, r, e);
  g_propagate_error(error, e.release());
  return false;
}

bool cmd_camblock_status(const Context &c, const Args &args, Report &r, GError **error) {
  gint32 s = 0;
  if (!no_args(args, error) || !optics_get_camerablock_status(c.unit, &s, error)) return false;
  r.integer("camblock_status", s);
  return true;
}

bool cmd_reset_status(const Context &c, const Args &args, Report &r, GError **error) {
  OpticsResetStatus s;
  if (!no_args(args, error) || !optics_get_reset_status(c.unit, &s, error)) return false;
  r.name("reset_status", name_of(Enumeration::ResetStatus, s));
  return true;
}

bool cmd_fov(const Context &c, const Args &args, Report &r, GError **error) {
  double a[4] = {0, 0, 0, 0};
  if (!no_args(args, error) || !optics_get_fov_limits(c.unit, &a[0], &a[1], &a[2], &a[3], error))
    return false;
  Value v = Value::object();
  v.set("wide_horizontal", Value::of_number(a[0]));
  v.set("wide_vertical", Value::of_number(a[1]));
  v.set("tele_horizontal", Value::of_number(a[2]));
  v.set("tele_vertical", Value::of_number(a[3]));
  group(r, "fov", std::move(v),
        "wide " + number_text(a[0]) + " x " + number_text(a[1]) + ", tele " + number_text(a[2]) +
            " x " + number_text(a[3]) + " degrees");
  return true;
}

// ---- status ----

namespace {

// One item of `status`, read by a command's handler. A refusal for want of
// support is skipped with its reason; any other failure stands in place of
// the value, and the rest is still read.
void read_into(const Context &c, Report &r, const char *key, Handler read) {
  Report item;
  optics::Owned<GError> e;
  if (read(c, {}, item, optics::out(e))) {
    r.take_fields(std::move(item));
  } else if (g_error_matches(e.get(), OPTICS_ERROR, OPTICS_ERROR_NOT_SUPPORTED)) {
    r.skip(key, e.get());
  } else {
    r.fail(key, e.get());
  }
}

// All of "daynight" at once; with day/night not controllable its state and
// mode are skipped.
bool status_daynight(const Context &c, const Args &, Report &r, GError **error) {
  optics::Owned<GError> e;
  gboolean yes = optics_is_daynight_controllable(c.unit, optics::out(e));
  if (e) {
    g_propagate_error(error, e.release());
    return false;
  }
  Value v = Value::object().set("controllable", Value::of_boolean(yes));
  std::string text = std::string("controllable ") + (yes ? "yes" : "no");
  Report missing;
  if (!yes) {
    optics::Owned<GError> why;
    fail(optics::out(why), CTL_ERROR_NOT_CONTROLLABLE, "day/night is not controllable");
    missing.skip("daynight.state", why.get());
    missing.skip("daynight.mode", why.get());
  } else {
    OpticsDaynightState state;
    optics::Owned<GError> state_error;
    if (optics_get_daynight_state(c.unit, &state, optics::out(state_error))) {
      const std::string name = name_of(Enumeration::DaynightState, state);
      v.set("state", Value::of_string(name));
      text += ", state " + name;
    } else {
      missing.fail("daynight.state", state_error.get());
    }
    OpticsDaynightMode mode;
    optics::Owned<GError> mode_error;
    if (optics_get_daynight_mode(c.unit, &mode, optics::out(mode_error))) {
      const std::string name = name_of(Enumeration::DaynightMode, mode);
      v.set("mode", Value::of_string(name));
      text += ", mode " + name;
    } else {
      missing.fail("daynight.mode", mode_error.get());
    }
  }
  group(r, "daynight", std::move(v), text);
  r.take_fields(std::move(missing));
  return true;
}

}  // namespace

bool cmd_status(const Context &c, const Args &args, Report &r, GError **error) {
  if (!no_args(args, error)) return false;
  // A unit that does not exist is the caller's mistake, not a value to report.
  OpticsCapabilities caps;
  optics::Owned<GError> e;
  if (optics_get_capabilities(c.unit, &caps, optics::out(e))) {
    add_capabilities(r, caps);
  } else if (g_error_matches(e.get(), OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER)) {
    g_propagate_error(error, e.release());
    return false;
  } else {
    r.fail("capabilities", e.get());
  }
  read_into(c, r, "zoom", cmd_zoom);
  read_into(c, r, "zoom_speed", cmd_zoom_speed);
  read_into(c, r, "magnification", cmd_magnification);
  read_into(c, r, "focus", cmd_focus);
  read_into(c, r, "focus_window", cmd_focus_window);
  read_into(c, r, "autofocus", cmd_autofocus);
  read_into(c, r, "focus_moving", cmd_focus_moving);
  read_into(c, r, "margin_dioptres", cmd_margin_dioptres);
  read_into(c, r, "daynight", status_daynight);
  read_into(c, r, "camblock_status", cmd_camblock_status);
  read_into(c, r, "reset_status", cmd_reset_status);
  read_into(c, r, "fov", cmd_fov);
  return true;
}

}  // namespace opticsctl
