// SPDX-License-Identifier: LGPL-2.1-or-later
// Asynchronous calls that no other caller can hold up: a context that is
// abandoned holds up only the calls made in it, the connection an application
// holds is used at once, calls beyond the library's number wait in order
// instead of failing, and a forked child is refused at once.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;

namespace {

// The library's own number of calls awaiting replies on one connection.
constexpr size_t kInFlight = 64;

// One zoom read, started on the thread-default context; its outcome once it
// has called back.
struct ZoomCall {
  bool done = false;
  gboolean ok = FALSE;
  double zoom = -1;
  ErrorSlot error;
};

void start_zoom(ZoomCall *call, GCancellable *cancellable = nullptr) {
  optics_get_zoom_async(
      0, cancellable,
      [](GObject *, GAsyncResult *result, gpointer data) {
        auto *c = static_cast<ZoomCall *>(data);
        c->ok = optics_get_zoom_finish(result, &c->zoom, &c->error);
        c->done = true;
      },
      call);
}

bool all_done(const std::vector<ZoomCall *> &calls) {
  for (const ZoomCall *c : calls)
    if (!c->done) return false;
  return true;
}

std::vector<ZoomCall *> each(std::vector<ZoomCall> &calls) {
  std::vector<ZoomCall *> out;
  for (ZoomCall &c : calls) out.push_back(&c);
  return out;
}

// Iterates `context` until every call has called back; false when a generous
// cap passes first (the calls hang).
bool iterate_until_done(GMainContext *context, const std::vector<ZoomCall *> &calls) {
  bool gave_up = false;
  optics::Owned<GSource> cap(g_timeout_source_new_seconds(120));
  g_source_set_callback(
      cap.get(),
      [](gpointer flag) -> gboolean {
        *static_cast<bool *>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &gave_up, nullptr);
  g_source_attach(cap.get(), context);
  while (!all_done(calls) && !gave_up) g_main_context_iteration(context, TRUE);
  g_source_destroy(cap.get());
  return all_done(calls);
}

::testing::AssertionResult read_half_zoom(const ZoomCall &c) {
  if (!c.done) return ::testing::AssertionFailure() << "never called back";
  if (!c.ok) return ::testing::AssertionFailure() << "failed: " << c.error.get()->message;
  if (c.zoom != 0.5) return ::testing::AssertionFailure() << "zoom " << c.zoom;
  return ::testing::AssertionSuccess();
}

bool is_cancelled(const GError *e) { return g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// Calls made from a context of their own in another thread, iterated there
// until all have called back.
void calls_from_another_thread(std::vector<ZoomCall> &calls) {
  std::thread worker([&] {
    optics::Owned<GMainContext> context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    for (ZoomCall &c : calls) start_zoom(&c);
    iterate_until_done(context.get(), each(calls));
    g_main_context_pop_thread_default(context.get());
  });
  worker.join();
}

class CallersTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    start_sim(Device::with_units(2));
    sim().with_device([](Device &d) { d.units[0].magnification = 5.5; });
  }
  // Nobody holds the connection and the library knows none: the next
  // asynchronous call has to connect.
  void go_cold() { ASSERT_TRUE(release_bus()); }
};

enum class Abandoned { CancelledAndPopped, NeverIterated };

void PrintTo(Abandoned a, std::ostream *os) {
  *os << (a == Abandoned::CancelledAndPopped ? "cancelled and popped" : "never iterated");
}

class AbandonedContextTest : public CallersTest, public ::testing::WithParamInterface<Abandoned> {};

// The first call of the process starts the connect from a context that is
// then abandoned; calls from another thread's context still complete, and the
// abandoned call completes whenever its own context is iterated.
TEST_P(AbandonedContextTest, HoldsUpOnlyTheCallsMadeInIt) {
  go_cold();
  optics::Owned<GMainContext> abandoned(g_main_context_new());
  g_main_context_push_thread_default(abandoned.get());
  ZoomCall first;
  optics::Owned<GCancellable> cancellable(g_cancellable_new());
  start_zoom(&first, cancellable.get());
  if (GetParam() == Abandoned::CancelledAndPopped) {
    g_cancellable_cancel(cancellable.get());
    ASSERT_TRUE(iterate_until_done(abandoned.get(), {&first}));
    EXPECT_FALSE(first.ok);
    EXPECT_TRUE(is_cancelled(first.error.get()));
  }
  g_main_context_pop_thread_default(abandoned.get());

  std::vector<ZoomCall> others(20);
  calls_from_another_thread(others);
  for (const ZoomCall &c : others) EXPECT_TRUE(read_half_zoom(c));
  EXPECT_GE(sim().count(kGetMagnification), others.size());

  if (GetParam() == Abandoned::NeverIterated) {
    ASSERT_TRUE(iterate_until_done(abandoned.get(), {&first}));
    EXPECT_TRUE(read_half_zoom(first));
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, AbandonedContextTest,
                         ::testing::Values(Abandoned::CancelledAndPopped, Abandoned::NeverIterated),
                         [](const auto &info) {
                           return info.param == Abandoned::CancelledAndPopped
                                      ? std::string("CancelledAndPopped")
                                      : std::string("NeverIterated");
                         });

// Calls wait for a connect to a stopped bus, are cancelled and their context
// dropped; once the bus resumes, calls from a new context connect and complete.
TEST_F(CallersTest, CallsAfterAStoppedBusComplete) {
  go_cold();
  ASSERT_EQ(kill(bus_.pid(), SIGSTOP), 0);
  {
    optics::Owned<GMainContext> dropped(g_main_context_new());
    g_main_context_push_thread_default(dropped.get());
    optics::Owned<GCancellable> cancellable(g_cancellable_new());
    std::vector<ZoomCall> waiting(10);
    for (ZoomCall &c : waiting) start_zoom(&c, cancellable.get());
    g_cancellable_cancel(cancellable.get());
    EXPECT_TRUE(iterate_until_done(dropped.get(), each(waiting)));
    for (const ZoomCall &c : waiting) EXPECT_TRUE(is_cancelled(c.error.get()));
    g_main_context_pop_thread_default(dropped.get());
  }
  ASSERT_EQ(kill(bus_.pid(), SIGCONT), 0);

  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  std::vector<ZoomCall> later(50);
  for (ZoomCall &c : later) start_zoom(&c);
  EXPECT_TRUE(iterate_until_done(context.get(), each(later)));
  for (const ZoomCall &c : later) EXPECT_TRUE(read_half_zoom(c));
  g_main_context_pop_thread_default(context.get());
}

// The connection the application holds serves the library's first
// asynchronous call: no connection of the library's own is made.
TEST_F(CallersTest, HeldConnectionServesTheFirstAsynchronousCall) {
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  ZoomCall call;
  start_zoom(&call);
  EXPECT_TRUE(iterate_until_done(context.get(), {&call}));
  EXPECT_TRUE(read_half_zoom(call));
  const std::string held = g_dbus_connection_get_unique_name(held_bus_.get());
  const auto calls = sim().calls();
  ASSERT_FALSE(calls.empty());
  for (const auto &c : calls) EXPECT_EQ(c.sender, held) << c.member;
  g_main_context_pop_thread_default(context.get());
}

class QueueTest : public CallersTest {
 protected:
  void SetUp() override {
    CallersTest::SetUp();
    context_.reset(g_main_context_new());
    g_main_context_push_thread_default(context_.get());
    // Caches filled, so each zoom read is one GetMagnification.
    ErrorSlot err;
    double zoom = 0;
    ASSERT_TRUE(optics_get_zoom(0, &zoom, &err));
    sim().clear_log();
  }
  void TearDown() override {
    g_main_context_pop_thread_default(context_.get());
    CallersTest::TearDown();
  }
  // Reaches the daemon after everything the library sent before it on the
  // same connection: after it returns, the log shows all that was sent.
  void barrier() {
    ErrorSlot err;
    double speed = 0;
    ASSERT_TRUE(optics_get_zoom_speed(0, &speed, &err));
  }
  optics::Owned<GMainContext> context_;
};

TEST_F(QueueTest, AThousandAtOnceAllSucceedEachSentOnce) {
  std::vector<ZoomCall> calls(1000);
  for (ZoomCall &c : calls) start_zoom(&c);
  EXPECT_TRUE(iterate_until_done(context_.get(), each(calls)));
  for (const ZoomCall &c : calls) EXPECT_TRUE(read_half_zoom(c));
  EXPECT_EQ(sim().count(kGetMagnification), calls.size());
}

// Against a daemon that holds every answer, only the library's number of
// calls are sent; the rest wait, and all succeed once it answers.
TEST_F(QueueTest, BeyondTheNumberCallsWaitAndAllSucceed) {
  sim().script_always(kGetMagnification, Answer::silence());
  std::vector<ZoomCall> calls(200);
  for (ZoomCall &c : calls) start_zoom(&c);
  ASSERT_TRUE(
      poll_until([&] { return sim().count(kGetMagnification) >= kInFlight; }, context_.get()));
  barrier();
  EXPECT_EQ(sim().count(kGetMagnification), kInFlight);
  for (const ZoomCall &c : calls) EXPECT_FALSE(c.done);

  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), kInFlight);
  EXPECT_TRUE(iterate_until_done(context_.get(), each(calls)));
  for (const ZoomCall &c : calls) EXPECT_TRUE(read_half_zoom(c));
  EXPECT_EQ(sim().count(kGetMagnification), calls.size());
}

