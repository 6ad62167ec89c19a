// SPDX-License-Identifier: LGPL-2.1-or-later
// Continuous-autofocus settings: mode before value, the switch-then-search
// sequence, the spot window, and the checks on the daemon's answers.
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

// Unit 0 continuous, 1 installation, 2 without focus control.
Device autofocus_device() {
  // Units 1 and 2 override a single field each, and unit 0 keeps what with_units gives it. The
  // tests here only address unit 0.
  Device d = Device::with_units(3);
  d.units[1].focus = FocusKind::Installation;
  d.units[2].focus_controllable = false;
  return d;
}

// Fixture for the tests in this file. Each test gets its own simulator with the device above, and
// calls warm(0) before it makes exact statements about how many messages a library call sends.
class AutofocusTest : public BusTest {
 protected:
  // The base set-up has to run before start_sim, which hands the three-unit device to the
  // simulator. A subclass that overrides this must keep that order.
  void SetUp() override {
    BusTest::SetUp();
    start_sim(autofocus_device());
  }
  // Queries the capabilities once and then empties the log, so that this exchange does not show up
  // in the call counts of the test. The result is ignored on purpose: a failure here surfaces in
  // the assertions that follow.
  void warm(guint32 index) {
    ErrorSlot err;
    OpticsCapabilities caps;
    optics_get_capabilities(index, &caps, &err);
    sim().clear_log();
  }
  // Runs f on unit 0 inside with_device and returns its result. The plain auto return type yields
  // a copy, so a caller never holds a reference into the device after with_device has returned.
  template <typename F>
  auto unit0(F f) {
    return sim().with_device([&](Device &d) { return f(d.units[0]); });
  }
};




// One library call is expected to produce two messages in a fixed order, SetEnabled and then
// Search, while switching off produces SetEnabled alone. The model is read as well, so the test
// covers both what was sent and what it did.
TEST_F(AutofocusTest, SwitchingOnSwitchesThenSearches) {
  warm(0);
  ErrorSlot err;
  // Any non-zero value switches on, also one whose low byte is zero.
  for (gboolean on : {1, 256}) {
    // 256 is 0x100: cut down to one byte it would become 0 and be sent as false. The expected
    // "(true,)" therefore shows that the whole integer is tested against zero.
    ASSERT_TRUE(optics_enable_continuous_autofocus(0, on, &err));
    auto calls = sim().calls();
    // Emptied in every round so that indexes 0 and 1 refer to the current call and not to the
    // previous value of on.
    sim().clear_log();
    // An ASSERT, because the lines below index into calls and would read past its end if a message
    // were missing.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].interface, kContinuous);
    EXPECT_EQ(calls[0].member, "SetEnabled");
    EXPECT_EQ(calls[0].params_text, "(true,)");
    EXPECT_EQ(calls[0].path, pixd_path(0, "Focus"));
    EXPECT_EQ(calls[1].interface, kContinuous);
    EXPECT_EQ(calls[1].member, "Search");
    EXPECT_EQ(calls[1].params_text, "()");
    EXPECT_TRUE(unit0([](optics_sim::Unit &u) { return u.autofocus_enabled; }));
  }
  ASSERT_TRUE(optics_enable_continuous_autofocus(0, FALSE, &err));
  auto calls = sim().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].member, "SetEnabled");
  EXPECT_EQ(calls[0].params_text, "(false,)");
  EXPECT_FALSE(unit0([](optics_sim::Unit &u) { return u.autofocus_enabled; }));
}

