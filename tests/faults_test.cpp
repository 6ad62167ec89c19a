// SPDX-License-Identifier: LGPL-2.1-or-later
// Faults of the daemons and the bus: absent, leaving, silent, lost, oversized.
#include <string>

#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// Stops before the bus's own wording about the missing name; the tests compare only this prefix.
constexpr char kServiceUnknown[] =
    "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: ";

class FaultTest : public BusTest {};

TEST_F(FaultTest, DaemonLeavesBetweenCallsAndComesBack) {
  start_sim(Device::with_units(2));
  OpticsCapabilities caps;
  ErrorSlot err;
  ASSERT_TRUE(optics_get_capabilities(0, &caps, &err));

  // Unit 0's record is cached by now and unit 1's is not, so the same absence is seen from both
  // sides below.
  ASSERT_TRUE(sim().set_opticsd_present(false));
  EXPECT_FALSE(optics_get_capabilities(1, &caps, &err));
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CALL, kServiceUnknown));
  // A GError location must be empty before it is passed to another call.
  err.clear();
  // What was learnt before the daemon left still answers without it.
  EXPECT_TRUE(optics_get_capabilities(0, &caps, &err));
  EXPECT_EQ(err.get(), nullptr);

  ASSERT_TRUE(sim().set_opticsd_present(true));
  // The earlier failure for unit 1 was not remembered: its record is read afresh.
  EXPECT_TRUE(optics_get_capabilities(1, &caps, &err));
  EXPECT_EQ(err.get(), nullptr);
}

TEST_F(FaultTest, ImageDaemonLeavesAndComesBack) {
  start_sim(Device::with_units(1));
  ASSERT_TRUE(sim().set_pixd_present(0, false));
  ErrorSlot err;
  // NONE is what the caller gets on failure, and the error tells the reason.
  EXPECT_EQ(dbus_pixd_autofocus_get_focus_mode(0, &err), OPTICS_FOCUS_MODE_NONE);
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CALL, kServiceUnknown));
  err.clear();
  ASSERT_TRUE(sim().set_pixd_present(0, true));
  EXPECT_EQ(dbus_pixd_autofocus_get_focus_mode(0, &err), OPTICS_FOCUS_MODE_CONTINUOUS);
  EXPECT_EQ(err.get(), nullptr);
}

// The one slow test: a daemon that never answers costs the bus library's
// default timeout, then fails like any other call.
TEST_F(FaultTest, SilentDaemonTimesOut) {
  start_sim(Device::with_units(1));
  // Only this property goes unanswered, so the call first gets through discovery and then waits
  // here.
  sim().script_always(kControllableZoom, Answer::silence());
  OpticsCapabilities caps;
  ErrorSlot err;
  const gint64 start = g_get_monotonic_time();
  EXPECT_FALSE(optics_get_capabilities(0, &caps, &err));
  // The monotonic clock counts microseconds and is unaffected by changes to the wall clock.
  const gint64 waited_ms = (g_get_monotonic_time() - start) / 1000;
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: Timeout was reached"));
  // GDBus waits 25 seconds by default; one second of slack is allowed. There is no upper bound, so
  // a slow machine does not fail the test.
  EXPECT_GE(waited_ms, 24000);
  // A failed read must leave no half-filled record behind for later calls to find.
  EXPECT_EQ(capabilities_list[0], nullptr);
}

TEST_F(FaultTest, StormOfLostRequestsRepeatsEachCallExactlyOnce) {
  start_sim(Device::with_units(1));
  // Set for each request, so the repeat is lost as well and the second loss reaches the caller as
  // an ordinary D-Bus error.
  sim().script_always(kIntrospect, Answer::error("com.vorn.Error.RequestLost", "lost"));
  constexpr int kCalls = 50;
  for (int i = 0; i < kCalls; i++) {
    ErrorSlot err;
    EXPECT_EQ(dbus_pixd_autofocus_get_focus_mode(0, &err), OPTICS_FOCUS_MODE_NONE);
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.RequestLost: lost"));
  }
  // 50 calls with one repeat each make 100 requests. Fewer would mean the repeat is not granted
  // per call, more that it is tried again.
  EXPECT_EQ(sim().count(kIntrospect), 2u * kCalls);
}

TEST_F(FaultTest, LargeRepliesAreReadOrRefusedWithoutHarm) {
  start_sim(Device::with_units(1));
  // A 4 MiB introspection text with the interface name at its very end.
  std::string text(4 << 20, 'x');
  // Placed last so that a search stopping early, or a text cut short, would miss it.
  text += "com.vorn.InstallationFocus";
  sim().script(kIntrospect, {Answer::reply(g_variant_new("(s)", text.c_str()))});
  ErrorSlot err;
  EXPECT_EQ(dbus_pixd_autofocus_get_focus_mode(0, &err), OPTICS_FOCUS_MODE_INSTALLATION);
  EXPECT_EQ(err.get(), nullptr);

  // A property that arrives as 500000 doubles instead of a boolean.
  GVariantBuilder doubles;
  g_variant_builder_init(&doubles, G_VARIANT_TYPE("ad"));
  // The "d" format reads a double from variadic arguments, so the int must be converted first; the
  // multiplication does that.
  for (int i = 0; i < 500000; i++) g_variant_builder_add(&doubles, "d", 1.0 * i);
  sim().script(kControllableFocus, {Answer::value(g_variant_builder_end(&doubles))});
  EXPECT_FALSE(dbus_opticsd_focus_is_focus_controllable(0, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
}

TEST_F(FaultTest, ObjectManagerWithManyObjects) {
  start_sim(Device::with_units(1));
  GVariantBuilder objects;
  g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
  for (int i = 0; i < 20000; i++) {
    std::string path = "/com/vorn/Other" + std::to_string(i);
    // Left empty on purpose: adding it below closes the builder into an empty interface map, so
    // only the paths set the objects apart.
    GVariantBuilder ifaces;
    g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&objects, "{oa{sa{sv}}}", path.c_str(), &ifaces);
  }
  for (const char *p : {"/com/vorn/Optics0", "/com/vorn/Optics1", "/com/vorn/Optics2"}) {
    GVariantBuilder ifaces;
    g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&objects, "{oa{sa{sv}}}", p, &ifaces);
  }
  sim().script(kManagedObjects, {Answer::reply(g_variant_new("(a{oa{sa{sv}}})", &objects))});
  ErrorSlot err;
  // Three, although the simulated device has one unit: the count comes from the scripted reply,
  // and the 20000 other paths do not add to it.
  EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), 3);
  EXPECT_EQ(err.get(), nullptr);
}

}  // namespace
