// SPDX-License-Identifier: LGPL-2.1-or-later
#include "handlers.h"

#include <iterator>
#include <memory>

#include "arguments.h"
#include "calls.h"
#include "errors.h"
#include "follow.h"
#include "names.h"
#include "optics.h"
#include "optics_lowlevel.h"
#include "pairs.h"

namespace opticsctl {

using namespace pairs;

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

// ---- Reads ----
//
// A reading command starts its calls in a batch, and the values land in a
// slot when each call ends; `status` and `units` start every read at once
// and put the slots in order afterwards.

using Reader = void (*)(const Context &, Calls &, Slot &);

void read_capabilities_of(Calls &calls, Slot &s, guint32 unit) {
  GetCapabilities::read(
      calls, s, [](Report &r, const OpticsCapabilities &caps) { add_capabilities(r, caps); }, unit);
}

void read_capabilities(const Context &c, Calls &calls, Slot &s) {
  read_capabilities_of(calls, s, c.unit);
}

void read_zoom(const Context &c, Calls &calls, Slot &s) {
  GetZoom::read(
      calls, s, [](Report &r, double z) { r.number("zoom", z); }, c.unit);
}

void read_zoom_speed(const Context &c, Calls &calls, Slot &s) {
  GetZoomSpeed::read(
      calls, s, [](Report &r, double v) { r.number("zoom_speed", v); }, c.unit);
}

void read_magnification(const Context &c, Calls &calls, Slot &s) {
  GetMagnification::read(
      calls, s,
      [](Report &r, double lo, double hi) {
        group(r, "magnification", range(lo, hi), number_text(lo) + " to " + number_text(hi));
      },
      c.unit);
}

void read_focus(const Context &c, Calls &calls, Slot &s) {
  GetFocus::read(
      calls, s, [](Report &r, double f) { r.number("focus", f); }, c.unit);
}

const char *const kWindowKeys[] = {"upper_left_x", "upper_left_y", "width", "height"};

void read_focus_window(const Context &c, Calls &calls, Slot &s) {
  GetFocusWindow::read(
      calls, s,
      [](Report &r, double x, double y, double w, double h) {
        const double values[] = {x, y, w, h};
        Value v = Value::object();
        for (int i = 0; i < 4; i++) v.set(kWindowKeys[i], Value::of_number(values[i]));
        group(r, "focus_window", std::move(v),
              number_text(x) + ", " + number_text(y) + ", " + number_text(w) + " x " +
                  number_text(h));
      },
      c.unit);
}

void read_autofocus(const Context &c, Calls &calls, Slot &s) {
  GetAutofocus::read(
      calls, s, [](Report &r, gboolean on) { r.boolean("autofocus", on, on ? "on" : "off"); },
      c.unit);
}

void read_focus_moving(const Context &c, Calls &calls, Slot &s) {
  GetFocusMoving::read(
      calls, s, [](Report &r, gboolean moving) { r.boolean("focus_moving", moving); }, c.unit);
}

void read_margin_dioptres(const Context &c, Calls &calls, Slot &s) {
  GetMarginDioptres::read(
      calls, s,
      [](Report &r, double lo, double hi) {
        group(r, "margin_dioptres", range(lo, hi), number_text(lo) + " to " + number_text(hi));
      },
      c.unit);
}

void read_camblock_status(const Context &c, Calls &calls, Slot &s) {
  GetCamblockStatus::read(
      calls, s, [](Report &r, gint32 v) { r.integer("camblock_status", v); }, c.unit);
}

void read_reset_status(const Context &c, Calls &calls, Slot &s) {
  GetResetStatus::read(
      calls, s,
      [](Report &r, OpticsResetStatus v) {
        r.name("reset_status", name_of(Enumeration::ResetStatus, v));
      },
      c.unit);
}

void read_fov(const Context &c, Calls &calls, Slot &s) {
  GetFov::read(
      calls, s,
      [](Report &r, double wh, double wv, double th, double tv) {
        Value v = Value::object();
        v.set("wide_horizontal", Value::of_number(wh));
        v.set("wide_vertical", Value::of_number(wv));
        v.set("tele_horizontal", Value::of_number(th));
        v.set("tele_vertical", Value::of_number(tv));
        group(r, "fov", std::move(v),
              "wide " + number_text(wh) + " x " + number_text(wv) + ", tele " + number_text(th) +
                  " x " + number_text(tv) + " degrees");
      },
      c.unit);
}

// All of "daynight", for `status`: whether it is controllable, then, only
// when it is, its state and mode at once, each failing in its own place.
struct DaynightParts {
  bool controllable = false;
  std::string state, mode;
  Slot state_read, mode_read;
};

void put_daynight(const DaynightParts &parts, Report &r) {
  Value v = Value::object().set("controllable", Value::of_boolean(parts.controllable));
  std::string text = std::string("controllable ") + (parts.controllable ? "yes" : "no");
  Report missing;
  if (!parts.controllable) {
    optics::Owned<GError> why;
    fail(optics::out(why), CTL_ERROR_NOT_CONTROLLABLE, "day/night is not controllable");
    missing.skip("daynight.state", why.get());
    missing.skip("daynight.mode", why.get());
  } else {
    if (parts.state_read.error) {
      missing.fail("daynight.state", in_words(parts.state_read.error.get()).get());
    } else {
      v.set("state", Value::of_string(parts.state));
      text += ", state " + parts.state;
    }
    if (parts.mode_read.error) {
      missing.fail("daynight.mode", in_words(parts.mode_read.error.get()).get());
    } else {
      v.set("mode", Value::of_string(parts.mode));
      text += ", mode " + parts.mode;
    }
  }
  group(r, "daynight", std::move(v), text);
  r.take_fields(std::move(missing));
}

void read_daynight(const Context &c, Calls &calls, Slot &s) {
  auto parts = std::make_shared<DaynightParts>();
  const guint32 unit = c.unit;
  read_daynight_controllable(calls, s, unit, [&calls, parts, unit](Report &, bool yes) {
    parts->controllable = yes;
    if (!yes) return;
    GetDaynightState::read(
        calls, parts->state_read,
        [parts](Report &, OpticsDaynightState v) {
          parts->state = name_of(Enumeration::DaynightState, v);
        },
        unit);
    GetDaynightMode::read(
        calls, parts->mode_read,
        [parts](Report &, OpticsDaynightMode v) {
          parts->mode = name_of(Enumeration::DaynightMode, v);
        },
        unit);
  });
  s.finish = [parts](Slot &done) {
    if (!done.error) put_daynight(*parts, done.report);
  };
}

// One read to its end, bounded by the run's deadline.
bool read_one(const Context &c, Reader read, Report &r, GError **error) {
  Slot s;
  {
    Calls calls(c.run);
    read(c, calls, s);
    calls.wait();
  }
  s.settle();
  if (s.error) {
    g_propagate_error(error, s.error.release());
    return false;
  }
  r.take_fields(std::move(s.report));
  return true;
}

// Whether the reads all failed, and for one of the causes that end every
// call alike (the same daemon absent, or no bus, whatever the bus library
// said of it): that is said once, not in every place.
bool failed_alike(const std::vector<const Slot *> &slots) {
  std::string cause;
  for (const Slot *s : slots) {
    if (!s->error) return false;
    optics::Owned<GError> plain = common_cause(s->error.get(), "");
    if (!plain) return false;
    const std::string what = plain->code == CTL_ERROR_NO_BUS ? "" : plain->message;
    if (s != slots.front() && what != cause) return false;
    cause = what;
  }
  return !slots.empty();
}

}  // namespace