// An error from SetEnabled ends the sequence at once and is what the caller sees. With both rounds
// refused, SetEnabled is counted twice and Search not at all, even for on = 1.
TEST_F(AutofocusTest, FailedSwitchIsNotFollowedByASearch) {
  warm(0);
  // The answer has to hold for both rounds of the loop, hence script_always and not a one-entry
  // script.
  sim().script_always(kSetEnabled, Answer::error("com.vorn.Error.Busy", "busy"));
  for (gboolean on : {1, 0}) {
    ErrorSlot err;
    EXPECT_FALSE(optics_enable_continuous_autofocus(0, on, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
  }
  EXPECT_EQ(sim().count(kSetEnabled), 2u);
  EXPECT_EQ(sim().count(kSearch), 0u);
}

// A FALSE result does not mean that autofocus is off. When Search fails after SetEnabled has
// succeeded, the switch is not undone: SetEnabled is counted once, so no second message with false
// follows, and the status still reads as enabled.
TEST_F(AutofocusTest, FailedSearchLeavesAutofocusOn) {
  warm(0);
  sim().script(kSearch, {Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot err;
  EXPECT_FALSE(optics_enable_continuous_autofocus(0, TRUE, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
  EXPECT_EQ(sim().count(kSetEnabled), 1u);
  EXPECT_EQ(sim().count(kSearch), 1u);
  // A separate slot, since err still holds the Search error and GLib expects an empty error
  // location on entry.
  ErrorSlot status;
  gboolean enabled = FALSE;
  EXPECT_TRUE(optics_get_continuous_autofocus_enabled_status(0, &enabled, &status));
  EXPECT_TRUE(enabled);
}

TEST_F(AutofocusTest, SpotfocusSetsTheSpotOrTheFullWindow) {
  warm(0);
  ErrorSlot err;
  // A starting window that differs from both rows, so neither row can pass on a value left over
  // from earlier.
  ASSERT_TRUE(optics_set_focus_window(0, 0.1, 0.1, 0.3, 0.3, &err));
  sim().clear_log();
  struct {
    gboolean enabled;
    // GVariant prints doubles with up to 17 significant digits, which is why 0.4 appears as
    // 0.40000000000000002.
    const char *sent;
    std::array<double, 4> window;
  } rows[] = {
      {TRUE,
       "(0.40000000000000002, 0.40000000000000002, 0.20000000000000001, 0.20000000000000001)",
       {0.4, 0.4, 0.2, 0.2}},
      {FALSE, "(0.0, 0.0, 1.0, 1.0)", {0, 0, 1, 1}},
  };
  for (const auto &row : rows) {
    ASSERT_TRUE(optics_enable_spotfocus(0, row.enabled, &err));
    auto calls = sim().calls();
    sim().clear_log();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].interface, kContinuous);
    EXPECT_EQ(calls[0].member, "SetFocusWindow");
    EXPECT_EQ(calls[0].params_text, row.sent);
    // Left uninitialised; the ASSERT on the getter stops the test before they could be read.
    double x, y, w, h;
    ASSERT_TRUE(optics_get_focus_window(0, &x, &y, &w, &h, &err));
    // Removes whatever the getter sent, otherwise the next round would not find exactly one call.
    sim().clear_log();
    EXPECT_EQ((std::array<double, 4>{x, y, w, h}), row.window);
  }
}

// Values sent by the setters with one exchange each, and the value checks.
struct ValueCase {
  // Becomes the last part of the test name, so it must be unique and made of letters, digits and
  // underscores only.
  const char *name;
  std::function<gboolean(GError **)> call;
  // The expected method on the bus. It is compared only when sent is set, so refused rows leave it
  // null.
  const char *member;
  const char *sent;    // nullptr: refused before anything is sent
  const char *detail;  // the OPTICS_ERROR_INVALID_PARAMETER detail when refused
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const ValueCase &c, std::ostream *os) { *os << c.name; }

double converted = -1;

const ValueCase kValues[] = {
    {"DioptreLow", [](GError **e) { return optics_set_dioptre(0, -1000, e); }, "SetDioptre",
     "(-1000.0,)", nullptr},
    {"DioptreHigh", [](GError **e) { return optics_set_dioptre(0, 1000, e); }, "SetDioptre",
     "(1000.0,)", nullptr},
    {"DioptreAbove", [](GError **e) { return optics_set_dioptre(0, 1000.5, e); }, nullptr, nullptr,
     "Invalid dioptre"},
    {"DioptreNaN", [](GError **e) { return optics_set_dioptre(0, NAN, e); }, nullptr, nullptr,
     "Invalid dioptre"},
    {"ConvertLow",
     [](GError **e) { return optics_dioptre_to_generic_focus(0, -1000, &converted, e); },
     "GetLegacyFocusPositionFromDioptre", "(-1000.0,)", nullptr},
    {"ConvertBelow",
     [](GError **e) { return optics_dioptre_to_generic_focus(0, -1000.5, &converted, e); }, nullptr,
     nullptr, "Invalid dioptre"},
    {"NearZero", [](GError **e) { return optics_set_focus_near_limit(0, 0, e); },
     "SetLegacyFocusNearLimit", "(0.0,)", nullptr},
    {"NearAbove", [](GError **e) { return optics_set_focus_near_limit(0, 1.2, e); }, nullptr,
     nullptr, "Invalid near limit"},
    {"NearNaN", [](GError **e) { return optics_set_focus_near_limit(0, NAN, e); }, nullptr, nullptr,
     "Invalid near limit"},
    {"FarOne", [](GError **e) { return optics_set_focus_far_limit(0, 1, e); },
     "SetLegacyFocusFarLimit", "(1.0,)", nullptr},
    {"FarBelow", [](GError **e) { return optics_set_focus_far_limit(0, -0.1, e); }, nullptr,
     nullptr, "Invalid far limit"},
    {"DomeOn", [](GError **e) { return optics_set_dome_compensation(0, TRUE, e); },
     "SetDomeCompensationEnabled", "(true,)", nullptr},
    {"DomeOffLowByteZero", [](GError **e) { return optics_set_dome_compensation(0, 512, e); },
     "SetDomeCompensationEnabled", "(true,)", nullptr},
    {"AssistedOff", [](GError **e) { return optics_set_assisted_autofocus(0, FALSE, e); },
     "SetAssistedAutoFocusEnabled", "(false,)", nullptr},
};

// Adds the parameter to the existing fixture, so the value tests share its device, warm and unit0.
class AutofocusValueTest : public AutofocusTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(AutofocusValueTest, SentAsGivenOrRefused) {
  const ValueCase &c = GetParam();
  // Needed for both branches: an accepted value must give exactly one call and a refused one an
  // empty log.
  warm(0);
  ErrorSlot err;
  const gboolean ok = c.call(&err);
  auto calls = sim().calls();
  // The row's sent field picks the branch. Accepted rows check the full address of the message,
  // from bus name to arguments; refused rows check the error text, a common prefix followed by the
  // row's detail.
  if (c.sent != nullptr) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(err.get(), nullptr);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].destination, pixd_name(0));
    EXPECT_EQ(calls[0].path, pixd_path(0, "Focus"));
    EXPECT_EQ(calls[0].interface, kContinuous);
    EXPECT_EQ(calls[0].member, c.member);
    EXPECT_EQ(calls[0].params_text, c.sent);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER, std::string("Invalid parameter value: ") + c.detail));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(converted, -1);
  }
}

