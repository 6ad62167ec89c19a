// The library against the bare bus: the time per call of each representative
// operation beside the raw g_dbus_connection_call_sync exchanges it makes
// (same members, same parameters, same simulator), with a held system-bus
// connection and without one; the exchanges per warm call from the
// simulator's log; the simulator's own time per call; and the resident-set
// growth over a long mix of library calls.
#include <benchmark/benchmark.h>
#include <gio/gio.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "glib_owners.h"
#include "optics.h"
#include "stage.h"

namespace {

using optics_bench::Control;
using optics_bench::LoggedCall;
using optics_bench::Stage;

constexpr char kOpticsd[] = "com.vorn.Optics2";
constexpr char kUnit0[] = "/com/vorn/Optics0";
constexpr char kPixd0[] = "com.vorn.Pixd1.ch0";
constexpr char kFocus0[] = "/com/vorn/Pixd1/ch0/Focus";
constexpr char kFov0[] = "/com/vorn/Pixd1/ch0/FieldOfView";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";

// One exchange as an application would write it against GDBus directly.
struct Exchange {
  const char *destination, *path, *interface, *member;
  GVariant *(*parameters)();  // a new floating tuple, or nullptr for none
};

struct Operation {
  const char *function;
  std::string shown;  // the call as the table names it
  bool (*library)(GError **error);
  std::vector<Exchange> raw;  // the floor: the library's exchanges, made bare
  int wanted;                 // exchanges a warm call should cost

