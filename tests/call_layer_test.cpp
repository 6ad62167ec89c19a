// SPDX-License-Identifier: LGPL-2.1-or-later
// The call layer: addressing, the one repeat after a lost request, and how
// failures become the library's errors.
#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// Drives the library's call functions against the simulator and checks both ends: the reply or
// error the caller gets, and the log of what reached the daemon. A test first starts the
// simulator, then queues scripted answers, then calls; the number of logged calls tells a repeat
// from a single send. The error name below is what sets off a repeat: calls to the image daemon
// are sent once more on it, calls to the optics daemon are not. Replies are held by owners, and
// errors by slots that free them at scope end.
constexpr char kLost[] = "com.vorn.Error.RequestLost";

class CallLayerTest : public BusTest {};

// Only unit 0 exists, so index 10 reaches the daemon's bus name but no object there. The log still
// shows the address: the index goes into the path, while the destination stays the same.
TEST_F(CallLayerTest, AddressesOpticsUnitsWithoutLeadingZeros) {
  start_sim(Device::with_units(1));
  // ErrorSlot overloads operator&, so &err passes the address of the GError pointer inside it.
  ErrorSlot err;
  optics::Owned<GVariant> reply(dbus_call_opticsd(10, "com.vorn.Zoom1", "Stop", nullptr, &err));
  EXPECT_EQ(reply, nullptr);
  // Only a prefix is compared, because the rest of this text is not scripted by the test.
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.UnknownObject"));
  auto calls = sim().calls();
  // Fatal, since the lines below index the first entry.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].destination, "com.vorn.Optics2");
  EXPECT_EQ(calls[0].path, "/com/vorn/Optics10");
  EXPECT_EQ(calls[0].interface, "com.vorn.Zoom1");
  EXPECT_EQ(calls[0].member, "Stop");
}

TEST_F(CallLayerTest, AddressesImageDaemonPerChannel) {
  start_sim(Device::with_units(4));
  ErrorSlot err;
  // Channel 3 is the last of four units. Here the number appears in both the bus name and the
  // path, unlike for the optics daemon.
  optics::Owned<GVariant> reply(dbus_call_pixd(3, "Focus", "org.freedesktop.DBus.Introspectable", "Introspect", nullptr, &err));
  ASSERT_NE(reply, nullptr) << err.get()->message;
  auto calls = sim().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].destination, "com.vorn.Pixd1.ch3");
  EXPECT_EQ(calls[0].path, "/com/vorn/Pixd1/ch3/Focus");
}

TEST_F(CallLayerTest, RepeatsOnceAfterLostRequestWithTheSameParameters) {
  start_sim(Device::with_units(1));
  // Answers are used up in order: the first send gets the error, the repeat gets the reply.
  sim().script(kSetLegacyFocus,
               {Answer::error(kLost, "lost"), Answer::reply(g_variant_new("(b)", TRUE))});
  ErrorSlot err;
  // The new variant is floating and the call takes it over, so the library has to keep it alive
  // until the repeat is sent.
  optics::Owned<GVariant> reply(dbus_call_pixd(0, "Focus", "com.vorn.ContinuousFocus", "SetLegacyFocusPosition",
                                   g_variant_new("(d)", 0.25), &err));
  ASSERT_NE(reply, nullptr);
  EXPECT_EQ(err.get(), nullptr);
  // A plain call returns the whole reply tuple, not the boolean inside it.
  EXPECT_STREQ(g_variant_get_type_string(reply.get()), "(b)");
  auto calls = sim().calls(kSetLegacyFocus);
  ASSERT_EQ(calls.size(), 2u);
  // GVariant prints a tuple of one with a trailing comma, hence "(0.25,)".
  EXPECT_EQ(calls[0].params_text, "(0.25,)");
  EXPECT_EQ(calls[1].params_text, calls[0].params_text);
}

