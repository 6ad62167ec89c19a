// SPDX-License-Identifier: LGPL-2.1-or-later
// optics.hpp against the simulator: each function's three forms give what
// its C function gives, with the same exchanges; errors as values; the
// caller's context; cancellation from a Cancellable and from a stop_token;
// a coroutine destroyed while its call is in flight.
#include <cmath>
#include <functional>
#include <memory>
#include <optics.hpp>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "bus_fixture.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// What a call gave, in numbers: its values in the order of the C out-values,
// or its error.
struct Outcome {
  bool ok = false;
  std::vector<double> values;
  GQuark domain = 0;
  int code = 0;
  std::string message;
  bool operator==(const Outcome &) const = default;
};

std::ostream &operator<<(std::ostream &os, const Outcome &o) {
  if (!o.ok)
    return os << "error " << g_quark_to_string(o.domain) << " " << o.code << " " << o.message;
  os << "ok";
  for (double v : o.values) os << " " << v;
  return os;
}

// The C++ values in the order of the C function's out-values.
template <typename T>
requires std::is_arithmetic_v<T> || std::is_enum_v<T>
void flatten(std::vector<double> &v, T x) { v.push_back(static_cast<double>(x)); }
void flatten(std::vector<double> &v, const optics::Capabilities &c) {
  v.insert(v.end(), {double(c.zoom_supported), double(c.focus_supported),
                     double(c.continuous_focus_supported), double(c.installation_focus_supported),
                     double(c.autofocus_supported)});
}
void flatten(std::vector<double> &v, const optics::MagnificationLimits &l) {
  v.insert(v.end(), {l.min, l.max});
}
void flatten(std::vector<double> &v, const optics::MarginDioptreLimits &l) {
  v.insert(v.end(), {l.min, l.max});
}
void flatten(std::vector<double> &v, const optics::FocusWindow &w) {
  v.insert(v.end(), {w.upper_left_x, w.upper_left_y, w.width, w.height});
}
void flatten(std::vector<double> &v, const optics::FovLimits &f) {
  v.insert(v.end(), {f.wide_horizontal, f.wide_vertical, f.tele_horizontal, f.tele_vertical});
}
void flatten(std::vector<double> &v, const OpticsCapabilities &c) {
  flatten(v, optics::Capabilities{!!c.zoom_supported, !!c.focus_supported,
                                  !!c.continuous_focus_supported, !!c.installation_focus_supported,
                                  !!c.autofocus_supported});
}

template <typename T>
Outcome outcome(const optics::Result<T> &r) {
  Outcome o;
  o.ok = r.has_value();
  if (!o.ok) {
    o.domain = r.error().domain();
    o.code = r.error().code();
    o.message = r.error().message();
  } else if constexpr (!std::is_void_v<T>) {
    flatten(o.values, *r);
  }
  return o;
}

Outcome outcome(bool result, std::vector<double> values, const GError *error) {
  Outcome o;
  o.ok = error == nullptr;
  if (error != nullptr) {
    EXPECT_FALSE(result) << "an error with TRUE";
    o.domain = error->domain;
    o.code = error->code;
    o.message = error->message;
  } else {
    o.values = std::move(values);
  }
  return o;
}

using Done = std::function<void(Outcome)>;

// One public function: its C call, and the three C++ forms.
struct Row {
  std::string name;
  std::function<Outcome(guint32)> c;
  std::function<Outcome(guint32)> blocking;
  std::function<optics::Task<Outcome>(guint32, optics::Cancellation)> awaited;
  std::function<void(guint32, optics::Cancellation, Done)> callback;
};