  // Filled in by the check before the benchmarks.
  std::string problem;
  double exchanges = -1;    // per warm call, from the simulator's log
  double connections = -1;  // bus connections per call when not held (library)
  double raw_connections = -1;
};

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
GVariant *focus_window_property() {
  return g_variant_new("(ss)", "com.vorn.ContinuousFocus", "FocusWindow");
}
GVariant *true_flag() { return g_variant_new("(b)", TRUE); }
GVariant *false_flag() { return g_variant_new("(b)", FALSE); }
GVariant *fbc_supported_property() {
  return g_variant_new("(ss)", "com.vorn.Focus1", "FBCSupported");
}
GVariant *max_magnification_property() {
  return g_variant_new("(ss)", "com.vorn.Zoom1", "MaxMagnification");
}
GVariant *fov_names() {
  static const gchar *const names[] = {"WideHorizontal", "WideVertical", "TeleHorizontal",
                                       "TeleVertical", nullptr};
  return g_variant_new("(s^as)", "com.vorn.FieldOfView", names);
}

std::vector<Operation> operations() {
  const char *zoom1 = "com.vorn.Zoom1", *focus1 = "com.vorn.Focus1";
  const char *continuous = "com.vorn.ContinuousFocus";
  std::vector<Operation> ops;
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
  ops.push_back(make("optics_enable_continuous_autofocus",
                     "optics_enable_continuous_autofocus(TRUE)", enable_continuous_autofocus,
                     {{kPixd0, kFocus0, continuous, "SetEnabled", true_flag},
                      {kPixd0, kFocus0, continuous, "Search", no_parameters}},
                     2));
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

// The application's own reference to the system bus, or none.
optics::Owned<GDBusConnection> held_bus;

bool hold_bus(bool hold) {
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

// The raw exchanges of one operation: on the held connection, or, like the
// library without one, on a connection taken and released per exchange.
bool raw_call(const Operation &op, GError **error) {
  for (const Exchange &x : op.raw) {
    // Without a held connection, this exchange's own reference is the only one.
    optics::Owned<GDBusConnection> own(
        held_bus != nullptr ? nullptr : g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, error));
    GDBusConnection *bus = held_bus != nullptr ? held_bus.get() : own.get();
    if (bus == nullptr) return false;
    optics::Owned<GVariant> reply(g_dbus_connection_call_sync(
        bus, x.destination, x.path, x.interface, x.member, x.parameters(), nullptr,
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, error));
    own.reset();
    if (reply == nullptr) return false;
  }
  return true;
}

Control control;

std::string describe(const LoggedCall &c) {
  return c.destination + " " + c.path + " " + c.interface + "." + c.member + " " + c.params;
}

bool same_exchange(const LoggedCall &a, const LoggedCall &b) {
  return a.destination == b.destination && a.path == b.path && a.interface == b.interface &&
         a.member == b.member && a.params == b.params;
}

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

// Warms the operation up, reads its exchanges per warm call from the
// simulator's log and checks that the raw exchanges are exactly the library's.
void check(Operation &op, int calls) {
  auto library = [&](GError **error) { return op.library(error); };
  auto raw = [&](GError **error) { return raw_call(op, error); };
  hold_bus(true);
  optics::Owned<GError> error;
  if (!op.library(optics::out(error)) || (!op.raw.empty() && !raw_call(op, optics::out(error)))) {
    op.problem = error->message;
    return;
  }
  control.reset();
  repeat(calls, library);
  const std::vector<LoggedCall> lib_log = control.log();
  op.exchanges = static_cast<double>(lib_log.size()) / calls;
  control.reset();
  repeat(1, raw);
  const std::vector<LoggedCall> raw_log = control.log();
  bool same = lib_log.size() == raw_log.size() * static_cast<size_t>(calls);
  for (size_t i = 0; same && i < lib_log.size(); i++)
    same = same_exchange(lib_log[i], raw_log[i % raw_log.size()]);
  if (!same) {
    op.problem = "the raw exchanges are not the library's";
    fprintf(stderr, "%s: the library's first exchanges:\n", op.shown.c_str());
    for (size_t i = 0; i < lib_log.size() && i <= raw_log.size(); i++)
      fprintf(stderr, "  %s\n", describe(lib_log[i]).c_str());
    fprintf(stderr, "the raw exchanges:\n");
    for (const LoggedCall &c : raw_log) fprintf(stderr, "  %s\n", describe(c).c_str());
  }

  // Connections per call without a held reference: one per distinct sender.
  hold_bus(false);
  control.reset();
  repeat(calls, library);
  op.connections = distinct_senders(control.log()) / calls;
  control.reset();
  if (!op.raw.empty()) repeat(calls, raw);
  op.raw_connections = distinct_senders(control.log()) / calls;
  hold_bus(true);
}

// ---- Benchmarks ----

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double elapsed_ns(Clock::time_point since) {
  return std::chrono::duration<double, std::nano>(Clock::now() - since).count();
}

// One iteration is a library call and its raw exchanges, back to back in
// alternating order, each timed on its own: both sides see the same load
// of this shared machine, call by call.
void run_pair(benchmark::State &state, const Operation *op, bool held) {
  static std::string failure;
  static std::vector<double> lib_ns, raw_ns;
  lib_ns.clear();
  raw_ns.clear();
  hold_bus(held);
  control.reset();
  if (op->raw.empty()) {
    // No exchange to pair with: the plain loop, no clock read per call.
    optics::Owned<GError> error;
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
      if (!op->library(optics::out(error))) error.reset();
    state.counters["lib_ns"] = elapsed_ns(start) / static_cast<double>(state.iterations());
    return;
  }
  bool library_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; turn++) {
      const bool library = (turn == 0) == library_first;
      optics::Owned<GError> error;
      const Clock::time_point start = Clock::now();
      const bool ok = library ? op->library(optics::out(error)) : raw_call(*op, optics::out(error));
      (library ? lib_ns : raw_ns).push_back(elapsed_ns(start));
      if (!ok) {
        failure = op->shown + (library ? " (library): " : " (raw): ") +
                  (error ? error->message : "failed");
        state.SkipWithError(failure.c_str());
        break;
      }
    }
    if (state.error_occurred()) break;
    library_first = !library_first;
  }
  const optics_bench::Load load = control.load();
  // The median call of the repetition: a stall of this shared machine in
  // one call weighs no more than any other call.
  state.counters["lib_ns"] = median(lib_ns);
  state.counters["raw_ns"] = median(raw_ns);
  state.counters["sim_calls"] = static_cast<double>(load.calls);
  state.counters["sim_handling_ns"] = static_cast<double>(load.handling_ns);
  state.counters["sim_turnaround_ns"] = static_cast<double>(load.turnaround_ns);
}

