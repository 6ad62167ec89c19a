// SPDX-License-Identifier: LGPL-2.1-or-later
// Calibration, position reset, camera-block status and reset status on com.vorn.Optics2.
#include <climits>

#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// An out-value that can hold a sentinel outside the enumeration.
OpticsResetStatus *as_reset_status(gint32 *slot) {
  // The library writes through this pointer as if it were the enumeration, so the enumeration has
  // to be as wide as a gint32. Keeping the variable an integer lets a test hold and compare values
  // such as 42 that name no status.
  return reinterpret_cast<OpticsResetStatus *>(slot);
}

class MaintenanceTest : public BusTest {};

TEST_F(MaintenanceTest, CalibrateSendsResetAndIgnoresTheReply) {
  start_sim(Device::with_units(2));
  ErrorSlot err;
  EXPECT_TRUE(optics_calibrate(1, &err));
  // The first call got the simulator's own answer; this one gets a FALSE that would mean failure
  // for ResetPositions. Calibration still succeeds, since the body of the reply is not judged.
  sim().script(kReset, {Answer::reply(g_variant_new("(b)", FALSE))});
  EXPECT_TRUE(optics_calibrate(1, &err));
  EXPECT_EQ(err.get(), nullptr);
  auto sent = sim().calls(kReset);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].destination, "com.vorn.Optics2");
  EXPECT_EQ(sent[0].path, "/com/vorn/Optics1");
  EXPECT_EQ(sent[0].params_text, "()");

  // A D-Bus error is a different matter from an unwelcome reply body: it does make the call fail,
  // with the daemon's text in the message.
  sim().script(kReset, {Answer::error("com.vorn.Error.Busy", "busy")});
  EXPECT_FALSE(optics_calibrate(1, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
}

TEST_F(MaintenanceTest, ResetPositionsSendsTheSelectorsInOrder) {
  start_sim(Device::with_units(2));
  struct {
    // gboolean is a plain int, so a row can pass 256 or -1. The row {256, 0, -1, 0} must arrive as
    // (true, false, true, false); cutting 256 down to its low byte would send false.
    gboolean s1, s2, s3, s4;
    const char *sent;
  } rows[] = {
      {TRUE, FALSE, FALSE, FALSE, "(true, false, false, false)"},
      {FALSE, FALSE, FALSE, TRUE, "(false, false, false, true)"},
      {FALSE, TRUE, TRUE, FALSE, "(false, true, true, false)"},
      // Any non-zero selector is set, also one whose low byte is zero.
      {256, 0, -1, 0, "(true, false, true, false)"},
  };
  for (const auto &row : rows) {
    // Emptied for each row so that exactly one call is expected below and sent[0] belongs to this
    // row.
    sim().clear_log();
    ErrorSlot err;
    EXPECT_TRUE(optics_reset_positions(1, row.s1, row.s2, row.s3, row.s4, &err));
    EXPECT_EQ(err.get(), nullptr);
    auto sent = sim().calls(kResetPositions);
    ASSERT_EQ(sent.size(), 1u) << row.sent;
    EXPECT_EQ(sent[0].path, "/com/vorn/Optics1");
    EXPECT_EQ(sent[0].params_text, row.sent);
  }
}

TEST_F(MaintenanceTest, NothingSelectedIsDoneAtOnceAfterTheIndexCheck) {
  start_sim(Device::with_units(1));
  // Two slots, because err has to stay clear for the binding call further down while index
  // receives the expected refusal.
  ErrorSlot err, index;
  EXPECT_TRUE(optics_reset_positions(0, FALSE, FALSE, FALSE, FALSE, &err));
  EXPECT_EQ(err.get(), nullptr);
  // With one unit, 0 is the sole valid index. Index 1 is refused although nothing is selected, so
  // the index check comes before the early success.
  EXPECT_FALSE(optics_reset_positions(1, FALSE, FALSE, FALSE, FALSE, &index));
  EXPECT_TRUE(IsOpticsError(index.get(), OPTICS_ERROR_INVALID_PARAMETER, kInvalidIndex));
  // Counted before the binding is called: neither the early success nor the refused index has sent
  // anything. The single call found afterwards is then the binding's.
  EXPECT_EQ(sim().count(kResetPositions), 0u);
  // The binding has no short cut of its own.
  EXPECT_TRUE(dbus_opticsd_optics_reset_optics_positions(0, FALSE, FALSE, FALSE, FALSE, &err));
  auto sent = sim().calls(kResetPositions);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].params_text, "(false, false, false, false)");
}

