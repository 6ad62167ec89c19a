// SPDX-License-Identifier: LGPL-2.1-or-later
// Field-of-view limits: one "GetMany" on the image daemon, four angles by name.
#include <cmath>
#include <utility>
#include <vector>

#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// The exact printed arguments of the request: the interface, then the names in this order. The
// reply is read by name, but this text pins the order in which they are asked.
const char kNames[] =
    "('com.vorn.FieldOfView', ['WideHorizontal', 'WideVertical', 'TeleHorizontal', "
    "'TeleVertical'])";

// A "GetMany" reply whose dictionary holds plain doubles (a{sd}).
GVariant *plain(double wh, double wv, double th, double tv,
                std::vector<std::pair<const char *, double>> extra = {}) {
  // The builder lives on the stack and is used up by g_variant_new, which ends it, so it needs no
  // clearing. The extra entries go in after the four angles.
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sd}"));
  g_variant_builder_add(&b, "{sd}", "WideHorizontal", wh);
  g_variant_builder_add(&b, "{sd}", "WideVertical", wv);
  g_variant_builder_add(&b, "{sd}", "TeleHorizontal", th);
  g_variant_builder_add(&b, "{sd}", "TeleVertical", tv);
  for (const auto &e : extra) g_variant_builder_add(&b, "{sd}", e.first, e.second);
  return g_variant_new("(a{sd})", &b);
}

using Entries = std::vector<std::pair<const char *, GVariant *>>;

// A reply whose dictionary holds variants (a{sv}), exactly these entries.
GVariant *boxed(Entries entries) {
  // Adds nothing of its own, so a case can leave a name out, change the order or give a value
  // another type. Adding a floating value to the builder takes it over, so each entry serves for
  // one reply.
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  for (const auto &e : entries) g_variant_builder_add(&b, "{sv}", e.first, e.second);
  return g_variant_new("(a{sv})", &b);
}

// Returns a floating reference, which the builder in boxed takes over; the rows have nothing to
// release.
GVariant *d(double v) { return g_variant_new_double(v); }

// Adds nothing to BusTest, and SetUp starts no simulator: each test calls start_sim itself because
// each needs a different device.
class FovTest : public BusTest {};

TEST_F(FovTest, OneGetManyForAllFourAngles) {
  Device dev = Device::with_units(2);
  // Four different values, so that two angles swapped on the way out would show. All are exact in
  // binary and can be compared for equality.
  dev.units[1].fov = {62.5, 35.0, 5.5, 3.25};
  start_sim(dev);
  ErrorSlot err;
  double wh = 0, wv = 0, th = 0, tv = 0;
  EXPECT_TRUE(optics_get_fov_limits(1, &wh, &wv, &th, &tv, &err));
  EXPECT_EQ(err.get(), nullptr);
  EXPECT_EQ(wh, 62.5);
  EXPECT_EQ(wv, 35.0);
  EXPECT_EQ(th, 5.5);
  EXPECT_EQ(tv, 3.25);
  auto sent = sim().calls(kGetMany);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].destination, "com.vorn.Pixd1.ch1");
  EXPECT_EQ(sent[0].path, "/com/vorn/Pixd1/ch1/FieldOfView");
  EXPECT_EQ(sent[0].params_text, kNames);
  // Matches any call to the unit's bus name, so beyond the one GetMany nothing else was asked of
  // that daemon.
  EXPECT_EQ(sim().count(Match().to("com.vorn.Pixd1.ch1")), 1u);
}

// The reply is a function and not a finished variant, so each test builds a fresh one when it
// runs; lambdas without captures convert to this pointer type. The message is not looked at when
// the code is kAccepted.
struct ReplyCase {
  const char *name;
  GVariant *(*reply)();
  OpticsError code;  // kAccepted: then the angles are 0, 360, 0, 360
  const char *message;
};

// Prints the case's name in GoogleTest's failures in place of the bytes of the struct.
void PrintTo(const ReplyCase &c, std::ostream *os) { *os << c.name; }

class FovReplyTest : public BusTest, public ::testing::WithParamInterface<ReplyCase> {};

// Either all four angles are written or none is. The starting value of -7 lies outside 0 to 360,
// so a single angle stored before a later one failed would be noticed.
TEST_P(FovReplyTest, AllOrNothing) {
  const ReplyCase &c = GetParam();
  start_sim(Device::with_units(1));
  sim().script(kGetMany, {Answer::reply(c.reply())});
  ErrorSlot err;
  double wh = -7, wv = -7, th = -7, tv = -7;
  const gboolean ok = optics_get_fov_limits(0, &wh, &wv, &th, &tv, &err);
  if (c.code == kAccepted) {
    EXPECT_TRUE(ok);
    EXPECT_EQ(err.get(), nullptr);
    EXPECT_EQ(wh, 0);
    EXPECT_EQ(wv, 360);
    EXPECT_EQ(th, 0);
    EXPECT_EQ(tv, 360);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_TRUE(IsOpticsError(err.get(), c.code, c.message));
    EXPECT_EQ(wh, -7);
    EXPECT_EQ(wv, -7);
    EXPECT_EQ(th, -7);
    EXPECT_EQ(tv, -7);
  }
  // Holds for the bad replies too: a reply that cannot be used is not asked for again.
  EXPECT_EQ(sim().count(kGetMany), 1u);
}