std::string bench_name(const Operation &op, bool held) {
  return std::string(held ? "held/" : "unheld/") + op.function;
}

// Per benchmark: one entry per repetition.
struct Samples {
  std::vector<double> lib_ns, raw_ns, ratio;
  double sim_calls = 0, sim_handling_ns = 0, sim_turnaround_ns = 0;
  std::string error;
};

// Gathers every repetition quietly; the table is printed at the end.
class Collector : public benchmark::BenchmarkReporter {
 public:
  explicit Collector(size_t total) : total_(total), tty_(isatty(STDERR_FILENO)) {}
  bool ReportContext(const Context &) override { return true; }
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      Samples &s = samples[r.run_name.function_name];
      done_++;
      if (r.error_occurred) {
        s.error = r.error_message;
        continue;
      }
      auto counter = [&](const char *name) {
        auto it = r.counters.find(name);
        return it == r.counters.end() ? 0.0 : it->second.value;
      };
      s.lib_ns.push_back(counter("lib_ns"));
      s.raw_ns.push_back(counter("raw_ns"));
      if (counter("raw_ns") > 0) s.ratio.push_back(counter("lib_ns") / counter("raw_ns"));
      s.sim_calls += counter("sim_calls");
      s.sim_handling_ns += counter("sim_handling_ns");
      s.sim_turnaround_ns += counter("sim_turnaround_ns");
    }
    if (tty_) fprintf(stderr, "\r  %zu of %zu runs", done_, total_);
  }
  void Finalize() override {
    if (tty_) fprintf(stderr, "\n");
  }
  std::map<std::string, Samples> samples;

 private:
  size_t total_, done_ = 0;
  bool tty_;
};

// ---- Memory ----

long vm_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

struct Growth {
  long before_kib = -1, after_kib = -1;
  long calls = 0, failures = 0;
  double seconds = 0;
};

// Round-robin over the operations, after a warm-up.
Growth memory_growth(const std::vector<const Operation *> &mix, long calls, bool held) {
  Growth g;
  if (mix.empty() || calls <= 0) return g;
  hold_bus(held);
  optics::Owned<GError> error;
  auto call = [&](long i) {
    if (i % 10000 == 0) control.reset();  // keeps the simulator's log short
    if (!mix[static_cast<size_t>(i) % mix.size()]->library(optics::out(error))) {
      g.failures++;
      error.reset();
    }
  };
  for (long i = 0; i < std::max(2000L, calls / 100); i++) call(i);
  g.before_kib = vm_rss_kib();
  const auto start = std::chrono::steady_clock::now();
  const bool tty = isatty(STDERR_FILENO);
  for (long i = 0; i < calls; i++) {
    call(i);
    if (tty && (i + 1) % 10000 == 0) fprintf(stderr, "\r  %ld of %ld calls", i + 1, calls);
  }
  if (tty) fprintf(stderr, "\n");
  g.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g.after_kib = vm_rss_kib();
  g.calls = calls;
  hold_bus(true);
  return g;
}

// ---- Profiling under callgrind ----

__attribute__((noinline)) void profile_library(const Operation &op, long calls) {
  optics::Owned<GError> error;
  for (long i = 0; i < calls; i++)
    if (!op.library(optics::out(error))) error.reset();
}

__attribute__((noinline)) void profile_raw(const Operation &op, long calls) {
  optics::Owned<GError> error;
  for (long i = 0; i < calls; i++)
    if (!raw_call(op, optics::out(error))) error.reset();
}

// ---- The report ----

std::string fixed(double v, int decimals) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string exchanges_text(const Operation &op) {
  char buf[32];
  if (op.exchanges == static_cast<int>(op.exchanges))
    snprintf(buf, sizeof buf, "%d", static_cast<int>(op.exchanges));
  else
    snprintf(buf, sizeof buf, "%.2f", op.exchanges);
  std::string text = buf;
  if (op.exchanges != op.wanted) text += " (want " + std::to_string(op.wanted) + ")";
  return text;
}

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

