// SPDX-License-Identifier: LGPL-2.1-or-later
// The exchange table: what each operation calls, bare and through the library.
#include "operations.h"

#include <cstdio>
#include <set>
#include <utility>

#include "optics.h"

namespace optics_bench {

namespace {

// The rows use two services: zoom, FBC, day/night and driver status go to kOpticsd at kUnit0,
// focus and field of view to kPixd0 at a path each.
constexpr char kOpticsd[] = "com.vorn.Optics2";
constexpr char kUnit0[] = "/com/vorn/Optics0";
constexpr char kPixd0[] = "com.vorn.Pixd1.ch0";
constexpr char kFocus0[] = "/com/vorn/Pixd1/ch0/Focus";
constexpr char kFov0[] = "/com/vorn/Pixd1/ch0/FieldOfView";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

// Sets only what describes the operation. The measured fields keep their -1 until check fills them
// in, and main leaves out operations whose exchanges are still negative.
Operation make(const char *function, std::string shown, bool (*library)(GError **),
               std::vector<Exchange> raw, int wanted) {
  Operation op;
  op.function = function;
  op.shown = std::move(shown);
  op.library = library;
  op.raw = std::move(raw);
  op.wanted = wanted;
  return op;
}

// GDBus takes a null parameter value as an empty tuple, so raw_call can call parameters() for each
// exchange without a special case.
GVariant *no_parameters() { return nullptr; }

// The library side of each operation, on unit 0 of the standard device: a
// zoom lens (maximum magnification 10) with continuous focus.
bool get_capabilities(GError **e) {
  OpticsCapabilities caps;
  return optics_get_capabilities(0, &caps, e);
}
bool get_zoom(GError **e) {
  gdouble zoom;
  return optics_get_zoom(0, &zoom, e);
}
// The raw row sends 5.5 for this 0.5, halfway between magnification 1 and 10: 1 + 0.5 * 9. check
// compares parameters, so the two values must change together.
bool set_zoom(GError **e) { return optics_set_zoom(0, 0.5, e); }
bool get_focus(GError **e) {
  gdouble focus;
  return optics_get_focus(0, &focus, e);
}
bool get_focus_window(GError **e) {
  gdouble x, y, w, h;
  return optics_get_focus_window(0, &x, &y, &w, &h, e);
}
bool enable_continuous_autofocus(GError **e) {
  return optics_enable_continuous_autofocus(0, TRUE, e);
}
// Switching off keeps the maximum magnification, and so set_zoom's value, as it is.
bool enable_fbc(GError **e) { return optics_enable_FBC(0, FALSE, e); }
bool get_daynight_state(GError **e) {
  OpticsDaynightState state;
  return optics_get_daynight_state(0, &state, e);
}
bool get_camerablock_status(GError **e) {
  gint32 status;
  return optics_get_camerablock_status(0, &status, e);
}
bool get_fov_limits(GError **e) {
  gdouble wh, wv, th, tv;
  return optics_get_fov_limits(0, &wh, &wv, &th, &tv, e);
}

// The parameters of the raw side, built per call as the library builds them.
GVariant *magnification_5_5() { return g_variant_new("(d)", 5.5); }
// Properties.Get takes the interface that owns the property and then its name, while the call
// itself is addressed to the Properties interface.
GVariant *focus_window_property() {
  return g_variant_new("(ss)", "com.vorn.ContinuousFocus", "FocusWindow");
}
// g_variant_new returns a floating reference, which the call consumes. That is why the table holds
// functions and not ready-made values: a stored one could not be sent twice.
GVariant *true_flag() { return g_variant_new("(b)", TRUE); }
GVariant *false_flag() { return g_variant_new("(b)", FALSE); }
GVariant *fbc_supported_property() {
  return g_variant_new("(ss)", "com.vorn.Focus1", "FBCSupported");
}
GVariant *max_magnification_property() {
  return g_variant_new("(ss)", "com.vorn.Zoom1", "MaxMagnification");
}
GVariant *fov_names() {
  // The ^as format reads up to the closing nullptr, so it must stay. The order of the names
  // matters as well, since it is part of the parameters check compares.
  static const gchar *const names[] = {"WideHorizontal", "WideVertical", "TeleHorizontal",
                                       "TeleVertical", nullptr};
  return g_variant_new("(s^as)", "com.vorn.FieldOfView", names);
}

}  // namespace

std::vector<Operation> operations() {
  const char *zoom1 = "com.vorn.Zoom1", *focus1 = "com.vorn.Focus1";
  const char *continuous = "com.vorn.ContinuousFocus";
  std::vector<Operation> ops;
  // Once warm, this call should reach the bus not at all, so its raw side is empty and check skips
  // the raw calls for it.
  ops.push_back(
      make("optics_get_capabilities", "optics_get_capabilities (warm)", get_capabilities, {}, 0));
  ops.push_back(make("optics_get_zoom", "optics_get_zoom", get_zoom,
                     {{kOpticsd, kUnit0, zoom1, "GetMagnification", no_parameters}}, 1));
  ops.push_back(make("optics_set_zoom", "optics_set_zoom(0.5)", set_zoom,
                     {{kOpticsd, kUnit0, zoom1, "SetMagnification", magnification_5_5}}, 1));
  ops.push_back(make("optics_get_focus", "optics_get_focus", get_focus,
                     {{kPixd0, kFocus0, continuous, "GetLegacyFocusPosition", no_parameters}}, 1));
  ops.push_back(make("optics_get_focus_window", "optics_get_focus_window", get_focus_window,
                     {{kPixd0, kFocus0, kProperties, "Get", focus_window_property}}, 1));
  // Two exchanges for one call. Their order counts: check compares the logs position by position.
  ops.push_back(make("optics_enable_continuous_autofocus",
                     "optics_enable_continuous_autofocus(TRUE)", enable_continuous_autofocus,
                     {{kPixd0, kFocus0, continuous, "SetEnabled", true_flag},
                      {kPixd0, kFocus0, continuous, "Search", no_parameters}},
                     2));
  // The longest row: it asks whether FBC is supported, sets it, then reads the maximum
  // magnification again.
  ops.push_back(make("optics_enable_FBC", "optics_enable_FBC(FALSE)", enable_fbc,
                     {{kOpticsd, kUnit0, kProperties, "Get", fbc_supported_property},
                      {kOpticsd, kUnit0, focus1, "SetFBCEnabled", false_flag},
                      {kOpticsd, kUnit0, kProperties, "Get", max_magnification_property}},
                     3));
  ops.push_back(make("optics_get_daynight_state", "optics_get_daynight_state", get_daynight_state,
                     {{kOpticsd, kUnit0, "com.vorn.DayNight1", "GetDayNight", no_parameters}}, 1));
  ops.push_back(
      make("optics_get_camerablock_status", "optics_get_camerablock_status", get_camerablock_status,
           {{kOpticsd, kUnit0, "com.vorn.Optics2", "GetDriverStatus", no_parameters}}, 1));
  ops.push_back(make("optics_get_fov_limits", "optics_get_fov_limits", get_fov_limits,
                     {{kPixd0, kFov0, "com.vorn.ExtendedProperties", "GetMany", fov_names}}, 1));
  return ops;
}

// Null means not held, and raw_call chooses its connection by that. GIO shares one system-bus
// connection per process, so a reference here keeps it open between calls.
optics::Owned<GDBusConnection> held_bus;

bool hold_bus(bool hold) {
  // Asking again while the bus is held changes nothing, so callers can ask for it without knowing
  // the present state.
  if (hold && held_bus == nullptr) {
    optics::Owned<GError> error;
    held_bus.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, optics::out(error)));
    if (held_bus == nullptr) {
      fprintf(stderr, "system bus: %s\n", error->message);
      return false;
    }
  }
  if (!hold) held_bus.reset();
  return true;
}