const char kInternal[] = "Unspecified internal error";

// Three groups: replies that are accepted, angles out of range, and replies of the wrong shape.
// Both limits, 0 and 360, are valid. The range is checked in the order wide horizontal, wide
// vertical, tele horizontal, tele vertical, and the first failure is the one reported: in
// plain(400, 30, 5, -1) the message names 400 and not -1.
INSTANTIATE_TEST_SUITE_P(
    Replies, FovReplyTest,
    ::testing::Values(
        ReplyCase{"BoundsPlain", [] { return plain(0, 360, 0, 360); }, kAccepted, ""},
        ReplyCase{"BoundsInVariants",
                  [] {
                    // Out of the order asked for, which shows that the angles are found by name
                    // and not by position.
                    return boxed({{"TeleVertical", d(360)},
                                  {"WideHorizontal", d(0)},
                                  {"TeleHorizontal", d(0)},
                                  {"WideVertical", d(360)}});
                  },
                  kAccepted, ""},
        ReplyCase{"ExtraNamesIgnored",
                  [] {
                    // 999 and -5 would both fail the range check if they were taken for angles.
                    return plain(0, 360, 0, 360, {{"Zoom", 999}, {"A", -5}});
                  },
                  kAccepted, ""},
        ReplyCase{"ExtraNamesOfAnyTypeIgnored",
                  [] {
                    return boxed({{"WideHorizontal", d(0)},
                                  {"WideVertical", d(360)},
                                  {"TeleHorizontal", d(0)},
                                  {"TeleVertical", d(360)},
                                  {"Model", g_variant_new_string("x")}});
                  },
                  kAccepted, ""},
        ReplyCase{"OnlyFirstFailingAngle", [] { return plain(400, 30, 5, -1); }, OPTICS_ERROR_UNEXPECTED_RETURN,
                  "Unexpected DBus return value: Invalid wide horizontal fov: 400.000000"},
        ReplyCase{"WideVertical", [] { return plain(60, 360.5, 5, -1); }, OPTICS_ERROR_UNEXPECTED_RETURN,
                  "Unexpected DBus return value: Invalid wide vertical fov: 360.500000"},
        ReplyCase{"TeleHorizontal", [] { return plain(60, 30, -0.5, 3); }, OPTICS_ERROR_UNEXPECTED_RETURN,
                  "Unexpected DBus return value: Invalid tele horizontal fov: -0.500000"},
        ReplyCase{"TeleVertical", [] { return plain(60, 30, 5, 1000); }, OPTICS_ERROR_UNEXPECTED_RETURN,
                  "Unexpected DBus return value: Invalid tele vertical fov: 1000.000000"},
        ReplyCase{"NaNAngle", [] { return plain(60, 30, NAN, 3); }, OPTICS_ERROR_UNEXPECTED_RETURN,
                  "Unexpected DBus return value: Invalid tele horizontal fov: nan"},
        ReplyCase{"MissingName",
                  [] {
                    return boxed({{"WideHorizontal", d(60)},
                                  {"WideVertical", d(30)},
                                  {"TeleHorizontal", d(5)}});
                  },
                  OPTICS_ERROR_INTERNAL, kInternal},
        // A missing name outweighs a bad angle: all four are looked up first.
        ReplyCase{"MissingNameBeforeRange",
                  [] {
                    return boxed({{"WideHorizontal", d(400)},
                                  {"WideVertical", d(30)},
                                  {"TeleHorizontal", d(5)}});
                  },
                  OPTICS_ERROR_INTERNAL, kInternal},
        ReplyCase{"IntegerAngle",
                  [] {
                    // 30 would be a valid angle as a double. An int32 is not converted, so the
                    // type alone makes the reply unusable.
                    return boxed({{"WideHorizontal", d(60)},
                                  {"WideVertical", g_variant_new_int32(30)},
                                  {"TeleHorizontal", d(5)},
                                  {"TeleVertical", d(3)}});
                  },
                  OPTICS_ERROR_INTERNAL, kInternal},
        ReplyCase{
            "DictionaryOfIntegers",
            [] { return g_variant_new_parsed("({'WideHorizontal': 60, 'WideVertical': 30},)"); }, OPTICS_ERROR_INTERNAL,
            kInternal},
        ReplyCase{"PlainDouble", [] { return g_variant_new("(d)", 60.0); }, OPTICS_ERROR_INTERNAL, kInternal},
        ReplyCase{"EmptyTuple", [] { return g_variant_new("()"); }, OPTICS_ERROR_INTERNAL, kInternal}),
    [](const auto &info) { return std::string(info.param.name); });