struct Verdict {
  int ratios = 0, ratios_over = 0;
  bool counts_met = true;
};

// One line of the table; empty columns for what was not measured.
std::string table_line(const Operation &op, const std::map<std::string, Samples> &samples,
                       Verdict *verdict) {
  char buf[512];
  if (op.exchanges < 0) {
    snprintf(buf, sizeof buf, "%-40s (%s)", op.shown.c_str(), op.problem.c_str());
    return buf;
  }
  if (op.exchanges != op.wanted) verdict->counts_met = false;
  std::string line;
  snprintf(buf, sizeof buf, "%-40s %-5s", op.shown.c_str(), exchanges_text(op).c_str());
  line = buf;
  double calls = 0, handling = 0, turnaround = 0;
  for (bool held : {true, false}) {
    auto it = samples.find(bench_name(op, held));
    const Samples *s = it == samples.end() || it->second.lib_ns.empty() ? nullptr : &it->second;
    if (s != nullptr) {
      calls += s->sim_calls;
      handling += s->sim_handling_ns;
      turnaround += s->sim_turnaround_ns;
    }
    std::string lib = "-", raw = "-", ratio = "-", spread, conn;
    if (s != nullptr) lib = fixed(median(s->lib_ns) / 1000, 2);
    if (s != nullptr && !s->ratio.empty()) {
      raw = fixed(median(s->raw_ns) / 1000, 2);
      ratio = fixed(median(s->ratio), 3);
      spread = fixed(quantile(s->ratio, 0.25), 3) + "-" + fixed(quantile(s->ratio, 0.75), 3);
      if (held) {
        verdict->ratios++;
        if (median(s->ratio) > 1.05) verdict->ratios_over++;
      }
    }
    if (held) {
      snprintf(buf, sizeof buf, " | %9s %9s %6s %-11s", lib.c_str(), raw.c_str(), ratio.c_str(),
               spread.c_str());
    } else {
      conn = fixed(op.connections, 2) + "/" + (op.raw.empty() ? "-" : fixed(op.raw_connections, 2));
      snprintf(buf, sizeof buf, " | %9s %9s %6s %9s", lib.c_str(), raw.c_str(), ratio.c_str(),
               conn.c_str());
    }
    line += buf;
  }
  if (calls > 0)
    snprintf(buf, sizeof buf, " | %6.1f %6.1f", handling / calls / 1000, turnaround / calls / 1000);
  else
    snprintf(buf, sizeof buf, " | %6s %6s", "-", "-");
  line += buf;
  if (!op.problem.empty()) line += "  (" + op.problem + ")";
  return line;
}