// `answer`: the C function's result is the answer (is_daynight_controllable).
template <bool answer, typename... Outs, typename C, typename Sync, typename Async, typename... Ins>
Row row(const char *name, C c, Sync sync, Async async, std::tuple<Ins...> ins) {
  Row r;
  r.name = name;
  r.c = [=](guint32 unit) {
    std::tuple<Outs...> outs{};
    ErrorSlot error;
    bool result = false;
    std::apply(
        [&](auto... in) {
          std::apply([&](auto &...out) { result = c(unit, in..., &out..., &error); }, outs);
        },
        ins);
    std::vector<double> values;
    if constexpr (answer) values.push_back(result);
    std::apply([&](const auto &...out) { (flatten(values, out), ...); }, outs);
    if constexpr (!answer) {
      EXPECT_EQ(result, error.get() == nullptr);
    }
    return outcome(result, values, error.get());
  };
  r.blocking = [=](guint32 unit) {
    return std::apply([&](auto... in) { return outcome(sync(unit, in...)); }, ins);
  };
  r.awaited = [=](guint32 unit, optics::Cancellation cancel) -> optics::Task<Outcome> {
    auto operation = std::apply([&](auto... in) { return async(unit, in..., cancel); }, ins);
    co_return outcome(co_await std::move(operation));
  };
  r.callback = [=](guint32 unit, optics::Cancellation cancel, Done done) {
    std::apply(
        [&](auto... in) {
          async(unit, in..., cancel, [done](auto result) { done(outcome(result)); });
        },
        ins);
  };
  return r;
}

#define ROW(name, ...)                                                    \
  row<false __VA_OPT__(, ) __VA_ARGS__>(                                                                 \
      #name, optics_##name, [](auto... a) { return optics::name(a...); },                    \
      [](auto... a) { return optics::name##_async(a...); }, std::make_tuple
#define ARGS(...) (__VA_ARGS__))

// clang-format off
const std::vector<Row> &rows() {
  static const std::vector<Row> all = {
      ROW(get_capabilities, OpticsCapabilities) ARGS(),
      ROW(set_trace_mode) ARGS(OPTICS_ZOOM_TRACE_MODE_CONST),
      ROW(set_zoom_speed) ARGS(0.5),
      ROW(get_zoom_speed, gdouble) ARGS(),
      ROW(set_zoom) ARGS(0.25),
      ROW(get_zoom, gdouble) ARGS(),
      ROW(get_magnification_limits, gdouble, gdouble) ARGS(),
      ROW(stop_zoom) ARGS(),
      ROW(set_focus) ARGS(0.5),
      ROW(get_focus, gdouble) ARGS(),
      ROW(set_focus_window) ARGS(0.1, 0.2, 0.5, 0.4),
      ROW(get_focus_window, gdouble, gdouble, gdouble, gdouble) ARGS(),
      ROW(perform_focus_search) ARGS(),
      ROW(enable_continuous_autofocus) ARGS(true),
      ROW(get_continuous_autofocus_enabled_status, gboolean) ARGS(),
      ROW(enable_spotfocus) ARGS(true),
      ROW(set_focus_near_limit) ARGS(0.2),
      ROW(set_focus_far_limit) ARGS(0.8),
      ROW(set_dioptre) ARGS(2.5),
      ROW(dioptre_to_generic_focus, gdouble) ARGS(2.5),
      ROW(set_dome_compensation) ARGS(true),
      ROW(set_assisted_autofocus) ARGS(true),
      ROW(get_uncompensated_margin_dioptre_limits, gdouble, gdouble) ARGS(),
      ROW(enable_ir_compensation) ARGS(true),
      ROW(enable_FBC) ARGS(false),
      ROW(stop_focus) ARGS(),
      ROW(get_focus_moving, gboolean) ARGS(),
      ROW(set_daynight_state) ARGS(OPTICS_DAYNIGHT_STATE_NIGHT),
      ROW(get_daynight_state, OpticsDaynightState) ARGS(),
      ROW(set_daynight_mode) ARGS(OPTICS_DAYNIGHT_MODE_AUTO),
      ROW(get_daynight_mode, OpticsDaynightMode) ARGS(),
      row<true>("is_daynight_controllable", optics_is_daynight_controllable,
                [](auto... a) { return optics::is_daynight_controllable(a...); },
                [](auto... a) { return optics::is_daynight_controllable_async(a...); },
                std::make_tuple()),
      ROW(calibrate) ARGS(),
      ROW(reset_positions) ARGS(true, false, true, false),
      ROW(get_camerablock_status, gint32) ARGS(),
      ROW(get_reset_status, OpticsResetStatus) ARGS(),
      ROW(get_fov_limits, gdouble, gdouble, gdouble, gdouble) ARGS(),
  };
  return all;
}
// clang-format on

#undef ROW
#undef ARGS

std::vector<std::string> wire(const std::vector<optics_sim::Call> &calls) {
  std::vector<std::string> lines;
  for (const auto &c : calls)
    lines.push_back(c.destination + " " + c.path + " " + c.interface + "." + c.member + " " +
                    c.params_text);
  return lines;
}

// Iterates the thread-default context until `ready`, which may wait for the
// simulator's thread too: polled, with a generous cap (about a minute idle).
template <typename Ready>
bool iterate_until(Ready ready) {
  GMainContext *context = g_main_context_get_thread_default();
  for (int idle = 0; idle < 300000 && !ready();)
    if (!g_main_context_iteration(context, FALSE)) {
      g_usleep(200);
      idle++;
    }
  return ready();
}

// Whatever is ready to run in the thread-default context, run.
void drain() {
  GMainContext *context = g_main_context_get_thread_default();
  while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
}

template <typename T>
T finish(optics::Task<T> &task) {
  EXPECT_TRUE(iterate_until([&] { return task.done(); }));
  return task.result();
}

class CxxTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    start_sim(Device::standard(2));
  }
  // The caches filled, so every form starts from the same place.
  void warm_up() {
    ASSERT_TRUE(optics::get_capabilities(0).has_value());
    ASSERT_TRUE(optics::get_magnification_limits(0).has_value());
  }
};