// Three kinds of failure stay apart: a well-formed FALSE is the daemon's refusal, a reply of
// another signature is an internal error, and a D-Bus error is passed on with its text.
TEST_F(MaintenanceTest, ResetPositionsReplies) {
  start_sim(Device::with_units(1));
  struct {
    Answer answer;
    OpticsError code;
    const char *message;
  } rows[] = {
      {Answer::reply(g_variant_new("(b)", FALSE)), OPTICS_ERROR_RESET_POSITIONS, "Failed to reset positions"},
      {Answer::reply(g_variant_new("()")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {Answer::reply(g_variant_new("(s)", "true")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {Answer::error("com.vorn.Error.Busy", "busy"), OPTICS_ERROR_DBUS_CALL, kBusy},
  };
  for (const auto &row : rows) {
    sim().script(kResetPositions, {row.answer});
    ErrorSlot err;
    EXPECT_FALSE(optics_reset_positions(0, TRUE, FALSE, FALSE, FALSE, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), row.code, row.message));
  }
  // Four rows, four calls: a failed reset is sent once and not tried again.
  EXPECT_EQ(sim().count(kResetPositions), 4u);
}

// Valid values run from 0 to 65536, both ends included, so the rows sit on the edges: 65536
// passes, 65537 and -1 do not. INT_MIN checks that the sign and the digits survive into the
// message.
TEST_F(MaintenanceTest, CameraBlockStatusRange) {
  start_sim(Device::with_units(2));
  struct {
    gint32 value;
    bool ok;
    const char *message;
  } rows[] = {
      {0, true, ""},
      {65536, true, ""},
      {65537, false, "Unexpected DBus return value: Invalid camblock status: 65537"},
      {-1, false, "Unexpected DBus return value: Invalid camblock status: -1"},
      {INT_MIN, false, "Unexpected DBus return value: Invalid camblock status: -2147483648"},
  };
  for (const auto &row : rows) {
    sim().with_device([&row](Device &d) { d.units[1].driver_status = row.value; });
    ErrorSlot err;
    // 4242 would itself be a valid status, but no row reports it. Finding it after a failure shows
    // that the out-value was left untouched.
    gint32 status = 4242;
    const gboolean ok = optics_get_camerablock_status(1, &status, &err);
    if (row.ok) {
      EXPECT_TRUE(ok);
      EXPECT_EQ(err.get(), nullptr);
      EXPECT_EQ(status, row.value);
    } else {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_UNEXPECTED_RETURN, row.message));
      EXPECT_EQ(status, 4242);
    }
  }
  auto sent = sim().calls(kDriverStatus);
  // One read for each of the five rows: the status is asked for anew and not remembered between
  // calls.
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].path, "/com/vorn/Optics1");
  EXPECT_EQ(sent[0].params_text, "()");
}