void print_report(const std::vector<Operation> &ops, const std::map<std::string, Samples> &samples,
                  const Growth &growth, const Growth &unheld_growth, int repetitions) {
  printf("\nliboptics against the bare bus: microseconds per call, median of %d repetitions\n\n",
         repetitions);
  printf("%-40s %-5s | %-38s | %-36s | %s\n", "", "", "held connection", "no held connection",
         "simulator");
  printf("%-40s %-5s | %9s %9s %6s %-11s | %9s %9s %6s %9s | %6s %6s\n", "operation (unit 0)",
         "exch", "library", "raw", "ratio", "ratio IQR", "library", "raw", "ratio", "conn",
         "handle", "turn");
  Verdict verdict;
  for (const Operation &op : ops) printf("%s\n", table_line(op, samples, &verdict).c_str());

  double calls = 0, handling = 0, turnaround = 0, raw_held = 0, raw_exchanges = 0;
  for (const auto &entry : samples) {
    calls += entry.second.sim_calls;
    handling += entry.second.sim_handling_ns;
    turnaround += entry.second.sim_turnaround_ns;
  }
  for (const Operation &op : ops) {
    auto it = samples.find(bench_name(op, true));
    if (it == samples.end() || it->second.raw_ns.empty() || op.exchanges <= 0) continue;
    raw_held += median(it->second.raw_ns) / 1000 / op.exchanges;
    raw_exchanges += 1;
  }
  // Plain lines of the legend, so the table explains itself when quoted.
  static const char *const legend[] = {
      "exch: D-Bus exchanges per warm call, counted in the simulator's call log.",
      "library, raw: one library call, and the same exchanges made with bare",
      "  g_dbus_connection_call_sync (members and parameters checked equal in the log),",
      "  timed call by call in alternating turns; the median call of each repetition,",
      "  then the median over the repetitions.",
      "ratio: median over the repetitions of each one's library/raw (so not quite the",
      "  quotient of the two columns); IQR: its interquartile range.",
      "conn: bus connections opened per call without a held reference, library/raw",
      "  (distinct senders in the log).",
      "simulator: its own time per exchange in its process, in microseconds; handle: in its",
      "  thread; turn: from arrival in GDBus's worker thread to the reply queued.",
  };
  printf("\n");
  for (const char *line : legend) printf("%s\n", line);
  if (calls > 0 && raw_exchanges > 0)
    printf(
        "  Over all runs: %.0f exchanges, %.1f / %.1f us each, against %.1f us for a whole\n"
        "  raw exchange on a held connection.",
        calls, handling / calls / 1000, turnaround / calls / 1000, raw_held / raw_exchanges);
  printf("\n");
  printf("\nresident set over library calls, round robin over the operations above:\n");
  for (const Growth *g : {&growth, &unheld_growth}) {
    if (g->calls <= 0) continue;
    printf("  %8ld calls, %-19s %6ld KiB -> %6ld KiB, growth %5ld KiB (%.0f s, %ld failed)\n",
           g->calls, g == &growth ? "held connection:" : "no held connection:", g->before_kib,
           g->after_kib, g->after_kib - g->before_kib, g->seconds, g->failures);
  }

  printf("\ntargets:\n");
  if (verdict.ratios == 0)
    printf("  library/raw <= 1.05, held connection: nothing measured\n");
  else
    printf("  library/raw <= 1.05, held connection: %s (%d of %d operations over)\n",
           verdict.ratios_over == 0 ? "met" : "NOT met", verdict.ratios_over, verdict.ratios);
  printf("  exchange counts as wanted: %s\n", verdict.counts_met ? "met" : "NOT met");
  if (growth.calls > 0)
    printf("  resident-set growth under 1 MiB over %ld calls: %s\n", growth.calls,
           growth.after_kib - growth.before_kib < 1024 ? "met" : "NOT met");
}

long option_value(const char *arg, const char *name, long fallback) {
  const size_t n = strlen(name);
  if (strncmp(arg, name, n) != 0 || arg[n] != '=') return fallback;
  return std::strtol(arg + n + 1, nullptr, 10);
}

}  // namespace

