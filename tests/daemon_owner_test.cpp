// SPDX-License-Identifier: LGPL-2.1-or-later
// A long-running caller whose daemons are restarted under it, describing
// another device: the caches it filled belong to the old instance, and the
// calls after the restart see the new one. Each case starts optics-sim with
// a device file, warms the caches, starts it again with another, and checks
// what the calls return and what the new daemon was sent; in this test
// process, which is never restarted.
#include <dirent.h>
#include <malloc.h>
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bus_fixture.h"
#include "programs.h"

using namespace optics_test;

namespace {

constexpr char kInvalidIndex[] = "Invalid parameter value: Invalid optics index";
constexpr char kNoZoom[] = "Function not supported: Zoom control is not provided";

// A public call, blocking or through its asynchronous pair on a main
// context of its own that is iterated until the callback ran.
class Caller {
 public:
  explicit Caller(bool async) : async_(async) {}

  gboolean capabilities(guint32 unit, OpticsCapabilities *caps, GError **error) const {
    if (!async_) return optics_get_capabilities(unit, caps, error);
    Result r = run([&](GAsyncReadyCallback cb, gpointer d) {
      optics_get_capabilities_async(unit, nullptr, cb, d);
    });
    return optics_get_capabilities_finish(G_ASYNC_RESULT(r.get()), caps, error);
  }
  gboolean set_zoom(guint32 unit, double zoom, GError **error) const {
    if (!async_) return optics_set_zoom(unit, zoom, error);
    Result r = run([&](GAsyncReadyCallback cb, gpointer d) {
      optics_set_zoom_async(unit, zoom, nullptr, cb, d);
    });
    return optics_set_zoom_finish(G_ASYNC_RESULT(r.get()), error);
  }
  gboolean limits(guint32 unit, double *lo, double *hi, GError **error) const {
    if (!async_) return optics_get_magnification_limits(unit, lo, hi, error);
    Result r = run([&](GAsyncReadyCallback cb, gpointer d) {
      optics_get_magnification_limits_async(unit, nullptr, cb, d);
    });
    return optics_get_magnification_limits_finish(G_ASYNC_RESULT(r.get()), lo, hi, error);
  }
  gboolean focus(guint32 unit, double *focus, GError **error) const {
    if (!async_) return optics_get_focus(unit, focus, error);
    Result r = run(
        [&](GAsyncReadyCallback cb, gpointer d) { optics_get_focus_async(unit, nullptr, cb, d); });
    return optics_get_focus_finish(G_ASYNC_RESULT(r.get()), focus, error);
  }

 private:
  using Result = optics::Owned<GObject>;
  template <typename Start>
  static Result run(Start start) {
    optics::Owned<GMainContext> context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    Result result;
    start([](GObject *, GAsyncResult *res,
             gpointer data) { static_cast<Result *>(data)->reset(G_OBJECT(g_object_ref(res))); },
          &result);
    while (!result) g_main_context_iteration(context.get(), TRUE);
    g_main_context_pop_thread_default(context.get());
    return result;
  }
  bool async_;
};

using Check = std::function<::testing::AssertionResult(const Caller &, SimProcess &)>;

::testing::AssertionResult ok(gboolean result, const ErrorSlot &err) {
  if (result) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "failed: " << (err.get() ? err.get()->message : "?");
}

// The daemon was sent this call exactly `n` times.
::testing::AssertionResult sent(const SimProcess &sim, const std::string &call, size_t n) {
  const size_t got = sim.calls_with(call).size();
  if (got == n) return ::testing::AssertionSuccess();
  ::testing::AssertionResult r = ::testing::AssertionFailure();
  r << call << " sent " << got << " times, expected " << n << "; the log:";
  for (const std::string &line : sim.calls()) r << "\n  " << line;
  return r;
}

Check capabilities_of(guint32 unit) {
  return [unit](const Caller &c, SimProcess &) {
    OpticsCapabilities caps;
    ErrorSlot err;
    return ok(c.capabilities(unit, &caps, &err), err);
  };
}

Check no_unit(guint32 unit) {
  return [unit](const Caller &c, SimProcess &) {
    OpticsCapabilities caps;
    ErrorSlot err;
    if (c.capabilities(unit, &caps, &err)) return ::testing::AssertionFailure() << "succeeded";
    return IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER, kInvalidIndex);
  };
}

