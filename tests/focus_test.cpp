// SPDX-License-Identifier: LGPL-2.1-or-later
// Focus position, window and search in both focus modes: what goes on the wire,
// which replies are taken, and the order of the checks before anything is sent.
#include <cmath>
#include <functional>

#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Call;
using optics_sim::Device;
using optics_sim::FocusKind;
using optics_sim::Match;

namespace {

// Unit 0 continuous, 1 installation, 2 without focus control, 3 whose focus
// object offers neither focus interface.
Device focus_device() {
  // Unit 0 keeps what with_units gives it, so the continuous tests rest on those defaults. The
  // order of the units matters too: kModes and the plain tests name them by index.
  Device d = Device::with_units(4);
  d.units[1].focus = FocusKind::Installation;
  d.units[2].focus_controllable = false;
  d.units[3].focus = FocusKind::None;
  return d;
}

// Starts the simulator but sends nothing, so a test begins with cold caches. Tests that count the
// calls of an optics_ function run warm() first; the two that call the dbus_pixd_autofocus_
// bindings directly leave it out, and their call counts show that the bindings ask for nothing
// beforehand.
class FocusTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    start_sim(focus_device());
  }
  // Discovery and the unit's capabilities cached, the log emptied.
  void warm(guint32 index) {
    // Neither the result nor err is asserted, so a failed warm-up can show only in what the test
    // checks afterwards.
    ErrorSlot err;
    OpticsCapabilities caps;
    optics_get_capabilities(index, &caps, &err);
    // Clears the record of calls but not the library's caches, so what the test finds in the log
    // later comes from its own operation.
    sim().clear_log();
  }
};

// One row for each focus mode. The index has to be a unit that focus_device() gives that mode.
// Only the members whose names differ between the modes have a column; SetFocusWindow and the
// FocusWindow property are spelled the same in both, so the tests write them out.
struct ModeCase {
  const char *name;
  guint32 index;
  OpticsFocusMode mode;
  const char *interface, *set_focus, *get_focus, *search;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ModeCase. Without it a failure would show the parameter as raw bytes.
void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.name; }

// The name becomes the suffix of the test's name, so it must be unique and hold only letters,
// digits and underscores.
const ModeCase kModes[] = {
    {"Continuous", 0, OPTICS_FOCUS_MODE_CONTINUOUS, kContinuous, "SetLegacyFocusPosition",
     "GetLegacyFocusPosition", "Search"},
    {"Installation", 1, OPTICS_FOCUS_MODE_INSTALLATION, kInstallation, "SetFocusPosition",
     "GetFocusPosition", "PerformSearch"},
};

class FocusModeTest : public FocusTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  // The one call a warm operation made, checked for its address.
  Call only_call(const char *member) {
    // The checks are EXPECT and not ASSERT because a function that returns a value cannot use
    // ASSERT. The interface is left to the caller: the window is read through the standard
    // Properties interface, the other operations through the mode's own.
    const ModeCase &c = GetParam();
    auto calls = sim().calls();
    EXPECT_EQ(calls.size(), 1u) << member;
    // Keeps calls[0] from being read when nothing was sent; the empty Call then fails the caller's
    // comparisons instead.
    if (calls.empty()) return {};
    EXPECT_EQ(calls[0].destination, pixd_name(c.index));
    EXPECT_EQ(calls[0].path, pixd_path(c.index, "Focus"));
    EXPECT_EQ(calls[0].member, member);
    // Emptied after each check, so the count of one holds for the next operation in the same test.
    // The entry returned comes from the local list read before this.
    sim().clear_log();
    return calls[0];
  }
  Match on_unit(const char *member) {
    // Tied to the Focus object of this row's unit. It does not cover reading the window, which is
    // a Get on the Properties interface and is matched with Match::get.
    return Match::method(GetParam().interface, member).at(pixd_path(GetParam().index, "Focus"));
  }
};

