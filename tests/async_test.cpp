// SPDX-License-Identifier: LGPL-2.1-or-later
// The asynchronous pairs: each gives what its blocking function gives, with
// the same exchanges, and keeps GLib's conventions (the caller's context, a
// callback after _async has returned, cancellation at once, no thread).
#include <dirent.h>

#include <cmath>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bus_fixture.h"
#include "public_functions.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// What a call gave: its result and its out-values, as numbers.
struct Outcome {
  gboolean result = FALSE;
  std::vector<double> outs;
  bool operator==(const Outcome &o) const { return result == o.result && outs == o.outs; }
};

template <typename T>
void append(std::vector<double> &v, const T &x) {
  v.push_back(static_cast<double>(x));
}
void append(std::vector<double> &v, const OpticsCapabilities &c) {
  for (gboolean f : {c.zoom_supported, c.focus_supported, c.continuous_focus_supported,
                     c.installation_focus_supported, c.autofocus_supported})
    v.push_back(f);
}

// An enumeration argument outside its enumeration, held as a number until
// the call (a copy of such a value as the enumeration is undefined).
template <typename E>
struct Outside {
  int value;
  operator E() const { return static_cast<E>(value); }
  bool operator==(const Outside &) const = default;
};

using Start = std::function<void(guint32, bool, GCancellable *, GAsyncReadyCallback, gpointer)>;

// One public function and its pair, called with arguments it accepts, or
// with arguments it refuses where it checks any.
struct Pair {
  std::string name;
  std::function<Outcome(guint32 unit, bool refused, GError **)> blocking;
  Start start;
  std::function<Outcome(GAsyncResult *, GError **)> finish;
  bool checks_arguments = false;  // the refused arguments differ from the valid ones
};

// The out-values of a _finish function, as its declaration gives them.
template <typename Finish>
using OutsOf = typename optics::FinishOutsOf<Finish>::type;

template <typename Sync, typename Async, typename Finish, typename... Ins>
Pair pair(const char *name, Sync sync, Async async, Finish finish,
          const std::pair<std::tuple<Ins...>, std::tuple<Ins...>> &arguments) {
  const auto &[valid, refused] = arguments;
  Pair p;
  p.name = name;
  p.checks_arguments = valid != refused;
  p.blocking = [=](guint32 unit, bool bad, GError **error) {
    OutsOf<Finish> outs{};
    Outcome o;
    std::apply(
        [&](auto... in) {
          std::apply([&](auto &...out) { o.result = sync(unit, in..., &out..., error); }, outs);
        },
        bad ? refused : valid);
    if (o.result) std::apply([&](const auto &...out) { (append(o.outs, out), ...); }, outs);
    return o;
  };
  p.start = [=](guint32 unit, bool bad, GCancellable *c, GAsyncReadyCallback cb, gpointer data) {
    std::apply([&](auto... in) { async(unit, in..., c, cb, data); }, bad ? refused : valid);
  };
  p.finish = [=](GAsyncResult *result, GError **error) {
    OutsOf<Finish> outs{};
    Outcome o;
    std::apply([&](auto &...out) { o.result = finish(result, &out..., error); }, outs);
    if (o.result) std::apply([&](const auto &...out) { (append(o.outs, out), ...); }, outs);
    return o;
  };
  return p;
}

// Per function: arguments it accepts, and arguments it refuses where it checks
// any (the same ones where it checks none). A function without arguments takes
// neither; one with arguments and no row here does not compile.
template <auto function>
const auto arguments = std::pair{std::tuple{}, std::tuple{}};

#define ARGS(...) std::make_tuple(__VA_ARGS__)
#define ROW(f, valid, refused) \
  template <>                  \
  const auto arguments<optics_##f> = std::pair{valid, refused};