Check zoom_sends(const std::string &magnification) {
  return [magnification](const Caller &c, SimProcess &sim) {
    ErrorSlot err;
    if (auto r = ok(c.set_zoom(0, 1.0, &err), err); !r) return r;
    return sent(sim, "com.vorn.Zoom1.SetMagnification (" + magnification + ",)", 1);
  };
}

Check zoom_refused() {
  return [](const Caller &c, SimProcess &sim) {
    const size_t before = sim.calls_with("SetMagnification").size();
    ErrorSlot err;
    if (c.set_zoom(0, 0.5, &err)) return ::testing::AssertionFailure() << "succeeded";
    if (auto r = IsOpticsError(err.get(), OPTICS_ERROR_NOT_SUPPORTED, kNoZoom); !r) return r;
    return sent(sim, "SetMagnification", before);
  };
}

// The zoom gate passes on the record of the daemon replaced: the call goes to
// the new one, whose reply names another owner; this one accepts it.
Check zoom_sent_on_old_record() {
  return [](const Caller &c, SimProcess &sim) {
    ErrorSlot err;
    if (auto r = ok(c.set_zoom(0, 0.5, &err), err); !r) return r;
    return sent(sim, "com.vorn.Zoom1.SetMagnification (5.5,)", 1);
  };
}

Check limits_are(double maximum) {
  return [maximum](const Caller &c, SimProcess &sim) {
    double lo = 0, hi = 0;
    ErrorSlot err;
    if (auto r = ok(c.limits(0, &lo, &hi, &err), err); !r) return r;
    if (lo != 1.0 || hi != maximum)
      return ::testing::AssertionFailure() << "limits [" << lo << ", " << hi << "]";
    if (max_magnifications == nullptr || max_magnifications[0] != maximum)
      return ::testing::AssertionFailure() << "the cache holds another maximum";
    return zoom_sends(std::to_string(static_cast<int>(maximum)) + ".0")(c, sim);
  };
}

Check focus_through(const std::string &member) {
  return [member](const Caller &c, SimProcess &sim) {
    double focus = -1;
    ErrorSlot err;
    if (auto r = ok(c.focus(0, &focus, &err), err); !r) return r;
    if (focus != 0.5) return ::testing::AssertionFailure() << "focus " << focus;
    return sent(sim, member, 1);
  };
}

struct Row {
  const char *name;
  const char *before, *after;  // the device files
  Check warm, check;           // on the first daemon, then on the second
  // Where nothing watched the daemon (no held connection), a call that goes
  // on to it learns of the new owner from its reply: this first call, then
  // `check` as the next.
  Check first_unheld = nullptr;
};

const Row kRows[] = {
    {"TwoUnitsToOne", "[Unit 0]\n[Unit 1]\n", "[Unit 0]\n", capabilities_of(1), no_unit(1)},
    {"OneUnitToThree", "[Unit 0]\n", "[Unit 0]\n[Unit 1]\n[Unit 2]\n", no_unit(2),
     capabilities_of(2)},
    {"ZoomRemoved", "[Unit 0]\n", "[Unit 0]\nZoomControllable=false\n", zoom_sends("10.0"),
     zoom_refused(), zoom_sent_on_old_record()},
    {"ZoomAdded", "[Unit 0]\nZoomControllable=false\n", "[Unit 0]\n", zoom_refused(),
     zoom_sends("10.0")},
    {"MaximumTenToFive", "[Unit 0]\n", "[Unit 0]\nMaxMagnification=5\n", limits_are(10),
     limits_are(5)},
    {"ContinuousToInstallation", "[Unit 0]\n", "[Unit 0]\nFocusMode=installation\n",
     focus_through("ContinuousFocus.GetLegacyFocusPosition"),
     focus_through("InstallationFocus.GetFocusPosition")},
};