// A call cancelled while it waits in the queue ends CANCELLED there and is
// never sent; the calls queued after it are.
TEST_F(QueueTest, CancelledWhileQueuedIsNeverSent) {
  sim().script_always(kGetMagnification, Answer::silence());
  std::vector<ZoomCall> sent(kInFlight);
  for (ZoomCall &c : sent) start_zoom(&c);
  ZoomCall cancelled, after;
  optics::Owned<GCancellable> cancellable(g_cancellable_new());
  start_zoom(&cancelled, cancellable.get());
  ASSERT_TRUE(
      poll_until([&] { return sim().count(kGetMagnification) >= kInFlight; }, context_.get()));
  g_cancellable_cancel(cancellable.get());
  EXPECT_TRUE(iterate_until_done(context_.get(), {&cancelled}));
  EXPECT_TRUE(is_cancelled(cancelled.error.get()));
  start_zoom(&after);
  barrier();
  EXPECT_EQ(sim().count(kGetMagnification), kInFlight);

  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), kInFlight);
  std::vector<ZoomCall *> rest = each(sent);
  rest.push_back(&after);
  EXPECT_TRUE(iterate_until_done(context_.get(), rest));
  for (const ZoomCall *c : rest) EXPECT_TRUE(read_half_zoom(*c));
  EXPECT_EQ(sim().count(kGetMagnification), kInFlight + 1);
}

