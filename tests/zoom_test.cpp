// SPDX-License-Identifier: LGPL-2.1-or-later
// Zoom: what each function sends, what each getter accepts and refuses, the
// gate before the argument check, and the maximum-magnification cache.
#include <cmath>
#include <functional>

#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// Calls the library's zoom functions against a simulated daemon and checks both ends: the values
// and errors the caller gets, and the bus calls the simulator logged. Tests that count exchanges
// often fill the library's caches first and empty the log, so that what is logged afterwards
// belongs to the call under test. script() forces a particular reply, while with_device() changes
// the simulated daemon's state behind the library's back, which is how the cached maximum and the
// real one are made to disagree. The last test uses no bus: it runs the simulator's own method
// handlers and moves time on with tick().
constexpr double kUntouched = 42.0;

// Unit 0 zooms from 1 to 10; unit 1 has no zoom control.
Device two_units() {
  // The range of unit 0 is 9 wide, so zoom z stands for magnification 1 + 9 * z. Many numbers
  // expected below follow from this: zoom 0.5 is sent as 5.5 and zoom 1 as 10.
  Device d = Device::with_units(2);
  d.units[0].max_magnification = 10.0;
  d.units[1].zoom_controllable = false;
  return d;
}

class ZoomTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    // A fatal assertion in the base SetUp() returns only from that function, so its failure has to
    // be looked for here before a simulator is started on a fixture that is not ready.
    if (HasFatalFailure()) return;
    start_sim(two_units());
  }
  // Unit count, capabilities and maximum of unit 0 cached; the log emptied.
  void warm_up() {
    ErrorSlot err;
    double lo = 0, hi = 0;
    // If this fails, the assertion leaves warm_up() but not the test that called it, which then
    // goes on with cold caches and a log that was not emptied.
    ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &err));
    sim().clear_log();
  }
};

TEST_F(ZoomTest, SettersSendTheirValueOnTheWire) {
  // The order of the rows matters: the checks after the loop look at the state left by the last
  // trace mode, the last speed and the last zoom in the table.
  struct {
    const char *what;
    std::function<gboolean(GError **)> call;
    const char *member, *params;
    // clang-format off
  } rows[] = {
      {"trace off", [](GError **e) { return optics_set_trace_mode(0, OPTICS_ZOOM_TRACE_MODE_OFF, e); }, "SetZoomTraceMode", "('off',)"},
      {"trace max", [](GError **e) { return optics_set_trace_mode(0, OPTICS_ZOOM_TRACE_MODE_MAX, e); }, "SetZoomTraceMode", "('max',)"},
      {"trace const", [](GError **e) { return optics_set_trace_mode(0, OPTICS_ZOOM_TRACE_MODE_CONST, e); }, "SetZoomTraceMode", "('const',)"},
      {"speed 0", [](GError **e) { return optics_set_zoom_speed(0, 0.0, e); }, "SetZoomSpeed", "(0.0,)"},
      {"speed 1", [](GError **e) { return optics_set_zoom_speed(0, 1.0, e); }, "SetZoomSpeed", "(1.0,)"},
      {"speed 0.25", [](GError **e) { return optics_set_zoom_speed(0, 0.25, e); }, "SetZoomSpeed", "(0.25,)"},
      {"zoom 0.5", [](GError **e) { return optics_set_zoom(0, 0.5, e); }, "SetMagnification", "(5.5,)"},
      {"zoom 0", [](GError **e) { return optics_set_zoom(0, 0.0, e); }, "SetMagnification", "(1.0,)"},
      {"zoom 1", [](GError **e) { return optics_set_zoom(0, 1.0, e); }, "SetMagnification", "(10.0,)"},
      {"stop", [](GError **e) { return optics_stop_zoom(0, e); }, "Stop", "()"},
  };
  // clang-format on
  warm_up();
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    // Emptied for each row, so the single call expected below is this row's own. With the caches
    // warm, neither the check for zoom control nor the maximum may cost an extra exchange.
    sim().clear_log();
    ErrorSlot err;
    EXPECT_TRUE(r.call(&err));
    EXPECT_EQ(err.get(), nullptr);
    auto calls = sim().calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].destination, "com.vorn.Optics2");
    EXPECT_EQ(calls[0].path, "/com/vorn/Optics0");
    EXPECT_EQ(calls[0].interface, kZoom);
    EXPECT_EQ(calls[0].member, r.member);
    EXPECT_EQ(calls[0].params_text, r.params);
  }
  // Shows that the values took effect and were not just logged: the last trace row is "const", the
  // last speed 0.25, and the last zoom 1 gives 1 + 9 * 1 = 10, which the "stop" row leaves alone.
  auto unit = sim().with_device([](Device &d) { return d.units[0]; });
  EXPECT_EQ(unit.trace_mode, "const");
  EXPECT_EQ(unit.zoom_speed, 0.25);
  EXPECT_EQ(unit.magnification, 10.0);
}

