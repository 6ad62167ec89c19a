// SPDX-License-Identifier: LGPL-2.1-or-later
// Unit discovery and the capability record: what is asked, what is cached.
#include <functional>

#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::FocusKind;
using optics_sim::Match;

namespace {

// An object-manager reply listing exactly these paths.
GVariant *objects_reply(std::initializer_list<const char *> paths) {
  // Each path is paired with an empty interface dictionary, so a count taken from this reply can
  // rest on the path strings alone. The builder has a full type, so a call with no paths still
  // gives a well-formed empty listing.
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
  for (const char *p : paths) {
    GVariantBuilder ifaces;
    g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&b, "{oa{sa{sv}}}", p, &ifaces);
  }
  // g_variant_new ends the builder it is given, just as the add above ends each inner one, so
  // neither needs a clear. The result is a floating reference.
  return g_variant_new("(a{oa{sa{sv}}})", &b);
}

class DiscoveryTest : public BusTest {};

TEST_F(DiscoveryTest, CountsUnitsOnceAndNeverAsksAgain) {
  start_sim(Device::with_units(2));
  ErrorSlot err;
  EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), 2);
  EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), 2);
  EXPECT_EQ(err.get(), nullptr);
  // Two equal answers against one logged request show that the second came from the kept count and
  // not from the bus.
  auto calls = sim().calls(kManagedObjects);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].destination, "com.vorn.Optics2");
  EXPECT_EQ(calls[0].path, "/com/vorn");
  EXPECT_EQ(calls[0].params_text, "()");
}

// One listing and the count it must give. The name also becomes the test's suffix, so it has to be
// unique within the instantiation and made of characters gtest accepts there.
struct CountCase {
  const char *name;
  std::vector<const char *> paths;
  gint32 count;
};

// gtest finds this through argument-dependent lookup and prints the case name on failure instead
// of the raw bytes of the struct.
void PrintTo(const CountCase &c, std::ostream *os) { *os << c.name; }

class DiscoveryCountTest : public BusTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(DiscoveryCountTest, CountsPathsOfOneCharacterAfterTheStem) {
  // The model holds one unit while the scripted listing decides the count, so the rows that expect
  // 0 or 2 would fail if the answer came from the model.
  start_sim(Device::with_units(1));
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
  // A vector cannot be passed as an initializer_list, so the loop of objects_reply is repeated
  // here for the row's paths.
  for (const char *p : GetParam().paths) {
    GVariantBuilder ifaces;
    g_variant_builder_init(&ifaces, G_VARIANT_TYPE("a{sa{sv}}"));
    g_variant_builder_add(&b, "{oa{sa{sv}}}", p, &ifaces);
  }
  sim().script(kManagedObjects, {Answer::reply(g_variant_new("(a{oa{sa{sv}}})", &b))});
  ErrorSlot err;
  EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), GetParam().count);
  EXPECT_EQ(err.get(), nullptr);
}

