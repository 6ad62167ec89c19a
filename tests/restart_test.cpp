// SPDX-License-Identifier: LGPL-2.1-or-later
// A process that runs for months: the bus restarted under it, a bus that
// never answers, a daemon killed and started again, another process that
// changes the unit's maximum. Each case runs with real processes, in a test
// process of its own, and checks what the call returns and that the next
// calls work.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "bus_fixture.h"
#include "programs.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

const Match kControllableZoom = Match::get("com.vorn.Zoom1", "ControllableZoom");

// A bus at a fixed address, so it can be killed and come back where it was.
class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    optics::Owned<gchar> dir(g_dir_make_tmp("liboptics-restart-XXXXXX", nullptr));
    ASSERT_NE(dir, nullptr);
    dir_ = dir.get();
    address_ = "unix:path=" + dir_ + "/bus";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
  }

  void TearDown() override {
    if (sim_) sim_->stop();
    sim_.reset();
    held_.reset();
    // What still holds the shared connection a moment after the last call
    // (GDBus's worker, more so on a loaded machine) must not see the bus go
    // with exit-on-close on: GLib would end this process.
    if (bus_.running()) {
      optics::Owned<GDBusConnection> shared(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
      if (shared) g_dbus_connection_set_exit_on_close(shared.get(), FALSE);
    }
    bus_.stop();
    unlink((dir_ + "/bus").c_str());
    rmdir(dir_.c_str());
  }

  bool start_bus() {
    optics::Owned<GError> error;
    if (bus_.start(OPTICS_TESTS_DIR "/bus.conf", address_, optics::out(error))) return true;
    ADD_FAILURE() << "dbus-daemon: " << error->message;
    return false;
  }

  // The bus dies at once, as on a crash; every connection to it is closed.
  void kill_bus() {
    kill(bus_.pid(), SIGKILL);
    bus_.stop();
    if (sim_) sim_->stop();
    sim_.reset();
  }

  bool start_sim(Device device = Device::with_units(2)) {
    sim_ = std::make_unique<optics_sim::Simulator>(std::move(device));
    optics::Owned<GError> error;
    if (sim_->start(address_, optics::out(error))) return true;
    ADD_FAILURE() << "simulator: " << (error ? error->message : "?");
    return false;
  }

  // A listener at the bus's address that accepts and never speaks, as a
  // stopped dbus-daemon does.
  ::testing::AssertionResult listen_silently() {
    const std::string path = dir_ + "/bus";
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    g_strlcpy(sa.sun_path, path.c_str(), sizeof sa.sun_path);
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr *>(&sa), sizeof sa) != 0 ||
        listen(listener_, 8) != 0)
      return ::testing::AssertionFailure() << "no listener at " << path;
    return ::testing::AssertionSuccess();
  }
  void stop_listening() {
    close(listener_);
    listener_ = -1;
    unlink((dir_ + "/bus").c_str());
  }

  // Holds the shared connection, as the reference recommends.
  void hold() {
    held_.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
    ASSERT_NE(held_, nullptr);
    g_dbus_connection_set_exit_on_close(held_.get(), FALSE);
  }

  std::string dir_, address_;
  int listener_ = -1;
  optics_sim::PrivateBus bus_;
  std::unique_ptr<optics_sim::Simulator> sim_;
  optics::Owned<GDBusConnection> held_;
};

// Unit 0's zoom: an exchange of every layer, answered by the simulator.
::testing::AssertionResult zoom_reads(double expected) {
  ErrorSlot err;
  double zoom = -1;
  if (!optics_get_zoom(0, &zoom, &err))
    return ::testing::AssertionFailure() << "failed: " << err.get()->message;
  if (zoom != expected) return ::testing::AssertionFailure() << "zoom " << zoom;
  return ::testing::AssertionSuccess();
}

// The same read through its asynchronous pair, on a main context of its own;
// GLib's exit-on-close is off on the held connection, as a main-loop program
// that wants to live through a bus restart has it.
::testing::AssertionResult zoom_reads_async(double expected, OpticsError code = OpticsError(0),
                                            const std::string &message = "") {
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  struct Done {
    bool done = false;
    gboolean ok = FALSE;
    double zoom = -1;
    ErrorSlot err;
  } done;
  optics_get_zoom_async(
      0, nullptr,
      [](GObject *, GAsyncResult *result, gpointer data) {
        auto *d = static_cast<Done *>(data);
        d->ok = optics_get_zoom_finish(result, &d->zoom, &d->err);
        d->done = true;
      },
      &done);
  while (!done.done) g_main_context_iteration(context.get(), TRUE);
  g_main_context_pop_thread_default(context.get());
  if (code != 0) {
    if (done.ok) return ::testing::AssertionFailure() << "succeeded";
    return IsOpticsError(done.err.get(), code, message);
  }
  if (!done.ok) return ::testing::AssertionFailure() << "failed: " << done.err.get()->message;
  if (done.zoom != expected) return ::testing::AssertionFailure() << "zoom " << done.zoom;
  return ::testing::AssertionSuccess();
}

