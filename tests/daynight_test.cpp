// SPDX-License-Identifier: LGPL-2.1-or-later
// Day/night state and mode, sent and read as their names, and the controllability question.
#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// Every call to the day/night interface, methods and property reads alike.
size_t daynight_exchanges(optics_sim::Simulator &sim) {
  return sim.count(Match::method(kDayNight, "")) + sim.count(Match::get(kDayNight, ""));
}

class DaynightTest : public BusTest {};

TEST_F(DaynightTest, SettersSendValueNames) {
  start_sim(Device::with_units(2));
  ErrorSlot err;
  EXPECT_TRUE(optics_set_daynight_state(1, OPTICS_DAYNIGHT_STATE_NIGHT, &err));
  EXPECT_TRUE(optics_set_daynight_state(1, OPTICS_DAYNIGHT_STATE_DAY, &err));
  EXPECT_TRUE(optics_set_daynight_mode(1, OPTICS_DAYNIGHT_MODE_ON, &err));
  EXPECT_TRUE(optics_set_daynight_mode(1, OPTICS_DAYNIGHT_MODE_OFF, &err));
  EXPECT_TRUE(optics_set_daynight_mode(1, OPTICS_DAYNIGHT_MODE_AUTO, &err));
  EXPECT_EQ(err.get(), nullptr);
  auto states = sim().calls(kSetDayNight);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].destination, "com.vorn.Optics2");
  EXPECT_EQ(states[0].path, "/com/vorn/Optics1");
  // The text is GVariant's print of a one-element tuple, whose trailing comma belongs to the
  // format. The calls are listed in the order they were sent, so NIGHT, set first, is at 0.
  EXPECT_EQ(states[0].params_text, "('night',)");
  EXPECT_EQ(states[1].params_text, "('day',)");
  auto modes = sim().calls(kSetDayNightMode);
  ASSERT_EQ(modes.size(), 3u);
  EXPECT_EQ(modes[0].params_text, "('on',)");
  EXPECT_EQ(modes[1].params_text, "('off',)");
  EXPECT_EQ(modes[2].params_text, "('auto',)");
}