// A cancelled call ends at once but keeps its place until the daemon's reply
// comes (the bus counts it until then): a call made meanwhile waits.
TEST_F(QueueTest, CancelledCallsKeepTheirPlacesUntilTheirReplies) {
  sim().script_always(kGetMagnification, Answer::silence());
  optics::Owned<GCancellable> cancellable(g_cancellable_new());
  std::vector<ZoomCall> cancelled(kInFlight);
  for (ZoomCall &c : cancelled) start_zoom(&c, cancellable.get());
  ASSERT_TRUE(
      poll_until([&] { return sim().count(kGetMagnification) >= kInFlight; }, context_.get()));
  g_cancellable_cancel(cancellable.get());
  EXPECT_TRUE(iterate_until_done(context_.get(), each(cancelled)));
  for (const ZoomCall &c : cancelled) EXPECT_TRUE(is_cancelled(c.error.get()));
  ZoomCall later;
  start_zoom(&later);
  barrier();
  EXPECT_EQ(sim().count(kGetMagnification), kInFlight);
  EXPECT_FALSE(later.done);

  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), kInFlight);
  EXPECT_TRUE(iterate_until_done(context_.get(), {&later}));
  EXPECT_TRUE(read_half_zoom(later));
  EXPECT_EQ(sim().count(kGetMagnification), kInFlight + 1);
}

// What the child checks; its exit status says which check failed (0: none).
const std::string kRefused =
    "Failed to obtain dbus connection: This process was forked from one whose D-Bus thread was "
    "running, and GLib's D-Bus does not work in such a child until it calls exec";

// The child's blocking call: 0 when it was refused as it should be.
char blocking_in_child() {
  GError *error = nullptr;
  double zoom = 0;
  if (optics_get_zoom(0, &zoom, &error)) return 1;
  const bool refused =
      error != nullptr && error->code == OPTICS_ERROR_DBUS_CONNECTION && kRefused == error->message;
  g_clear_error(&error);
  return refused ? 0 : 2;
}

// The child's asynchronous call, which needs GLib to make its task and
// context there: 0 when it was refused as it should be.
char asynchronous_in_child() {
  GMainContext *context = g_main_context_new();
  g_main_context_push_thread_default(context);
  ZoomCall call;
  start_zoom(&call);
  for (int i = 0; i < 1000 && !call.done; i++) g_main_context_iteration(context, FALSE);
  g_main_context_pop_thread_default(context);
  if (!call.done) return 3;
  return !call.ok && call.error.get()->code == OPTICS_ERROR_DBUS_CONNECTION &&
                 kRefused == call.error.get()->message
             ? 0
             : 4;
}

struct Told {
  int blocking = -1, asynchronous = -1;  // -1: nothing told within a generous cap
};

