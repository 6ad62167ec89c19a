// SPDX-License-Identifier: LGPL-2.1-or-later
// Reads every value of every optics unit at once, from the main context, on
// the C++ layer: one coroutine finds the units, then starts every read of
// every unit before it awaits the first; a deadline cancels what is still
// pending. Prints one line per value, or its error, in a fixed order.
//
//     optics-status-cxx [SECONDS]     the deadline, default 5
//
// Exit status: 0 when every value was read, 1 when any read failed or was
// cut off by the deadline, 2 for a bad argument.
#include <cstdio>
#include <optics.hpp>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr guint32 kMaxUnits = 10;  // the optics daemon numbers its units from 0 to 9

using Text = optics::Result<std::string>;

// One line of the report: a value of a unit (or the bus, with no unit) as text, or its error.
struct Line {
  std::optional<guint32> unit;
  std::string name;
  Text text;
};

std::string number(double v) {
  char buffer[G_ASCII_DTOSTR_BUF_SIZE];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return buffer;
}
std::string range(double lo, double hi) { return number(lo) + " to " + number(hi); }
std::string yes_no(bool v) { return v ? "yes" : "no"; }

template <size_t N>
std::string name_of(const char *const (&names)[N], int value) {
  return value >= 0 && static_cast<size_t>(value) < N ? names[value] : "unknown";
}
const char *const kDaynightStates[] = {"day", "night"};
const char *const kDaynightModes[] = {"on", "off", "auto"};
const char *const kResetStatuses[] = {"ready",       "progressing", "error:zoom", "error:focus",
                                      "temperature", "not_ready",   "cancelled"};

std::string capabilities_text(const optics::Capabilities &c) {
  std::string s;
  for (auto [has, name] : {std::pair{c.zoom_supported, "zoom"},
                           {c.continuous_focus_supported, "continuous focus"},
                           {c.installation_focus_supported, "installation focus"},
                           {c.autofocus_supported, "autofocus"}})
    if (has) s += (s.empty() ? "" : ", ") + std::string(name);
  return s.empty() ? "none" : s;
}

// A read in flight, turned into its text once it ends.
template <typename T, typename Show>
optics::Task<Text> read(optics::Operation<T> operation, Show show) {
  optics::Result<T> value = co_await std::move(operation);
  if (!value) co_return std::move(value).error();
  co_return show(*value);
}

enum class Needs { nothing, zoom, focus, continuous_focus };

// Each value: its name, what the unit must have for it, and how it is read.
struct Item {
  const char *name;
  Needs needs;
  optics::Task<Text> (*start)(guint32 unit, const optics::Cancellable &cancel);
};

const Item kItems[] = {
    {"zoom", Needs::zoom,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_zoom_async(u, c), number);
     }},
    {"zoom speed", Needs::zoom,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_zoom_speed_async(u, c), number);
     }},
    {"magnification", Needs::zoom,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_magnification_limits_async(u, c),
                   [](optics::MagnificationLimits l) { return range(l.min, l.max); });
     }},
    {"focus", Needs::focus,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_focus_async(u, c), number);
     }},
    {"focus window", Needs::focus,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_focus_window_async(u, c), [](optics::FocusWindow w) {
         return number(w.upper_left_x) + ", " + number(w.upper_left_y) + ", " + number(w.width) +
                " x " + number(w.height);
       });
     }},
    {"autofocus", Needs::continuous_focus,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_continuous_autofocus_enabled_status_async(u, c),
                   [](bool on) { return std::string(on ? "on" : "off"); });
     }},
    {"focus moving", Needs::focus,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_focus_moving_async(u, c), yes_no);
     }},
    {"margin dioptres", Needs::focus,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_uncompensated_margin_dioptre_limits_async(u, c),
                   [](optics::MarginDioptreLimits l) { return range(l.min, l.max); });
     }},
    {"daynight controllable", Needs::nothing,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::is_daynight_controllable_async(u, c), yes_no);
     }},
    {"daynight state", Needs::nothing,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_daynight_state_async(u, c),
                   [](optics::DaynightState s) { return name_of(kDaynightStates, s); });
     }},
    {"daynight mode", Needs::nothing,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_daynight_mode_async(u, c),
                   [](optics::DaynightMode m) { return name_of(kDaynightModes, m); });
     }},
    {"camblock status", Needs::nothing,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_camerablock_status_async(u, c),
                   [](std::int32_t s) { return std::to_string(s); });
     }},
    {"reset status", Needs::nothing,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_reset_status_async(u, c),
                   [](optics::ResetStatus s) { return name_of(kResetStatuses, s); });
     }},
    {"fov", Needs::nothing,
     [](guint32 u, const optics::Cancellable &c) {
       return read(optics::get_fov_limits_async(u, c), [](optics::FovLimits f) {
         return "wide " + number(f.wide_horizontal) + " x " + number(f.wide_vertical) + ", tele " +
                number(f.tele_horizontal) + " x " + number(f.tele_vertical);
       });
     }},
};