// clang-format off
ROW(set_trace_mode, ARGS(Outside<OpticsZoomTraceMode>{OPTICS_ZOOM_TRACE_MODE_CONST}), ARGS(Outside<OpticsZoomTraceMode>{3}))
ROW(set_zoom_speed, ARGS(0.5), ARGS(2.0))
ROW(set_zoom, ARGS(0.25), ARGS(1.5))
ROW(set_focus, ARGS(0.5), ARGS(1.5))
ROW(set_focus_window, ARGS(0.1, 0.1, 0.5, 0.5), ARGS(0.6, 0.1, 0.5, 0.5))
ROW(enable_continuous_autofocus, ARGS(TRUE), ARGS(TRUE))
ROW(enable_spotfocus, ARGS(TRUE), ARGS(TRUE))
ROW(set_focus_near_limit, ARGS(0.2), ARGS(1.2))
ROW(set_focus_far_limit, ARGS(0.8), ARGS(-0.1))
ROW(set_dioptre, ARGS(2.5), ARGS(5000.0))
ROW(dioptre_to_generic_focus, ARGS(2.5), ARGS(static_cast<double>(NAN)))
ROW(set_dome_compensation, ARGS(TRUE), ARGS(TRUE))
ROW(set_assisted_autofocus, ARGS(TRUE), ARGS(TRUE))
ROW(enable_ir_compensation, ARGS(TRUE), ARGS(TRUE))
ROW(enable_FBC, ARGS(FALSE), ARGS(FALSE))
ROW(set_daynight_state, ARGS(Outside<OpticsDaynightState>{OPTICS_DAYNIGHT_STATE_NIGHT}), ARGS(Outside<OpticsDaynightState>{9}))
ROW(set_daynight_mode, ARGS(Outside<OpticsDaynightMode>{OPTICS_DAYNIGHT_MODE_AUTO}), ARGS(Outside<OpticsDaynightMode>{9}))
ROW(reset_positions, ARGS(TRUE, FALSE, TRUE, FALSE), ARGS(TRUE, FALSE, TRUE, FALSE))
// clang-format on

#undef ROW
#undef ARGS

// Every public function of the list, with its arguments.
const std::vector<Pair> &pairs() {
#define PAIR(f, inputs, outputs) \
  pair("optics_" #f, optics_##f, optics_##f##_async, optics_##f##_finish, arguments<optics_##f>),
  static const std::vector<Pair> rows = {OPTICS_PUBLIC_FUNCTIONS(PAIR)};
#undef PAIR
  return rows;
}

// One asynchronous call on a main context of its own, pushed for it: started,
// waited for, finished. Fails the test when the callback came inside _async.
struct Finished {
  Outcome outcome;
  ErrorSlot error;
};

void run_async(const std::function<void(GCancellable *, GAsyncReadyCallback, gpointer)> &start,
               const std::function<Outcome(GAsyncResult *, GError **)> &finish, Finished *done,
               GCancellable *cancellable = nullptr) {
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  optics::Owned<GAsyncResult> result;
  bool started = false;
  struct Waiting {
    optics::Owned<GAsyncResult> *result;
    bool *started;
  } waiting{&result, &started};
  start(
      cancellable,
      [](GObject *, GAsyncResult *r, gpointer data) {
        auto *w = static_cast<Waiting *>(data);
        EXPECT_TRUE(*w->started) << "the callback ran inside _async";
        w->result->reset(G_ASYNC_RESULT(g_object_ref(r)));
      },
      &waiting);
  started = true;
  while (!result) g_main_context_iteration(context.get(), TRUE);
  done->outcome = finish(result.get(), &done->error);
  result.reset();
  g_main_context_pop_thread_default(context.get());
}

std::vector<std::string> wire(const std::vector<optics_sim::Call> &calls) {
  std::vector<std::string> lines;
  for (const auto &c : calls)
    lines.push_back(c.destination + " " + c.path + " " + c.interface + "." + c.member + " " +
                    c.params_text);
  return lines;
}

size_t threads_now() {
  size_t n = 0;
  if (DIR *dir = opendir("/proc/self/task")) {
    while (readdir(dir) != nullptr) n++;
    closedir(dir);
  }
  return n - 2;  // "." and ".."
}

class AsyncTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    start_sim(Device::with_units(2));
  }
  // Every cache filled, so both drivers start from the same place.
  void warm_up() {
    ErrorSlot err;
    OpticsCapabilities caps;
    double lo = 0, hi = 0;
    ASSERT_TRUE(optics_get_capabilities(0, &caps, &err));
    ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &err));
  }
};