// The generator turns the first row into
// Values/AutofocusValueTest.SentAsGivenOrRefused/DioptreLow, which can be used in a test filter.
INSTANTIATE_TEST_SUITE_P(Values, AutofocusValueTest, ::testing::ValuesIn(kValues),
                         [](const auto &info) { return std::string(info.param.name); });

// Complements the table above, which looks at messages only: here the values are read back from
// the simulated unit.
TEST_F(AutofocusTest, SwitchesReachTheModel) {
  warm(0);
  ErrorSlot err;
  ASSERT_TRUE(optics_set_dome_compensation(0, TRUE, &err));
  ASSERT_TRUE(optics_set_assisted_autofocus(0, TRUE, &err));
  ASSERT_TRUE(optics_set_focus_near_limit(0, 0.9, &err));
  ASSERT_TRUE(optics_set_focus_far_limit(0, 0.1, &err));  // the limits are not compared
  ASSERT_TRUE(optics_set_dioptre(0, 2.5, &err));
  EXPECT_TRUE(unit0([](optics_sim::Unit &u) { return u.dome_compensation; }));
  EXPECT_TRUE(unit0([](optics_sim::Unit &u) { return u.assisted_autofocus; }));
  EXPECT_EQ(unit0([](optics_sim::Unit &u) { return u.near_limit; }), 0.9);
  EXPECT_EQ(unit0([](optics_sim::Unit &u) { return u.far_limit; }), 0.1);
  EXPECT_EQ(unit0([](optics_sim::Unit &u) { return u.dioptre; }), 2.5);
  // Five setters, five messages: none of them reads a value back or sends a follow-up.
  EXPECT_EQ(sim().calls().size(), 5u);
}