TEST_F(ZoomTest, ZoomIsMappedWithOneRounding) {
  // 9 * 0.014 + 1 rounded twice is 0x1.204189374bc6ap+0; fused it is one ulp above.
  warm_up();
  ErrorSlot err;
  ASSERT_TRUE(optics_set_zoom(0, 0.014, &err));
  auto calls = sim().calls(kSetMagnification);
  ASSERT_EQ(calls.size(), 1u);
  double sent = 0;
  g_variant_get(calls[0].params.get(), "(d)", &sent);
  // Compared exactly, because the two candidate results differ only in the last hexadecimal digit
  // (a or b) and a tolerance would accept both. The value is taken from the variant as a double
  // for the same reason.
  EXPECT_EQ(sent, 0x1.204189374bc6bp+0);
}

TEST_F(ZoomTest, BadArgumentsRefusedWithoutExchange) {
  // The bad numbers lie just outside 0 to 1. NaN has its own rows because it compares false with
  // both bounds: a check written as v < 0 or v > 1 would let it through.
  struct {
    const char *what;
    // The unit is a parameter so that the same bad argument can be tried on both units: unit 0
    // gets as far as the argument check, unit 1 has no zoom control.
    std::function<gboolean(guint32, GError **)> call;
    const char *detail;
    // clang-format off
  } rows[] = {
      {"zoom 1.5", [](guint32 i, GError **e) { return optics_set_zoom(i, 1.5, e); }, "Invalid zoom value"},
      {"zoom -0.1", [](guint32 i, GError **e) { return optics_set_zoom(i, -0.1, e); }, "Invalid zoom value"},
      {"zoom NaN", [](guint32 i, GError **e) { return optics_set_zoom(i, NAN, e); }, "Invalid zoom value"},
      {"speed 1.0001", [](guint32 i, GError **e) { return optics_set_zoom_speed(i, 1.0001, e); }, "Invalid zoom speed"},
      {"speed -0.0001", [](guint32 i, GError **e) { return optics_set_zoom_speed(i, -0.0001, e); }, "Invalid zoom speed"},
      {"speed NaN", [](guint32 i, GError **e) { return optics_set_zoom_speed(i, NAN, e); }, "Invalid zoom speed"},
      {"trace 3", [](guint32 i, GError **e) { return optics_set_trace_mode(i, static_cast<OpticsZoomTraceMode>(3), e); }, "Invalid trace mode"},
      {"trace -1", [](guint32 i, GError **e) { return optics_set_trace_mode(i, static_cast<OpticsZoomTraceMode>(-1), e); }, "Invalid trace mode"},
  };
  // clang-format on
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    // Each call gets its own slot, since GLib requires the error location to hold NULL on entry
    // and the first call has already filled one.
    ErrorSlot bad, gated;
    EXPECT_FALSE(r.call(0, &bad));
    EXPECT_TRUE(IsOpticsError(bad.get(), OPTICS_ERROR_INVALID_PARAMETER, std::string("Invalid parameter value: ") + r.detail));
    // The gate speaks first on a unit without zoom control.
    EXPECT_FALSE(r.call(1, &gated));
    // The argument is just as wrong here, yet the error is about support. Moving the argument
    // check ahead of the gate would change which error callers see.
    EXPECT_TRUE(
        IsOpticsError(gated.get(), OPTICS_ERROR_NOT_SUPPORTED, "Function not supported: Zoom control is not provided"));
  }
  EXPECT_EQ(sim().count(kZoomMethods), 0u);
  // The cache is cold in this test, so no read of the maximum also means that a bad zoom is
  // refused before the range is fetched, not only before the magnification is sent.
  EXPECT_EQ(sim().count(kMaxMagnification), 0u);
}