TEST_F(CallLayerTest, SecondLostRequestIsReportedNotRepeated) {
  start_sim(Device::with_units(1));
  // The answer never runs out, so a third send would fail in the same way and show up only in the
  // count.
  sim().script_always(kSetLegacyFocus, Answer::error(kLost, "still lost"));
  ErrorSlot err;
  EXPECT_EQ(dbus_call_pixd(0, "Focus", "com.vorn.ContinuousFocus", "SetLegacyFocusPosition",
                           g_variant_new("(d)", 0.5), &err), nullptr);
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.RequestLost: still lost"));
  // One first send plus one repeat.
  EXPECT_EQ(sim().count(kSetLegacyFocus), 2u);
}

TEST_F(CallLayerTest, OtherErrorsAreNotRepeated) {
  start_sim(Device::with_units(1));
  // The second answer would turn a wrong repeat into a success, so both the null reply and the
  // count would catch it.
  sim().script(kSetLegacyFocus, {Answer::error("com.vorn.Error.Busy", "busy"),
                                 Answer::reply(g_variant_new("(b)", TRUE))});
  ErrorSlot err;
  EXPECT_EQ(dbus_call_pixd(0, "Focus", "com.vorn.ContinuousFocus", "SetLegacyFocusPosition",
                           g_variant_new("(d)", 0.5), &err), nullptr);
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
  EXPECT_EQ(sim().count(kSetLegacyFocus), 1u);
}

TEST_F(CallLayerTest, OpticsDaemonCallsAreNeverRepeated) {
  start_sim(Device::with_units(1));
  const Match stop = kZoomStop;
  // The same lost-request error as for the image daemon, with a good answer waiting that must stay
  // unused.
  sim().script(stop, {Answer::error(kLost, "lost"), Answer::reply(nullptr)});
  ErrorSlot err;
  EXPECT_EQ(dbus_call_opticsd(0, "com.vorn.Zoom1", "Stop", nullptr, &err), nullptr);
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.RequestLost: lost"));
  EXPECT_EQ(sim().count(stop), 1u);
}

TEST_F(CallLayerTest, DaemonMessageIsCarriedLiterally) {
  start_sim(Device::with_units(1));
  // The percent signs would be expanded, or read missing arguments, if the message were ever used
  // as a printf format.
  sim().script(kSetLegacyFocus, {Answer::error("com.vorn.Error.Odd", "50% done %s %d %n")});
  ErrorSlot err;
  EXPECT_EQ(dbus_call_pixd(0, "Focus", "com.vorn.ContinuousFocus", "SetLegacyFocusPosition",
                           g_variant_new("(d)", 0.5), &err), nullptr);
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.Odd: 50% done %s %d %n"));
}

TEST_F(CallLayerTest, ImageDaemonAbsentIsCodeTwo) {
  Device d = Device::with_units(1);
  // Set before start_sim, which takes the device by value; later changes to d would not reach the
  // simulator.
  d.units[0].has_pixd = false;
  start_sim(d);
  ErrorSlot err;
  EXPECT_EQ(dbus_call_pixd(0, "Focus", "org.freedesktop.DBus.Introspectable", "Introspect", nullptr, &err), nullptr);
  // The bus itself answers that the name has no owner. The connection works, so this counts as a
  // failed call and not as a failed connection.
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: "));
}

TEST_F(CallLayerTest, NoBusConnectionIsCodeOneAndConsumesParameters) {
  // No simulator is started: the call has to fail before there is anything to send.
  use_dead_bus();
  ErrorSlot err;
  // Floating parameters are freed on this path too; the sanitizer build would see a leak.
  EXPECT_EQ(dbus_call_pixd(0, "Focus", "com.vorn.ContinuousFocus", "SetLegacyFocusPosition",
                           g_variant_new("(d)", 0.5), &err), nullptr);
  // The text after the prefix comes from the failed connect and is left open.
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CONNECTION, "Failed to obtain dbus connection: "));
  // GLib wants an empty location for a new error, and a leftover one could pass for the second
  // call's result.
  err.clear();
  EXPECT_EQ(dbus_call_opticsd(0, "com.vorn.Zoom1", "SetZoomSpeed", g_variant_new("(d)", 0.5), &err), nullptr);
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CONNECTION, "Failed to obtain dbus connection: "));
}

