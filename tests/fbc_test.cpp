// SPDX-License-Identifier: LGPL-2.1-or-later
// The FBC switch: the daemon's support answer, the switch, and the refresh of
// the maximum magnification that the zoom mapping rests on.
#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// A zoom lens from 1 to 10, 20 with FBC on.
Device fbc_unit() {
  // The two maxima differ so that a test can tell from the number alone which state the cached
  // value belongs to.
  Device d = Device::with_units(1);
  d.units[0].max_magnification = 10.0;
  d.units[0].fbc_max_magnification = 20.0;
  return d;
}

class FbcTest : public BusTest {};

TEST_F(FbcTest, SwitchesThenRefreshesTheMaximumBothWays) {
  start_sim(fbc_unit());
  struct {
    gboolean enabled;
    const char *params, *sent_max;
    double maximum;
  } rows[] = {
      {TRUE, "(true,)", "(20.0,)", 20.0},
      {FALSE, "(false,)", "(10.0,)", 10.0},
  };
  // The order matters: on first, then off, takes the maximum from 10 to 20 and back. The second
  // round would fail if the cached 20 were kept.
  for (const auto &r : rows) {
    SCOPED_TRACE(r.params);
    sim().clear_log();
    ErrorSlot err;
    ASSERT_TRUE(optics_enable_FBC(0, r.enabled, &err));
    EXPECT_EQ(err.get(), nullptr);
    auto calls = sim().calls();
    // The first round also discovers the unit; the last three are the switch.
    ASSERT_GE(calls.size(), 3u);
    // Keeps the support read, the switch and the refresh. The size check above must be fatal,
    // because end() - 3 is invalid on a shorter log.
    calls.erase(calls.begin(), calls.end() - 3);
    EXPECT_TRUE(kFbcSupported.matches(calls[0]));
    EXPECT_EQ(calls[0].params_text, "('com.vorn.Focus1', 'FBCSupported')");
    EXPECT_TRUE(kSetFbc.matches(calls[1]));
    EXPECT_EQ(calls[1].params_text, r.params);
    EXPECT_TRUE(kMaxMagnification.matches(calls[2]));
    for (const auto &c : calls) EXPECT_EQ(c.path, "/com/vorn/Optics0");
    // Fatal, because the next line dereferences the table.
    ASSERT_NE(max_magnifications, nullptr);
    EXPECT_EQ(max_magnifications[0], r.maximum);

    // The next zoom calls use the new maximum without reading it again.
    sim().clear_log();
    double lo = 0, hi = 0;
    ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &err));
    EXPECT_EQ(hi, r.maximum);
    // Zoom 1.0 is the far end of the range, so the magnification sent is the maximum itself: 20.0
    // with FBC on and 10.0 with it off.
    ASSERT_TRUE(optics_set_zoom(0, 1.0, &err));
    EXPECT_EQ(sim().count(kMaxMagnification), 0u);
    auto sets = sim().calls(kSetMagnification);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].params_text, r.sent_max);
  }
}

TEST_F(FbcTest, NotSupportedSwitchesNothing) {
  Device d = fbc_unit();
  d.units[0].fbc_supported = false;
  start_sim(d);
  // FALSE alone is ambiguous for this getter; only the empty error slot marks a proper answer.
  // optics_enable_FBC turns that answer into an error of its own.
  ErrorSlot answer;
  EXPECT_FALSE(dbus_opticsd_focus_get_FBC_supported(0, &answer));
  EXPECT_EQ(answer.get(), nullptr);  // a "no", not a failure
  // In C++ TRUE is a bool and FALSE an int, and a braced list of mixed types cannot be deduced;
  // hence the casts.
  for (gboolean enabled : {gboolean(TRUE), gboolean(FALSE)}) {
    ErrorSlot err;
    EXPECT_FALSE(optics_enable_FBC(0, enabled, &err));
    EXPECT_TRUE(
        IsOpticsError(err.get(), OPTICS_ERROR_NOT_SUPPORTED, "Function not supported: FBC is not supported in opticsd"));
  }
  // One direct read and two from the loop: the answer is asked for each time and not cached.
  // Switching off is refused just like switching on.
  EXPECT_EQ(sim().count(kFbcSupported), 3u);
  EXPECT_EQ(sim().count(kSetFbc), 0u);
  EXPECT_EQ(sim().count(kMaxMagnification), 0u);
}

