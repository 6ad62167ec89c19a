// SPDX-License-Identifier: LGPL-2.1-or-later
// Eight threads released together on a cold library (empty caches, a fresh
// process): every answer checked against the simulator, the caches and the
// wire checked afterwards. A lost race shows as a wrong value, a cache
// pointer that changed under a caller, an exchange too many, or (under
// LeakSanitizer and memcheck) a record that nobody frees.
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"
#include "optics.h"
#include "programs.h"

using namespace optics_test;
using optics_sim::Device;
using optics_sim::FocusKind;
using optics_sim::Match;

namespace {

constexpr int kThreads = 8;
constexpr int kPasses = 4;  // passes over the mix per thread

// What the simulator holds per unit, and so what every call must give.
struct Expected {
  gdouble max_magnification, magnification, zoom, focus;
  OpticsFocusMode focus_mode;
  OpticsDaynightState daynight;
  const char *daynight_name;
  gdouble fov[4];
  const char *set_magnification_params;
};

const Expected kUnits[2] = {
    {10.0,
     5.5,
     0.5,
     0.25,
     OPTICS_FOCUS_MODE_CONTINUOUS,
     OPTICS_DAYNIGHT_STATE_DAY,
     "day",
     {60.0, 34.0, 6.0, 3.4},
     "(5.5,)"},
    {20.0,
     5.75,
     0.25,
     0.75,
     OPTICS_FOCUS_MODE_INSTALLATION,
     OPTICS_DAYNIGHT_STATE_NIGHT,
     "night",
     {90.0, 50.0, 4.5, 2.5},
     "(5.75,)"},
};

Device two_zoom_units() {
  Device d = Device::with_units(2);
  for (guint32 i = 0; i < 2; i++) {
    optics_sim::Unit &u = d.units[i];
    const Expected &e = kUnits[i];
    u.max_magnification = e.max_magnification;
    u.magnification = u.target_magnification = e.magnification;
    u.focus = e.focus_mode == OPTICS_FOCUS_MODE_CONTINUOUS ? FocusKind::Continuous
                                                           : FocusKind::Installation;
    u.focus_position = u.target_focus = e.focus;
    u.daynight_state = e.daynight_name;
    for (int a = 0; a < 4; a++) u.fov[a] = e.fov[a];
  }
  return d;
}

// Holds every thread until the last one arrives, then lets all go at once.
class StartingGate {
 public:
  explicit StartingGate(int parties) : waiting_(parties) {}
  void arrive_and_wait() {
    std::unique_lock<std::mutex> lock(mu_);
    if (--waiting_ == 0) {
      cv_.notify_all();
      return;
    }
    cv_.wait(lock, [this] { return waiting_ == 0; });
  }