// Runs the five operations in turn on a warm unit. What the setters write, the getters read back:
// 0.25 for the focus, then 0.1, 0.2, 0.3, 0.4 for the window, so the simulator's state ties the
// steps together and their order matters.
TEST_P(FocusModeTest, EachOperationIsOneExchangeWithTheModesMember) {
  const ModeCase &c = GetParam();
  warm(c.index);
  ErrorSlot err;

  ASSERT_TRUE(optics_set_focus(c.index, 0.25, &err));
  Call call = only_call(c.set_focus);
  EXPECT_EQ(call.interface, c.interface);
  EXPECT_EQ(call.params_text, "(0.25,)");
  // Looks at the simulated unit itself, which shows that the value took effect and not merely that
  // it was sent.
  EXPECT_EQ(sim().with_device([&](Device &d) { return d.units[c.index].focus_position; }), 0.25);

  double focus = -1;
  ASSERT_TRUE(optics_get_focus(c.index, &focus, &err));
  call = only_call(c.get_focus);
  EXPECT_EQ(call.interface, c.interface);
  EXPECT_EQ(call.params_text, "()");
  EXPECT_EQ(focus, 0.25);

  ASSERT_TRUE(optics_set_focus_window(c.index, 0.1, 0.2, 0.3, 0.4, &err));
  call = only_call("SetFocusWindow");
  EXPECT_EQ(call.interface, c.interface);
  // GVariant prints doubles with up to 17 significant digits. 0.1 has no exact binary form and
  // shows its tail, while 0.25 above is exact and prints short.
  EXPECT_EQ(call.params_text,
            "(0.10000000000000001, 0.20000000000000001, 0.29999999999999999, "
            "0.40000000000000002)");

  double x = -1, y = -1, w = -1, h = -1;
  ASSERT_TRUE(optics_get_focus_window(c.index, &x, &y, &w, &h, &err));
  // A property read names the mode's interface in its arguments and not in the call's own
  // interface, so that is where the mode shows.
  call = only_call("Get");
  EXPECT_EQ(call.interface, "org.freedesktop.DBus.Properties");
  EXPECT_EQ(call.params_text, std::string("('") + c.interface + "', 'FocusWindow')");
  // Exact equality holds because D-Bus carries a double in its full 64 bits; no tolerance is
  // needed.
  EXPECT_EQ(x, 0.1);
  EXPECT_EQ(y, 0.2);
  EXPECT_EQ(w, 0.3);
  EXPECT_EQ(h, 0.4);

  ASSERT_TRUE(optics_perform_focus_search(c.index, &err));
  call = only_call(c.search);
  EXPECT_EQ(call.interface, c.interface);
  EXPECT_EQ(call.params_text, "()");
  EXPECT_EQ(err.get(), nullptr);
}

// Well-formed replies with bad contents: a set answered FALSE, then focus values and windows
// outside the image. Each has its own code or message, and the caller's variables must keep what
// they held before the call.
TEST_P(FocusModeTest, RefusedAndOutOfRangeRepliesKeepOutValues) {
  const ModeCase &c = GetParam();
  warm(c.index);
  {
    // The exchange itself succeeds here; FALSE is the daemon's refusal, so the code is
    // OPTICS_ERROR_SET_FOCUS and not OPTICS_ERROR_DBUS_CALL.
    sim().script(on_unit(c.set_focus), {Answer::reply(g_variant_new("(b)", FALSE))});
    ErrorSlot err;
    EXPECT_FALSE(optics_set_focus(c.index, 0.5, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_SET_FOCUS, "Failed to set focus"));
  }
  // NaN has its own row because it compares false with both limits: a test for "below 0 or above
  // 1" would let it pass.
  struct {
    double value;
    const char *message;
  } focus_rows[] = {
      {1.5, "Unexpected DBus return value: Invalid focus: 1.500000"},
      {-0.1, "Unexpected DBus return value: Invalid focus: -0.100000"},
      {NAN, "Unexpected DBus return value: Invalid focus: nan"},
  };
  for (const auto &row : focus_rows) {
    sim().script(on_unit(c.get_focus), {Answer::reply(g_variant_new("(d)", row.value))});
    ErrorSlot err;
    double focus = 42;
    EXPECT_FALSE(optics_get_focus(c.index, &focus, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_UNEXPECTED_RETURN, row.message));
    EXPECT_EQ(focus, 42);
  }
  // One way to fail in each row: 0.2 + 0.9 = 1.1 runs past the right edge; a width of -0.1 keeps x
  // + w below 1, so only a check of the sign catches it; and a NaN passes comparisons that look
  // for a bad value.
  struct {
    double x, y, w, h;
    const char *message;
  } window_rows[] = {
      {0.2, 0.2, 0.9, 0.5,
       "Unexpected DBus return value: Invalid focus window: 0.200000, 0.200000, 0.900000, "
       "0.500000"},
      {0, 0, -0.1, 1,
       "Unexpected DBus return value: Invalid focus window: 0.000000, 0.000000, -0.100000, "
       "1.000000"},
      {0, NAN, 0.5, 0.5,
       "Unexpected DBus return value: Invalid focus window: 0.000000, nan, 0.500000, 0.500000"},
  };
  const Match window = Match::get(c.interface, "FocusWindow");
  for (const auto &row : window_rows) {
    sim().script(window, {Answer::value(g_variant_new("(dddd)", row.x, row.y, row.w, row.h))});
    ErrorSlot err;
    // 7 lies outside the valid range, so a partly written window would show in the checks below.
    double x = 7, y = 7, w = 7, h = 7;
    EXPECT_FALSE(optics_get_focus_window(c.index, &x, &y, &w, &h, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_UNEXPECTED_RETURN, row.message));
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 7);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 7);
  }
  // Edges of the image are inside it.
  sim().script(window, {Answer::value(g_variant_new("(dddd)", 0.5, 0.0, 0.5, 1.0))});
  // 0.5 + 0.5 and 0 + 1 both come to exactly 1 in binary, so the limit is tested as inclusive with
  // no rounding in play.
  ErrorSlot err;
  double x = 7, y = 7, w = 7, h = 7;
  EXPECT_TRUE(optics_get_focus_window(c.index, &x, &y, &w, &h, &err));
  EXPECT_EQ(x, 0.5);
  EXPECT_EQ(h, 1.0);
}