struct Case {
  Row row;
  bool held, async;
  friend void PrintTo(const Case &c, std::ostream *os) {
    *os << c.row.name << (c.held ? " held" : " unheld") << (c.async ? " async" : " blocking");
  }
};

class DaemonOwnerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    optics::Owned<GError> error;
    ASSERT_TRUE(bus_.start(OPTICS_TESTS_DIR "/bus.conf", optics::out(error)))
        << (error ? error->message : "?");
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
    // The earlier cases' daemons were on other buses: once connected to this
    // one, the library forgets them (the call itself finds no daemon).
    ErrorSlot err;
    EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), -1);
  }
  void TearDown() override {
    held_.reset();
    bus_.stop();
  }

  // The daemon as a process serving `device`.
  void start_sim(SimProcess &sim, const TempFile &device) {
    ASSERT_TRUE(
        sim.start({"--address", bus_.address(), "--instant", "--log", "--config", device.path()}))
        << sim.err();
  }

  void hold() {
    held_.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
    ASSERT_NE(held_, nullptr);
  }

  // A round trip with the bus on the shared connection, if one lives: the
  // bus's signals sent before its reply have been seen by then.
  static void settle() {
    optics::Owned<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
    ASSERT_NE(bus, nullptr);
    optics::Owned<GVariant> id(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetId",
        nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
    ASSERT_NE(id, nullptr);
  }

  optics_sim::PrivateBus bus_;
  optics::Owned<GDBusConnection> held_;
};

class RestartedDaemonTest : public DaemonOwnerTest, public ::testing::WithParamInterface<Case> {};

// The caches filled from the first daemon answer until it is replaced; the
// first call after that already sees the second daemon's device.
TEST_P(RestartedDaemonTest, CallsSeeTheDaemonAsItIsNow) {
  const Case &c = GetParam();
  const Caller caller(c.async);
  if (c.held) hold();
  TempFile before(c.row.before), after(c.row.after);
  {
    SimProcess first;
    start_sim(first, before);
    EXPECT_TRUE(c.row.warm(caller, first));
    first.stop();
  }
  SimProcess second;
  start_sim(second, after);
  settle();
  if (!c.held && c.row.first_unheld) {
    EXPECT_TRUE(c.row.first_unheld(caller, second));
  }
  EXPECT_TRUE(c.row.check(caller, second));
}

std::vector<Case> all_cases() {
  std::vector<Case> cases;
  for (const Row &row : kRows)
    for (bool held : {true, false})
      for (bool async : {false, true}) cases.push_back({row, held, async});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Rows, RestartedDaemonTest, ::testing::ValuesIn(all_cases()),
                         [](const auto &info) {
                           return std::string(info.param.row.name) +
                                  (info.param.held ? "Held" : "Unheld") +
                                  (info.param.async ? "Async" : "Blocking");
                         });

// The names whose owner anybody asks the bus, from a monitor of it.
class OwnerQuestions {
 public:
  explicit OwnerQuestions(const std::string &address)
      : monitor_(address, "type='method_call',member='GetNameOwner'") {}
  // Each name asked about, in order.
  std::vector<std::string> names() {
    std::vector<std::string> names;
    for (const BusMonitor::Call &call : monitor_.calls()) names.push_back(call.argument);
    return names;
  }
  void clear() { monitor_.clear(); }

 private:
  BusMonitor monitor_;
};

std::string joined(const std::vector<std::string> &names) {
  std::string all;
  for (const std::string &n : names) all += (all.empty() ? "" : " ") + n;
  return all;
}

struct Holding {
  const char *name;
  bool held;
  friend void PrintTo(const Holding &h, std::ostream *os) { *os << h.name; }
};

class SameDaemonTest : public DaemonOwnerTest, public ::testing::WithParamInterface<Holding> {};

