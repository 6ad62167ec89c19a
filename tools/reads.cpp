// SPDX-License-Identifier: LGPL-2.1-or-later
#include "reads.h"

#include <memory>
#include <utility>

#include "errors.h"
#include "names.h"
#include "optics.h"
#include "pairs.h"

namespace opticsctl {

using namespace pairs;

namespace {

// A group of values under one key, with its text.
void group(Report &r, const std::string &key, Value v, std::string text, std::string label = "") {
  r.value(key, std::move(v), std::move(text), std::move(label));
}

// A bound that is not finite becomes null in its own member, so "min" and "max" are both present
// whatever the read gave.
Value range(double lo, double hi) {
  Value v = Value::object();
  v.set("min", Value::of_number(lo));
  v.set("max", Value::of_number(hi));
  return v;
}

// Writes the flags twice over: the object carries all five, true or false, while the text names
// only those that are on. The key is fixed here, so `units` and `status` get the same field.
void add_capabilities(Report &r, const OpticsCapabilities &caps) {
  Value v = Value::object();
  v.set("zoom_supported", Value::of_boolean(caps.zoom_supported));
  v.set("focus_supported", Value::of_boolean(caps.focus_supported));
  v.set("continuous_focus_supported", Value::of_boolean(caps.continuous_focus_supported));
  v.set("installation_focus_supported", Value::of_boolean(caps.installation_focus_supported));
  v.set("autofocus_supported", Value::of_boolean(caps.autofocus_supported));
  std::string words;
  auto add = [&words](bool on, const char *word) {
    // The comma goes before a word, and only when one is already there, so the list has no
    // separator at either end.
    if (on) words += (words.empty() ? "" : ", ") + std::string(word);
  };
  add(caps.zoom_supported, "zoom");
  add(caps.continuous_focus_supported, "continuous focus");
  add(caps.installation_focus_supported, "installation focus");
  // Plain "focus" is the fallback when neither finer kind is reported: focus and continuous focus
  // together read "continuous focus", focus by itself reads "focus".
  add(caps.focus_supported && !caps.continuous_focus_supported &&
          !caps.installation_focus_supported,
      "focus");
  add(caps.autofocus_supported, "autofocus");
  // No words means all five flags were off, since focus support alone would have added "focus".
  group(r, "capabilities", std::move(v), words.empty() ? "no zoom, no focus" : words);
}

// One member of "daynight", as `daynight state|mode|controllable` prints it.
void daynight_member(Report &r, const std::string &member, Value v, std::string text) {
  // The label is given because the key alone, "daynight", would not tell the text's reader which
  // member this is.
  group(r, "daynight", Value::object().set(member, std::move(v)), std::move(text),
        "daynight " + member);
}

// ---- Printers: each puts one read's out-values under its key ----

void number(Report &r, const std::string &key, double v) { r.number(key, v); }
void yes_no(Report &r, const std::string &key, gboolean v) { r.boolean(key, v); }
// The words change the text only; the document holds the same boolean as yes_no would set.
void on_off(Report &r, const std::string &key, gboolean v) { r.boolean(key, v, v ? "on" : "off"); }
void integer(Report &r, const std::string &key, gint32 v) { r.integer(key, v); }

void limits(Report &r, const std::string &key, double lo, double hi) {
  group(r, key, range(lo, hi), number_text(lo) + " to " + number_text(hi));
}

// The key goes unused, as add_capabilities sets its own; the parameter is there to fit the
// signature row() expects of a printer.
void capabilities(Report &r, const std::string &, const OpticsCapabilities &caps) {
  add_capabilities(r, caps);
}

void reset_status(Report &r, const std::string &key, OpticsResetStatus v) {
  r.name(key, name_of(Enumeration::ResetStatus, v));
}

// In the order of the values array in window(), which pairs the two by index; change both
// together.
const char *const kWindowKeys[] = {"upper_left_x", "upper_left_y", "width", "height"};

void window(Report &r, const std::string &key, double x, double y, double w, double h) {
  const double values[] = {x, y, w, h};
  Value v = Value::object();
  for (int i = 0; i < 4; i++) v.set(kWindowKeys[i], Value::of_number(values[i]));
  group(r, key, std::move(v),
        number_text(x) + ", " + number_text(y) + ", " + number_text(w) + " x " + number_text(h));
}

// Four doubles in the order the library's _finish gives them, wide pair before tele pair; the
// compiler cannot notice two of them swapped.
void fov(Report &r, const std::string &key, double wh, double wv, double th, double tv) {
  Value v = Value::object();
  v.set("wide_horizontal", Value::of_number(wh));
  v.set("wide_vertical", Value::of_number(wv));
  v.set("tele_horizontal", Value::of_number(th));
  v.set("tele_vertical", Value::of_number(tv));
  group(r, key, std::move(v),
        "wide " + number_text(wh) + " x " + number_text(wv) + ", tele " + number_text(th) + " x " +
            number_text(tv) + " degrees");
}

// The row is found as "daynight.state", but the value goes out as the member "state" of
// "daynight", so the key passed in is not used.
void daynight_state(Report &r, const std::string &, OpticsDaynightState v) {
  const std::string name = name_of(Enumeration::DaynightState, v);
  daynight_member(r, "state", Value::of_string(name), name);
}

void daynight_mode(Report &r, const std::string &, OpticsDaynightMode v) {
  const std::string name = name_of(Enumeration::DaynightMode, v);
  daynight_member(r, "mode", Value::of_string(name), name);
}

// A value that one pair of the library reads for the unit: `print(report,
// key, outs...)` at its end.
template <typename P, typename... Outs>
ValueRead row(std::string key, void (*print)(Report &, const std::string &, Outs...)) {
  // Outs is deduced from the printer, so its parameters must suit what the pair's _finish gives.
  // The inner lambda refers to the key held in this closure, so the ValueRead must outlive the
  // call; those in the static tables do.
  return {key, [key, print](const Context &c, Calls &calls, Slot &s) {
            P::read(
                calls, s, [&key, print](Report &r, const auto &...v) { print(r, key, v...); },
                c.unit);
          }};
}

// All of "daynight", for `status`: whether it is controllable, then, only
// when it is, its state and mode at once, each failing in its own place.
struct DaynightParts {
  // Also the value left when the question itself failed, but then the parts are never put into a
  // report.
  bool controllable = false;
  std::string state, mode;
  // Slots apart from the caller's, so that a failed state leaves the mode standing, and the other
  // way round.
  Slot state_read, mode_read;
};

// Builds the object from what is known and leaves out what is not. With the state read and the
// mode failed, the object has "controllable" and "state", the text is "controllable yes, state
// ..." and "daynight.mode" is a failed field of its own.
void put_daynight(const DaynightParts &parts, Report &r) {
  Value v = Value::object().set("controllable", Value::of_boolean(parts.controllable));
  std::string text = std::string("controllable ") + (parts.controllable ? "yes" : "no");
  // Kept aside so that the skipped and failed members follow the "daynight" field instead of
  // coming before it.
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

// A read in two steps. The state and mode calls start from the first call's callback, into the
// same batch, so the caller's one wait() has to cover them too. The parts are shared by the
// callbacks and s.finish, as they must outlive this function.
void read_daynight(const Context &c, Calls &calls, Slot &s) {
  auto parts = std::make_shared<DaynightParts>();
  const guint32 unit = c.unit;
  read_daynight_controllable(calls, s, unit, [&calls, parts, unit](Report &, bool yes) {
    parts->controllable = yes;
    // Neither call is made for a unit that is not controllable; put_daynight gives the reason for
    // both.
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
  // Put together only at the end, as state and mode may arrive in either order. If the first
  // question failed, its error stays in the slot and stands for the whole of "daynight".
  s.finish = [parts](Slot &done) {
    if (!done.error) put_daynight(*parts, done.report);
  };
}

void read_controllable(const Context &c, Calls &calls, Slot &s) {
  read_daynight_controllable(calls, s, c.unit, [](Report &r, bool yes) {
    daynight_member(r, "controllable", Value::of_boolean(yes), yes ? "yes" : "no");
  });
}

// clang-format off
const std::vector<ValueRead> kStatusReads = {
    row<GetCapabilities>("capabilities", capabilities),
    row<GetZoom>("zoom", number),
    row<GetZoomSpeed>("zoom_speed", number),
    row<GetMagnification>("magnification", limits),
    row<GetFocus>("focus", number),
    row<GetFocusWindow>("focus_window", window),
    row<GetAutofocus>("autofocus", on_off),
    row<GetFocusMoving>("focus_moving", yes_no),
    row<GetMarginDioptres>("margin_dioptres", limits),
    {"daynight", read_daynight},
    row<GetCamblockStatus>("camblock_status", integer),
    row<GetResetStatus>("reset_status", reset_status),
    row<GetFov>("fov", fov),
};

// The members of "daynight" alone, as `daynight state|mode|controllable` reads them.
const std::vector<ValueRead> kMemberReads = {
    row<GetDaynightState>("daynight.state", daynight_state),
    row<GetDaynightMode>("daynight.mode", daynight_mode),
    {"daynight.controllable", read_controllable},
};
// clang-format on

}  // namespace

// A reference to the one table, not a copy: cmd_watch tells a status key by comparing addresses
// with what find_read returned.
const std::vector<ValueRead> &status_reads() { return kStatusReads; }

const ValueRead *find_read(const std::string &key) {
  for (const auto *table : {&kStatusReads, &kMemberReads})
    for (const ValueRead &r : *table)
      if (r.key == key) return &r;
  return nullptr;
}

// Takes the unit as an argument, not from a Context, since `units` reads many units in one batch.
void read_capabilities_of(Calls &calls, Slot &s, guint32 unit) {
  GetCapabilities::read(
      calls, s, [](Report &r, const OpticsCapabilities &caps) { add_capabilities(r, caps); }, unit);
}

// `slots` must have room for reads.size() entries, and no pointer in `reads` may be null.
void read_all(const Context &c, const std::vector<const ValueRead *> &reads, Slot *slots) {
  {
    Calls calls(c.run);
    for (size_t i = 0; i < reads.size(); i++) reads[i]->start(c, calls, slots[i]);
    calls.wait();
  }
  // Only after the wait, because settling a read of several calls needs all its parts.
  for (size_t i = 0; i < reads.size(); i++) slots[i].settle();
}

// On failure `r` is left as it was. An unknown key is a programming error: it returns false with
// no error set.
bool read_one(const Context &c, const std::string &key, Report &r, GError **error) {
  const ValueRead *read = find_read(key);
  g_return_val_if_fail(read != nullptr, false);
  Slot s;
  read_all(c, {read}, &s);
  if (s.error) {
    g_propagate_error(error, s.error.release());
    return false;
  }
  r.take_fields(std::move(s.report));
  return true;
}

// The fields are moved out of the slot, but an error stays in it. The skipped reason is passed on
// as the library gave it; other errors go through in_words first.
void place(Report &r, const std::string &key, Slot &s) {
  if (!s.error) {
    r.take_fields(std::move(s.report));
  } else if (g_error_matches(s.error.get(), OPTICS_ERROR, OPTICS_ERROR_NOT_SUPPORTED)) {
    r.skip(key, s.error.get());
  } else {
    r.fail(key, in_words(s.error.get()).get());
  }
}

// Each cause is compared with the one before it, so one success, one error without a common cause
// or one different message gives false. An empty list is false too.
bool failed_alike(const std::vector<const Slot *> &slots) {
  std::string cause;
  for (const Slot *s : slots) {
    if (!s->error) return false;
    optics::Owned<GError> plain = common_cause(s->error.get(), "");
    if (!plain) return false;
    // Having no bus counts as one cause whatever the message says, so its text is dropped before
    // comparing.
    const std::string what = plain->code == CTL_ERROR_NO_BUS ? "" : plain->message;
    if (s != slots.front() && what != cause) return false;
    cause = what;
  }
  return !slots.empty();
}

}  // namespace opticsctl