// Stops at the first exchange that fails. An empty list succeeds without touching the bus.
bool raw_call(const Operation &op, GError **error) {
  for (const Exchange &x : op.raw) {
    // Without a held connection, this exchange's own reference is the only one.
    optics::Owned<GDBusConnection> own(
        held_bus != nullptr ? nullptr : g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, error));
    GDBusConnection *bus = held_bus != nullptr ? held_bus.get() : own.get();
    if (bus == nullptr) return false;
    // The -1 selects GDBus's default timeout, and the null reply type accepts a reply of any type.
    optics::Owned<GVariant> reply(g_dbus_connection_call_sync(
        bus, x.destination, x.path, x.interface, x.member, x.parameters(), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error));
    own.reset();
    if (reply == nullptr) return false;
  }
  return true;
}

// Each measured stretch is bracketed by reset() and log(), so a log holds only the calls made in
// between.
Control control;

namespace {

std::string describe(const LoggedCall &c) {
  return c.destination + " " + c.path + " " + c.interface + "." + c.member + " " + c.params;
}

// The sender is left out: the two sides are compared by what they ask, not by which connection
// asks.
bool same_exchange(const LoggedCall &a, const LoggedCall &b) {
  return a.destination == b.destination && a.path == b.path && a.interface == b.interface &&
         a.member == b.member && a.params == b.params;
}

// The bus gives each connection its own unique name, so distinct senders count the connections
// that made at least one call.
double distinct_senders(const std::vector<LoggedCall> &log) {
  std::set<std::string> senders;
  for (const LoggedCall &c : log) senders.insert(c.sender);
  return static_cast<double>(senders.size());
}

// Calls `n` times, dropping any error: the check has tried one call already.
template <typename F>
void repeat(int n, F call) {
  for (int i = 0; i < n; i++) {
    optics::Owned<GError> error;
    call(optics::out(error));
  }
}
}  // namespace