TEST_P(FocusModeTest, SetWindowAndSearchIgnoreWhatTheReplyHolds) {
  const ModeCase &c = GetParam();
  warm(c.index);
  // The first body is the FALSE that makes optics_set_focus fail, the second is not even a
  // boolean. For these two operations a reply of either kind counts as success.
  for (GVariant *body : {g_variant_new("(b)", FALSE), g_variant_new("(s)", "odd")}) {
    // g_variant_new returns a floating reference, so each body is handed over once and the Answer
    // made from it serves both scripts.
    Answer odd = Answer::reply(body);
    sim().script(on_unit("SetFocusWindow"), {odd});
    sim().script(on_unit(c.search), {odd});
    ErrorSlot err;
    EXPECT_TRUE(optics_set_focus_window(c.index, 0, 0, 1, 1, &err));
    EXPECT_TRUE(optics_perform_focus_search(c.index, &err));
    EXPECT_EQ(err.get(), nullptr);
  }
}

// script_always keeps the error in place for as many calls as come, so a repeated request would
// meet it again and raise the count at the end.
TEST_P(FocusModeTest, DaemonErrorsAreCallFailures) {
  const ModeCase &c = GetParam();
  warm(c.index);
  const Answer busy = Answer::error("com.vorn.Error.Busy", "busy");
  sim().script_always(on_unit(c.set_focus), busy);
  sim().script_always(on_unit(c.get_focus), busy);
  sim().script_always(on_unit("SetFocusWindow"), busy);
  sim().script_always(Match::get(c.interface, "FocusWindow"), busy);
  sim().script_always(on_unit(c.search), busy);
  double focus = 42, x = 7, y = 7, w = 7, h = 7;
  // The lambdas give five different signatures one shape, so that a single loop can check the
  // error of each.
  std::function<gboolean(GError **)> ops[] = {
      [&](GError **e) { return optics_set_focus(c.index, 0.5, e); },
      [&](GError **e) { return optics_get_focus(c.index, &focus, e); },
      [&](GError **e) { return optics_set_focus_window(c.index, 0, 0, 1, 1, e); },
      [&](GError **e) { return optics_get_focus_window(c.index, &x, &y, &w, &h, e); },
      [&](GError **e) { return optics_perform_focus_search(c.index, e); },
  };
  for (auto &op : ops) {
    ErrorSlot err;
    EXPECT_FALSE(op(&err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
  }
  EXPECT_EQ(focus, 42);
  // Four untouched sevens add up to 28.
  EXPECT_EQ(x + y + w + h, 28);
  // Five operations, five calls: a Busy error is not retried, unlike the RequestLost error in
  // LostRequestIsRepeatedWithTheSameValue.
  EXPECT_EQ(sim().calls().size(), 5u);
}

INSTANTIATE_TEST_SUITE_P(Modes, FocusModeTest, ::testing::ValuesIn(kModes),
                         [](const auto &info) { return std::string(info.param.name); });

// Both limits, 0 and 1, are accepted. A refused value fails before anything is sent, which the
// empty log shows.
TEST_F(FocusTest, FocusValueBounds) {
  warm(0);
  struct {
    double focus;
    const char *sent;  // nullptr: refused, nothing sent
  } rows[] = {{0, "(0.0,)"},   {1, "(1.0,)"},  {1.5, nullptr},
              {-0.1, nullptr}, {NAN, nullptr}, {INFINITY, nullptr}};
  for (const auto &row : rows) {
    ErrorSlot err;
    const gboolean ok = optics_set_focus(0, row.focus, &err);
    // Read and cleared before the branches, so the next row starts from an empty log whichever way
    // this one goes.
    auto calls = sim().calls();
    sim().clear_log();
    if (row.sent != nullptr) {
      EXPECT_TRUE(ok) << row.focus;
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].params_text, row.sent);
    } else {
      EXPECT_FALSE(ok) << row.focus;
      EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER, "Invalid parameter value: Invalid focus value"));
      EXPECT_TRUE(calls.empty());
    }
  }
}