// Every function, three ways, against its C function: the same values or the
// same error, and the same exchanges; unit 7 names no unit.
TEST_F(CxxTest, EveryFunctionGivesWhatItsCFunctionGives) {
  warm_up();
  ASSERT_EQ(rows().size(), 37u);
  for (const Row &r : rows()) {
    SCOPED_TRACE(r.name);
    for (const guint32 unit : {0u, 7u}) {
      sim().clear_log();
      const Outcome c = r.c(unit);
      const auto c_wire = wire(sim().calls());
      EXPECT_EQ(c.ok, unit == 0) << c;
      if (unit == 7) {
        EXPECT_EQ(c.message, "Invalid parameter value: Invalid optics index");
      }

      sim().clear_log();
      EXPECT_EQ(r.blocking(unit), c);
      EXPECT_EQ(wire(sim().calls()), c_wire);

      sim().clear_log();
      optics::Task<Outcome> task = r.awaited(unit, {});
      EXPECT_EQ(finish(task), c);
      EXPECT_EQ(wire(sim().calls()), c_wire);

      sim().clear_log();
      std::optional<Outcome> called;
      r.callback(unit, {}, [&](Outcome o) { called = o; });
      EXPECT_FALSE(called.has_value()) << "called back inside the call";
      EXPECT_TRUE(iterate_until([&] { return called.has_value(); }));
      EXPECT_EQ(called, c);
      EXPECT_EQ(wire(sim().calls()), c_wire);
    }
  }
}

// The values as the C++ caller reads them, field by field, for the
// simulator's unit 0 and unit 1.
TEST_F(CxxTest, ValuesComeBackAsStructs) {
  const optics::Capabilities zoom_lens{true, true, true, false, true};
  const optics::Capabilities fixed_lens{false, true, false, true, true};
  EXPECT_EQ(optics::get_capabilities(0).value(), zoom_lens);
  EXPECT_EQ(optics::get_capabilities(1).value(), fixed_lens);
  EXPECT_EQ(zoom_lens.focus_mode(), OPTICS_FOCUS_MODE_CONTINUOUS);
  EXPECT_EQ(fixed_lens.focus_mode(), OPTICS_FOCUS_MODE_INSTALLATION);
  EXPECT_EQ(optics::Capabilities{}.focus_mode(), OPTICS_FOCUS_MODE_NONE);

  EXPECT_EQ(optics::get_magnification_limits(0).value(), (optics::MagnificationLimits{1, 10}));
  EXPECT_EQ(optics::get_uncompensated_margin_dioptre_limits(0).value(),
            (optics::MarginDioptreLimits{-3, 5}));
  EXPECT_EQ(optics::get_fov_limits(0).value(), (optics::FovLimits{60, 34, 6, 3.4}));
  ASSERT_TRUE(optics::set_focus_window(0, 0.1, 0.2, 0.5, 0.4).has_value());
  EXPECT_EQ(optics::get_focus_window(0).value(), (optics::FocusWindow{0.1, 0.2, 0.5, 0.4}));
  ASSERT_TRUE(optics::set_daynight_mode(0, OPTICS_DAYNIGHT_MODE_AUTO).has_value());
  EXPECT_EQ(optics::get_daynight_mode(0).value(), OPTICS_DAYNIGHT_MODE_AUTO);
  EXPECT_EQ(optics::get_camerablock_status(0).value(), 0);
  EXPECT_EQ(optics::get_reset_status(0).value(), OPTICS_RESET_STATUS_READY);
}