// The stem is "/com/vorn/Optics", and exactly one character must follow it. "Optics5" leaves "5"
// and counts, as does "OpticsX"; "Optics12" leaves two characters and does not, so
// TwoDigitsNotCounted keeps only Optics0 and gives 1. An empty listing is a valid 0 without an
// error, not a failure.
INSTANTIATE_TEST_SUITE_P(
    Paths, DiscoveryCountTest,
    ::testing::Values(
        CountCase{"TwoUnitsAndOthers", {"/com/vorn/Optics0", "/com/vorn/Optics1", "/com/vorn/Zoom0", "/com/vorn"}, 2},
        CountCase{"DigitsAreNotRead", {"/com/vorn/Optics0", "/com/vorn/Optics5"}, 2},
        CountCase{"TwoDigitsNotCounted", {"/com/vorn/Optics0", "/com/vorn/Optics12", "/com/vorn/Optics10"}, 1},
        CountCase{"LetterCounted", {"/com/vorn/OpticsX"}, 1},
        CountCase{"StemAloneNotCounted", {"/com/vorn/Optics", "/com/vorn/Opticsd0/a"}, 0},
        CountCase{"None", {}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(DiscoveryTest, GappedPathsStillAddressUnitsByIndex) {
  start_sim(Device::with_units(2));
  // Two paths match, so the count is 2 and the valid indices are 0 and 1. The 5 in the second path
  // has no part in that: index 1 passes and index 2 is refused.
  sim().script(kManagedObjects, {Answer::reply(objects_reply({"/com/vorn/Optics0", "/com/vorn/Optics5"}))});
  ErrorSlot err;
  EXPECT_TRUE(optics_utils_validate_common_input(1, &err));
  OpticsCapabilities caps;
  EXPECT_TRUE(optics_get_capabilities(1, &caps, &err));
  // The object path is built from the index, so unit 1 is read at Optics1 although the listing
  // named Optics5 instead. The model has two units so that this path can answer.
  auto reads = sim().calls(kControllableZoom);
  ASSERT_EQ(reads.size(), 1u);
  EXPECT_EQ(reads[0].path, "/com/vorn/Optics1");
  EXPECT_FALSE(optics_utils_validate_common_input(2, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER, "Invalid parameter value: Invalid optics index"));
}

// A daemon that lists no unit yet (as at boot) is asked again at the next
// call; the first count above 0 is kept and sizes the caches.
TEST_F(DiscoveryTest, NoUnitsIsAskedAgainUntilUnitsAppear) {
  start_sim(Device::with_units(1));
  // Scripted answers are used up in order, one for each request. After these two, the third
  // request falls through to the model.
  sim().script(kManagedObjects, {Answer::reply(objects_reply({"/com/vorn/Zoom0"})),
                                 Answer::reply(objects_reply({}))});
  OpticsCapabilities caps;
  // With a count of 0 even index 0 is out of range. Each pass makes one request of its own, which
  // accounts for the total of two below, and takes a fresh slot because a GError location must be
  // empty before a call may set it.
  for (guint32 index : {0u, 1u}) {
    ErrorSlot err;
    EXPECT_FALSE(optics_get_capabilities(index, &caps, &err));
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER,
                              "Invalid parameter value: Invalid optics index"));
  }
  // A count of 0 must not create the cache, since it would then have the wrong size once units
  // appear.
  EXPECT_EQ(capabilities_list, nullptr);
  EXPECT_EQ(sim().count(kManagedObjects), 2u);

  // The model lists its one unit now: the count is found and kept.
  ErrorSlot err;
  EXPECT_TRUE(optics_get_capabilities(0, &caps, &err));
  EXPECT_EQ(err.get(), nullptr);
  EXPECT_FALSE(optics_get_capabilities(1, &caps, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INVALID_PARAMETER,
                            "Invalid parameter value: Invalid optics index"));
  // The third request found the count of 1. The refusal of index 1 just above was decided from
  // that kept count, as it added no request.
  EXPECT_EQ(sim().count(kManagedObjects), 3u);
  ASSERT_NE(capabilities_list, nullptr);
  EXPECT_NE(capabilities_list[0], nullptr);
}

// Only the object manager's own reply shape is counted; anything more or
// less is OPTICS_ERROR_INTERNAL and leaves the count to be asked again.
TEST_F(DiscoveryTest, ReplyOfAnotherShapeIsNotCounted) {
  start_sim(Device::with_units(2));
  GVariantBuilder objects;
  g_variant_builder_init(&objects, G_VARIANT_TYPE("a{oa{sa{sv}}}"));
  // The first member alone would be a well-formed empty listing. Code that read it and ignored the
  // trailing string would return 0 here instead of -1.
  GVariant *extra = g_variant_new("(a{oa{sa{sv}}}s)", &objects, "more");
  sim().script(kManagedObjects, {Answer::reply(extra), Answer::reply(g_variant_new("()"))});
  for (int attempt = 0; attempt < 2; attempt++) {
    ErrorSlot err;
    EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), -1);
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  }
  // Both scripted replies are spent, so this request reaches the model. Had the -1 been kept, it
  // would come back here and the total would stay below three.
  ErrorSlot err;
  EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), 2);
  EXPECT_EQ(sim().count(kManagedObjects), 3u);
}