TEST_F(CallLayerTest, PropertyReadsUnwrapTheValue) {
  start_sim(Device::with_units(2));
  ErrorSlot err;
  optics::Owned<GVariant> value(dbus_get_property_opticsd(1, "com.vorn.Zoom1", "ControllableZoom", &err));
  ASSERT_NE(value, nullptr);
  // Properties.Get answers with a variant inside a tuple, "(v)"; both layers must be gone for the
  // type to be a plain boolean.
  EXPECT_TRUE(g_variant_is_of_type(value.get(), G_VARIANT_TYPE_BOOLEAN));
  auto calls = sim().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].path, "/com/vorn/Optics1");
  EXPECT_EQ(calls[0].interface, "org.freedesktop.DBus.Properties");
  EXPECT_EQ(calls[0].member, "Get");
  EXPECT_EQ(calls[0].params_text, "('com.vorn.Zoom1', 'ControllableZoom')");
}

TEST_F(CallLayerTest, MalformedPropertyRepliesAreInternal) {
  start_sim(Device::with_units(1));
  const Match get = kEnabled;
  // Three reads share these four answers. The first two take the empty tuple and the boolean that
  // is not wrapped in a variant; the third takes the lost request and, on its repeat, the proper
  // value.
  sim().script(get, {Answer::reply(g_variant_new("()")), Answer::reply(g_variant_new("(b)", TRUE)),
                     Answer::error(kLost, "lost"), Answer::value(g_variant_new_boolean(TRUE))});
  for (int i = 0; i < 2; i++) {
    // A fresh slot for each pass, so the second error cannot be the first one left over.
    ErrorSlot err;
    EXPECT_EQ(dbus_get_property_pixd(0, "Focus", "com.vorn.ContinuousFocus", "Enabled", &err), nullptr);
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  }
  ErrorSlot err;
  optics::Owned<GVariant> value(dbus_get_property_pixd(0, "Focus", "com.vorn.ContinuousFocus", "Enabled", &err));
  ASSERT_NE(value, nullptr);
  EXPECT_TRUE(g_variant_get_boolean(value.get()));
  // 1 + 1 + 2: a malformed reply is not asked for again, a lost request is.
  EXPECT_EQ(sim().count(get), 4u);
}

TEST_F(CallLayerTest, SetPropertySendsInterfaceNameAndValue) {
  start_sim(Device::with_units(1));
  const Match set = kPropertiesSet;
  // Scripted as an empty reply; the caller still gets a non-null variant, which is how success
  // shows.
  sim().script(set, {Answer::reply(nullptr)});
  ErrorSlot err;
  optics::Owned<GVariant> reply(dbus_set_property_pixd(0, "Focus", "com.vorn.ContinuousFocus", "Enabled",
                                           g_variant_new_boolean(TRUE), &err));
  ASSERT_NE(reply, nullptr);
  auto calls = sim().calls(set);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].path, "/com/vorn/Pixd1/ch0/Focus");
  // The caller passes a bare boolean; the angle brackets show that the library wrapped it in a
  // variant, as Properties.Set requires.
  EXPECT_EQ(calls[0].params_text, "('com.vorn.ContinuousFocus', 'Enabled', <true>)");
}

TEST_F(CallLayerTest, HoldsNoConnectionAfterACall) {
  start_sim(Device::with_units(1));
  ErrorSlot err;
  optics::Owned<GVariant> value(dbus_get_property_opticsd(0, "com.vorn.Zoom1", "ControllableZoom", &err));
  ASSERT_NE(value, nullptr);
  // Follows a successful read with a failing call, so a reference kept on either path would make
  // the release below time out.
  EXPECT_EQ(dbus_call_opticsd(0, "com.vorn.Zoom1", "NoSuchMember", g_variant_new("(d)", 1.0), &err), nullptr);
  // Our reference is the only one left: dropping it finalises the connection.
  EXPECT_TRUE(release_bus());
}

}  // namespace