TEST_F(FbcTest, FailedSupportReadKeepsItsOwnError) {
  start_sim(fbc_unit());
  struct {
    const char *what;
    Answer answer;
    OpticsError code;
    const char *message;
  } rows[] = {
      {"error", Answer::error("com.vorn.Error.Busy", "busy"), OPTICS_ERROR_DBUS_CALL, kBusy},
      {"string", Answer::value(g_variant_new_string("true")), OPTICS_ERROR_INTERNAL, "Unspecified internal error"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.what);
    // One answer per round, used up by the call below, so the second round gets its own fault.
    sim().script(kFbcSupported, {r.answer});
    ErrorSlot err;
    EXPECT_FALSE(optics_enable_FBC(0, TRUE, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), r.code, r.message));
  }
  EXPECT_EQ(sim().count(kSetFbc), 0u);
  ErrorSlot index;
  // The device has only unit 0. The index is refused before the support read, which is why the
  // count below stays at the two reads of the loop.
  EXPECT_FALSE(optics_enable_FBC(1, TRUE, &index));
  EXPECT_TRUE(IsOpticsError(index.get(), OPTICS_ERROR_INVALID_PARAMETER, "Invalid parameter value: Invalid optics index"));
  EXPECT_EQ(sim().count(kFbcSupported), 2u);
}

TEST_F(FbcTest, RefusedSwitchIsNotFollowedByARefresh) {
  start_sim(fbc_unit());
  // The support read still succeeds, so the failure falls on the second of the three steps.
  sim().script(kSetFbc, {Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot err;
  EXPECT_FALSE(optics_enable_FBC(0, TRUE, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, kBusy));
  EXPECT_EQ(sim().count(kSetFbc), 1u);
  EXPECT_EQ(sim().count(kMaxMagnification), 0u);
  // Nothing has read a maximum in this test, so the table has not been allocated.
  EXPECT_EQ(max_magnifications, nullptr);
}

TEST_F(FbcTest, FailedRefreshLeavesTheSwitchMadeAndTheCacheAsItWas) {
  start_sim(fbc_unit());
  ErrorSlot warm;
  double lo = 0, hi = 0;
  // Puts 10.0 in the cache, giving the failed refresh something it could spoil.
  ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &warm));
  // Right type but out of range: a maximum below 1 is refused as an unexpected value and must not
  // replace the cached one.
  sim().script(kMaxMagnification, {Answer::value(g_variant_new_double(0.5))});
  ErrorSlot err;
  EXPECT_FALSE(optics_enable_FBC(0, TRUE, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_UNEXPECTED_RETURN,
                            "Unexpected DBus return value: Invalid max magnification: 0.500000"));
  // Asks the device itself: the switch is not rolled back when the refresh after it fails.
  EXPECT_TRUE(sim().with_device([](Device &d) { return d.units[0].fbc_enabled; }));
  EXPECT_EQ(sim().count(kSetFbc), 1u);
  EXPECT_EQ(max_magnifications[0], 10.0);
  sim().clear_log();
  ASSERT_TRUE(optics_get_magnification_limits(0, &lo, &hi, &warm));
  // The old maximum keeps answering from the cache, without a new read, even after the failure.
  EXPECT_EQ(hi, 10.0);
  EXPECT_TRUE(sim().calls().empty());
}

TEST_F(FbcTest, NeedsNeitherFocusNorZoomControl) {
  Device d = fbc_unit();
  // Both controls are off, so a capability check on either would make the call below fail.
  d.units[0].focus_controllable = false;
  d.units[0].zoom_controllable = false;
  start_sim(d);
  ErrorSlot err;
  EXPECT_TRUE(optics_enable_FBC(0, TRUE, &err));
  EXPECT_EQ(err.get(), nullptr);
  EXPECT_EQ(sim().count(kSetFbc), 1u);
  EXPECT_EQ(sim().count(kMaxMagnification), 1u);
  // The refresh fills the cache even on a unit whose zoom cannot be controlled.
  EXPECT_EQ(max_magnifications[0], 20.0);
  // No gate at all: the capabilities were never asked for.
  EXPECT_EQ(sim().count(kControllableFocus), 0u);
  EXPECT_EQ(sim().count(kControllableZoom), 0u);
}

}  // namespace