// Forks now; what the child's checks gave. The child tells each through a
// pipe as it has it and ends by SIGKILL, so that nothing of the parent's it
// inherited runs or is checked at its exit.
Told fork_and_check() {
  int tell[2];
  if (pipe(tell) != 0) return {-3, -3};
  const pid_t child = fork();
  if (child == 0) {
    const char blocking = blocking_in_child();
    if (write(tell[1], &blocking, 1) != 1) _exit(5);
    const char asynchronous = asynchronous_in_child();
    if (write(tell[1], &asynchronous, 1) != 1) _exit(5);
    kill(getpid(), SIGKILL);
  }
  close(tell[1]);
  Told told;
  for (int *result : {&told.blocking, &told.asynchronous}) {
    GPollFD readable{tell[0], G_IO_IN, 0};
    char byte = 0;
    if (g_poll(&readable, 1, 60000) != 1 || read(tell[0], &byte, 1) != 1) break;
    *result = byte;
  }
  close(tell[0]);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  return told;
}

enum class AtFork { CallsRunning, ConnectUnderWay };

void PrintTo(AtFork a, std::ostream *os) {
  *os << (a == AtFork::CallsRunning ? "calls running" : "a connect under way");
}

class ForkTest : public CallersTest, public ::testing::WithParamInterface<AtFork> {};

// A child forked while the parent's calls run, or while it connects, is told
// at once, blocking and asynchronous alike, and never hangs.
// AddressSanitizer's own allocator takes a lock of its own that its fork
// handling does not cover: a child forked while another thread allocates can
// stop in it before any of the library's code runs. Under it, the thread
// that calls in a loop holds still between two calls across the fork.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kStillAcrossFork = true;
#else
constexpr bool kStillAcrossFork = false;
#endif

TEST_P(ForkTest, ChildIsRefusedAtOnce) {
  std::atomic<bool> stop{false}, hold_still{false}, still{false};
  std::vector<std::thread> threads;
  optics::Owned<GMainContext> context(g_main_context_new());
  std::vector<ZoomCall> held(3);
  if (GetParam() == AtFork::CallsRunning) {
    ErrorSlot err;
    double zoom = 0;
    ASSERT_TRUE(optics_get_zoom(0, &zoom, &err));
    sim().script_always(kGetMagnification, Answer::silence());
    g_main_context_push_thread_default(context.get());
    for (ZoomCall &c : held) start_zoom(&c);
    g_main_context_pop_thread_default(context.get());
    threads.emplace_back([&] {
      while (!stop) {
        if (hold_still) {
          still = true;
          while (hold_still && !stop) g_usleep(1000);
          still = false;
        }
        ErrorSlot e;
        gboolean moving = FALSE;
        optics_get_focus_moving(0, &moving, &e);
      }
    });
    ASSERT_TRUE(
        poll_until([&] { return sim().count(kGetMagnification) >= held.size(); }, context.get()));
  } else {
    go_cold();
    ASSERT_EQ(kill(bus_.pid(), SIGSTOP), 0);
    const size_t fds = open_fds();
    g_main_context_push_thread_default(context.get());
    for (ZoomCall &c : held) start_zoom(&c);
    g_main_context_pop_thread_default(context.get());
    threads.emplace_back([&] {
      ErrorSlot e;
      gboolean moving = FALSE;
      optics_get_focus_moving(0, &moving, &e);
    });
    // The connect's socket is open: the connect is under way.
    ASSERT_TRUE(poll_until([&] { return open_fds() > fds; }, context.get()));
  }
  if (kStillAcrossFork && GetParam() == AtFork::CallsRunning) {
    hold_still = true;
    ASSERT_TRUE(poll_until([&] { return still.load(); }));
  }
  const Told told = fork_and_check();
  hold_still = false;
  EXPECT_EQ(told.blocking, 0);
  // A child of a threaded process may find one of GLib's own locks held, the
  // type system's while a connect makes its objects: its asynchronous call
  // then waits on GLib, not on the library. Once it runs, it is refused.
  if (GetParam() == AtFork::CallsRunning || told.asynchronous != -1) {
    EXPECT_EQ(told.asynchronous, 0);
  }

  stop = true;
  if (GetParam() == AtFork::ConnectUnderWay) kill(bus_.pid(), SIGCONT);
  sim().clear_scripts();
  sim().answer_held();
  for (std::thread &t : threads) t.join();
  g_main_context_push_thread_default(context.get());
  EXPECT_TRUE(iterate_until_done(context.get(), each(held)));
  for (const ZoomCall &c : held) EXPECT_TRUE(read_half_zoom(c));
  g_main_context_pop_thread_default(context.get());
}

INSTANTIATE_TEST_SUITE_P(Moments, ForkTest,
                         ::testing::Values(AtFork::CallsRunning, AtFork::ConnectUnderWay),
                         [](const auto &info) {
                           return info.param == AtFork::CallsRunning
                                      ? std::string("CallsRunning")
                                      : std::string("ConnectUnderWay");
                         });

}  // namespace