bool cmd_units(const Context &c, const Args &args, Report &r, GError **error) {
  if (!no_args(args, error)) return false;
  // The library has no asynchronous unit count, but reads the count in the
  // check every call begins with, and keeps it: unit 0's capabilities bring
  // it, and then the other units' are read all at once.
  std::vector<Slot> slots(1);
  {
    Calls calls(c.run);
    read_capabilities_of(calls, slots[0], 0);
    calls.wait();
  }
  gint32 n = 0;
  const GError *first = slots[0].error.get();
  if (g_error_matches(first, OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER)) {
    n = 0;  // index 0 is not below the count
  } else if (first != nullptr && capabilities_list == nullptr) {
    // The capability cache comes with the first count read: without it, the
    // count itself failed and no unit can be named.
    g_propagate_error(error, slots[0].error.release());
    return false;
  } else {
    n = dbus_opticsd_optics_get_nbr_of_optics(error);  // known by now: no exchange
    if (n < 0) return false;
  }
  slots.resize(static_cast<size_t>(n));
  {
    Calls calls(c.run);
    for (gint32 i = 1; i < n; i++) read_capabilities_of(calls, slots[i], static_cast<guint32>(i));
    calls.wait();
  }
  std::vector<const Slot *> all;
  for (const Slot &s : slots) all.push_back(&s);
  if (failed_alike(all)) {
    g_propagate_error(error, slots[0].error.release());
    return false;
  }
  Value units = Value::array();
  for (gint32 i = 0; i < n; i++) {
    const std::string name = "unit " + std::to_string(i);
    Value entry = Value::object().set("unit", Value::of_integer(i));
    const Slot &s = slots[static_cast<size_t>(i)];
    if (!s.error) {
      const Field &f = s.report.fields().front();
      entry.set("capabilities", f.value);
      r.line(name + ": " + f.text);
    } else {
      const optics::Owned<GError> e = in_words(s.error.get());
      entry.set("error", Value::error(e.get()));
      r.line(name + ": " + (is_timed_out(e.get()) ? "" : "failed: ") + e->message, true);
    }
    units.push(std::move(entry));
  }
  if (n == 0) r.line("no optics units");
  r.value("units", std::move(units), "");
  return true;
}