int main(int argc, char **argv) {
  bool quick = false;
  long rss_calls = -1, rss_unheld_calls = -1, profile_calls = 20000;
  double min_time_arg = -1;
  std::string profile;
  std::vector<char *> bench_args = {argv[0]};
  std::vector<std::string> defaults;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (strncmp(argv[i], "--rss-calls=", 12) == 0) {
      rss_calls = option_value(argv[i], "--rss-calls", rss_calls);
    } else if (strncmp(argv[i], "--rss-unheld-calls=", 19) == 0) {
      rss_unheld_calls = option_value(argv[i], "--rss-unheld-calls", rss_unheld_calls);
    } else if (strncmp(argv[i], "--profile=", 10) == 0) {
      profile = argv[i] + 10;
    } else if (strncmp(argv[i], "--min-time=", 11) == 0) {
      min_time_arg = std::strtod(argv[i] + 11, nullptr);
    } else if (strncmp(argv[i], "--calls=", 8) == 0) {
      profile_calls = option_value(argv[i], "--calls", profile_calls);
    } else if (strcmp(argv[i], "--help") == 0) {
      printf(
          "usage: %s [--quick] [--min-time=SECONDS] [--rss-calls=N] [--rss-unheld-calls=N]\n"
          "       [--profile=FUNCTION [--calls=N]] [--benchmark_* flags]\n",
          argv[0]);
      return 0;
    }
  }
  if (rss_calls < 0) rss_calls = quick ? 20000 : 1000000;
  if (rss_unheld_calls < 0) rss_unheld_calls = quick ? 2000 : 20000;
  int repetitions = quick ? 5 : 25;
  double min_time = quick ? 0.03 : 0.15;  // seconds per repetition and exchange
  if (min_time_arg > 0) min_time = min_time_arg;
  for (int i = 1; i < argc; i++)
    repetitions = static_cast<int>(option_value(argv[i], "--benchmark_repetitions", repetitions));
  defaults = {"--benchmark_repetitions=" + std::to_string(repetitions),
              "--benchmark_min_warmup_time=0.01", "--benchmark_enable_random_interleaving=true"};
  for (std::string &d : defaults) bench_args.push_back(d.data());
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], "--benchmark_", 12) == 0) bench_args.push_back(argv[i]);

  // The bus and the simulator's process come first, while this process has no threads.
  Stage stage;
  std::string problem;
  if (!stage.start(OPTICS_BUS_CONFIG, &problem)) {
    fprintf(stderr, "cannot set the stage: %s\n", problem.c_str());
    return 1;
  }
  stage.serve_this_process();
  optics::Owned<GError> error;
  if (!control.connect(stage.address(), optics::out(error)) || !hold_bus(true)) {
    fprintf(stderr, "cannot reach the bus: %s\n", error ? error->message : "");
    return 1;
  }

  std::vector<Operation> ops = operations();
  fprintf(stderr, "checking exchanges...\n");
  for (Operation &op : ops) check(op, 100);

  int status = 0;
  if (!profile.empty()) {
    auto op = std::find_if(ops.begin(), ops.end(),
                           [&](const Operation &o) { return profile == o.function; });
    if (op == ops.end() || op->exchanges < 0) {
      fprintf(stderr, "no operation %s to profile\n", profile.c_str());
      status = 2;
    } else {
      hold_bus(true);
      auto time = [&](void (*f)(const Operation &, long)) {
        const auto start = std::chrono::steady_clock::now();
        f(*op, profile_calls);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                   .count() /
               profile_calls;
      };
      const double lib = time(profile_library), raw = time(profile_raw);
      printf("%s: %ld calls, library %.2f us, raw %.2f us per call\n", op->shown.c_str(),
             profile_calls, lib, raw);
    }
  } else {
    size_t runs = 0;
    for (const Operation &op : ops) {
      if (op.exchanges < 0) continue;
      for (bool held : {true, false}) {
        // As many calls per repetition for an operation of three exchanges as for one of one.
        benchmark::RegisterBenchmark(bench_name(op, held).c_str(), run_pair, &op, held)
            ->UseRealTime()
            ->MinTime(min_time * std::max(1.0, op.exchanges));
        runs += static_cast<size_t>(repetitions);
      }
    }
    int bench_argc = static_cast<int>(bench_args.size());
    benchmark::Initialize(&bench_argc, bench_args.data());
    fprintf(stderr, "benchmarks: %zu runs...\n", runs);
    Collector collector(std::max<size_t>(runs, 1));
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    std::vector<const Operation *> mix;
    for (const Operation &op : ops)
      if (op.problem.empty() && op.exchanges >= 0) mix.push_back(&op);
    fprintf(stderr, "resident set over %ld calls...\n", rss_calls);
    const Growth growth = memory_growth(mix, rss_calls, true);
    fprintf(stderr, "resident set over %ld calls without a held connection...\n", rss_unheld_calls);
    const Growth unheld_growth = memory_growth(mix, rss_unheld_calls, false);
    print_report(ops, collector.samples, growth, unheld_growth, repetitions);
  }

  // The bus goes away last, and our connection is told not to take us with it.
  hold_bus(true);
  g_dbus_connection_set_exit_on_close(held_bus.get(), FALSE);
  stage.stop();
  held_bus.reset();
  return status;
}