// The answer of the yes/no question is the value; only a failure is an error.
TEST_F(CxxTest, NotControllableIsAValueNotAnError) {
  sim().script_always(Match::get("com.vorn.DayNight1", "ControllableDayNight"),
                      Answer::value(g_variant_new_boolean(FALSE)));
  const optics::Result<bool> no = optics::is_daynight_controllable(0);
  ASSERT_TRUE(no.has_value());
  EXPECT_FALSE(*no);
  sim().script_always(Match::get("com.vorn.DayNight1", "ControllableDayNight"),
                      Answer::value(g_variant_new_string("yes")));
  const optics::Result<bool> odd = optics::is_daynight_controllable(0);
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error(), OPTICS_ERROR_INTERNAL);
}

// An error keeps the GError's domain, code and message; it compares with a
// code, converts to a std::error_code, and value() throws it.
TEST_F(CxxTest, ErrorsAreValuesThatKeepTheDomain) {
  const optics::Result<double> zoom = optics::get_zoom(1);
  ASSERT_FALSE(zoom.has_value());
  const optics::Error &e = zoom.error();
  EXPECT_EQ(e.domain(), OPTICS_ERROR);
  EXPECT_EQ(e.code(), OPTICS_ERROR_NOT_SUPPORTED);
  EXPECT_EQ(e.message(), "Function not supported: Zoom control is not provided");
  EXPECT_TRUE(e == OPTICS_ERROR_NOT_SUPPORTED);
  EXPECT_TRUE(e != OPTICS_ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(e.is_optics());
  EXPECT_FALSE(e.is_cancelled());
  EXPECT_EQ(zoom.value_or(-1.0), -1.0);

  const std::error_code code = e.error_code();
  EXPECT_EQ(code, OPTICS_ERROR_NOT_SUPPORTED);
  EXPECT_STREQ(code.category().name(), "liboptics-error-quark");
  EXPECT_EQ(code.message(), "Function not supported");

  try {
    (void)zoom.value();
    ADD_FAILURE() << "value() of an error did not throw";
  } catch (const optics::Exception &thrown) {
    EXPECT_EQ(thrown.error(), e);
    EXPECT_STREQ(thrown.what(), "Function not supported: Zoom control is not provided");
    EXPECT_EQ(thrown.code(), OPTICS_ERROR_NOT_SUPPORTED);
  }
  const optics::Result<void> refused = optics::set_zoom(0, 1.5);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "Invalid parameter value: Invalid zoom value");
  EXPECT_THROW(refused.value(), optics::Exception);
}

// The callback and the coroutine run in the thread-default context of the
// thread that started the call, in that thread: a worker's own context.
TEST_F(CxxTest, BothFormsComeBackInTheStartersContext) {
  warm_up();
  std::thread worker([] {
    GMainContext *own = g_main_context_new();
    g_main_context_push_thread_default(own);
    const std::thread::id self = std::this_thread::get_id();
    bool called = false;
    optics::get_zoom_async(0, {}, [&](optics::Result<double> zoom) {
      EXPECT_EQ(std::this_thread::get_id(), self);
      EXPECT_EQ(g_main_context_get_thread_default(), own);
      EXPECT_EQ(zoom.value_or(-1), 0);
      called = true;
    });
    // Kept while its Task runs: a coroutine lambda's captures live in it.
    auto read_focus = [&]() -> optics::Task<double> {
      const optics::Result<double> focus = co_await optics::get_focus_async(0);
      EXPECT_EQ(std::this_thread::get_id(), self);
      EXPECT_EQ(g_main_context_get_thread_default(), own);
      co_return focus.value_or(-1);
    };
    auto task = read_focus();
    EXPECT_FALSE(task.done());
    EXPECT_EQ(finish(task), 0.5);
    EXPECT_TRUE(iterate_until([&] { return called; }));
    g_main_context_pop_thread_default(own);
    g_main_context_unref(own);
  });
  worker.join();
}