struct RestartRow {
  const char *name;
  friend void PrintTo(const RestartRow &row, std::ostream *os) { *os << row.name; }
  bool held;       // the application holds the shared connection
  bool in_flight;  // a call is waiting for its answer when the bus dies
};

class BusRestartTest : public RestartTest, public ::testing::WithParamInterface<RestartRow> {};

// The bus is killed and a new one starts at the same address: the next call
// succeeds, whatever held the old connection.
TEST_P(BusRestartTest, NextCallAfterTheBusComesBackSucceeds) {
  const RestartRow &row = GetParam();
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_sim());
  if (row.held) hold();
  OpticsCapabilities caps;
  ErrorSlot err;
  ASSERT_TRUE(optics_get_capabilities(0, &caps, &err));

  if (row.in_flight) {
    Match second = kControllableZoom;
    second.at(unit_path(1));
    sim_->script_always(second, Answer::silence());
    ErrorSlot pending;
    gboolean answered = TRUE;
    std::thread caller([&] { answered = optics_get_capabilities(1, &caps, &pending); });
    poll_until([&] { return sim_->count(second) > 0; });
    ASSERT_EQ(sim_->count(second), 1u);
    kill_bus();
    caller.join();
    EXPECT_FALSE(answered);
    EXPECT_TRUE(IsOpticsErrorPrefix(pending.get(), OPTICS_ERROR_DBUS_CALL,
                                    "Error when making dbus call: "));
  } else {
    kill_bus();
  }
  // GDBus's worker sees the end of the stream a moment later (long under
  // valgrind); until then a call on the held connection fails as a call.
  poll_until([&] { return !held_ || g_dbus_connection_is_closed(held_.get()); });
  // While the bus is away, a call fails and says why: no connection, or, on
  // a connection GDBus has not yet seen closed, a failed call.
  EXPECT_FALSE(optics_get_capabilities(1, &caps, &err));
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CONNECTION,
                                  "Failed to obtain dbus connection: ") ||
              IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL,
                            "Error when making dbus call: The connection is closed"));
  err.clear();

  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_sim());
  EXPECT_TRUE(zoom_reads(0.0));
  EXPECT_TRUE(zoom_reads_async(0.0));
  EXPECT_TRUE(optics_get_capabilities(1, &caps, &err));
  EXPECT_EQ(err.get(), nullptr);
  // Each call on a connection of its own lets it go again (GDBus closes a
  // released connection a moment later, so one may still be closing).
  const size_t fds = open_fds();
  for (int i = 0; i < 20; i++) EXPECT_TRUE(zoom_reads(0.0));
  poll_until([&] { return open_fds() <= fds + 1; });
  EXPECT_LE(open_fds(), fds + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BusRestartTest,
                         ::testing::Values(RestartRow{"Held", true, false},
                                           RestartRow{"Unheld", false, false},
                                           RestartRow{"UnheldCallInFlight", false, true},
                                           RestartRow{"HeldCallInFlight", true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// A listener that accepts and never speaks (a stopped bus): every thread that
// waits for the connection gets OPTICS_ERROR_DBUS_CONNECTION after 25 s, and
// once a bus serves at that address the next call works.
TEST_F(RestartTest, BusThatNeverAnswersIsGivenUpAfterTheCallTimeout) {
  ASSERT_TRUE(listen_silently());

  const std::string expected = "Failed to obtain dbus connection: Connecting to the bus at " +
                               address_ + " did not complete within 25 s";
  struct Outcome {
    ErrorSlot err;
    gboolean result = TRUE;
    gint64 ms = 0;
  } outcomes[2];
  const gint64 start = g_get_monotonic_time();
  std::vector<std::thread> threads;
  for (Outcome &o : outcomes)
    threads.emplace_back([&o, start] {
      OpticsCapabilities caps;
      o.result = optics_get_capabilities(0, &caps, &o.err);
      o.ms = (g_get_monotonic_time() - start) / 1000;
    });
  for (std::thread &t : threads) t.join();
  for (Outcome &o : outcomes) {
    EXPECT_FALSE(o.result);
    EXPECT_TRUE(IsOpticsError(o.err.get(), OPTICS_ERROR_DBUS_CONNECTION, expected));
    EXPECT_GE(o.ms, 24000);
    EXPECT_LT(o.ms, 40000);
  }
  stop_listening();

  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_sim());
  EXPECT_TRUE(zoom_reads(0.0));
}

// The same bound for an asynchronous call: its callback comes with
// OPTICS_ERROR_DBUS_CONNECTION after 25 s, and the main loop runs meanwhile.
TEST_F(RestartTest, AsynchronousCallToABusThatNeverAnswersIsGivenUp) {
  ASSERT_TRUE(listen_silently());
  const gint64 start = g_get_monotonic_time();
  EXPECT_TRUE(zoom_reads_async(0, OPTICS_ERROR_DBUS_CONNECTION,
                               "Failed to obtain dbus connection: Connecting to the bus at " +
                                   address_ + " did not complete within 25 s"));
  const gint64 ms = (g_get_monotonic_time() - start) / 1000;
  EXPECT_GE(ms, 24000);
  EXPECT_LT(ms, 40000);
  stop_listening();
  ASSERT_TRUE(start_bus());
  ASSERT_TRUE(start_sim());
  EXPECT_TRUE(zoom_reads_async(0.0));
}

// A call that joins a connect already under way is bounded from its own
// start: when the connect gives up at its bound, the later call waits on in
// a connect of its own, and gets its failure only at its own 25 s.
TEST_F(RestartTest, CallThatJoinsAConnectUnderWayKeepsItsOwnBound) {
  ASSERT_TRUE(listen_silently());
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  struct Call {
    gint64 began = 0, ended = 0;
    gboolean ok = TRUE;
    ErrorSlot err;
  } first, later;
  auto start = [](Call *call) {
    call->began = g_get_monotonic_time();
    optics_get_zoom_async(
        0, nullptr,
        [](GObject *, GAsyncResult *result, gpointer data) {
          auto *c = static_cast<Call *>(data);
          double zoom = 0;
          c->ok = optics_get_zoom_finish(result, &zoom, &c->err);
          c->ended = g_get_monotonic_time();
        },
        call);
  };
  start(&first);
  // The connect has reached the listener; the later call comes at least 3 s
  // after it (a slower machine only widens the gap).
  pollfd pending{listener_, POLLIN, 0};
  ASSERT_EQ(poll(&pending, 1, 60000), 1);
  g_usleep(3 * G_USEC_PER_SEC);
  start(&later);
  while (first.ended == 0 || later.ended == 0) g_main_context_iteration(context.get(), TRUE);
  g_main_context_pop_thread_default(context.get());
  const std::string expected = "Failed to obtain dbus connection: Connecting to the bus at " +
                               address_ + " did not complete within 25 s";
  for (Call *call : {&first, &later}) {
    EXPECT_FALSE(call->ok);
    EXPECT_TRUE(IsOpticsError(call->err.get(), OPTICS_ERROR_DBUS_CONNECTION, expected));
    EXPECT_GE(call->ended - call->began, 24 * G_USEC_PER_SEC)
        << (call == &later ? "later" : "first");
    // Its own 25 s, not a second 25 s after the first call's ran out.
    EXPECT_LT(call->ended - call->began, 40 * G_USEC_PER_SEC)
        << (call == &later ? "later" : "first");
  }
  stop_listening();
}

// The optics daemon is killed and started again between two calls: the call
// in between fails with the bus's word for it, the next one succeeds.
TEST_F(RestartTest, DaemonKilledAndStartedAgain) {
  ASSERT_TRUE(start_bus());
  hold();
  SimProcess daemon;
  ASSERT_TRUE(daemon.start({"--address", address_, "--instant"}));
  ASSERT_TRUE(zoom_reads(0.0));
  daemon.stop(SIGKILL);

  OpticsCapabilities caps;
  ErrorSlot err;
  EXPECT_FALSE(optics_get_capabilities(1, &caps, &err));
  EXPECT_TRUE(IsOpticsErrorPrefix(
      err.get(), OPTICS_ERROR_DBUS_CALL,
      "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: "));
  err.clear();

  SimProcess again;
  ASSERT_TRUE(again.start({"--address", address_, "--instant"}));
  EXPECT_TRUE(optics_get_capabilities(1, &caps, &err));
  EXPECT_EQ(err.get(), nullptr);
  EXPECT_TRUE(zoom_reads(0.0));
}

// Another process switches FBC on, so the daemon's maximum grows from 10 to
// 20 behind this one's cache: the zoom still lies in [0, 1].
TEST_F(RestartTest, AnotherProcessSwitchesFbc) {
  ASSERT_TRUE(start_bus());
  hold();
  SimProcess daemon;
  ASSERT_TRUE(daemon.start({"--address", address_, "--instant"}));
  ErrorSlot err;
  ASSERT_TRUE(optics_set_zoom(0, 1.0, &err));
  ASSERT_TRUE(zoom_reads(1.0));

  Ran fbc = opticsctl({"fbc", "on"}, address_);
  ASSERT_EQ(fbc.status, 0) << fbc.err;
  Ran at_top = opticsctl({"zoom", "set", "1"}, address_);
  ASSERT_EQ(at_top.status, 0) << at_top.err;

  EXPECT_TRUE(zoom_reads(1.0));
  double lo = 0, hi = 0;
  ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &err));
  EXPECT_EQ(hi, 20.0);
  EXPECT_EQ(max_magnifications[0], 20.0);
}

}  // namespace