 private:
  std::mutex mu_;
  std::condition_variable cv_;
  int waiting_;
};

// The cache pointers one thread saw after its calls; all threads must agree.
struct Seen {
  std::set<const void *> capabilities_array, magnification_array;
  std::set<const void *> record[2];
  std::vector<std::string> failures;
};

// One call of the mix: its name and a check that returns "" when the call
// gave what the simulator holds.
struct Step {
  const char *name;
  std::string (*run)(guint32 unit);
};

std::string error_text(GError *error) {
  return error ? std::string(error->message) : std::string("FALSE without an error");
}

std::string check_capabilities(guint32 u) {
  ErrorSlot err;
  OpticsCapabilities c{};
  if (!optics_get_capabilities(u, &c, &err)) return error_text(err.get());
  const bool continuous = kUnits[u].focus_mode == OPTICS_FOCUS_MODE_CONTINUOUS;
  if (!c.zoom_supported || !c.focus_supported || !c.autofocus_supported ||
      c.continuous_focus_supported != continuous || c.installation_focus_supported == continuous)
    return "wrong capability record";
  return "";
}

std::string check_limits(guint32 u) {
  ErrorSlot err;
  gdouble lo = 0, hi = 0;
  if (!optics_get_magnification_limits(u, &lo, &hi, &err)) return error_text(err.get());
  if (lo != 1.0 || hi != kUnits[u].max_magnification)
    return "limits " + std::to_string(lo) + ".." + std::to_string(hi);
  return "";
}

std::string check_set_zoom(guint32 u) {
  ErrorSlot err;
  return optics_set_zoom(u, kUnits[u].zoom, &err) ? "" : error_text(err.get());
}

std::string check_get_zoom(guint32 u) {
  ErrorSlot err;
  gdouble zoom = -1;
  if (!optics_get_zoom(u, &zoom, &err)) return error_text(err.get());
  return zoom == kUnits[u].zoom ? "" : "zoom " + std::to_string(zoom);
}

std::string check_focus(guint32 u) {
  ErrorSlot err;
  gdouble focus = -1;
  if (!optics_get_focus(u, &focus, &err)) return error_text(err.get());
  return focus == kUnits[u].focus ? "" : "focus " + std::to_string(focus);
}

std::string check_set_daynight(guint32 u) {
  ErrorSlot err;
  return optics_set_daynight_state(u, kUnits[u].daynight, &err) ? "" : error_text(err.get());
}

std::string check_get_daynight(guint32 u) {
  ErrorSlot err;
  OpticsDaynightState state = static_cast<OpticsDaynightState>(-1);
  if (!optics_get_daynight_state(u, &state, &err)) return error_text(err.get());
  return state == kUnits[u].daynight ? "" : "day/night state " + std::to_string(state);
}

std::string check_trace_mode(guint32 u) {
  ErrorSlot err;
  return optics_set_trace_mode(u, OPTICS_ZOOM_TRACE_MODE_OFF, &err) ? "" : error_text(err.get());
}

std::string check_fov(guint32 u) {
  ErrorSlot err;
  gdouble a[4] = {-1, -1, -1, -1};
  if (!optics_get_fov_limits(u, &a[0], &a[1], &a[2], &a[3], &err)) return error_text(err.get());
  for (int i = 0; i < 4; i++)
    if (a[i] != kUnits[u].fov[i]) return "field of view " + std::to_string(a[i]);
  return "";
}

const Step kMix[] = {
    {"get_capabilities", check_capabilities},
    {"get_magnification_limits", check_limits},
    {"set_zoom", check_set_zoom},
    {"get_zoom", check_get_zoom},
    {"get_focus", check_focus},
    {"set_daynight_state", check_set_daynight},
    {"get_daynight_state", check_get_daynight},
    {"set_trace_mode", check_trace_mode},
    {"get_fov_limits", check_fov},
};
constexpr int kSteps = G_N_ELEMENTS(kMix);

// Thread t starts at its own place in the mix and on unit t % 2, so the
// first calls race on every cache at once: the count, both records, both maxima.
void caller(int t, StartingGate *gate, Seen *seen) {
  gate->arrive_and_wait();
  for (int i = 0; i < kPasses * kSteps; i++) {
    const Step &step = kMix[(t + i) % kSteps];
    const guint32 unit = static_cast<guint32>((t + i / kSteps) % 2);
    const std::string problem = step.run(unit);
    if (!problem.empty())
      seen->failures.push_back(std::string(step.name) + "(" + std::to_string(unit) +
                               "): " + problem);
    seen->capabilities_array.insert(g_atomic_pointer_get(&capabilities_list));
    if (OpticsCapabilities **list =
            static_cast<OpticsCapabilities **>(g_atomic_pointer_get(&capabilities_list)))
      seen->record[unit].insert(g_atomic_pointer_get(&list[unit]));
    seen->magnification_array.insert(g_atomic_pointer_get(&max_magnifications));
  }
}

class ThreadsTest : public BusTest {};

TEST_F(ThreadsTest, EightThreadsFromColdStart) {
  ASSERT_EQ(capabilities_list, nullptr);
  ASSERT_EQ(max_magnifications, nullptr);
  start_sim(two_zoom_units());

  StartingGate gate(kThreads);
  std::vector<Seen> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) threads.emplace_back(caller, t, &gate, &seen[t]);
  for (std::thread &t : threads) t.join();

  for (int t = 0; t < kThreads; t++)
    for (const std::string &f : seen[t].failures) ADD_FAILURE() << "thread " << t << ": " << f;

