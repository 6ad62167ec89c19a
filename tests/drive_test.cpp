// SPDX-License-Identifier: LGPL-2.1-or-later
// The focus drive on the optics daemon: margin limits, motion, stop and IR compensation.
#include <cmath>

#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::FocusKind;
using optics_sim::Match;

namespace {

// Unit 0 with focus control, unit 1 with neither zoom nor focus.
Device focus_and_fixed() {
  // The device is set up before the simulator starts with it; unit 0 keeps the defaults of
  // with_units.
  Device d = Device::with_units(2);
  d.units[1].zoom_controllable = false;
  d.units[1].focus_controllable = false;
  return d;
}

class DriveTest : public BusTest {};

struct MarginCase {
  const char *name;
  // The limits the daemon will report for the unit, which are also the expected outputs when the
  // row is accepted.
  double min, max;
  OpticsError code;             // kAccepted, or the refusal
  const char *message;  // the whole message when refused
};

void PrintTo(const MarginCase &c, std::ostream *os) { *os << c.name; }

class MarginLimitsTest : public BusTest, public ::testing::WithParamInterface<MarginCase> {};

TEST_P(MarginLimitsTest, BothReadThenChecked) {
  const MarginCase &c = GetParam();
  // The limits go on unit 1 of two, so a call that ignored its index would be caught by both the
  // path and the values.
  Device d = Device::with_units(2);
  d.units[1].min_margin_dioptre = c.min;
  d.units[1].max_margin_dioptre = c.max;
  start_sim(d);
  ErrorSlot err;
  // Two different start values that no row uses, so an output that was left alone, or written with
  // the other limit, can be told apart.
  double min = 77, max = 88;
  const gboolean ok = optics_get_uncompensated_margin_dioptre_limits(1, &min, &max, &err);
  auto min_reads = sim().calls(kMinMargin), max_reads = sim().calls(kMaxMargin);
  // One read of each property is required in every row, also where the minimum alone is already
  // out of range: the check comes after both reads.
  ASSERT_EQ(min_reads.size(), 1u);
  ASSERT_EQ(max_reads.size(), 1u);
  EXPECT_EQ(min_reads[0].path, "/com/vorn/Optics1");
  EXPECT_EQ(min_reads[0].params_text, "('com.vorn.Focus1', 'MinMarginDioptre')");
  EXPECT_EQ(max_reads[0].params_text, "('com.vorn.Focus1', 'MaxMarginDioptre')");
  if (c.code == kAccepted) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(err.get(), nullptr);
    EXPECT_EQ(min, c.min);
    EXPECT_EQ(max, c.max);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_TRUE(IsOpticsError(err.get(), c.code, c.message));
    // Nothing is written on refusal, even for a limit that was fine by itself. In MaxAboveRange
    // the minimum of -3 is valid, yet the output stays 77.
    EXPECT_EQ(min, 77);
    EXPECT_EQ(max, 88);
  }
}