// How a getter takes the daemon's answer: accepted value, or error and no write.
struct ReplyRow {
  const char *what;
  Answer answer;
  // Selects which fields count: when true, value is compared and code and message are ignored;
  // when false, code and message are compared and value is ignored.
  bool ok;
  double value;  // the out-value when ok
  OpticsError code;
  const char *message;
};

// Scripts one answer per row and calls the getter once for it. The caller should warm the caches
// first if it counts exchanges afterwards, because this function neither fills them nor empties
// the log.
void expect_reply_rows(optics_sim::Simulator &sim, const Match &member,
                       std::function<gboolean(double *, GError **)> get,
                       const std::vector<ReplyRow> &rows) {
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    sim.script(member, {r.answer});
    // No row expects 42, so a getter that writes its out-value before refusing the reply is caught
    // by the comparison in the failure branch.
    double out = kUntouched;
    ErrorSlot err;
    EXPECT_EQ(get(&out, &err), r.ok);
    if (r.ok) {
      EXPECT_EQ(err.get(), nullptr);
      // A small tolerance is needed for quotients such as -0.5 / 9, which may differ in the last
      // bit depending on how the library orders its arithmetic.
      EXPECT_NEAR(out, r.value, 1e-12);
    } else {
      EXPECT_TRUE(IsOpticsError(err.get(), r.code, r.message));
      EXPECT_EQ(out, kUntouched);
    }
  }
}

// The body of a D-Bus reply is a tuple, hence "(d)" and not "d". The result is a floating
// reference, as g_variant_new() returns it, so whoever receives it has to sink it.
GVariant *d1(double v) { return g_variant_new("(d)", v); }