  // The caches: one array each, one record per unit, the right maxima.
  ASSERT_NE(capabilities_list, nullptr);
  ASSERT_NE(max_magnifications, nullptr);
  for (guint32 u = 0; u < 2; u++) {
    SCOPED_TRACE("unit " + std::to_string(u));
    ASSERT_NE(capabilities_list[u], nullptr);
    EXPECT_EQ(capabilities_list[u]->continuous_focus_supported,
              kUnits[u].focus_mode == OPTICS_FOCUS_MODE_CONTINUOUS);
    EXPECT_EQ(max_magnifications[u], kUnits[u].max_magnification);
  }
  // What a thread saw after its own call is what stayed: nothing was
  // replaced behind a caller's back (NULL: no thread had filled it yet).
  for (int t = 0; t < kThreads; t++) {
    SCOPED_TRACE("thread " + std::to_string(t));
    for (const void *p : seen[t].capabilities_array)
      if (p != nullptr) {
        EXPECT_EQ(p, capabilities_list);
      }
    for (const void *p : seen[t].magnification_array)
      if (p != nullptr) {
        EXPECT_EQ(p, max_magnifications);
      }
    for (guint32 u = 0; u < 2; u++)
      for (const void *p : seen[t].record[u])
        if (p != nullptr) {
          EXPECT_EQ(p, capabilities_list[u]);
        }
  }

  // The wire: each cache asked at most once per thread that missed it, and
  // every other call exactly once per call made, with the exact values.
  const size_t per_unit_and_step = kThreads * kPasses / 2;
  const size_t discoveries = sim().count(kManagedObjects);
  EXPECT_GE(discoveries, 1u);
  EXPECT_LE(discoveries, static_cast<size_t>(kThreads));
  for (guint32 u = 0; u < 2; u++) {
    SCOPED_TRACE("unit " + std::to_string(u));
    const std::string path = unit_path(u);
    for (const Match &cache_fill : {kControllableZoom, kControllableFocus, kMaxMagnification}) {
      const size_t n = sim().count(Match(cache_fill).at(path));
      EXPECT_GE(n, 1u) << cache_fill.prop_name;
      EXPECT_LE(n, static_cast<size_t>(kThreads)) << cache_fill.prop_name;
    }
    const size_t introspections = sim().count(Match(kIntrospect).at(pixd_path(u, "Focus")));
    EXPECT_GE(introspections, 1u);
    EXPECT_LE(introspections, static_cast<size_t>(kThreads));

    auto sets = sim().calls(Match(kSetMagnification).at(path));
    EXPECT_EQ(sets.size(), per_unit_and_step);
    for (const auto &c : sets) EXPECT_EQ(c.params_text, kUnits[u].set_magnification_params);
    auto daynight = sim().calls(Match(kSetDayNight).at(path));
    EXPECT_EQ(daynight.size(), per_unit_and_step);
    for (const auto &c : daynight)
      EXPECT_EQ(c.params_text, std::string("('") + kUnits[u].daynight_name + "',)");
    auto traces = sim().calls(Match(kSetTraceMode).at(path));
    EXPECT_EQ(traces.size(), per_unit_and_step);
    for (const auto &c : traces) EXPECT_EQ(c.params_text, "('off',)");
    EXPECT_EQ(sim().count(Match(kGetMagnification).at(path)), per_unit_and_step);
    EXPECT_EQ(sim().count(Match(kGetDayNight).at(path)), per_unit_and_step);
  }
}

// Rounds of the test above, each in a fresh process of its own, since the
// caches live for the process: a race that a round misses, another may hit.
// OPTICS_THREAD_ROUNDS sets how many; OPTICS_TEST_WRAPPER runs each round
// under the same checker as this process (memcheck in the valgrind build).
TEST(ThreadsRounds, ColdStartsInFreshProcesses) {
  const char *rounds_text = g_getenv("OPTICS_THREAD_ROUNDS");
  const int rounds = rounds_text ? atoi(rounds_text) : 50;
  optics::Owned<gchar> self(g_file_read_link("/proc/self/exe", nullptr));
  ASSERT_NE(self, nullptr);
  std::vector<std::string> argv;
  if (const char *wrapper = g_getenv("OPTICS_TEST_WRAPPER")) argv.push_back(wrapper);
  argv.push_back(self.get());
  argv.push_back("--gtest_filter=ThreadsTest.EightThreadsFromColdStart");
  for (int round = 0; round < rounds; round++) {
    Ran ran = run_program(argv, "");
    ASSERT_EQ(ran.status, 0) << "round " << round << " of " << rounds << "\n" << ran.out << ran.err;
    ASSERT_NE(ran.out.find("[  PASSED  ] 1 test"), std::string::npos) << ran.out;
  }
}

}  // namespace