// Each pair against its blocking function: the same result and out-values,
// the same exchanges, and for a refusal the same error.
TEST_F(AsyncTest, EveryPairGivesWhatItsBlockingFunctionGives) {
  warm_up();
  for (const Pair &p : pairs()) {
    SCOPED_TRACE(p.name);
    for (const bool refused : {false, true}) {
      // Where no argument is checked, a refusal names a unit that does not exist.
      const guint32 unit = refused && !p.checks_arguments ? 7 : 0;
      sim().clear_log();
      ErrorSlot blocking_error;
      const Outcome blocking = p.blocking(unit, refused, &blocking_error);
      const auto blocking_wire = wire(sim().calls());

      sim().clear_log();
      Finished async;
      run_async([&](GCancellable *c, GAsyncReadyCallback cb,
                    gpointer d) { p.start(unit, refused, c, cb, d); },
                p.finish, &async);
      EXPECT_EQ(async.outcome, blocking);
      EXPECT_EQ(wire(sim().calls()), blocking_wire);
      if (refused) {
        ASSERT_NE(blocking_error.get(), nullptr);
        EXPECT_TRUE(IsOpticsError(async.error.get(),
                                  static_cast<OpticsError>(blocking_error.get()->code),
                                  blocking_error.get()->message));
      } else {
        EXPECT_EQ(blocking_error.get(), nullptr);
        EXPECT_EQ(async.error.get(), nullptr);
        if (p.name != "optics_is_daynight_controllable") {
          EXPECT_TRUE(async.outcome.result);
        }
        // Only the two reads that a warm cache answers make no exchange.
        if (p.name != "optics_get_capabilities" && p.name != "optics_get_magnification_limits") {
          EXPECT_FALSE(blocking_wire.empty());
        }
      }
    }
  }
}

// The first call of the process fills the caches with asynchronous exchanges,
// the same exchanges the blocking call makes.
TEST_F(AsyncTest, ColdCacheIsFilledAsynchronously) {
  Finished done;
  run_async([](GCancellable *c, GAsyncReadyCallback cb,
               gpointer d) { optics_get_zoom_async(0, c, cb, d); },
            [](GAsyncResult *r, GError **e) {
              Outcome o;
              double zoom = -1;
              o.result = optics_get_zoom_finish(r, &zoom, e);
              o.outs.push_back(zoom);
              return o;
            },
            &done);
  EXPECT_EQ(done.outcome, (Outcome{TRUE, {0.0}}));
  const std::vector<std::string> members = [&] {
    std::vector<std::string> m;
    for (const auto &c : sim().calls())
      m.push_back(c.member + (c.prop_name.empty() ? "" : " " + c.prop_name));
    return m;
  }();
  EXPECT_EQ(members, (std::vector<std::string>{"GetManagedObjects", "Get ControllableZoom",
                                               "Get ControllableFocus", "Introspect",
                                               "Get MaxMagnification", "GetMagnification"}));
  ASSERT_NE(capabilities_list, nullptr);
  ASSERT_NE(capabilities_list[0], nullptr);
  EXPECT_TRUE(capabilities_list[0]->continuous_focus_supported);
  EXPECT_EQ(max_magnifications[0], 10.0);
}

// Many calls in flight from one thread: every one is answered right, all were
// waiting at once, and no thread was started for them.
TEST_F(AsyncTest, ManyCallsInFlightFromOneThread) {
  warm_up();
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  const Match magnification = Match::method("com.vorn.Zoom1", "GetMagnification");
  sim().with_device([](Device &d) { d.units[0].magnification = 5.5; });
  sim().script_always(magnification, Answer::silence());
  const size_t threads = threads_now();

  constexpr int kCalls = 60;
  struct Result {
    bool done = false;
    gboolean ok = FALSE;
    double zoom = -1;
  } results[kCalls];
  for (Result &r : results)
    optics_get_zoom_async(
        0, nullptr,
        [](GObject *, GAsyncResult *res, gpointer data) {
          auto *r = static_cast<Result *>(data);
          ErrorSlot err;
          r->ok = optics_get_zoom_finish(res, &r->zoom, &err);
          r->done = true;
        },
        &r);
  poll_until([&] { return sim().count(magnification) >= static_cast<size_t>(kCalls); },
             context.get());
  ASSERT_EQ(sim().count(magnification), static_cast<size_t>(kCalls));
  EXPECT_EQ(threads_now(), threads);
  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), static_cast<size_t>(kCalls));
  auto all_done = [&] {
    for (const Result &r : results)
      if (!r.done) return false;
    return true;
  };
  while (!all_done()) g_main_context_iteration(context.get(), TRUE);
  for (const Result &r : results) {
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.zoom, 0.5);
  }
  EXPECT_EQ(threads_now(), threads);
  g_main_context_pop_thread_default(context.get());
}

