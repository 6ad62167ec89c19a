// SPDX-License-Identifier: LGPL-2.1-or-later
// The commands that read many values at once: every unit's capabilities,
// and every value of one unit.
#include "errors.h"
#include "handlers.h"
#include "optics_lowlevel.h"
#include "reads.h"

namespace opticsctl {

namespace {

bool no_args(const Args &args, GError **error) {
  if (!args.empty()) return usage(error, "unexpected argument '%s'", args[0].c_str());
  return true;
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

bool cmd_status(const Context &c, const Args &args, Report &r, GError **error) {
  if (!no_args(args, error)) return false;
  const std::vector<ValueRead> &reads = status_reads();
  std::vector<Slot> slots(reads.size());
  // The capabilities first: every read after them begins with them, and
  // once the library holds them none of the reads asks the daemons again.
  read_all(c, {&reads[0]}, &slots[0]);
  // A unit that does not exist is the caller's mistake, not a value to report.
  if (g_error_matches(slots[0].error.get(), OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER)) {
    g_propagate_error(error, slots[0].error.release());
    return false;
  }
  std::vector<const ValueRead *> rest;
  for (size_t i = 1; i < reads.size(); i++) rest.push_back(&reads[i]);
  read_all(c, rest, &slots[1]);
  std::vector<const Slot *> all;
  for (const Slot &s : slots) all.push_back(&s);
  if (failed_alike(all)) {
    g_propagate_error(error, slots[0].error.release());
    return false;
  }
  for (size_t i = 0; i < reads.size(); i++) place(r, reads[i].key, slots[i]);
  return true;
}

}  // namespace opticsctl