TEST_F(DaynightTest, ValuesOutsideTheEnumerationsAreNeverSent) {
  start_sim(Device::with_units(1));
  // Captureless lambdas convert to plain function pointers, and each casts the gint32 to its own
  // enumeration, so setters with different parameter types share one loop. The values sit just
  // outside the ranges: states end at 1 (night) and modes at 2 (auto), so 2 and 3 are the first
  // too high and -1 the first too low.
  struct {
    gboolean (*set)(guint32, gint32, GError **);
    gint32 value;
    const char *message;
  } rows[] = {
      {[](guint32 i, gint32 v, GError **e) {
         return optics_set_daynight_mode(i, static_cast<OpticsDaynightMode>(v), e);
       },
       3, "Invalid parameter value: Invalid daynight mode"},
      {[](guint32 i, gint32 v, GError **e) {
         return optics_set_daynight_mode(i, static_cast<OpticsDaynightMode>(v), e);
       },
       -1, "Invalid parameter value: Invalid daynight mode"},
      {[](guint32 i, gint32 v, GError **e) {
         return optics_set_daynight_state(i, static_cast<OpticsDaynightState>(v), e);
       },
       2, "Invalid parameter value: Invalid daynight state"},
      {[](guint32 i, gint32 v, GError **e) {
         return optics_set_daynight_state(i, static_cast<OpticsDaynightState>(v), e);
       },
       -1, "Invalid parameter value: Invalid daynight state"},
  };
  for (const auto &row : rows) {
    ErrorSlot err;
    EXPECT_FALSE(row.set(0, row.value, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER, row.message)) << row.value;
    // The index is checked before the value.
    ErrorSlot index;
    // With one unit, index 1 is already out of range and the value is bad as well; getting
    // kInvalidIndex and not row.message is what proves the order of the checks.
    EXPECT_FALSE(row.set(1, row.value, &index));
    EXPECT_TRUE(IsOpticsError(index.get(), OPTICS_ERROR_INVALID_PARAMETER, kInvalidIndex)) << row.value;
  }
  // The bindings guard direct callers the same way, without detail.
  ErrorSlot state, mode;
  // Called directly, the binding has no public setter in front of it to turn the value away, so
  // its own check has to. It reports an internal error, where the public function reports an
  // invalid parameter.
  EXPECT_FALSE(
      dbus_opticsd_daynight_set_daynight_state(0, static_cast<OpticsDaynightState>(5), &state));
  EXPECT_TRUE(IsOpticsError(state.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  EXPECT_FALSE(
      dbus_opticsd_daynight_set_daynight_mode(0, static_cast<OpticsDaynightMode>(-1), &mode));
  EXPECT_TRUE(IsOpticsError(mode.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  EXPECT_EQ(daynight_exchanges(sim()), 0u);
}

struct ReplyCase {
  const char *name;
  bool mode;  // GetDayNightMode, else GetDayNight
  // A function and not a ready GVariant, so that the reply is built while its test runs; a stored
  // one would be a reference-counted object created at registration and shared by the copies of
  // the row.
  GVariant *(*reply)();
  gint32 value;  // written on success
  OpticsError code;      // kAccepted, or the refusal
  const char *message;
};

void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

// WithParamInterface adds only the parameter, because BusTest already brings the googletest base
// class; TestWithParam would bring a second one.
class DaynightReplyTest : public BusTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(DaynightReplyTest, ReplyIsReadByName) {
  const ReplyCase &c = GetParam();
  start_sim(Device::with_units(2));
  sim().script(c.mode ? kGetDayNightMode : kGetDayNight, {Answer::reply(c.reply())});
  ErrorSlot err;
  // 42 is no state or mode, so a refused reply that still wrote to the output would show, and so
  // would a success that wrote nothing.
  gint32 out = 42;
  const gboolean ok =
      c.mode ? optics_get_daynight_mode(1, reinterpret_cast<OpticsDaynightMode *>(&out), &err)
             : optics_get_daynight_state(1, reinterpret_cast<OpticsDaynightState *>(&out), &err);
  auto sent = sim().calls(c.mode ? kGetDayNightMode : kGetDayNight);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].path, "/com/vorn/Optics1");
  EXPECT_EQ(sent[0].params_text, "()");
  if (c.code == kAccepted) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(err.get(), nullptr);
    EXPECT_EQ(out, c.value);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_TRUE(IsOpticsError(err.get(), c.code, c.message));
    EXPECT_EQ(out, 42);
  }
}

// Names are matched exactly: "Night" and "on " are refused, and the message quotes the text
// received, blank included. "auto" is good for a mode but not for a state. A reply that isn't a
// single string, such as (i) or (), ends in the internal error instead. The names become test
// suffixes, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Replies, DaynightReplyTest,
    ::testing::Values(
        ReplyCase{"Night", false, [] { return g_variant_new("(s)", "night"); }, 1, kAccepted, ""},
        ReplyCase{"Day", false, [] { return g_variant_new("(s)", "day"); }, 0, kAccepted, ""},
        ReplyCase{"CapitalisedState", false, [] { return g_variant_new("(s)", "Night"); }, 0, OPTICS_ERROR_UNEXPECTED_RETURN,
                  "Unexpected DBus return value: Invalid daynight state: Night"},
        ReplyCase{"ModeNameAsState", false, [] { return g_variant_new("(s)", "auto"); }, 0, OPTICS_ERROR_UNEXPECTED_RETURN,
                  "Unexpected DBus return value: Invalid daynight state: auto"},
        ReplyCase{"StateOfAnotherType", false, [] { return g_variant_new("(i)", 1); }, 0, OPTICS_ERROR_INTERNAL,
                  "Unspecified internal error"},
        ReplyCase{"Auto", true, [] { return g_variant_new("(s)", "auto"); }, 2, kAccepted, ""},
        ReplyCase{"Off", true, [] { return g_variant_new("(s)", "off"); }, 1, kAccepted, ""},
        ReplyCase{"TrailingBlank", true, [] { return g_variant_new("(s)", "on "); }, 0, OPTICS_ERROR_UNEXPECTED_RETURN,
                  "Unexpected DBus return value: Invalid daynight mode: on "},
        ReplyCase{"EmptyTuple", true, [] { return g_variant_new("()"); }, 0, OPTICS_ERROR_INTERNAL,
                  "Unspecified internal error"},
        ReplyCase{"ModeOfAnotherType", true, [] { return g_variant_new("(b)", TRUE); }, 0, OPTICS_ERROR_INTERNAL,
                  "Unspecified internal error"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DaynightTest, StateAndModeRoundTripThroughTheDaemon) {
  start_sim(Device::with_units(1));
  ErrorSlot err;
  // Both variables start at a value other than the one set below, so a getter that reports success
  // without writing fails the comparison.
  OpticsDaynightState state = OPTICS_DAYNIGHT_STATE_DAY;
  OpticsDaynightMode mode = OPTICS_DAYNIGHT_MODE_ON;
  EXPECT_TRUE(optics_set_daynight_state(0, OPTICS_DAYNIGHT_STATE_NIGHT, &err));
  EXPECT_TRUE(optics_get_daynight_state(0, &state, &err));
  EXPECT_EQ(state, OPTICS_DAYNIGHT_STATE_NIGHT);
  EXPECT_TRUE(optics_set_daynight_mode(0, OPTICS_DAYNIGHT_MODE_OFF, &err));
  EXPECT_TRUE(optics_get_daynight_mode(0, &mode, &err));
  EXPECT_EQ(mode, OPTICS_DAYNIGHT_MODE_OFF);
  EXPECT_EQ(err.get(), nullptr);
}

TEST_F(DaynightTest, SetRepliesAreNotReadAndRefusalsAreCalls) {
  start_sim(Device::with_units(1));
  // The reply carries a string and an integer that a setter has no use for; the call still
  // succeeds, because the contents aren't looked at.
  sim().script(kSetDayNight, {Answer::reply(g_variant_new("(si)", "odd", 3))});
  ErrorSlot err;
  EXPECT_TRUE(optics_set_daynight_state(0, OPTICS_DAYNIGHT_STATE_NIGHT, &err));
  EXPECT_EQ(err.get(), nullptr);
  sim().script(kSetDayNightMode, {Answer::error("com.vorn.Error.Busy", "busy")});
  EXPECT_FALSE(optics_set_daynight_mode(0, OPTICS_DAYNIGHT_MODE_AUTO, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL,
                            "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
}

TEST_F(DaynightTest, ControllableIsTheAnswerItself) {
  Device d = Device::with_units(2);
  d.units[1].daynight_controllable = false;
  start_sim(d);
  // The return value alone can't tell "no" from "couldn't ask": FALSE with an empty slot is the
  // unit's answer, FALSE with an error is a failed question. Each call has its own slot to keep
  // them apart.
  ErrorSlot yes, no, index;
  EXPECT_TRUE(optics_is_daynight_controllable(0, &yes));
  EXPECT_EQ(yes.get(), nullptr);
  EXPECT_FALSE(optics_is_daynight_controllable(1, &no));
  EXPECT_EQ(no.get(), nullptr);
  EXPECT_FALSE(optics_is_daynight_controllable(2, &index));
  EXPECT_TRUE(IsOpticsError(index.get(), OPTICS_ERROR_INVALID_PARAMETER, kInvalidIndex));
  auto reads = sim().calls(kControllableDayNight);
  // Three questions but two reads: index 2 is past the last unit and is refused before the bus is
  // used.
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[1].path, "/com/vorn/Optics1");
  EXPECT_EQ(reads[1].params_text, "('com.vorn.DayNight1', 'ControllableDayNight')");

  // The answers are used in order, one per read. The first is a string that merely says "true",
  // which is refused for its type and not converted; the second fails the call itself.
  sim().script(kControllableDayNight, {Answer::value(g_variant_new_string("true")),
                                       Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot wrong_type, failed;
  EXPECT_FALSE(optics_is_daynight_controllable(0, &wrong_type));
  EXPECT_TRUE(IsOpticsError(wrong_type.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  EXPECT_FALSE(optics_is_daynight_controllable(0, &failed));
  EXPECT_TRUE(IsOpticsError(failed.get(), OPTICS_ERROR_DBUS_CALL,
                            "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
}

// No capability gate: a unit without zoom, focus or day/night control is still asked.
TEST_F(DaynightTest, NoGateEvenForAFixedUnit) {
  Device d = Device::with_units(1);
  d.units[0].zoom_controllable = false;
  d.units[0].focus_controllable = false;
  d.units[0].daynight_controllable = false;
  start_sim(d);
  ErrorSlot get_state, get_mode, set_state;
  OpticsDaynightState state = OPTICS_DAYNIGHT_STATE_NIGHT;
  OpticsDaynightMode mode = OPTICS_DAYNIGHT_MODE_AUTO;
  EXPECT_TRUE(optics_get_daynight_state(0, &state, &get_state));
  EXPECT_EQ(state, OPTICS_DAYNIGHT_STATE_DAY);
  EXPECT_TRUE(optics_get_daynight_mode(0, &mode, &get_mode));
  EXPECT_EQ(mode, OPTICS_DAYNIGHT_MODE_ON);
  // The daemon refuses; the library sent the request all the same.
  EXPECT_FALSE(optics_set_daynight_state(0, OPTICS_DAYNIGHT_STATE_NIGHT, &set_state));
  EXPECT_TRUE(IsOpticsError(set_state.get(), OPTICS_ERROR_DBUS_CALL,
                            "Error when making dbus call: GDBus.Error:com.vorn.Error.NotSupported: "
                            "Day/night is not controllable"));
  // One SetDayNight and no read of a controllable property: the refusal came from the daemon, and
  // a capability check added to the library would break one of these counts.
  EXPECT_EQ(sim().count(kSetDayNight), 1u);
  EXPECT_EQ(sim().count(kControllableDayNight), 0u);
  EXPECT_EQ(sim().count(kControllableZoom), 0u);
  EXPECT_EQ(sim().count(kControllableFocus), 0u);
}

TEST_F(DaynightTest, SimulatorRefusesUnknownNames) {
  start_sim(Device::with_units(1));
  for (const char *name : {"Night", "dusk"}) {
    ErrorSlot err;
    // The raw call is needed because the public setter takes an enumeration and can't be made to
    // send a name like "dusk". On failure it returns null, leaving no reply to release.
    GVariant *reply =
        dbus_call_opticsd(0, kDayNight, "SetDayNight", g_variant_new("(s)", name), &err);
    EXPECT_EQ(reply, nullptr);
    EXPECT_TRUE(IsOpticsErrorPrefix(
        err.get(), OPTICS_ERROR_DBUS_CALL,
        "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs"));
  }
  EXPECT_EQ(sim().with_device([](Device &d) { return d.units[0].daynight_state; }), "day");
}


// The demo's light: mode "auto" turns to night as the light falls and back to day.
TEST(DaynightMotion, AutoFollowsTheLightCycle) {
  optics_sim::Members members;
  optics_sim::register_daynight_members(members);
  Device d = Device::with_units(2);
  d.units[0].daynight_mode = "auto";
  // Unit 1 is the control: "on" doesn't follow the light, so it has to stay at day while unit 0
  // turns.
  d.units[1].daynight_mode = "on";
  // Ticks add up: after 30 the cycle of 60 is at its darkest, and a second 30 completes it. A tick
  // that took its argument as an absolute time would leave the device dark.
  members.tick(d, 30);  // half a cycle: darkest
  EXPECT_LT(d.units[0].light_level, 0.01);
  EXPECT_EQ(d.units[0].daynight_state, "night");
  EXPECT_EQ(d.units[1].daynight_state, "day");
  members.tick(d, 30);  // a whole cycle: full day again
  EXPECT_GT(d.units[0].light_level, 0.99);
  EXPECT_EQ(d.units[0].daynight_state, "day");
}

}  // namespace