// A daemon that keeps running keeps its caches: after the first calls, each
// warm call sends the daemon its own exchange and nothing more.
TEST_P(SameDaemonTest, WarmCallsAskNothingAgain) {
  if (GetParam().held) hold();
  TempFile device("[Unit 0]\n[Unit 1]\n");
  SimProcess sim;
  start_sim(sim, device);
  OwnerQuestions questions(bus_.address());
  const Caller blocking(false), async(true);
  constexpr int kRounds = 5;
  for (int i = 0; i < kRounds; i++)
    for (const Caller *c : {&blocking, &async}) {
      OpticsCapabilities caps;
      double lo = 0, hi = 0, focus = 0;
      ErrorSlot err;
      questions.clear();
      ASSERT_TRUE(c->capabilities(1, &caps, &err));
      ASSERT_TRUE(c->limits(0, &lo, &hi, &err));
      ASSERT_TRUE(c->focus(0, &focus, &err));
      ASSERT_TRUE(c->set_zoom(0, 0.5, &err));
      ASSERT_EQ(hi, 10.0);
      // A held connection watches the owners. Without one (unless GDBus
      // keeps the last connection a while, which then watches), only what is
      // answered from the caches alone asks the bus first: the record (both
      // daemons), the maximum, and, before the image daemon's focus call, the
      // optics daemon's part of the gate; the focus call's and the zoom call's
      // own replies name their senders.
      if (i == 0) continue;  // round 0 fills, after the fixture's call on a bus without daemon
      const std::vector<std::string> names = questions.names();
      const auto times = [&](const char *n) { return std::count(names.begin(), names.end(), n); };
      // Some of them only, where a connection lingered part of the time.
      const bool as_wanted = GetParam().held ? names.empty()
                                             : times("com.vorn.Optics2") <= 3 &&
                                                   times("com.vorn.Pixd1.ch1") <= 1 &&
                                                   names.size() == static_cast<size_t>(
                                                       times("com.vorn.Optics2") +
                                                       times("com.vorn.Pixd1.ch1"));
      EXPECT_TRUE(as_wanted) << "asked the bus for " << joined(names) << " in round " << i
                             << (c == &blocking ? " blocking" : " async");
    }
  EXPECT_TRUE(sent(sim, "GetManagedObjects", 1));
  EXPECT_TRUE(sent(sim, "ControllableZoom", 2));  // once for each unit
  EXPECT_TRUE(sent(sim, "Introspect", 2));
  EXPECT_TRUE(sent(sim, "MaxMagnification", 1));
  EXPECT_TRUE(sent(sim, "GetLegacyFocusPosition", 2 * kRounds));
  EXPECT_TRUE(sent(sim, "SetMagnification", 2 * kRounds));
  EXPECT_EQ(sim.calls().size(), 2u * 3 + 1 + 1 + 2 * 2 * kRounds) << "ControllableFocus too";
}