// Limits from -1000 to 1000 are accepted with both ends included, and equal limits are allowed. A
// minimum of 6 over a maximum of 5 is reported against the maximum, while two limits out of range
// name only the minimum. NaN compares false with everything, so a check that merely rejects values
// below or above the range would let it through; these rows require a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarginLimitsTest,
    ::testing::Values(
        MarginCase{"Ordinary", -3, 5, kAccepted, ""}, MarginCase{"Equal", 5, 5, kAccepted, ""},
        MarginCase{"Bounds", -1000, 1000, kAccepted, ""},
        MarginCase{"MinAboveMax", 6, 5, OPTICS_ERROR_UNEXPECTED_RETURN,
                   "Unexpected DBus return value: Invalid max margin dioptre: 5.000000"},
        MarginCase{"MinBelowRange", -1000.5, 5, OPTICS_ERROR_UNEXPECTED_RETURN,
                   "Unexpected DBus return value: Invalid min margin dioptre: -1000.500000"},
        MarginCase{"MaxAboveRange", -3, 1000.5, OPTICS_ERROR_UNEXPECTED_RETURN,
                   "Unexpected DBus return value: Invalid max margin dioptre: 1000.500000"},
        MarginCase{"BothOutReportsMinOnly", -1000.5, 1000.5, OPTICS_ERROR_UNEXPECTED_RETURN,
                   "Unexpected DBus return value: Invalid min margin dioptre: -1000.500000"},
        MarginCase{"MinNaN", NAN, 5, OPTICS_ERROR_UNEXPECTED_RETURN,
                   "Unexpected DBus return value: Invalid min margin dioptre: nan"},
        MarginCase{"MaxNaN", -3, NAN, OPTICS_ERROR_UNEXPECTED_RETURN,
                   "Unexpected DBus return value: Invalid max margin dioptre: nan"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DriveTest, MarginReadFailuresLeaveOutValuesAlone) {
  start_sim(Device::with_units(1));
  ErrorSlot err;
  double min = 77, max = 88;
  // A failing maximum fails the call although the minimum was read.
  sim().script(kMaxMargin, {Answer::error("com.vorn.Error.Busy", "busy")});
  EXPECT_FALSE(optics_get_uncompensated_margin_dioptre_limits(0, &min, &max, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
  EXPECT_EQ(sim().count(kMinMargin), 1u);
  EXPECT_EQ(sim().count(kMaxMargin), 1u);
  // A failing minimum stops before the maximum is asked.
  err.clear();
  // Emptying the log makes the zero count below speak for the second call only, since the first
  // one did ask for the maximum.
  sim().clear_log();
  sim().script(kMinMargin, {Answer::error("com.vorn.Error.Busy", "busy")});
  EXPECT_FALSE(optics_get_uncompensated_margin_dioptre_limits(0, &min, &max, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
  EXPECT_EQ(sim().count(kMaxMargin), 0u);
  // The same variables went through both failed calls, so this covers the two orders of failure at
  // once.
  EXPECT_EQ(min, 77);
  EXPECT_EQ(max, 88);
}

TEST_F(DriveTest, MarginValuesOfAnotherTypeAreInternal) {
  start_sim(Device::with_units(1));
  struct {
    const Match &property;
    Answer answer;
  } rows[] = {
      {kMinMargin, Answer::value(g_variant_new_int32(-3))},
      {kMaxMargin, Answer::value(g_variant_new_string("5"))},
      {kMaxMargin, Answer::reply(g_variant_new("()"))},
  };
  // The rows give a whole number where a double is due, a string that merely looks like a number,
  // and a reply with no value in it. None may be converted or guessed at, and each pass uses up
  // the one answer it scripts.
  for (const auto &row : rows) {
    sim().script(row.property, {row.answer});
    ErrorSlot err;
    double min = 77, max = 88;
    EXPECT_FALSE(optics_get_uncompensated_margin_dioptre_limits(0, &min, &max, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
    EXPECT_EQ(min, 77);
    EXPECT_EQ(max, 88);
  }
}

TEST_F(DriveTest, FocusMovingWritesTheDaemonsAnswer) {
  start_sim(Device::with_units(1));
  for (bool moving : {true, false}) {
    sim().with_device([moving](Device &d) { d.units[0].focus_moving = moving; });
    ErrorSlot err;
    // 7 is neither TRUE nor FALSE, so the comparison below passes only if the call wrote the
    // output.
    gboolean out = 7;
    EXPECT_TRUE(optics_get_focus_moving(0, &out, &err));
    EXPECT_EQ(err.get(), nullptr);
    EXPECT_EQ(out, moving ? TRUE : FALSE);
  }
  auto reads = sim().calls(kIsMoving);
  ASSERT_EQ(reads.size(), 2u);
  EXPECT_EQ(reads[0].path, "/com/vorn/Optics0");
  EXPECT_EQ(reads[0].params_text, "('com.vorn.Focus1', 'isMoving')");

  // The first call gets the string and the second the error, in that order. Separate slots keep
  // the two results apart without a clear in between.
  sim().script(kIsMoving, {Answer::value(g_variant_new_string("yes")),
                           Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot wrong_type, failed;
  gboolean out = 7;
  EXPECT_FALSE(optics_get_focus_moving(0, &out, &wrong_type));
  EXPECT_TRUE(IsOpticsError(wrong_type.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  EXPECT_FALSE(optics_get_focus_moving(0, &out, &failed));
  EXPECT_TRUE(IsOpticsError(failed.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
  EXPECT_EQ(out, 7);
}

TEST_F(DriveTest, StopSendsNoArguments) {
  start_sim(Device::with_units(2));
  // The unit has to be moving beforehand, or the model's state at the end would not show that the
  // stop took effect.
  sim().with_device([](Device &d) { d.units[1].focus_moving = true; });
  ErrorSlot err;
  EXPECT_TRUE(optics_stop_focus(1, &err));
  EXPECT_EQ(err.get(), nullptr);
  auto stops = sim().calls(kFocusStop);
  ASSERT_EQ(stops.size(), 1u);
  EXPECT_EQ(stops[0].destination, "com.vorn.Optics2");
  EXPECT_EQ(stops[0].path, "/com/vorn/Optics1");
  EXPECT_EQ(stops[0].params_text, "()");
  EXPECT_FALSE(sim().with_device([](Device &d) { return d.units[1].focus_moving; }));

  sim().script(kFocusStop, {Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot failed;
  EXPECT_FALSE(optics_stop_focus(1, &failed));
  EXPECT_TRUE(IsOpticsError(failed.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
}


TEST_F(DriveTest, IrCompensationHasNoGate) {
  // Unit 1 can control neither zoom nor focus, so success on it shows that neither is a
  // precondition.
  start_sim(focus_and_fixed());
  ErrorSlot err;
  EXPECT_TRUE(optics_enable_ir_compensation(1, TRUE, &err));
  EXPECT_TRUE(sim().with_device([](Device &d) { return d.units[1].ir_compensation; }));
  EXPECT_TRUE(optics_enable_ir_compensation(1, FALSE, &err));
  // Any non-zero gboolean means on, also one whose low byte is zero.
  EXPECT_TRUE(optics_enable_ir_compensation(1, 256, &err));
  EXPECT_EQ(err.get(), nullptr);
  auto sent = sim().calls(kIrCompensation);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].path, "/com/vorn/Optics1");
  EXPECT_EQ(sent[0].params_text, "(true,)");
  EXPECT_EQ(sent[1].params_text, "(false,)");
  // 256 is 0x100, which would become 0 if cut down to one byte, so the value has to be tested
  // against zero before it goes on the wire.
  EXPECT_EQ(sent[2].params_text, "(true,)");
  // The focus property is not even asked for, so the call does not look at a capability and then
  // ignore it.
  EXPECT_EQ(sim().count(kControllableFocus), 0u);

  sim().script(kIrCompensation, {Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot failed;
  EXPECT_FALSE(optics_enable_ir_compensation(1, TRUE, &failed));
  EXPECT_TRUE(IsOpticsError(failed.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
}



// The demo's focus drive: a movement travels to its target and ends there.
TEST(DriveMotion, MovementEndsAtItsTarget) {
  // This test needs no bus: the drive's members are registered and ticked directly on a plain
  // Device.
  optics_sim::Members members;
  optics_sim::register_drive_members(members);
  Device d = Device::with_units(1);
  d.units[0].focus_position = 0.2;
  d.units[0].target_focus = 0.6;
  d.units[0].focus_moving = true;
  // The first tick of 0.4 carries the position from 0.2 to 0.4, half of the way, so the movement
  // must still be running. The second equal tick covers the other 0.2 and ends it.
  members.tick(d, 0.4);
  EXPECT_TRUE(d.units[0].focus_moving);
  EXPECT_NEAR(d.units[0].focus_position, 0.4, 1e-9);
  members.tick(d, 0.4);
  EXPECT_FALSE(d.units[0].focus_moving);
  // An exact comparison, unlike the one after the first tick. In doubles 0.4 + 0.2 comes out
  // slightly above 0.6, so the drive has to finish on the target itself and not on a sum of steps.
  EXPECT_EQ(d.units[0].focus_position, 0.6);
}

}  // namespace
