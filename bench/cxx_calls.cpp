// SPDX-License-Identifier: LGPL-2.1-or-later
// optics.hpp against the C pairs it stands on, on a held connection with warm
// caches: one get_zoom (the C pair, the C++ callback form, co_await in a
// Task), and the burst of the 24 values opticsctl status reads of the
// default device, all in flight at once (C pairs, and one coroutine that
// starts 24 Operations and awaits them in turn). The ways alternate within
// each run; the report gives the median of each and the ratio C++ / C.
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "glib_owners.h"
#include "optics.hpp"
#include "stage.h"

namespace {

using Clock = std::chrono::steady_clock;

// Sorts its own copy, so the caller's samples keep their order. With an even count it takes the
// upper of the two middle values: {1, 2, 3, 4} gives 3. No samples give 0.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Tests before each iteration, so work that is already done returns at once. TRUE lets an
// iteration block, so the condition has to be changed by something dispatched from the default
// main context, or the loop never ends.
template <typename Done>
void iterate_until(Done done) {
  while (!done()) g_main_context_iteration(nullptr, TRUE);
}

// Shared by the C and the C++ ways, warm-up included; main reads it once both measurements are
// over.
int failures = 0;

// One C pair's read, its outs finished into locals: the callback a C
// program writes per _finish shape.
template <auto finish, typename... Outs>
void c_ready(GObject *, GAsyncResult *result, gpointer data) {
  GError *error = nullptr;
  std::tuple<Outs...> outs{};
  // Expands to one pointer per type in Outs, in the order the _finish function declares them. With
  // no Outs the call is just finish(result, &error).
  std::apply([&](auto &...out) { finish(result, &out..., &error); }, outs);
  // The error decides, not the return value: FALSE without an error is a valid answer from
  // is_daynight_controllable.
  if (error != nullptr) {
    failures++;
    g_error_free(error);
  }
  // Counts down after a failure too, otherwise the starter would wait forever.
  --*static_cast<int *>(data);
}

// The callback writes to pending on this stack frame, so the function must not return before the
// count reaches 0.
void c_single() {
  int pending = 1;
  optics_get_zoom_async(0, nullptr, c_ready<optics_get_zoom_finish, gdouble>, &pending);
  iterate_until([&] { return pending == 0; });
}

void cxx_callback_single() {
  bool done = false;
  optics::get_zoom_async(0, {}, [&](optics::Result<double> zoom) {
    failures += zoom ? 0 : 1;
    done = true;
  });
  iterate_until([&] { return done; });
}

// The right side of += is evaluated first, so failures is read after the await resumes, and
// increments made while it was suspended are kept.
optics::Task<> awaited_zoom() { failures += (co_await optics::get_zoom_async(0)) ? 0 : 1; }

void cxx_awaited_single() {
  optics::Task<> task = awaited_zoom();
  iterate_until([&] { return task.done(); });
}

// The reads of opticsctl status: unit 0's zoom and continuous focus, then
// every unit's focus, day/night, status and field of view.
void c_burst() {
  // Reaches 24 before the loop below runs: 4 reads for unit 0 alone, then 10 for each of two
  // units.
  int pending = 0;
  auto start = [&](auto async, GAsyncReadyCallback ready, guint32 unit) {
    // Counted before the start, so the total holds even if a callback were to run early.
    pending++;
    async(unit, nullptr, ready, &pending);
  };
  start(optics_get_zoom_async, c_ready<optics_get_zoom_finish, gdouble>, 0);
  start(optics_get_zoom_speed_async, c_ready<optics_get_zoom_speed_finish, gdouble>, 0);
  start(optics_get_magnification_limits_async,
        c_ready<optics_get_magnification_limits_finish, gdouble, gdouble>, 0);
  start(optics_get_continuous_autofocus_enabled_status_async,
        c_ready<optics_get_continuous_autofocus_enabled_status_finish, gboolean>, 0);
  for (guint32 unit : {0u, 1u}) {
    start(optics_get_focus_async, c_ready<optics_get_focus_finish, gdouble>, unit);
    start(optics_get_focus_window_async,
          c_ready<optics_get_focus_window_finish, gdouble, gdouble, gdouble, gdouble>, unit);
    start(optics_get_focus_moving_async, c_ready<optics_get_focus_moving_finish, gboolean>, unit);
    start(optics_get_uncompensated_margin_dioptre_limits_async,
          c_ready<optics_get_uncompensated_margin_dioptre_limits_finish, gdouble, gdouble>, unit);
    // No out types here: the answer is the return value of _finish itself.
    start(optics_is_daynight_controllable_async, c_ready<optics_is_daynight_controllable_finish>,
          unit);
    start(optics_get_daynight_state_async,
          c_ready<optics_get_daynight_state_finish, OpticsDaynightState>, unit);
    start(optics_get_daynight_mode_async,
          c_ready<optics_get_daynight_mode_finish, OpticsDaynightMode>, unit);
    start(optics_get_camerablock_status_async,
          c_ready<optics_get_camerablock_status_finish, gint32>, unit);
    start(optics_get_reset_status_async, c_ready<optics_get_reset_status_finish, OpticsResetStatus>,
          unit);
    start(optics_get_fov_limits_async,
          c_ready<optics_get_fov_limits_finish, gdouble, gdouble, gdouble, gdouble>, unit);
  }
  iterate_until([&] { return pending == 0; });
}

optics::Task<> unit_reads(guint32 unit) {
  // All ten reads are created before the first co_await, which puts them in flight together.
  // Awaiting each call where it is made would run them one after another.
  auto focus = optics::get_focus_async(unit);
  auto window = optics::get_focus_window_async(unit);
  auto moving = optics::get_focus_moving_async(unit);
  auto margin = optics::get_uncompensated_margin_dioptre_limits_async(unit);
  auto controllable = optics::is_daynight_controllable_async(unit);
  auto state = optics::get_daynight_state_async(unit);
  auto mode = optics::get_daynight_mode_async(unit);
  auto camblock = optics::get_camerablock_status_async(unit);
  auto reset = optics::get_reset_status_async(unit);
  auto fov = optics::get_fov_limits_async(unit);
  // && stops at the first failed read, so a unit adds at most 1 to failures, while c_burst counts
  // each failed read.
  failures += (co_await focus) && (co_await window) && (co_await moving) && (co_await margin) &&
                      (co_await controllable) && (co_await state) && (co_await mode) &&
                      (co_await camblock) && (co_await reset) && (co_await fov)
                  ? 0
                  : 1;
}

optics::Task<> cxx_burst_task() {
  auto zoom = optics::get_zoom_async(0);
  auto speed = optics::get_zoom_speed_async(0);
  auto magnification = optics::get_magnification_limits_async(0);
  auto autofocus = optics::get_continuous_autofocus_enabled_status_async(0);
  // Both units' tasks are created before this coroutine first awaits, so their 20 reads overlap
  // with the 4 above.
  optics::Task<> unit_0 = unit_reads(0);
  optics::Task<> unit_1 = unit_reads(1);
  failures +=
      (co_await zoom) && (co_await speed) && (co_await magnification) && (co_await autofocus) ? 0
                                                                                              : 1;
  // Awaiting both tasks makes done() on the outer task cover the whole burst, and keeps this
  // frame, which holds them, in place until they end.
  co_await unit_0;
  co_await unit_1;
}

void cxx_burst() {
  optics::Task<> task = cxx_burst_task();
  iterate_until([&] { return task.done(); });
}

struct Way {
  const char *name;
  std::function<void()> run;
  std::vector<double> ns;
};

// Each run times every way once, in an order that turns from run to run.
void measure(std::vector<Way> &ways, int runs) {
  // Not timed, but a failure here still counts.
  for (Way &w : ways) w.run();  // warm
  for (int run = 0; run < runs; run++)
    for (size_t i = 0; i < ways.size(); i++) {
      // Rotates the starting way: with three ways, run 0 goes 0, 1, 2, run 1 goes 1, 2, 0 and run
      // 2 goes 2, 0, 1, so no way keeps the same place.
      Way &w = ways[(i + static_cast<size_t>(run)) % ways.size()];
      const Clock::time_point start = Clock::now();
      w.run();
      w.ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
}

void report(const char *title, const std::vector<Way> &ways) {
  // The first way is the baseline of every ratio, so it must be the C one and must have at least
  // one sample.
  const double c = median(ways[0].ns);
  printf("%s\n", title);
  for (const Way &w : ways)
    printf("  %-28s %10.0f ns   %.3f x the C pair\n", w.name, median(w.ns), median(w.ns) / c);
}

}  // namespace

int main(int argc, char **argv) {
  int runs = 2000;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--quick") == 0) {
      runs = 200;
    } else if (strncmp(argv[i], "--runs=", 7) == 0) {
      // atoi gives 0 for text that is not a number, so --runs=abc makes one run; zero and negative
      // counts do too.
      runs = std::max(1, atoi(argv[i] + 7));
    } else {
      printf("usage: %s [--quick] [--runs=N]\n", argv[0]);
      return 2;
    }
  }
  optics_bench::Stage stage;
  std::string error;
  if (!stage.start(OPTICS_BUS_CONFIG, &error)) {
    fprintf(stderr, "cxx_bench: %s\n", error.c_str());
    return 1;
  }
  stage.serve_this_process();
  // Nothing uses this value after the check. Keeping it until main returns is what makes the
  // connection a held one.
  const optics::Result<optics::Bus> bus = optics::system_bus();
  if (!bus) {
    fprintf(stderr, "cxx_bench: %s\n", bus.error().message().c_str());
    return 1;
  }
  std::vector<Way> single = {{"C pair", c_single, {}},
                             {"C++ callback", cxx_callback_single, {}},
                             {"C++ co_await", cxx_awaited_single, {}}};
  std::vector<Way> burst = {{"C pairs", c_burst, {}}, {"C++ co_await", cxx_burst, {}}};
  measure(single, runs);
  // A burst gets a quarter of the runs: 501 by default, 51 with --quick. The 1 added keeps one run
  // when fewer than 4 are asked for.
  measure(burst, runs / 4 + 1);
  // Comes before any output, so timings that include failed reads are not reported.
  if (failures > 0) {
    fprintf(stderr, "cxx_bench: %d reads failed\n", failures);
    return 1;
  }
  printf("optics.hpp against the C pairs, held connection, warm caches (medians)\n");
  report("one get_zoom", single);
  report("burst of the 24 reads of opticsctl status, all in flight", burst);
  return 0;
}