TEST_F(MaintenanceTest, CameraBlockStatusMalformedReplies) {
  start_sim(Device::with_units(1));
  // The uint32 reply holds 5, a number inside the valid range, so it is the type that gets it
  // refused. These are internal errors, unlike a value out of range, which is reported as an
  // unexpected return with the number.
  for (GVariant *reply : {g_variant_new("()"), g_variant_new("(u)", 5u), g_variant_new("(x)", 5)}) {
    sim().script(kDriverStatus, {Answer::reply(reply)});
    ErrorSlot err;
    gint32 status = 4242;
    EXPECT_FALSE(optics_get_camerablock_status(0, &status, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
    EXPECT_EQ(status, 4242);
  }
}

// The daemon's text must match a known name exactly, with case and punctuation: "ready" and
// "not_ready" are read, "Ready" and "not-ready" are refused. A refusal quotes the text received
// and leaves the caller's value alone.
TEST_F(MaintenanceTest, ResetStatusIsReadByName) {
  start_sim(Device::with_units(2));
  struct {
    const char *text;
    gint32 status;  // -1: refused
  } rows[] = {
      {"ready", OPTICS_RESET_STATUS_READY},
      {"progressing", OPTICS_RESET_STATUS_PROGRESSING},
      {"error:zoom", OPTICS_RESET_STATUS_ERROR_ZOOM},
      {"error:focus", OPTICS_RESET_STATUS_ERROR_FOCUS},
      {"temperature", OPTICS_RESET_STATUS_TEMPERATURE},
      {"not_ready", OPTICS_RESET_STATUS_NOT_READY},
      {"cancelled", OPTICS_RESET_STATUS_CANCELLED},
      {"Ready", -1},
      {"not-ready", -1},
      {"", -1},
  };
  for (const auto &row : rows) {
    sim().with_device([&row](Device &d) { d.units[1].reset_status = row.text; });
    ErrorSlot err;
    gint32 status = 42;  // held as an integer: 42 is no OpticsResetStatus
    const gboolean ok = optics_get_reset_status(1, as_reset_status(&status), &err);
    if (row.status >= 0) {
      EXPECT_TRUE(ok) << row.text;
      EXPECT_EQ(err.get(), nullptr);
      EXPECT_EQ(status, row.status);
    } else {
      EXPECT_FALSE(ok) << row.text;
      EXPECT_TRUE(IsOpticsError(
          err.get(), OPTICS_ERROR_UNEXPECTED_RETURN,
          std::string("Unexpected DBus return value: Invalid reset status: ") + row.text));
      EXPECT_EQ(status, 42);
    }
  }
  auto reads = sim().calls(kResetStatus);
  // Ten rows, ten reads, refused ones included: the property is fetched on each call.
  ASSERT_EQ(reads.size(), 10u);
  EXPECT_EQ(reads[0].path, "/com/vorn/Optics1");
  EXPECT_EQ(reads[0].params_text, "('com.vorn.Optics2', 'ResetStatus')");
}

// Here the reply itself is wrong, not the name inside it. A property holding an int32 and a reply
// without any value are both internal errors, and a D-Bus error keeps its own code; the out-value
// stays 42 in all three.
TEST_F(MaintenanceTest, ResetStatusOfAnotherTypeOrUnreadable) {
  start_sim(Device::with_units(1));
  struct {
    Answer answer;
    OpticsError code;
    const char *message;
  } rows[] = {
      {Answer::value(g_variant_new_int32(0)), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {Answer::reply(g_variant_new("()")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
      {Answer::error("com.vorn.Error.Busy", "busy"), OPTICS_ERROR_DBUS_CALL, kBusy},
  };
  for (const auto &row : rows) {
    sim().script(kResetStatus, {row.answer});
    ErrorSlot err;
    gint32 status = 42;  // held as an integer: 42 is no OpticsResetStatus
    EXPECT_FALSE(optics_get_reset_status(0, as_reset_status(&status), &err));
    EXPECT_TRUE(IsOpticsError(err.get(), row.code, row.message));
    EXPECT_EQ(status, 42);
  }
}

// Capabilities are never consulted: a unit without zoom or focus is served like any other.
TEST_F(MaintenanceTest, NoGateForAFixedUnit) {
  Device d = Device::with_units(1);
  d.units[0].zoom_controllable = false;
  d.units[0].focus_controllable = false;
  d.units[0].driver_status = 17;
  start_sim(d);
  ErrorSlot err;
  // Both out-values start at something other than the expected result, 0 against 17 and CANCELLED
  // against READY, so the checks below can pass only if the library wrote them.
  gint32 camblock = 0;
  OpticsResetStatus status = OPTICS_RESET_STATUS_CANCELLED;
  EXPECT_TRUE(optics_calibrate(0, &err));
  EXPECT_TRUE(optics_reset_positions(0, TRUE, TRUE, FALSE, FALSE, &err));
  EXPECT_TRUE(optics_get_camerablock_status(0, &camblock, &err));
  EXPECT_TRUE(optics_get_reset_status(0, &status, &err));
  EXPECT_EQ(err.get(), nullptr);
  EXPECT_EQ(camblock, 17);
  EXPECT_EQ(status, OPTICS_RESET_STATUS_READY);
  // Success alone would not show that the capabilities went unread. These counts do: neither
  // property was fetched and no object was introspected.
  EXPECT_EQ(sim().count(kControllableZoom), 0u);
  EXPECT_EQ(sim().count(kControllableFocus), 0u);
  EXPECT_EQ(sim().count(kIntrospect), 0u);
}



// The demo's calibration: "progressing" for about a second, then "ready";
// positions cannot be reset meanwhile.
TEST(MaintenanceMotion, CalibrationTakesAboutASecond) {
  Device d = Device::with_units(1);
  // With instant off, a calibration takes simulated time, which moves here through tick() alone.
  d.instant = false;
  optics_sim::Simulator sim(d);  // not started: the model is driven by hand
  const optics_sim::Members &members = sim.members();
  sim.with_device([&](Device &device) {
    optics_sim::Context c{sim, device, device.units[0], 0};
    // Looks the handler up as a bus call would name it and runs it directly on unit 0. EXPECT_NE
    // does not end the lambda, so a missing handler yields an empty Result instead of a call
    // through null.
    auto call = [&](const char *member, GVariant *params) {
      const optics_sim::MethodHandler *handler =
          members.find_method(optics_sim::ObjectKind::OpticsdUnit, "com.vorn.Optics2", member);
      EXPECT_NE(handler, nullptr) << member;
      optics_sim::Value held = optics_sim::hold(params);
      return handler ? (*handler)(c, held.get()) : optics_sim::Result();
    };
    EXPECT_TRUE(call("Reset", nullptr).error_name.empty());
    EXPECT_EQ(device.units[0].reset_status, "progressing");
    // The refusal is an ordinary reply holding FALSE and not a D-Bus error, the same body that
    // optics_reset_positions reports as "Failed to reset positions".
    optics_sim::Result refused =
        call("ResetPositions", g_variant_new("(bbbb)", TRUE, FALSE, FALSE, FALSE));
    optics::Owned<gchar> text(g_variant_print(refused.body.get(), TRUE));
    EXPECT_STREQ(text.get(), "(false,)");
    // After 0.6 s the calibration still runs; after the second step 1.2 s have passed and it is
    // done. The two steps bracket the one-second mark without hitting it exactly.
    members.tick(device, 0.6);
    EXPECT_EQ(device.units[0].reset_status, "progressing");
    members.tick(device, 0.6);
    EXPECT_EQ(device.units[0].reset_status, "ready");
  });
}

}  // namespace