Outcome finish_zoom(GAsyncResult *r, GError **e) {
  Outcome o;
  double zoom = -1;
  o.result = optics_get_zoom_finish(r, &zoom, e);
  if (o.result) o.outs.push_back(zoom);
  return o;
}

void start_zoom(GCancellable *c, GAsyncReadyCallback cb, gpointer d) {
  optics_get_zoom_async(0, c, cb, d);
}

bool is_cancelled(const GError *e) { return g_error_matches(e, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// Cancelled before it starts: nothing is sent.
TEST_F(AsyncTest, CancelledBeforeSendsNothing) {
  warm_up();
  sim().clear_log();
  optics::Owned<GCancellable> cancellable(g_cancellable_new());
  g_cancellable_cancel(cancellable.get());
  Finished done;
  run_async(start_zoom, finish_zoom, &done, cancellable.get());
  EXPECT_FALSE(done.outcome.result);
  EXPECT_TRUE(is_cancelled(done.error.get()));
  EXPECT_TRUE(sim().calls().empty());
}

// Cancelled while the daemon holds its answer: the call ends at once.
TEST_F(AsyncTest, CancelledWhileTheDaemonHoldsTheAnswer) {
  warm_up();
  const Match magnification = Match::method("com.vorn.Zoom1", "GetMagnification");
  sim().script_always(magnification, Answer::silence());
  optics::Owned<GCancellable> cancellable(g_cancellable_new());
  std::thread canceller([&] {
    poll_until([&] { return sim().count(magnification) > 0; });
    g_cancellable_cancel(cancellable.get());
  });
  const gint64 start = g_get_monotonic_time();
  Finished done;
  run_async(start_zoom, finish_zoom, &done, cancellable.get());
  canceller.join();
  // Well before the bus's 25 s, which would end it otherwise.
  EXPECT_LT(g_get_monotonic_time() - start, 20 * G_USEC_PER_SEC);
  EXPECT_TRUE(is_cancelled(done.error.get()));
  EXPECT_EQ(sim().count(magnification), 1u);
}

// Cancelled while its first exchange is under way: no later exchange is sent.
TEST_F(AsyncTest, CancelledBetweenExchangesSendsNoMore) {
  optics::Owned<GCancellable> cancellable(g_cancellable_new());
  GCancellable *c = cancellable.get();
  sim().set_call_observer([c](const optics_sim::Call &) { g_cancellable_cancel(c); });
  Finished done;
  run_async(start_zoom, finish_zoom, &done, c);
  sim().set_call_observer(nullptr);
  EXPECT_TRUE(is_cancelled(done.error.get()));
  ASSERT_EQ(sim().calls().size(), 1u);
  EXPECT_EQ(sim().calls()[0].member, "GetManagedObjects");
}

// A worker thread with its own context gets its callback there, in itself.
TEST_F(AsyncTest, CallbackRunsInTheCallersThreadAndContext) {
  warm_up();
  struct Seen {
    GThread *thread = nullptr;
    GMainContext *context = nullptr;
    GMainContext *pushed = nullptr;
    GThread *caller = nullptr;
    bool done = false;
  } seen;
  std::thread worker([&] {
    optics::Owned<GMainContext> context(g_main_context_new());
    g_main_context_push_thread_default(context.get());
    seen.pushed = context.get();
    seen.caller = g_thread_self();
    optics_get_zoom_async(
        0, nullptr,
        [](GObject *, GAsyncResult *r, gpointer data) {
          auto *s = static_cast<Seen *>(data);
          s->thread = g_thread_self();
          s->context = g_main_context_get_thread_default();
          double zoom = 0;
          ErrorSlot err;
          EXPECT_TRUE(optics_get_zoom_finish(r, &zoom, &err));
          s->done = true;
        },
        &seen);
    while (!seen.done) g_main_context_iteration(context.get(), TRUE);
    g_main_context_pop_thread_default(context.get());
  });
  worker.join();
  EXPECT_EQ(seen.thread, seen.caller);
  EXPECT_EQ(seen.context, seen.pushed);
}

// The main loop goes on dispatching while an answer is held.
TEST_F(AsyncTest, MainLoopKeepsDispatchingWhileAnAnswerIsHeld) {
  warm_up();
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  const Match magnification = Match::method("com.vorn.Zoom1", "GetMagnification");
  sim().script_always(magnification, Answer::silence());
  bool done = false;
  optics_get_zoom_async(
      0, nullptr,
      [](GObject *, GAsyncResult *r, gpointer data) {
        double zoom = 0;
        ErrorSlot err;
        EXPECT_TRUE(optics_get_zoom_finish(r, &zoom, &err));
        *static_cast<bool *>(data) = true;
      },
      &done);
  int ticks = 0;
  optics::Owned<GSource> tick(g_timeout_source_new(5));
  g_source_set_callback(
      tick.get(),
      [](gpointer n) -> gboolean {
        ++*static_cast<int *>(n);
        return G_SOURCE_CONTINUE;
      },
      &ticks, nullptr);
  g_source_attach(tick.get(), context.get());
  while (ticks < 20) g_main_context_iteration(context.get(), TRUE);
  EXPECT_FALSE(done);
  EXPECT_EQ(sim().count(magnification), 1u);
  sim().clear_scripts();
  sim().answer_held();
  while (!done) g_main_context_iteration(context.get(), TRUE);
  g_source_destroy(tick.get());
  g_main_context_pop_thread_default(context.get());
}

// Nobody wants the answer: the call is still made, and nothing is left behind.
TEST_F(AsyncTest, NullCallbackStillMakesTheCall) {
  warm_up();
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  sim().clear_log();
  optics_set_zoom_async(0, 0.5, nullptr, nullptr, nullptr);
  poll_until([&] { return !sim().calls().empty(); }, context.get());
  ASSERT_EQ(sim().calls().size(), 1u);
  EXPECT_EQ(sim().calls()[0].params_text, "(5.5,)");
  // The reply ends the task in this context.
  for (int i = 0; i < 100; i++) g_main_context_iteration(context.get(), FALSE);
  g_main_context_pop_thread_default(context.get());
}

// Two calls that miss the cold caches together both succeed, share one
// discovery, and one record is kept.
TEST_F(AsyncTest, TwoColdCallsKeepOneRecord) {
  optics::Owned<GMainContext> context(g_main_context_new());
  g_main_context_push_thread_default(context.get());
  struct Got {
    bool done = false;
    gboolean ok = FALSE;
    OpticsCapabilities caps{};
  } got[2];
  for (Got &g : got)
    optics_get_capabilities_async(
        0, nullptr,
        [](GObject *, GAsyncResult *r, gpointer data) {
          auto *g = static_cast<Got *>(data);
          ErrorSlot err;
          g->ok = optics_get_capabilities_finish(r, &g->caps, &err);
          g->done = true;
        },
        &g);
  while (!got[0].done || !got[1].done) g_main_context_iteration(context.get(), TRUE);
  for (const Got &g : got) {
    EXPECT_TRUE(g.ok);
    EXPECT_TRUE(g.caps.continuous_focus_supported);
  }
  EXPECT_EQ(sim().count(Match::method("org.freedesktop.DBus.ObjectManager", "GetManagedObjects")),
            1u);
  EXPECT_EQ(sim().count(Match::get("com.vorn.Zoom1", "ControllableZoom")), 1u);
  ASSERT_NE(capabilities_list, nullptr);
  EXPECT_NE(capabilities_list[0], nullptr);
  g_main_context_pop_thread_default(context.get());
}

// _finish asserts its out-pointers and error location as the blocking
// function does, naming itself.
TEST(AsyncAssertions, FinishAssertsLikeTheBlockingFunction) {
  EXPECT_DEATH(optics_get_zoom_finish(nullptr, nullptr, nullptr),
               "optics\\.cpp:[0-9]+:optics_get_zoom_finish: assertion failed: \\(zoom != NULL\\)");
  double zoom = 0;
  EXPECT_DEATH(optics_get_zoom_finish(nullptr, &zoom, nullptr),
               "optics_get_zoom_finish: assertion failed: \\(error != NULL && \\*error == NULL\\)");
}

}  // namespace