bool cmd_caps(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, read_capabilities, r, error);
}

bool cmd_zoom(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) return read_one(c, read_zoom, r, error);
  if (args[0] != "set") return usage(error, "zoom takes get or set VALUE");
  double target = 0, start = 0;
  if (!arg_count(args, 2, "zoom set VALUE", error) ||
      !parse_number(args[1], "zoom", &target, error))
    return false;
  if (c.wait && !GetZoom::call(c.run, error, &start, c.unit)) return false;
  if (!SetZoom::call(c.run, error, c.unit, target)) return false;
  return !c.wait || follow_zoom(c, start, target, r, error);
}

bool cmd_zoom_speed(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) return read_one(c, read_zoom_speed, r, error);
  if (args[0] != "set") return usage(error, "zoom-speed takes get or set VALUE");
  double s = 0;
  return arg_count(args, 2, "zoom-speed set VALUE", error) &&
         parse_number(args[1], "zoom speed", &s, error) &&
         SetZoomSpeed::call(c.run, error, c.unit, s);
}

bool cmd_trace_mode(const Context &c, const Args &args, Report &, GError **error) {
  gint32 mode = 0;
  return arg_count(args, 1, "trace-mode MODE", error) &&
         parse_name(args[0], Enumeration::TraceMode, "trace mode", &mode, error) &&
         SetTraceMode::call(c.run, error, c.unit, static_cast<OpticsZoomTraceMode>(mode));
}

bool cmd_magnification(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, read_magnification, r, error);
}

bool cmd_zoom_stop(const Context &c, const Args &args, Report &, GError **error) {
  return no_args(args, error) && StopZoom::call(c.run, error, c.unit);
}

bool cmd_focus(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) return read_one(c, read_focus, r, error);
  if (args[0] != "set") return usage(error, "focus takes get or set VALUE");
  double target = 0, start = 0;
  if (!arg_count(args, 2, "focus set VALUE", error) ||
      !parse_number(args[1], "focus", &target, error))
    return false;
  if (c.wait && !GetFocus::call(c.run, error, &start, c.unit)) return false;
  if (!SetFocus::call(c.run, error, c.unit, target)) return false;
  return !c.wait || follow_focus(c, start, target, "moving", r, error);
}