TEST_F(DiscoveryTest, DaemonAbsentAtFirstCallFoundAtTheNext) {
  start_sim(Device::with_units(2));
  // With the service gone from the bus, the call itself succeeds in reaching the bus and the
  // refusal comes back as a D-Bus error, hence the DBUS_CALL code and not DBUS_CONNECTION.
  ASSERT_TRUE(sim().set_opticsd_present(false));
  ErrorSlot err;
  EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), -1);
  // Only the start is compared, because the rest of the text is worded by the bus.
  EXPECT_TRUE(IsOpticsErrorPrefix(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown"));
  // The slot is reused for the next call, and GLib does not allow an error to be set over an
  // existing one.
  err.clear();
  ASSERT_TRUE(sim().set_opticsd_present(true));
  EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), 2);
  EXPECT_EQ(err.get(), nullptr);
}

TEST_F(DiscoveryTest, MalformedObjectManagerReplyIsInternalAndNotCached) {
  start_sim(Device::with_units(2));
  // The string is a path that would count as a unit inside a listing, so the type of the reply has
  // to decide and not its text.
  sim().script(kManagedObjects, {Answer::reply(g_variant_new("(s)", "/com/vorn/Optics0")),
                                 Answer::reply(g_variant_new("()"))});
  for (int i = 0; i < 2; i++) {
    ErrorSlot err;
    EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), -1);
    EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  }
  ErrorSlot err;
  EXPECT_EQ(dbus_opticsd_optics_get_nbr_of_optics(&err), 2);
  EXPECT_EQ(sim().count(kManagedObjects), 3u);
}

TEST_F(DiscoveryTest, NoBusConnectionIsCodeOne) {
  use_dead_bus();
  ErrorSlot err;
  OpticsCapabilities caps;
  EXPECT_FALSE(optics_get_capabilities(0, &caps, &err));
  // The bus library's own message, carried unchanged.
  optics::Owned<GError> bus_error;
  // Making the same connection attempt directly yields the text to compare with, so the test does
  // not depend on the wording of the bus library.
  optics::Owned<GDBusConnection> none(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, optics::out(bus_error)));
  EXPECT_EQ(none, nullptr);
  ASSERT_NE(bus_error, nullptr);
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CONNECTION, std::string("Failed to obtain dbus connection: ") + bus_error->message));
}

// The lower-layer functions that index the caches stop at a failed discovery
// with its error: no cache is made, nothing else is asked.
struct IndexedCase {
  const char *name;
  // Each closure supplies index 0 and its own output variables, so bindings with different
  // signatures share one test body and only the error location is passed in.
  std::function<gboolean(GError **)> call;
};

void PrintTo(const IndexedCase &c, std::ostream *os) { *os << c.name; }

class FailedDiscoveryTest : public BusTest, public ::testing::WithParamInterface<IndexedCase> {};