// The callback form takes any callable, move-only ones too, calls it once
// and then lets it go.
TEST_F(CxxTest, CallbackIsCalledOnceAndReleased) {
  warm_up();
  auto alive = std::make_shared<int>(0);
  int calls = 0;
  optics::get_zoom_speed_async(0, {}, [&calls, alive, owned = std::make_unique<int>(7)](auto r) {
    calls += *owned;
    EXPECT_EQ(r.value_or(-1), 0.5);
  });
  EXPECT_EQ(alive.use_count(), 2);
  EXPECT_TRUE(iterate_until([&] { return alive.use_count() == 1; }));
  EXPECT_EQ(calls, 7);
}

// The owners move and are never copied; each releases its one reference.
static_assert(!std::is_copy_constructible_v<optics::Cancellable> &&
              std::is_nothrow_move_constructible_v<optics::Cancellable>);
static_assert(!std::is_copy_constructible_v<optics::Bus> &&
              std::is_nothrow_move_constructible_v<optics::Bus>);
static_assert(!std::is_copy_constructible_v<optics::Task<int>> &&
              std::is_nothrow_move_constructible_v<optics::Task<int>>);
static_assert(!std::is_copy_constructible_v<optics::Operation<double>> &&
              std::is_nothrow_move_constructible_v<optics::Operation<double>>);

TEST(CxxOwners, EachReleasesItsOneReference) {
  GCancellable *raw = g_cancellable_new();
  gpointer alive = raw;
  g_object_add_weak_pointer(G_OBJECT(raw), &alive);
  {
    optics::Cancellable shared = optics::Cancellable::ref(raw);
    EXPECT_EQ(G_OBJECT(raw)->ref_count, 2u);
    optics::Cancellable moved = std::move(shared);
    EXPECT_EQ(shared.get(), nullptr);
    EXPECT_EQ(moved.get(), raw);
    EXPECT_EQ(G_OBJECT(raw)->ref_count, 2u);
    moved.cancel();
    EXPECT_TRUE(g_cancellable_is_cancelled(raw));
  }
  EXPECT_EQ(G_OBJECT(raw)->ref_count, 1u);
  { const optics::Cancellable adopted = optics::Cancellable::adopt(raw); }
  EXPECT_EQ(alive, nullptr);
}

// Cancelled before the start, by either source: G_IO_ERROR_CANCELLED and
// nothing sent, in both forms.
TEST_F(CxxTest, CancelledBeforeTheStartSendsNothing) {
  warm_up();
  optics::Cancellable cancellable;
  cancellable.cancel();
  std::stop_source stop;
  stop.request_stop();
  for (const optics::Cancellation &cancel :
       {optics::Cancellation(cancellable), optics::Cancellation(stop.get_token())}) {
    sim().clear_log();
    auto task = [](optics::Cancellation c) -> optics::Task<optics::Result<void>> {
      co_return co_await optics::set_zoom_async(0, 0.5, c);
    }(cancel);
    const optics::Result<void> awaited = finish(task);
    ASSERT_FALSE(awaited.has_value());
    EXPECT_TRUE(awaited.error().is_cancelled());
    EXPECT_EQ(awaited.error().domain(), G_IO_ERROR);
    EXPECT_FALSE(awaited.error().is_optics());
    EXPECT_EQ(awaited.error().error_code(), std::errc::operation_canceled);

    std::optional<optics::Result<void>> called;
    optics::set_zoom_async(0, 0.5, cancel, [&](optics::Result<void> r) { called = r; });
    EXPECT_TRUE(iterate_until([&] { return called.has_value(); }));
    ASSERT_FALSE(called->has_value());
    EXPECT_TRUE(called->error().is_cancelled());
    EXPECT_TRUE(sim().calls().empty());
  }
}