// Uses the installation unit. 0.5 + 0.5 = 1 just fits and a window of zero size is accepted, while
// 0.6 + 0.5 = 1.1 is refused on either axis. The height of -0.1 needs a check of its own, since y
// + h stays below 1.
TEST_F(FocusTest, WindowBounds) {
  warm(1);
  struct {
    double x, y, w, h;
    const char *sent;  // nullptr: refused, nothing sent
  } rows[] = {
      {0.5, 0.5, 0.5, 0.5, "(0.5, 0.5, 0.5, 0.5)"},
      {0.3, 0.3, 0, 0, "(0.29999999999999999, 0.29999999999999999, 0.0, 0.0)"},
      {0, 0, 1, 1, "(0.0, 0.0, 1.0, 1.0)"},
      {0.6, 0, 0.5, 0.5, nullptr},
      {0, 0.6, 0.5, 0.5, nullptr},
      {-0.1, 0, 0.5, 0.5, nullptr},
      {0, 0, 0.5, -0.1, nullptr},
      {NAN, 0, 0.5, 0.5, nullptr},
      {0, 0, NAN, 0.5, nullptr},
  };
  for (const auto &row : rows) {
    ErrorSlot err;
    const gboolean ok = optics_set_focus_window(1, row.x, row.y, row.w, row.h, &err);
    auto calls = sim().calls();
    sim().clear_log();
    if (row.sent != nullptr) {
      EXPECT_TRUE(ok) << row.sent;
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].interface, kInstallation);
      EXPECT_EQ(calls[0].params_text, row.sent);
    } else {
      EXPECT_FALSE(ok) << row.x << ", " << row.y << ", " << row.w << ", " << row.h;
      EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER, "Invalid parameter value: Invalid focus window"));
      EXPECT_TRUE(calls.empty());
    }
  }
}


// Calls the bindings directly with mode values that have no focus interface. Each must fail before
// it builds a request and leave its outputs alone.
TEST_F(FocusTest, BindingsRefuseAModeWithoutInterface) {
  double focus = 42, x = 7, y = 7, w = 7, h = 7;
  for (guint32 raw : {0u, 3u}) {
    const auto mode = static_cast<OpticsFocusMode>(raw);
    std::function<gboolean(GError **)> ops[] = {
        [&](GError **e) { return dbus_pixd_autofocus_set_focus(0, mode, 0.5, e); },
        [&](GError **e) { return dbus_pixd_autofocus_get_focus(0, &focus, mode, e); },
        [&](GError **e) { return dbus_pixd_autofocus_set_focus_window(0, mode, 0, 0, 1, 1, e); },
        [&](GError **e) {
          return dbus_pixd_autofocus_get_focus_window(0, mode, &x, &y, &w, &h, e);
        },
        [&](GError **e) { return dbus_pixd_autofocus_perform_search(0, mode, e); },
    };
    for (auto &op : ops) {
      ErrorSlot err;
      EXPECT_FALSE(op(&err));
      EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
    }
  }
  EXPECT_EQ(focus, 42);
  EXPECT_EQ(x + y + w + h, 28);
  // No warm() ran before, so an empty log also shows that no discovery was started.
  EXPECT_TRUE(sim().calls().empty());
}