TEST_P(FailedDiscoveryTest, IndexedBindingsStopWithTheDiscoverysError) {
  start_sim(Device::with_units(2));
  // Only one answer is scripted. A binding that went on after the error would leave a further
  // request in the log, which is checked as a whole at the end.
  sim().script(kManagedObjects, {Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot err;
  EXPECT_FALSE(GetParam().call(&err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL,
                            "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
  // Both caches are checked for each row, whichever of them the binding under test would use.
  EXPECT_EQ(capabilities_list, nullptr);
  EXPECT_EQ(max_magnifications, nullptr);
  const auto calls = sim().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(kManagedObjects.matches(calls[0]));
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, FailedDiscoveryTest,
    ::testing::Values(IndexedCase{"Capabilities",
                                  [](GError **e) {
                                    OpticsCapabilities caps;
                                    return dbus_opticsd_optics_get_capabilities(0, &caps, e);
                                  }},
                      IndexedCase{"MagnificationLimits",
                                  [](GError **e) {
                                    double lo = 0, hi = 0;
                                    return dbus_opticsd_zoom_get_magnification_limits(0, &lo, &hi, e);
                                  }},
                      IndexedCase{"UpdateMagnificationLimits",
                                  [](GError **e) {
                                    double lo = 0, hi = 0;
                                    return dbus_opticsd_zoom_update_magnification_limits(0, &lo, &hi,
                                                                                         e);
                                  }}),
    [](const auto &info) { return std::string(info.param.name); });

// Capability derivation from the two properties and the introspection text.
struct CapsCase {
  const char *name;
  bool zoom, focus;
  FocusKind kind;
  // The rows fill this record by position, in the order its fields are declared, so reordering
  // that struct changes what the rows mean.
  OpticsCapabilities want;
  // How many introspection requests the query may make: 0 when the focus property already rules
  // focus out, otherwise 1.
  size_t introspections;
};

void PrintTo(const CapsCase &c, std::ostream *os) { *os << c.name; }

class CapabilitiesTest : public BusTest, public ::testing::WithParamInterface<CapsCase> {};

TEST_P(CapabilitiesTest, DerivesTheRecord) {
  const CapsCase &c = GetParam();
  Device d = Device::with_units(1);
  d.units[0].zoom_controllable = c.zoom;
  d.units[0].focus_controllable = c.focus;
  d.units[0].focus = c.kind;
  start_sim(d);
  OpticsCapabilities caps;
  // A field the call failed to write would keep 0x5a in its bytes and match neither TRUE nor
  // FALSE.
  memset(&caps, 0x5a, sizeof caps);
  ErrorSlot err;
  ASSERT_TRUE(optics_get_capabilities(0, &caps, &err));
  EXPECT_EQ(caps.zoom_supported, c.want.zoom_supported);
  EXPECT_EQ(caps.focus_supported, c.want.focus_supported);
  EXPECT_EQ(caps.continuous_focus_supported, c.want.continuous_focus_supported);
  EXPECT_EQ(caps.installation_focus_supported, c.want.installation_focus_supported);
  EXPECT_EQ(caps.autofocus_supported, c.want.autofocus_supported);
  auto intro = sim().calls(kIntrospect);
  ASSERT_EQ(intro.size(), c.introspections);
  // The row without controllable focus expects no introspection, so there is no first entry to
  // look at.
  if (!intro.empty()) {
    // The focus interfaces are looked up on another service than the one that holds the two
    // properties.
    EXPECT_EQ(intro[0].destination, "com.vorn.Pixd1.ch0");
    EXPECT_EQ(intro[0].path, "/com/vorn/Pixd1/ch0/Focus");
  }
}

// A controllable focus property is not enough: with neither interface present, focus support is
// FALSE. When both interfaces exist, continuous wins and installation is reported FALSE. Autofocus
// is expected exactly where focus is supported.
INSTANTIATE_TEST_SUITE_P(
    Units, CapabilitiesTest,
    ::testing::Values(
        CapsCase{"ZoomContinuous", true, true, FocusKind::Continuous, {TRUE, TRUE, TRUE, FALSE, TRUE}, 1},
        CapsCase{"Installation", false, true, FocusKind::Installation, {FALSE, TRUE, FALSE, TRUE, TRUE}, 1},
        CapsCase{"BothIsContinuous", true, true, FocusKind::Both, {TRUE, TRUE, TRUE, FALSE, TRUE}, 1},
        CapsCase{"NeitherInterface", true, true, FocusKind::None, {TRUE, FALSE, FALSE, FALSE, FALSE}, 1},
        CapsCase{"FocusNotControllableNeverIntrospected", true, false, FocusKind::Continuous, {TRUE, FALSE, FALSE, FALSE, FALSE}, 0}),
    [](const auto &info) { return std::string(info.param.name); });

class CapabilityCacheTest : public BusTest {};

TEST_F(CapabilityCacheTest, SecondQueryMakesNoExchange) {
  start_sim(Device::with_units(2));
  OpticsCapabilities first, second;
  ErrorSlot err;
  ASSERT_TRUE(optics_get_capabilities(1, &first, &err));
  const size_t exchanges = sim().calls().size();
  EXPECT_EQ(exchanges, 4u);  // objects, two properties, introspection
  // The model is changed between the queries, so a fresh read would report zoom as unsupported.
  // The equal records and the unchanged request total both depend on the cache.
  sim().with_device([](Device &d) { d.units[1].zoom_controllable = false; });
  ASSERT_TRUE(optics_get_capabilities(1, &second, &err));
  EXPECT_EQ(sim().calls().size(), exchanges);
  EXPECT_EQ(memcmp(&first, &second, sizeof first), 0);
  ASSERT_NE(capabilities_list, nullptr);
  // Slots are filled on demand: the list covers both units, yet only the queried one has a record.
  EXPECT_EQ(capabilities_list[0], nullptr);
  ASSERT_NE(capabilities_list[1], nullptr);
  EXPECT_TRUE(capabilities_list[1]->zoom_supported);
}

TEST_F(CapabilityCacheTest, FailedReadLeavesSlotEmptyAndAsksAgain) {
  start_sim(Device::with_units(1));
  sim().script(kControllableFocus, {Answer::error("com.vorn.Error.Busy", "busy")});
  OpticsCapabilities caps;
  memset(&caps, 0x5a, sizeof caps);
  ErrorSlot err;
  EXPECT_FALSE(optics_get_capabilities(0, &caps, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_DBUS_CALL, "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
  // The four-byte field still holds the fill pattern, so a failed query leaves the caller's record
  // alone although zoom had been read by then.
  EXPECT_EQ(caps.zoom_supported, 0x5a5a5a5a);
  ASSERT_NE(capabilities_list, nullptr);
  EXPECT_EQ(capabilities_list[0], nullptr);
  err.clear();
  EXPECT_TRUE(optics_get_capabilities(0, &caps, &err));
  // One read for each attempt: the zoom answer from the failed attempt was not kept, so the retry
  // starts over.
  EXPECT_EQ(sim().count(kControllableZoom), 2u);
  EXPECT_EQ(sim().count(kControllableFocus), 2u);
}

TEST_F(CapabilityCacheTest, PropertyOfAnotherTypeIsInternal) {
  start_sim(Device::with_units(1));
  // The first query stops at the string and leaves the introspection answer unused. The second
  // gets a proper zoom value and fails on the number in place of introspection text. By the third,
  // both scripts are spent and the model answers.
  sim().script(kControllableZoom, {Answer::value(g_variant_new_string("yes"))});
  sim().script(kIntrospect, {Answer::reply(g_variant_new("(u)", 7u))});
  OpticsCapabilities caps;
  ErrorSlot err;
  EXPECT_FALSE(optics_get_capabilities(0, &caps, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  err.clear();
  EXPECT_FALSE(optics_get_capabilities(0, &caps, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  err.clear();
  EXPECT_TRUE(optics_get_capabilities(0, &caps, &err));
}

TEST_F(CapabilityCacheTest, IndexBeyondCountIsInternalForTheBinding) {
  start_sim(Device::with_units(1));
  OpticsCapabilities caps;
  ErrorSlot err;
  // Called directly, the binding reports an index outside the count as INTERNAL, where
  // optics_get_capabilities reports INVALID_PARAMETER. The refusal comes before the list is
  // allocated.
  EXPECT_FALSE(dbus_opticsd_optics_get_capabilities(1, &caps, &err));
  EXPECT_TRUE(IsOpticsError(err.get(), OPTICS_ERROR_INTERNAL, "Unspecified internal error"));
  EXPECT_EQ(capabilities_list, nullptr);
}

}  // namespace