// A stop requested from another thread while the daemon holds the answer
// ends the call at once with the cancellation, in both forms.
TEST_F(CxxTest, StopRequestFromAnotherThreadEndsTheCall) {
  warm_up();
  const Match magnification = Match::method("com.vorn.Zoom1", "GetMagnification");
  sim().script_always(magnification, Answer::silence());
  std::stop_source stop;
  // The simulator's thread asks for the stop as the held call reaches it.
  sim().set_call_observer([&stop](const optics_sim::Call &) { stop.request_stop(); });
  auto task = [](std::stop_token token) -> optics::Task<optics::Result<double>> {
    co_return co_await optics::get_zoom_async(0, token);
  }(stop.get_token());
  const optics::Result<double> zoom = finish(task);
  sim().set_call_observer(nullptr);
  ASSERT_FALSE(zoom.has_value());
  EXPECT_TRUE(zoom.error().is_cancelled());
  EXPECT_EQ(sim().count(magnification), 1u);

  std::stop_source again;
  std::optional<optics::Result<double>> called;
  optics::get_zoom_async(0, again.get_token(),
                         [&](optics::Result<double> r) { called = std::move(r); });
  EXPECT_TRUE(iterate_until([&] { return sim().count(magnification) == 2; }));
  std::thread([&] { again.request_stop(); }).join();
  EXPECT_TRUE(iterate_until([&] { return called.has_value(); }));
  EXPECT_TRUE(called->error().is_cancelled());
  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), 2u);
}

// A coroutine destroyed while its call is in flight is never resumed, and
// nothing of the call is left once it ends (ASan and valgrind see leaks):
// with a stop_token the call ends at once, without one when it is answered.
TEST_F(CxxTest, DestroyedCoroutineIsNeverResumed) {
  warm_up();
  const Match magnification = Match::method("com.vorn.Zoom1", "GetMagnification");
  sim().script_always(magnification, Answer::silence());
  bool resumed = false;
  auto read_zoom = [&](optics::Cancellation cancel) -> optics::Task<> {
    const optics::Result<double> zoom = co_await optics::get_zoom_async(0, cancel);
    (void)zoom;
    resumed = true;
  };
  std::stop_source stop;
  std::optional<optics::Task<>> with_token(read_zoom(stop.get_token()));
  std::optional<optics::Task<>> without(read_zoom({}));
  EXPECT_TRUE(iterate_until([&] { return sim().count(magnification) == 2; }));
  with_token.reset();
  without.reset();
  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), 2u);
  // A later call's answer comes after both: each ended meanwhile.
  auto later = []() -> optics::Task<double> {
    co_return (co_await optics::get_focus_async(0)).value_or(-1);
  }();
  EXPECT_EQ(finish(later), 0.5);
  drain();
  EXPECT_FALSE(resumed);
  EXPECT_FALSE(stop.stop_requested());
}

// Several calls in flight from one coroutine at once, each awaited in turn:
// the focus and the field of view are asked while the zoom's answer is
// held. A Task awaits another and gets its value, or the exception it let out.
TEST_F(CxxTest, CallsInFlightTogetherAndTasksAwaitTasks) {
  warm_up();
  const Match magnification = Match::method("com.vorn.Zoom1", "GetMagnification");
  const Match fov = Match::method("com.vorn.ExtendedProperties", "GetMany");
  sim().script_always(magnification, Answer::silence());
  auto inner = [](guint32 unit) -> optics::Task<double> {
    optics::Operation<double> zoom = optics::get_zoom_async(unit);
    optics::Operation<double> focus = optics::get_focus_async(unit);
    optics::Operation<optics::FovLimits> fov = optics::get_fov_limits_async(unit);
    const double sum = (co_await std::move(zoom)).value() + (co_await std::move(focus)).value();
    co_return sum + (co_await std::move(fov)).value().tele_vertical;
  };
  auto twice = [&]() -> optics::Task<double> { co_return co_await inner(0) * 2; };
  auto outer = twice();
  EXPECT_TRUE(iterate_until([&] { return sim().count(fov) == 1; }));
  EXPECT_FALSE(outer.done());
  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), 1u);
  EXPECT_DOUBLE_EQ(finish(outer), (0 + 0.5 + 3.4) * 2);

  // Unit 1 has no zoom: value() throws in the inner Task, the outer gets it.
  auto of_unit_1 = [&]() -> optics::Task<double> { co_return co_await inner(1); };
  auto failing = of_unit_1();
  EXPECT_THROW(finish(failing), optics::Exception);
  // The two calls the exception left in flight end before the test does.
  EXPECT_TRUE(iterate_until([&] { return sim().count(fov) == 2; }));
  auto later = []() -> optics::Task<double> {
    co_return (co_await optics::get_focus_async(0)).value_or(-1);
  }();
  EXPECT_EQ(finish(later), 0.5);
  drain();
}

}  // namespace