// No gate: a unit without zoom or focus control still has a field of view.
TEST_F(FovTest, NoGateForAFixedUnit) {
  // With both controls off the call still succeeds, and the zero counts below show that it never
  // asks for the capabilities at all.
  Device dev = Device::with_units(1);
  dev.units[0].zoom_controllable = false;
  dev.units[0].focus_controllable = false;
  start_sim(dev);
  ErrorSlot err;
  double wh = 0, wv = 0, th = 0, tv = 0;
  EXPECT_TRUE(optics_get_fov_limits(0, &wh, &wv, &th, &tv, &err));
  EXPECT_EQ(err.get(), nullptr);
  EXPECT_EQ(wh, 60.0);
  EXPECT_EQ(sim().count(kControllableZoom), 0u);
  EXPECT_EQ(sim().count(kControllableFocus), 0u);
  EXPECT_EQ(sim().count(kIntrospect), 0u);
}

TEST_F(FovTest, IndexAndDaemonFailures) {
  Device dev = Device::with_units(2);
  // Unit 1 is still listed, so its index is valid, but nobody owns its bus name. That separates a
  // failed call from the bad index 2, which is refused with no GetMany sent.
  dev.units[1].has_pixd = false;
  start_sim(dev);
  double wh = -7, wv = -7, th = -7, tv = -7;
  ErrorSlot index, absent, refused;
  EXPECT_FALSE(optics_get_fov_limits(2, &wh, &wv, &th, &tv, &index));
  EXPECT_TRUE(IsOpticsError(index.get(), OPTICS_ERROR_INVALID_PARAMETER, "Invalid parameter value: Invalid optics index"));
  EXPECT_EQ(sim().count(kGetMany), 0u);
  EXPECT_FALSE(optics_get_fov_limits(1, &wh, &wv, &th, &tv, &absent));
  // Only the start is compared, because the rest of the text is the bus's own wording.
  EXPECT_TRUE(IsOpticsErrorPrefix(
      absent.get(), OPTICS_ERROR_DBUS_CALL,
      "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown"));
  sim().script(kGetMany, {Answer::error("com.vorn.Error.Busy", "busy")});
  EXPECT_FALSE(optics_get_fov_limits(0, &wh, &wv, &th, &tv, &refused));
  EXPECT_TRUE(IsOpticsError(refused.get(), OPTICS_ERROR_DBUS_CALL,
                            "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
  // The same variables went through all three failures, so a write by any one of them would show
  // here.
  EXPECT_EQ(wh, -7);
  EXPECT_EQ(tv, -7);
}

// The simulator answers the names it has and serves each one through "Get" too.
TEST_F(FovTest, SimulatorServesKnownNamesOnly) {
  start_sim(Device::with_units(1));
  ErrorSlot err;
  // Goes through the binding and not optics_get_fov_limits, so it can ask for a name that does not
  // exist. The simulator leaves that name out of the dictionary instead of failing the call.
  optics::Owned<GVariant> reply(dbus_call_pixd(
      0, "FieldOfView", "com.vorn.ExtendedProperties", "GetMany",
      g_variant_new_parsed("('com.vorn.FieldOfView', ['TeleVertical', 'Nothing'])"), &err));
  ASSERT_NE(reply, nullptr);
  optics::Owned<GVariant> values(g_variant_get_child_value(reply.get(), 0));
  // The simulator's own replies hold variants; the a{sd} form is covered by the scripted replies
  // of FovReplyTest.
  EXPECT_TRUE(g_variant_is_of_type(values.get(), G_VARIANT_TYPE("a{sv}")));
  EXPECT_EQ(g_variant_n_children(values.get()), 1u);
  double tele_vertical = 0;
  // g_variant_lookup opens the variant around the value itself, so the format names the double
  // inside it.
  EXPECT_TRUE(g_variant_lookup(values.get(), "TeleVertical", "d", &tele_vertical));
  EXPECT_EQ(tele_vertical, 3.4);
  optics::Owned<GVariant> value(
      dbus_get_property_pixd(0, "FieldOfView", "com.vorn.FieldOfView", "WideVertical", &err));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(g_variant_get_double(value.get()), 34.0);
  EXPECT_EQ(err.get(), nullptr);
}


}  // namespace