bool cmd_focus_window(const Context &c, const Args &args, Report &r, GError **error) {
  if (is_get(args)) return read_one(c, read_focus_window, r, error);
  if (args[0] != "set") return usage(error, "focus-window takes get or set X Y WIDTH HEIGHT");
  if (!arg_count(args, 5, "focus-window set X Y WIDTH HEIGHT", error)) return false;
  double w[4] = {0, 0, 0, 0};
  for (int i = 0; i < 4; i++)
    if (!parse_number(args[i + 1], label_of(kWindowKeys[i]).c_str(), &w[i], error)) return false;
  return SetFocusWindow::call(c.run, error, c.unit, w[0], w[1], w[2], w[3]);
}

bool cmd_focus_search(const Context &c, const Args &args, Report &r, GError **error) {
  double start = 0;
  if (!no_args(args, error)) return false;
  if (c.wait && !GetFocus::call(c.run, error, &start, c.unit)) return false;
  if (!FocusSearch::call(c.run, error, c.unit)) return false;
  return !c.wait || follow_focus(c, start, -1, "searching", r, error);
}

bool cmd_autofocus(const Context &c, const Args &args, Report &r, GError **error) {
  if (args.empty() || (args.size() == 1 && args[0] == "status"))
    return read_one(c, read_autofocus, r, error);
  gboolean on = FALSE;
  return arg_count(args, 1, "autofocus on|off|status", error) &&
         parse_switch(args[0], &on, error) && EnableAutofocus::call(c.run, error, c.unit, on);
}

namespace {

// Commands that switch one thing on or off.
template <typename Switch>
bool switch_command(const Context &c, const Args &args, GError **error) {
  gboolean on = FALSE;
  return arg_count(args, 1, "on|off", error) && parse_switch(args[0], &on, error) &&
         Switch::call(c.run, error, c.unit, on);
}

// Commands that set one number.
template <typename Set>
bool number_command(const Context &c, const Args &args, GError **error) {
  double v = 0;
  return arg_count(args, 1, "VALUE", error) && parse_number(args[0], "value", &v, error) &&
         Set::call(c.run, error, c.unit, v);
}

}  // namespace

bool cmd_spotfocus(const Context &c, const Args &args, Report &, GError **error) {
  return switch_command<EnableSpotfocus>(c, args, error);
}
bool cmd_near_limit(const Context &c, const Args &args, Report &, GError **error) {
  return number_command<SetNearLimit>(c, args, error);
}
bool cmd_far_limit(const Context &c, const Args &args, Report &, GError **error) {
  return number_command<SetFarLimit>(c, args, error);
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
  if (args.empty() || (args[0] != "set" && args[0] != "to-focus"))
    return usage(error, "dioptre takes set VALUE or to-focus VALUE");
  if (!arg_count(args, 2, "dioptre set|to-focus VALUE", error) ||
      !parse_number(args[1], "dioptre", &d, error))
    return false;
  if (args[0] == "set") return SetDioptre::call(c.run, error, c.unit, d);
  double f = 0;
  if (!DioptreToFocus::call(c.run, error, &f, c.unit, d)) return false;
  r.number("dioptre", d);
  r.number("focus", f);
  return true;
}

bool cmd_focus_moving(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, read_focus_moving, r, error);
}

bool cmd_margin_dioptres(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, read_margin_dioptres, r, error);
}

namespace {

void read_controllable(const Context &c, Calls &calls, Slot &s) {
  read_daynight_controllable(calls, s, c.unit, [](Report &r, bool yes) {
    daynight_member(r, "controllable", Value::of_boolean(yes), yes ? "yes" : "no");
  });
}

void read_state(const Context &c, Calls &calls, Slot &s) {
  GetDaynightState::read(
      calls, s,
      [](Report &r, OpticsDaynightState v) {
        const std::string name = name_of(Enumeration::DaynightState, v);
        daynight_member(r, "state", Value::of_string(name), name);
      },
      c.unit);
}

void read_mode(const Context &c, Calls &calls, Slot &s) {
  GetDaynightMode::read(
      calls, s,
      [](Report &r, OpticsDaynightMode v) {
        const std::string name = name_of(Enumeration::DaynightMode, v);
        daynight_member(r, "mode", Value::of_string(name), name);
      },
      c.unit);
}

}  // namespace