bool unit_has(const optics::Capabilities &c, Needs needs) {
  switch (needs) {
    case Needs::zoom:
      return c.zoom_supported;
    case Needs::focus:
      return c.focus_supported;
    case Needs::continuous_focus:
      return c.continuous_focus_supported;
    case Needs::nothing:
      break;
  }
  return true;
}

// The units are found one after the other: the first index refused as
// invalid is the end of the device. Their values are then all started at
// once, unless the deadline came first, and awaited in the order printed.
optics::Task<std::vector<Line>> read_status(const optics::Cancellable &cancel) {
  std::vector<Line> lines;
  // Held for the program's life, the connection is not opened anew per call.
  optics::Result<optics::Bus> bus = co_await optics::system_bus_async(cancel);
  if (!bus) {
    lines.push_back({std::nullopt, "system bus", std::move(bus).error()});
    co_return lines;
  }

  std::vector<optics::Capabilities> units;
  std::vector<size_t> capability_line;  // per unit, where its values go after it
  while (units.size() < kMaxUnits) {
    const guint32 unit = static_cast<guint32>(units.size());
    optics::Result<optics::Capabilities> caps =
        co_await optics::get_capabilities_async(unit, cancel);
    if (!caps && unit > 0 && caps.error() == OPTICS_ERROR_INVALID_PARAMETER) break;
    lines.push_back({unit, "capabilities", caps ? Text(capabilities_text(*caps)) : caps.error()});
    if (!caps) break;
    units.push_back(*caps);
  }
  if (cancel.is_cancelled()) co_return lines;

  struct Reading {
    guint32 unit;
    const Item *item;
    optics::Task<Text> text;
  };
  std::vector<Reading> readings;
  for (guint32 unit = 0; unit < units.size(); unit++)
    for (const Item &item : kItems)
      if (unit_has(units[unit], item.needs))
        readings.push_back({unit, &item, item.start(unit, cancel)});

  // Unit by unit, each capability line followed by that unit's values.
  std::vector<Line> ordered;
  size_t next = 0;
  for (Line &line : lines) {
    const guint32 unit = *line.unit;
    ordered.push_back(std::move(line));
    for (; next < readings.size() && readings[next].unit == unit; next++) {
      Text text = co_await readings[next].text;
      ordered.push_back({unit, readings[next].item->name, std::move(text)});
    }
  }
  co_return ordered;
}

int print(const std::vector<Line> &lines, bool timed_out, double deadline) {
  size_t failed = 0, pending = 0;
  for (const Line &line : lines) {
    if (line.unit) std::printf("unit %u ", *line.unit);
    if (line.text) {
      std::printf("%s: %s\n", line.name.c_str(), line.text->c_str());
    } else if (timed_out && line.text.error().is_cancelled()) {
      std::printf("%s: timed out\n", line.name.c_str());
      pending++;
    } else {
      std::printf("%s: failed: %s\n", line.name.c_str(), line.text.error().message().c_str());
      failed++;
    }
  }
  if (pending > 0)
    std::fprintf(stderr, "optics-status-cxx: %zu of %zu reads still pending after %g s\n", pending,
                 lines.size(), deadline);
  if (failed > 0)
    std::fprintf(stderr, "optics-status-cxx: %zu of %zu reads failed\n", failed, lines.size());
  return failed + pending > 0 ? 1 : 0;
}

// The deadline: whatever is still in flight ends at once, cancelled.
struct Deadline {
  const optics::Cancellable &cancel;
  bool passed = false;
  static gboolean pass(gpointer data) {
    auto *d = static_cast<Deadline *>(data);
    d->passed = true;
    d->cancel.cancel();
    return G_SOURCE_REMOVE;
  }
};

}  // namespace

int main(int argc, char **argv) {
  double seconds = 5;
  if (argc > 2 ||
      (argc == 2 && ((seconds = g_ascii_strtod(argv[1], nullptr)) <= 0 || seconds > 3600))) {
    std::fprintf(stderr,
                 "usage: %s [SECONDS]   (the deadline, above 0 and up to 3600, default 5)\n",
                 argv[0]);
    return 2;
  }
  const optics::Cancellable cancel;
  Deadline deadline{cancel};
  const guint source = g_timeout_add(static_cast<guint>(seconds * 1000), Deadline::pass, &deadline);

  optics::Task<std::vector<Line>> status = read_status(cancel);
  while (!status.done()) g_main_context_iteration(nullptr, TRUE);
  const std::vector<Line> lines = status.result();

  if (!deadline.passed) g_source_remove(source);
  return print(lines, deadline.passed, seconds);
}