INSTANTIATE_TEST_SUITE_P(Holding, SameDaemonTest,
                         ::testing::Values(Holding{"Held", true}, Holding{"Unheld", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// In-use heap bytes, as malloc counts them.
size_t heap_in_use() { return mallinfo2().uordblks; }

// Under a sanitizer or valgrind the heap is theirs and each start of the
// simulator is slow: fewer restarts, and their own leak checks in place of
// the heap figure.
bool instrumented() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return true;
#elif __has_include(<valgrind/valgrind.h>)
  return RUNNING_ON_VALGRIND != 0;
#else
  return false;
#endif
}

// Many restarts between two devices, the count growing and shrinking: every
// call right, and memory and descriptors as they were after the first few.
TEST_F(DaemonOwnerTest, ManyRestartsKeepMemoryAndDescriptorsFlat) {
  hold();
  TempFile devices[2] = {TempFile("[Unit 0]\n[Unit 1]\n"),
                         TempFile("[Unit 0]\nMaxMagnification=5\n[Unit 1]\n[Unit 2]\n")};
  const Caller caller(false);
  // 600 keep it under a minute on a loaded machine (25 ms a restart when idle).
  const int restarts = instrumented() ? 150 : 600, kWarmUp = 40;
  size_t heap = 0, fds = 0;
  for (int i = 0; i < restarts; i++) {
    const bool big = i % 2 == 1;
    SimProcess sim;
    start_sim(sim, devices[i % 2]);
    settle();
    OpticsCapabilities caps;
    double lo = 0, hi = 0;
    ErrorSlot err;
    ASSERT_TRUE(caller.limits(0, &lo, &hi, &err)) << "restart " << i << ": " << err.get()->message;
    ASSERT_EQ(hi, big ? 5.0 : 10.0) << "restart " << i;
    ASSERT_EQ(caller.capabilities(2, &caps, &err), big ? TRUE : FALSE) << "restart " << i;
    err.clear();
    sim.stop();
    if (i == kWarmUp) {
      heap = heap_in_use();
      fds = open_fds();
    }
  }
  // GDBus closes what it let go a moment later.
  for (int i = 0; i < 100 && open_fds() > fds; i++) g_usleep(50000);
  EXPECT_LE(open_fds(), fds);
  if (instrumented()) return;
  const size_t grown = heap_in_use() > heap ? heap_in_use() - heap : 0;
  RecordProperty("heap_growth_bytes", static_cast<int>(grown));
  // The harness itself (a process started and reaped each time) moves the
  // heap by some 30 KB over a few hundred restarts; a connection, array or
  // record kept per restart would be far more.
  EXPECT_LT(grown, 128u * 1024) << "the heap grew by " << grown << " bytes";
}

// Threads call without pause while the daemon is restarted under them with a
// device of two units and then one of three with another maximum: every answer
// is one that either device gives (or the bus's word for a daemon away), and
// once the restarts end every thread sees the last device.
TEST_F(DaemonOwnerTest, ThreadsCallingThroughRestarts) {
  hold();
  TempFile devices[2] = {TempFile("[Unit 0]\n[Unit 1]\n"),
                         TempFile("[Unit 0]\nMaxMagnification=5\n[Unit 1]\n[Unit 2]\n")};
  constexpr int kThreads = 6, kRestarts = 13;  // odd: the last device has three units
  std::atomic<bool> restarting{true};
  std::atomic<int> wrong{0}, answered{0};
  std::vector<std::string> odd(kThreads);
  auto caller = [&](int t) {
    const Caller c(t % 2 == 1);
    auto check = [&](bool last) {
      OpticsCapabilities caps;
      double lo = 0, hi = 0;
      ErrorSlot err;
      const gboolean limits = c.limits(0, &lo, &hi, &err);
      const bool away = !limits && g_error_matches(err.get(), OPTICS_ERROR, OPTICS_ERROR_DBUS_CALL);
      if (limits ? (hi != 10.0 && hi != 5.0) || (last && hi != 5.0) : last || !away) {
        wrong++;
        odd[t] = limits ? "maximum " + std::to_string(hi) : err.get()->message;
      }
      err.clear();
      const gboolean third = c.capabilities(2, &caps, &err);
      if (last && !third) {
        wrong++;
        odd[t] = err.get()->message;
      }
      answered++;
    };
    while (restarting) check(false);
    check(true);
  };
  {
    SimProcess sim;
    start_sim(sim, devices[0]);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++) threads.emplace_back(caller, t);
    for (int i = 1; i <= kRestarts; i++) {
      // Some calls between two restarts, however slow the machine (a
      // generous cap, should a thread hang).
      const int seen = answered;
      for (int wait = 0; wait < 60000 && answered < seen + kThreads; wait++) g_usleep(1000);
      // The threads are joined below whatever happens, so no ASSERT here.
      if (answered < seen + kThreads) {
        ADD_FAILURE() << "the callers stopped answering";
        break;
      }
      sim.stop();
      if (!sim.start(
              {"--address", bus_.address(), "--instant", "--config", devices[i % 2].path()})) {
        ADD_FAILURE() << sim.err();
        break;
      }
    }
    settle();
    restarting = false;
    for (std::thread &t : threads) t.join();
  }
  EXPECT_EQ(wrong, 0);
  for (const std::string &o : odd) EXPECT_EQ(o, "");
  EXPECT_EQ(max_magnifications[0], 5.0);
  ASSERT_NE(capabilities_list, nullptr);
  EXPECT_NE(capabilities_list[2], nullptr);
}

}  // namespace