// The rows tell three kinds of failure apart: a double outside 0 to 1 is an unexpected return and
// is quoted in the message, a reply of the wrong type is an internal error, and an error from the
// daemon is passed on as a failed call. Both ends of the range are accepted.
TEST_F(ZoomTest, ZoomSpeedRepliesAcceptedInRangeOnly) {
  warm_up();
  // clang-format off
  const std::vector<ReplyRow> rows = {
      {"0", Answer::reply(d1(0)), true, 0, kAccepted, nullptr},
      {"1", Answer::reply(d1(1)), true, 1, kAccepted, nullptr},
      {"0.75", Answer::reply(d1(0.75)), true, 0.75, kAccepted, nullptr},
      {"1.5", Answer::reply(d1(1.5)), false, 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid zoom speed: 1.500000"},
      {"-0.5", Answer::reply(d1(-0.5)), false, 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid zoom speed: -0.500000"},
      {"NaN", Answer::reply(d1(NAN)), false, 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid zoom speed: nan"},
      {"string", Answer::reply(g_variant_new("(s)", "0.5")), false, 0, OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {"empty", Answer::reply(g_variant_new("()")), false, 0, OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {"error", Answer::error("com.vorn.Error.Busy", "busy"), false, 0, OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"},
  };
  // clang-format on
  expect_reply_rows(
      sim(), kGetZoomSpeed, [](double *v, GError **e) { return optics_get_zoom_speed(0, v, e); },
      rows);
  auto calls = sim().calls(kGetZoomSpeed);
  // Nine rows, nine reads: the speed is asked for again on each call, and a refused reply is not
  // retried.
  ASSERT_EQ(calls.size(), 9u);
  EXPECT_EQ(calls[0].params_text, "()");
  EXPECT_EQ(calls[0].path, "/com/vorn/Optics0");
}

// A magnification m is read back as (m - 1) / (10 - 1), so 5.5 gives 4.5 / 9 = 0.5. What the
// daemon may report is wider than the unit's range: 0.5 and 0 lie below the minimum of 1 and give
// negative zooms instead of errors, while negative numbers, NaN and 1000.5 are refused.
TEST_F(ZoomTest, ZoomIsReadBackOverTheCachedRange) {
  warm_up();
  // clang-format off
  const std::vector<ReplyRow> rows = {
      {"5.5", Answer::reply(d1(5.5)), true, 0.5, kAccepted, nullptr},
      {"1", Answer::reply(d1(1)), true, 0, kAccepted, nullptr},
      {"10", Answer::reply(d1(10)), true, 1, kAccepted, nullptr},
      {"below the range", Answer::reply(d1(0.5)), true, -0.5 / 9, kAccepted, nullptr},
      {"0", Answer::reply(d1(0)), true, -1.0 / 9, kAccepted, nullptr},
      {"1000.5", Answer::reply(d1(1000.5)), false, 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid magnification: 1000.500000"},
      {"-0.1", Answer::reply(d1(-0.1)), false, 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid magnification: -0.100000"},
      {"NaN", Answer::reply(d1(NAN)), false, 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid magnification: nan"},
      {"int32", Answer::reply(g_variant_new("(i)", 5)), false, 0, OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {"error", Answer::error("com.vorn.Error.Busy", "busy"), false, 0, OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"},
  };
  // clang-format on
  expect_reply_rows(
      sim(), kGetMagnification, [](double *v, GError **e) { return optics_get_zoom(0, v, e); },
      rows);
  EXPECT_EQ(sim().count(kGetMagnification), 10u);
  // The 1000.5 row is above the cached 10 but still causes no read of the maximum: an invalid
  // magnification is refused before it is compared with the cache.
  EXPECT_EQ(sim().count(kMaxMagnification), 0u);
}

// An answer above the cached maximum means the maximum changed elsewhere: it
// is read again (one exchange, only then) and kept. A daemon that answers
// above its own fresh maximum still gets its answer computed, as one below
// the minimum does.
TEST_F(ZoomTest, AnswerAboveTheCachedMaximumReadsTheMaximumAgain) {
  warm_up();
  struct Row {
    const char *name;
    double magnification, fresh_maximum, zoom;
  };
  // The expected zoom is (magnification - 1) / (fresh_maximum - 1). For 15 with a maximum of 20
  // that is 14 / 19, and for 1000 with a maximum of 10 it is 999 / 9 = 111, so the result is not
  // clamped to 1.
  const Row rows[] = {
      // Over the cached 10 these gave 2.11 and 3.22.
      {"FBC switched on elsewhere", 20.0, 20.0, 1.0},
      {"daemon restarted with a larger maximum", 30.0, 30.0, 1.0},
      {"between the two maxima", 15.0, 20.0, 14.0 / 19},
      {"above its own fresh maximum", 1000.0, 10.0, 111.0},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    // The cache says 10, whatever the daemon says now.
    max_magnifications[0] = 10.0;
    sim().with_device([&](Device &d) {
      d.units[0].max_magnification = row.fresh_maximum;
      d.units[0].magnification = row.magnification;
    });
    sim().clear_log();
    ErrorSlot err;
    double zoom = -1;
    ASSERT_TRUE(optics_get_zoom(0, &zoom, &err));
    EXPECT_DOUBLE_EQ(zoom, row.zoom);
    EXPECT_EQ(sim().count(kGetMagnification), 1u);
    EXPECT_EQ(sim().count(kMaxMagnification), 1u);
    // The fresh maximum must replace the cached one, or later calls would keep mapping over the
    // old range and each would pay for another read.
    EXPECT_EQ(max_magnifications[0], row.fresh_maximum);
  }
  // At or below the cached maximum nothing more is read.
  sim().with_device([](Device &d) { d.units[0].magnification = 5.5; });
  sim().clear_log();
  ErrorSlot err;
  double zoom = -1;
  // The last row left 10 in the cache, and 5.5 lies below it, so the cached maximum is enough.
  ASSERT_TRUE(optics_get_zoom(0, &zoom, &err));
  EXPECT_EQ(sim().count(kMaxMagnification), 0u);
}

TEST_F(ZoomTest, LimitsReadOnceThenServedFromTheCache) {
  // The array does not exist until a maximum has been read successfully. This depends on each test
  // starting with the library's caches empty.
  EXPECT_EQ(max_magnifications, nullptr);
  ErrorSlot err;
  double lo = 0, hi = 0;
  ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &err));
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(hi, 10.0);
  auto reads = sim().calls(kMaxMagnification);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].path, "/com/vorn/Optics0");
  EXPECT_EQ(reads[0].params_text, "('com.vorn.Zoom1', 'MaxMagnification')");
  ASSERT_NE(max_magnifications, nullptr);
  EXPECT_EQ(max_magnifications[0], 10.0);
  // Reading unit 0 leaves the entry of unit 1 at 0, which cannot be mistaken for a real maximum,
  // since values below 1 are refused when read.
  EXPECT_EQ(max_magnifications[1], 0.0);

  // A change on the daemon is not seen: the cached maximum answers.
  sim().with_device([](Device &d) { d.units[0].max_magnification = 20.0; });
  sim().clear_log();
  ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &err));
  EXPECT_EQ(hi, 10.0);
  EXPECT_TRUE(sim().calls().empty());

  // A warm set or get costs one exchange each.
  ASSERT_TRUE(optics_set_zoom(0, 1.0, &err));
  ASSERT_EQ(sim().calls().size(), 1u);
  // Zoom 1 goes out as the cached 10 although the daemon would now allow 20. The setter has no
  // answer from which it could notice the change, unlike optics_get_zoom().
  EXPECT_EQ(sim().calls()[0].params_text, "(10.0,)");
  sim().clear_log();
  double zoom = 0;
  ASSERT_TRUE(optics_get_zoom(0, &zoom, &err));
  EXPECT_EQ(zoom, 1.0);
  ASSERT_EQ(sim().calls().size(), 1u);
  EXPECT_EQ(sim().calls()[0].member, "GetMagnification");
}

TEST_F(ZoomTest, FirstZoomCallReadsTheMaximumOnce) {
  ErrorSlot err;
  ASSERT_TRUE(optics_set_zoom(0, 0.5, &err));
  ASSERT_TRUE(optics_set_zoom(0, 0.5, &err));
  // The cache is cold at the start, so the first set fetches the maximum itself and the second
  // reuses it: one read for two writes.
  EXPECT_EQ(sim().count(kMaxMagnification), 1u);
  EXPECT_EQ(sim().count(kSetMagnification), 2u);
}

// The kinds of failure match those of the getters, with 1 as the lowest maximum accepted. Each bad
// answer is tried through both the limits and the setter, as both depend on the same read.
TEST_F(ZoomTest, RefusedMaximumIsNeverCached) {
  struct {
    const char *what;
    Answer answer;
    OpticsError code;
    const char *message;
    // clang-format off
  } rows[] = {
      {"0.5", Answer::value(g_variant_new_double(0.5)), OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid max magnification: 0.500000"},
      {"1000.5", Answer::value(g_variant_new_double(1000.5)), OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid max magnification: 1000.500000"},
      {"NaN", Answer::value(g_variant_new_double(NAN)), OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid max magnification: nan"},
      {"string", Answer::value(g_variant_new_string("10")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {"empty", Answer::reply(g_variant_new("()")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {"error", Answer::error("com.vorn.Error.Busy", "busy"), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"},
  };
  // clang-format on
  size_t reads = 0;
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    // One answer is scripted per call, so it is scripted again before the setter runs. Otherwise
    // the setter would not meet the bad answer under test.
    sim().script(kMaxMagnification, {r.answer});
    double lo = kUntouched, hi = kUntouched;
    ErrorSlot limits, zoom;
    EXPECT_FALSE(optics_get_magnification_limits(0, &lo, &hi, &limits));
    EXPECT_TRUE(IsOpticsError(limits.get(), r.code, r.message));
    EXPECT_EQ(lo, kUntouched);
    EXPECT_EQ(hi, kUntouched);
    // A failed read must not leave even an allocated array behind, because the other tests take a
    // non-null pointer to mean that a maximum was read.
    EXPECT_EQ(max_magnifications, nullptr);
    // The next call asks again; a zoom call then sends nothing.
    sim().script(kMaxMagnification, {r.answer});
    EXPECT_FALSE(optics_set_zoom(0, 0.5, &zoom));
    EXPECT_TRUE(IsOpticsError(zoom.get(), r.code, r.message));
    reads += 2;
    EXPECT_EQ(sim().count(kMaxMagnification), reads);
  }
  EXPECT_EQ(sim().count(kSetMagnification), 0u);
  ErrorSlot err;
  // Nothing is scripted any more, so the simulated unit answers with its real maximum of 10. One
  // further read and a sent 5.5 show that the earlier refusals left no lasting state.
  ASSERT_TRUE(optics_set_zoom(0, 0.5, &err));
  EXPECT_EQ(sim().count(kMaxMagnification), reads + 1);
  EXPECT_EQ(sim().calls(kSetMagnification).at(0).params_text, "(5.5,)");
}

TEST_F(ZoomTest, UnitWhoseMaximumIsOneHasOnePosition) {
  // Has to happen before the first zoom call, which caches the maximum; a later change would go
  // unnoticed by the setter.
  sim().with_device([](Device &d) { d.units[0].max_magnification = 1.0; });
  ErrorSlot err;
  for (double zoom : {0.0, 0.5, 1.0}) ASSERT_TRUE(optics_set_zoom(0, zoom, &err));
  for (const auto &c : sim().calls(kSetMagnification)) EXPECT_EQ(c.params_text, "(1.0,)");
  EXPECT_EQ(max_magnifications[0], 1.0);
  // Whatever the daemon reports, the zoom is 0: never an infinity or NaN.
  for (double reported : {1.0, 2.0, 0.5}) {
    sim().script(kGetMagnification, {Answer::reply(d1(reported))});
    double zoom = kUntouched;
    // The plain formula would divide by 1 - 1 = 0: a reported 1 would give 0 / 0, 2 would give
    // infinity and 0.5 minus infinity. The 2 is also above the cached maximum, so it covers a
    // fresh read that finds 1 again.
    EXPECT_TRUE(optics_get_zoom(0, &zoom, &err)) << reported;
    EXPECT_EQ(zoom, 0.0) << reported;
  }
  EXPECT_EQ(err.get(), nullptr);
}

// Calls the layer below the public functions, where a bad trace mode or unit gives an internal
// error instead of a message naming the argument.
TEST_F(ZoomTest, BindingsCalledDirectly) {
  ErrorSlot mode;
  EXPECT_FALSE(
      dbus_opticsd_zoom_set_zoom_based_trace_mode(0, static_cast<OpticsZoomTraceMode>(7), &mode));
  EXPECT_TRUE(IsOpticsError(mode.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  EXPECT_EQ(sim().count(kZoomMethods), 0u);

  double lo = kUntouched, hi = kUntouched;
  ErrorSlot get, update;
  // Only units 0 and 1 exist, so index 2 is the first one out of range and would lie past the end
  // of the cached array.
  EXPECT_FALSE(dbus_opticsd_zoom_get_magnification_limits(2, &lo, &hi, &get));
  EXPECT_TRUE(IsOpticsError(get.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  EXPECT_FALSE(dbus_opticsd_zoom_update_magnification_limits(2, &lo, &hi, &update));
  EXPECT_TRUE(IsOpticsError(update.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  EXPECT_EQ(lo, kUntouched);
  EXPECT_EQ(sim().count(kMaxMagnification), 0u);

  // The update reads the daemon whatever the cache holds.
  ErrorSlot err;
  ASSERT_TRUE(dbus_opticsd_zoom_get_magnification_limits(0, &lo, &hi, &err));
  sim().with_device([](Device &d) { d.units[0].max_magnification = 30.0; });
  ASSERT_TRUE(dbus_opticsd_zoom_update_magnification_limits(0, &lo, &hi, &err));
  EXPECT_EQ(hi, 30.0);
  EXPECT_EQ(max_magnifications[0], 30.0);
  // One read for the get, whose cache was cold, and one for the update, which went to the daemon
  // although 10 was already cached.
  EXPECT_EQ(sim().count(kMaxMagnification), 2u);

  // The daemon refuses a magnification beyond the unit's maximum.
  ErrorSlot refused;
  // Takes a magnification, not a zoom, and sends 31 without comparing it with the cached 30; the
  // refusal therefore comes back as a failed bus call. Only the start of the message is compared,
  // as the rest is the daemon's own wording.
  EXPECT_FALSE(dbus_opticsd_zoom_set_magnification(0, 31.0, &refused));
  EXPECT_TRUE(IsOpticsErrorPrefix(
      refused.get(), OPTICS_ERROR_DBUS_CALL,
      "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs"));
}


// The simulator's motion when changes take time, driven tick by tick.
TEST(SimulatedZoom, TravelsAtItsSpeedAndStops) {
  // The handlers and tick() are both handed this object, so it can be checked directly after each
  // step without asking over a bus.
  Device d = Device::with_units(1);
  d.instant = false;
  d.units[0].zoom_speed = 1.0;
  optics_sim::Simulator sim(d);
  const auto &m = sim.members();
  // Finds the handler by object kind, interface and member name and runs it on unit 0. An empty
  // error_name in the answer means that it succeeded.
  auto call = [&](const char *member, GVariant *params) {
    optics_sim::Context c{sim, d, d.units[0], 0};
    auto held = optics_sim::hold(params);
    return (*m.find_method(optics_sim::ObjectKind::OpticsdUnit, kZoom, member))(c, held.get());
  };
  ASSERT_TRUE(call("SetMagnification", g_variant_new("(d)", 10.0)).error_name.empty());
  // Setting a magnification only gives the unit a target; it stays at 1 until time passes.
  EXPECT_EQ(d.units[0].magnification, 1.0);
  m.tick(d, 0.5);  // speed 1: the full range in one second
  // Half a second at speed 1 covers half of the range of 9, so 1 + 4.5 = 5.5.
  EXPECT_DOUBLE_EQ(d.units[0].magnification, 5.5);
  ASSERT_TRUE(call("Stop", nullptr).error_name.empty());
  // Time passes again after the stop to show that the old target of 10 was dropped and not merely
  // paused.
  m.tick(d, 0.5);
  EXPECT_DOUBLE_EQ(d.units[0].magnification, 5.5);
  ASSERT_TRUE(call("SetZoomSpeed", g_variant_new("(d)", 0.1)).error_name.empty());
  ASSERT_TRUE(call("SetMagnification", g_variant_new("(d)", 1.0)).error_name.empty());
  m.tick(d, 1.0);  // speed 0.1: a tenth of the range per second
  // One second at speed 0.1 covers 0.1 * 9 = 0.9, now downwards: 5.5 - 0.9 = 4.6.
  EXPECT_DOUBLE_EQ(d.units[0].magnification, 4.6);
  // Ten seconds would cover 9, but only 3.6 is left, so the motion has to end exactly at the
  // target instead of running past it.
  m.tick(d, 10.0);
  EXPECT_EQ(d.units[0].magnification, 1.0);
  EXPECT_EQ(call("SetMagnification", g_variant_new("(d)", 10.5)).error_name,
            "org.freedesktop.DBus.Error.InvalidArgs");
}

}  // namespace