// The binding takes the channel as given; the window is not validated there.
TEST_F(FocusTest, BindingsAddressTheChannel) {
  ErrorSlot err;
  EXPECT_TRUE(dbus_pixd_autofocus_perform_search(1, OPTICS_FOCUS_MODE_INSTALLATION, &err));
  double focus = -1;
  EXPECT_TRUE(dbus_pixd_autofocus_get_focus(1, &focus, OPTICS_FOCUS_MODE_INSTALLATION, &err));
  EXPECT_EQ(focus, 0.5);
  // 0.6 + 0.5 = 1.1 would be refused by optics_set_focus_window as an invalid parameter. Here it
  // reaches the daemon, whose InvalidArgs comes back as a call failure.
  EXPECT_FALSE(dbus_pixd_autofocus_set_focus_window(0, OPTICS_FOCUS_MODE_CONTINUOUS, 0.6, 0, 0.5,
                                                    0.5, &err));
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CALL,
                                  "Error when making dbus call: GDBus.Error:"
                                  "org.freedesktop.DBus.Error.InvalidArgs"));
  auto calls = sim().calls();
  // The unit was not warmed, so three calls for three bindings means that none of them looked up
  // units or capabilities first.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].destination, pixd_name(1));
  EXPECT_EQ(calls[0].path, pixd_path(1, "Focus"));
  EXPECT_EQ(calls[0].member, "PerformSearch");
  EXPECT_EQ(calls[1].member, "GetFocusPosition");
  EXPECT_EQ(calls[2].params_text, "(0.59999999999999998, 0.0, 0.5, 0.5)");
}

// The type of a reply is checked apart from its value: a set expects (b), a get (d), and the
// window a variant holding (dddd). Three doubles, four integers, a bare double or no value at all
// give the internal error, not the unexpected-return error of a bad number.
TEST_F(FocusTest, RepliesOfAnotherTypeAreInternalErrors) {
  warm(0);
  struct {
    Match match;
    Answer answer;
  } rows[] = {
      {kSetLegacyFocus, Answer::reply(g_variant_new("()"))},
      {kSetLegacyFocus, Answer::reply(g_variant_new("(d)", 1.0))},
      {kGetLegacyFocus, Answer::reply(g_variant_new("(b)", TRUE))},
      {kGetLegacyFocus, Answer::reply(g_variant_new("()"))},
      {kFocusWindow, Answer::value(g_variant_new("(ddd)", 0.0, 0.0, 1.0))},
      {kFocusWindow, Answer::value(g_variant_new("(iiii)", 0, 0, 1, 1))},
      {kFocusWindow, Answer::value(g_variant_new_double(0.5))},
      {kFocusWindow, Answer::reply(g_variant_new("()"))},
  };
  for (const auto &row : rows) {
    // Drops anything the previous row left unused, so that it cannot answer this one.
    sim().clear_scripts();
    sim().script(row.match, {row.answer});
    ErrorSlot err;
    double focus = 42, x = 7, y = 7, w = 7, h = 7;
    gboolean ok;
    // The row's match picks the function that sends that call; the kFocusWindow rows fall through
    // to the last branch.
    if (row.match.member == "SetLegacyFocusPosition")
      ok = optics_set_focus(0, 0.5, &err);
    else if (row.match.member == "GetLegacyFocusPosition")
      ok = optics_get_focus(0, &focus, &err);
    else
      ok = optics_get_focus_window(0, &x, &y, &w, &h, &err);
    EXPECT_FALSE(ok) << row.match.member;
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
    EXPECT_EQ(focus, 42);
    EXPECT_EQ(x + y + w + h, 28);
  }
}