void check(Operation &op, int calls) {
  auto library = [&](GError **error) { return op.library(error); };
  auto raw = [&](GError **error) { return raw_call(op, error); };
  hold_bus(true);
  optics::Owned<GError> error;
  // This first try warms the caches and finds failures early. On failure exchanges stays -1, which
  // keeps the operation out of the benchmarks.
  if (!op.library(optics::out(error)) || (!op.raw.empty() && !raw_call(op, optics::out(error)))) {
    op.problem = error->message;
    return;
  }
  control.reset();
  repeat(calls, library);
  const std::vector<LoggedCall> lib_log = control.log();
  // With 100 calls, 300 logged exchanges give 3. A fraction would mean that the calls did not all
  // cost the same.
  op.exchanges = static_cast<double>(lib_log.size()) / calls;
  control.reset();
  repeat(1, raw);
  const std::vector<LoggedCall> raw_log = control.log();
  // The library's log must be the raw one repeated once per call. If the raw log is empty, this
  // demands an empty library log too, so the loop below never takes a remainder by zero.
  bool same = lib_log.size() == raw_log.size() * static_cast<size_t>(calls);
  for (size_t i = 0; same && i < lib_log.size(); i++)
    same = same_exchange(lib_log[i], raw_log[i % raw_log.size()]);
  if (!same) {
    op.problem = "the raw exchanges are not the library's";
    fprintf(stderr, "%s: the library's first exchanges:\n", op.shown.c_str());
    // Prints up to one line more than a raw call makes, enough to show an extra exchange without
    // listing all the repeats.
    for (size_t i = 0; i < lib_log.size() && i <= raw_log.size(); i++)
      fprintf(stderr, "  %s\n", describe(lib_log[i]).c_str());
    fprintf(stderr, "the raw exchanges:\n");
    for (const LoggedCall &c : raw_log) fprintf(stderr, "  %s\n", describe(c).c_str());
  }

  // Connections per call without a held reference: one per distinct sender.
  hold_bus(false);
  control.reset();
  repeat(calls, library);
  // A call that takes and drops a connection for each of its three exchanges shows 300 senders in
  // 100 calls, which gives 3.
  op.connections = distinct_senders(control.log()) / calls;
  control.reset();
  // With no raw exchanges the log stays empty after the reset, so raw_connections becomes 0 and
  // not -1.
  if (!op.raw.empty()) repeat(calls, raw);
  op.raw_connections = distinct_senders(control.log()) / calls;
  // Takes the reference back, so the check ends with the bus held, as it was for the counts above.
  hold_bus(true);
}

}  // namespace optics_bench