bool cmd_daynight(const Context &c, const Args &args, Report &r, GError **error) {
  const std::string what = args.empty() ? "" : args[0];
  if (what == "controllable")
    return arg_count(args, 1, "daynight controllable", error) &&
           read_one(c, read_controllable, r, error);
  if (what == "state" && args.size() == 1) return read_one(c, read_state, r, error);
  if (what == "mode" && args.size() == 1) return read_one(c, read_mode, r, error);
  gint32 v = 0;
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
  return no_args(args, error) && Calibrate::call(c.run, error, c.unit) &&
         (!c.wait || follow_reset(c, r, error));
}

namespace {

// The daemon refuses a reset while it is busy: the reset status tells why,
// so the report carries it and the message names it.
void explain_refused_reset(const Context &c, Report &r, optics::Owned<GError> &e) {
  OpticsResetStatus s;
  optics::Owned<GError> unread;  // without the status, the refusal stands as it came
  if (!GetResetStatus::call(c.run, optics::out(unread), &s, c.unit) ||
      s == OPTICS_RESET_STATUS_READY)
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
  if (ResetPositions::call(c.run, optics::out(e), c.unit, sel[0], sel[1], sel[2], sel[3]))
    return true;
  if (g_error_matches(e.get(), OPTICS_ERROR, OPTICS_ERROR_RESET_POSITIONS))
    explain_refused_reset(c, r, e);
  g_propagate_error(error, e.release());
  return false;
}

bool cmd_camblock_status(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, read_camblock_status, r, error);
}

bool cmd_reset_status(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, read_reset_status, r, error);
}

bool cmd_fov(const Context &c, const Args &args, Report &r, GError **error) {
  return no_args(args, error) && read_one(c, read_fov, r, error);
}

// ---- status ----

namespace {

// The items of `status` after the capabilities, in the order they are printed.
struct StatusItem {
  const char *key;
  Reader read;
};

const StatusItem kStatusItems[] = {
    {"zoom", read_zoom},
    {"zoom_speed", read_zoom_speed},
    {"magnification", read_magnification},
    {"focus", read_focus},
    {"focus_window", read_focus_window},
    {"autofocus", read_autofocus},
    {"focus_moving", read_focus_moving},
    {"margin_dioptres", read_margin_dioptres},
    {"daynight", read_daynight},
    {"camblock_status", read_camblock_status},
    {"reset_status", read_reset_status},
    {"fov", read_fov},
};

// A refusal for want of support is skipped with its reason; any other
// failure stands in place of the value.
void place(Report &r, const char *key, Slot &s) {
  if (!s.error) {
    r.take_fields(std::move(s.report));
  } else if (g_error_matches(s.error.get(), OPTICS_ERROR, OPTICS_ERROR_NOT_SUPPORTED)) {
    r.skip(key, s.error.get());
  } else {
    r.fail(key, in_words(s.error.get()).get());
  }
}

}  // namespace

bool cmd_status(const Context &c, const Args &args, Report &r, GError **error) {
  if (!no_args(args, error)) return false;
  Slot caps;
  std::vector<Slot> items(std::size(kStatusItems));
  {
    Calls calls(c.run);
    // The capabilities first: every read below begins with them, and once
    // the library holds them none of the reads asks the daemons again.
    read_capabilities(c, calls, caps);
    calls.wait();
    // A unit that does not exist is the caller's mistake, not a value to report.
    if (g_error_matches(caps.error.get(), OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER)) {
      g_propagate_error(error, caps.error.release());
      return false;
    }
    for (size_t i = 0; i < items.size(); i++) kStatusItems[i].read(c, calls, items[i]);
    calls.wait();
  }
  std::vector<const Slot *> all{&caps};
  for (Slot &s : items) {
    s.settle();
    all.push_back(&s);
  }
  if (failed_alike(all)) {
    g_propagate_error(error, caps.error.release());
    return false;
  }
  place(r, "capabilities", caps);
  for (size_t i = 0; i < items.size(); i++) place(r, kStatusItems[i].key, items[i]);
  return true;
}

}  // namespace opticsctl