// The error is scripted once, so the second attempt gets the simulator's normal answer. The caller
// sees plain success, and both requests carry 0.75.
TEST_F(FocusTest, LostRequestIsRepeatedWithTheSameValue) {
  warm(0);
  const Match set = kSetLegacyFocus;
  sim().script(set, {Answer::error("com.vorn.Error.RequestLost", "lost")});
  ErrorSlot err;
  EXPECT_TRUE(optics_set_focus(0, 0.75, &err));
  auto calls = sim().calls(set);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].params_text, "(0.75,)");
  EXPECT_EQ(calls[1].params_text, "(0.75,)");
}

// The search in the simulator takes time when motion is on: driven here by
// hand, without the simulator running.
TEST(FocusSimulator, SearchKeepsTheFocusMovingThenSettles) {
  Device device = Device::with_units(1);
  // Without this the search would be over as soon as it is answered, and there would be no
  // movement to follow.
  device.instant = false;
  device.units[0].focus_position = 0.9;
  device.units[0].dioptre = 0;
  optics_sim::Simulator sim(device);
  optics_sim::Context ctx{sim, device, device.units[0], 0};
  const auto *search =
      sim.members().find_method(optics_sim::ObjectKind::PixdFocus, kContinuous, "Search");
  ASSERT_NE(search, nullptr);
  // The handler is called as the simulator would call it: no parameters for a search, and an empty
  // error_name for success.
  ASSERT_TRUE((*search)(ctx, nullptr).error_name.empty());
  EXPECT_TRUE(device.units[0].focus_moving);
  // seen_min starts at the top of the range so that any lower position replaces it. The limit of 5
  // seconds, about 100 ticks of 0.05, ends the loop if the drive never settles.
  double seen_min = 1, elapsed = 0;
  while (device.units[0].focus_moving && elapsed < 5) {
    sim.members().tick(device, 0.05);
    elapsed += 0.05;
    seen_min = std::min(seen_min, device.units[0].focus_position);
  }
  EXPECT_FALSE(device.units[0].focus_moving);
  // The end is noticed only at a tick, so the tolerance is a little more than one step of 0.05;
  // 1.5 seconds is 30 ticks.
  EXPECT_NEAR(elapsed, 1.5, 0.06);
  EXPECT_LT(seen_min, 0.2);                               // the sweep started at the near limit
  EXPECT_DOUBLE_EQ(device.units[0].focus_position, 0.5);  // sharp at 0 dioptres
}

// Relies on with_units leaving instant on: the search comes first under that default, then motion
// is switched on for the set.
TEST(FocusSimulator, InstantSearchAndSetFocusWithMotion) {
  Device device = Device::with_units(1);
  device.units[0].focus = FocusKind::Installation;
  device.units[0].focus_position = 0.9;
  optics_sim::Simulator sim(device);
  optics_sim::Context ctx{sim, device, device.units[0], 0};
  const auto &members = sim.members();
  const auto *search =
      members.find_method(optics_sim::ObjectKind::PixdFocus, kInstallation, "PerformSearch");
  const auto *set =
      members.find_method(optics_sim::ObjectKind::PixdFocus, kInstallation, "SetFocusPosition");
  ASSERT_NE(search, nullptr);
  ASSERT_NE(set, nullptr);
  // Instant: the search is over when it is answered.
  ASSERT_TRUE((*search)(ctx, nullptr).error_name.empty());
  EXPECT_FALSE(device.units[0].focus_moving);
  EXPECT_DOUBLE_EQ(device.units[0].focus_position, 0.5);
  // With motion, setting the focus hands the travel to the drive.
  device.instant = false;
  // params owns the variant while the handler reads it through params.get().
  optics_sim::Value params = optics_sim::hold(g_variant_new("(d)", 0.2));
  optics_sim::Result r = (*set)(ctx, params.get());
  ASSERT_TRUE(r.body);
  EXPECT_STREQ(g_variant_get_type_string(r.body.get()), "(b)");
  // The reply comes back while the drive has yet to move: no tick runs here, so the target is 0.2
  // and the position is still the 0.5 the search left.
  EXPECT_TRUE(device.units[0].focus_moving);
  EXPECT_EQ(device.units[0].target_focus, 0.2);
  EXPECT_DOUBLE_EQ(device.units[0].focus_position, 0.5);
}


}  // namespace