// These setters do read their reply, and the kind of failure decides the code. A well-formed FALSE
// gives the setter's own code, a reply of the wrong type gives the internal error, and a bus error
// is passed on as a failed call.
TEST_F(AutofocusTest, RefusalsGiveEachSettersCode) {
  warm(0);
  struct {
    const char *member;
    std::function<gboolean(GError **)> call;
    OpticsError code;
    const char *message;
  } rows[] = {
      {"SetLegacyFocusNearLimit", [](GError **e) { return optics_set_focus_near_limit(0, 0.5, e); },
       OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT, "Failed to set focus near limit"},
      {"SetLegacyFocusFarLimit", [](GError **e) { return optics_set_focus_far_limit(0, 0.5, e); },
       OPTICS_ERROR_SET_FOCUS_FAR_LIMIT, "Failed to set focus far limit"},
      {"SetDioptre", [](GError **e) { return optics_set_dioptre(0, 1, e); }, OPTICS_ERROR_SET_DIOPTRE,
       "Failed to set dioptre"},
  };
  for (const auto &row : rows) {
    // Built from the row, so the scripted answers and the final count concern this one method.
    const Match member = Match::method(kContinuous, row.member);
    struct {
      Answer answer;
      OpticsError code;
      const char *message;
    } answers[] = {
        {Answer::reply(g_variant_new("(b)", FALSE)), row.code, row.message},
        {Answer::reply(g_variant_new("()")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
        {Answer::reply(g_variant_new("(d)", 1.0)), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
        {Answer::error("com.vorn.Error.Busy", "busy"), OPTICS_ERROR_DBUS_CALL, kBusy},
    };
    for (const auto &a : answers) {
      sim().script(member, {a.answer});
      ErrorSlot err;
      EXPECT_FALSE(row.call(&err)) << row.member;
      EXPECT_TRUE(IsOpticsError(err.get(), a.code, a.message)) << row.member;
    }
    // One call per answer: each setter sends its message again after an earlier refusal, and does
    // not retry by itself.
    EXPECT_EQ(sim().count(member), 4u);
  }
}

// The opposite of the limit and dioptre setters: for the switches and for Search only a bus error
// counts as failure. A string in the reply, or even FALSE from Search, still leaves the result
// TRUE and the error empty.
TEST_F(AutofocusTest, SwitchRepliesAreNotRead) {
  warm(0);
  for (const char *member :
       {"SetEnabled", "SetDomeCompensationEnabled", "SetAssistedAutoFocusEnabled"})
    sim().script_always(Match::method(kContinuous, member),
                        Answer::reply(g_variant_new("(s)", "unexpected")));
  sim().script_always(kSearch, Answer::reply(g_variant_new("(b)", FALSE)));
  ErrorSlot err;
  EXPECT_TRUE(optics_enable_continuous_autofocus(0, TRUE, &err));
  EXPECT_TRUE(optics_set_dome_compensation(0, FALSE, &err));
  EXPECT_TRUE(optics_set_assisted_autofocus(0, TRUE, &err));
  EXPECT_EQ(err.get(), nullptr);
}

TEST_F(AutofocusTest, EnabledStatusReadsTheProperty) {
  warm(0);
  for (bool on : {true, false}) {
    sim().with_device([on](Device &d) { d.units[0].autofocus_enabled = on; });
    ErrorSlot err;
    // 7 is neither TRUE nor FALSE, so the comparison below proves that the getter wrote the
    // variable.
    gboolean enabled = 7;
    ASSERT_TRUE(optics_get_continuous_autofocus_enabled_status(0, &enabled, &err));
    EXPECT_EQ(enabled, on ? TRUE : FALSE);
  }
  auto calls = sim().calls();
  // One property read per query. The second round changes the model directly, so a remembered
  // answer from the first would be wrong.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].member, "Get");
  EXPECT_EQ(calls[0].params_text, "('com.vorn.ContinuousFocus', 'Enabled')");

  // Only a real boolean is accepted: neither the string "true" nor the integer 1 is converted, and
  // an empty tuple has no value to unpack.
  struct {
    Answer answer;
    OpticsError code;
    const char *message;
  } rows[] = {
      {Answer::value(g_variant_new_string("true")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {Answer::value(g_variant_new_int32(1)), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {Answer::reply(g_variant_new("()")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {Answer::error("com.vorn.Error.Busy", "busy"), OPTICS_ERROR_DBUS_CALL, kBusy},
  };
  for (const auto &row : rows) {
    sim().script(kEnabled, {row.answer});
    ErrorSlot err;
    gboolean enabled = 7;
    EXPECT_FALSE(optics_get_continuous_autofocus_enabled_status(0, &enabled, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), row.code, row.message));
    // On failure the caller's variable keeps what it held before.
    EXPECT_EQ(enabled, 7);
  }
}

// The daemon's answer is checked before it reaches the caller. It must be a double from 0 to 1,
// both ends included; a number outside, or NaN, is reported with its value, while a wrong type is
// an internal error.
TEST_F(AutofocusTest, ConversionReplyMustBeAFocusPosition) {
  warm(0);
  ErrorSlot err;
  double focus = -1;
  ASSERT_TRUE(optics_dioptre_to_generic_focus(0, 0, &focus, &err));
  EXPECT_DOUBLE_EQ(focus, 0.5);  // the simulator's lens: infinity in the middle
  EXPECT_EQ(sim().calls(kFromDioptre).at(0).params_text, "(0.0,)");
  EXPECT_EQ(unit0([](optics_sim::Unit &u) { return u.focus_position; }), 0.5);  // nothing moved

  struct {
    // g_variant_new returns a floating reference, so each row's reply is given to one Answer and
    // not used again.
    GVariant *reply;
    double written;  // what the caller gets when accepted
    OpticsError code;        // kAccepted, or the refusal
    const char *message;
  } rows[] = {
      {g_variant_new("(d)", 0.0), 0.0, kAccepted, nullptr},
      {g_variant_new("(d)", 1.0), 1.0, kAccepted, nullptr},
      {g_variant_new("(d)", 1.2), 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid focus: 1.200000"},
      {g_variant_new("(d)", -0.5), 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid focus: -0.500000"},
      {g_variant_new("(d)", NAN), 0, OPTICS_ERROR_UNEXPECTED_RETURN, "Unexpected DBus return value: Invalid focus: nan"},
      {g_variant_new("(b)", TRUE), 0, OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {g_variant_new("()"), 0, OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
  };
  for (const auto &row : rows) {
    sim().script(kFromDioptre, {Answer::reply(row.reply)});
    ErrorSlot e;
    // 42 lies outside the accepted range, so it shows whether the output was written.
    double out = 42;
    // The dioptre 3 only has to pass the input check; the scripted reply determines the outcome.
    const gboolean ok = optics_dioptre_to_generic_focus(0, 3, &out, &e);
    if (row.code == kAccepted) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(out, row.written);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(IsOpticsError(e.get(), row.code, row.message));
      EXPECT_EQ(out, 42);
    }
  }
}

// The simulator's focus object also takes its two properties through "Set".
TEST_F(AutofocusTest, EnabledAndWindowAreWritableProperties) {
  // No warm here, because the final count filters on the property writes and other messages do not
  // disturb it.
  ErrorSlot err;
  optics_sim::Value reply = optics_sim::adopt(dbus_set_property_pixd(
      0, "Focus", kContinuous, "Enabled", g_variant_new_boolean(TRUE), &err));
  ASSERT_EQ(err.get(), nullptr);
  reply = optics_sim::adopt(dbus_set_property_pixd(
      0, "Focus", kContinuous, "FocusWindow", g_variant_new("(dddd)", 0.1, 0.2, 0.3, 0.4), &err));
  ASSERT_EQ(err.get(), nullptr);
  gboolean enabled = FALSE;
  // Read back through the public getters, which ties the raw property writes to what library users
  // see. Four different window numbers would expose swapped components.
  double x, y, w, h;
  ASSERT_TRUE(optics_get_continuous_autofocus_enabled_status(0, &enabled, &err));
  ASSERT_TRUE(optics_get_focus_window(0, &x, &y, &w, &h, &err));
  EXPECT_TRUE(enabled);
  EXPECT_EQ((std::array<double, 4>{x, y, w, h}), (std::array<double, 4>{0.1, 0.2, 0.3, 0.4}));
  // Values of another type, or a window outside the image, are refused.
  for (GVariant *value :
       {g_variant_new_string("on"), g_variant_new("(dddd)", 0.5, 0.0, 0.6, 0.1)}) {
    // The value's type selects the property: the string goes to Enabled, which needs a boolean,
    // and the tuple to FocusWindow. That window starts at 0.5 and is 0.6 wide, so it ends at 1.1,
    // beyond the right edge.
    const char *property =
        g_variant_is_of_type(value, G_VARIANT_TYPE_STRING) ? "Enabled" : "FocusWindow";
    ErrorSlot refused;
    reply = optics_sim::adopt(
        dbus_set_property_pixd(0, "Focus", kContinuous, property, value, &refused));
    EXPECT_EQ(reply.get(), nullptr);
    // Only the start is compared, up to the D-Bus error name; the text that follows it is left
    // open.
    EXPECT_TRUE(IsOpticsErrorPrefix(
        refused.get(), OPTICS_ERROR_DBUS_CALL,
        "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs"));
  }
  auto sets = sim().calls(kPropertiesSet);
  // Two accepted and two refused writes. The refused ones are in the log too, so the refusal came
  // from the simulator and not from a check before sending.
  ASSERT_EQ(sets.size(), 4u);
  EXPECT_EQ(sets[0].params_text, "('com.vorn.ContinuousFocus', 'Enabled', <true>)");
}


}  // namespace
