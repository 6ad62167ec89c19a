// SPDX-License-Identifier: LGPL-2.1-or-later
// What the simulator tells of itself: Introspect on every object and on the
// nodes above them, the object manager's properties, and the standard tools
// (gdbus, busctl) against it.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "programs.h"

using namespace optics_test;
using optics_sim::Device;
using optics_sim::FocusKind;
using optics_sim::InterfaceInfo;
using optics_sim::ObjectKind;

namespace {

constexpr char kOpticsd[] = "com.vorn.Optics2";
constexpr char kPixd0[] = "com.vorn.Pixd1.ch0";
constexpr char kProperties[] = "org.freedesktop.DBus.Properties";
constexpr char kIntrospectable[] = "org.freedesktop.DBus.Introspectable";
constexpr char kPeer[] = "org.freedesktop.DBus.Peer";
constexpr char kObjectManager[] = "org.freedesktop.DBus.ObjectManager";
constexpr char kContinuous[] = "com.vorn.ContinuousFocus";
constexpr char kInstallation[] = "com.vorn.InstallationFocus";
// The text runs on to the opening node tag, so the prefix checks also pin that the root node
// carries no name attribute.
constexpr char kDoctype[] =
    "<!DOCTYPE node PUBLIC \"-//freedesktop//DTD D-BUS Object Introspection 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/introspect.dtd\">\n<node>\n";

// The arguments as "name:type" words, in order.
std::string args_text(const optics_sim::Args &args) {
  std::string out;
  for (const auto &a : args) out += a.name + ":" + a.type + " ";
  return out;
}

// Writes the same format as the overload above, so a parsed signature and a registered one compare
// as plain strings. One argument magnification of type d gives "magnification:d " in both. A null
// array gives the empty text, as an empty list does.
std::string args_text(GDBusArgInfo **args) {
  std::string out;
  for (GDBusArgInfo **a = args; a != nullptr && *a != nullptr; a++)
    out += std::string((*a)->name) + ":" + (*a)->signature + " ";
  return out;
}

template <typename T>
size_t count(T **items) {
  // GDBus ends its info arrays with a null element and may leave the whole array null when there
  // is nothing in it; both give 0 here.
  size_t n = 0;
  while (items != nullptr && items[n] != nullptr) n++;
  return n;
}

// `got` has exactly the members of `want`, each with its arguments (names,
// types, directions) or its type and access.
void expect_interface(GDBusInterfaceInfo *got, const InterfaceInfo &want) {
  SCOPED_TRACE(want.name);
  // Equal counts together with a successful lookup of each wanted name leave no room for a member
  // that `want` lacks. The lookups alone would miss an extra one.
  EXPECT_EQ(count(got->methods), want.methods.size());
  for (const InterfaceInfo::Method &m : want.methods) {
    GDBusMethodInfo *method = g_dbus_interface_info_lookup_method(got, m.name.c_str());
    // A fatal check in a helper leaves only the helper, so the calling test goes on with its next
    // interface.
    ASSERT_NE(method, nullptr) << m.name;
    EXPECT_EQ(args_text(method->in_args), args_text(m.in)) << m.name;
    EXPECT_EQ(args_text(method->out_args), args_text(m.out)) << m.name;
  }
  EXPECT_EQ(count(got->properties), want.properties.size());
  for (const InterfaceInfo::Property &p : want.properties) {
    GDBusPropertyInfo *property = g_dbus_interface_info_lookup_property(got, p.name.c_str());
    ASSERT_NE(property, nullptr) << p.name;
    EXPECT_EQ(property->signature, p.type) << p.name;
    // Compares the whole flag set rather than testing a bit, so a read-only property shown as
    // writable fails, as does a writable one that is not shown as readable.
    EXPECT_EQ(property->flags, p.writable ? (G_DBUS_PROPERTY_INFO_FLAGS_READABLE |
                                             G_DBUS_PROPERTY_INFO_FLAGS_WRITABLE)
                                          : G_DBUS_PROPERTY_INFO_FLAGS_READABLE)
        << p.name;
  }
  EXPECT_EQ(count(got->signals), 0u);  // the simulator emits none
}

// Keeps the order of the XML, and the tests compare whole vectors, so interfaces listed in another
// order fail too.
std::vector<std::string> interface_names(GDBusNodeInfo *node) {
  std::vector<std::string> out;
  for (GDBusInterfaceInfo **i = node->interfaces; i != nullptr && *i != nullptr; i++)
    out.push_back((*i)->name);
  return out;
}

// The paths are those written in the XML, relative to the node: the node /com/vorn gives
// "Optics0", not "/com/vorn/Optics0".
std::vector<std::string> child_names(GDBusNodeInfo *node) {
  std::vector<std::string> out;
  for (GDBusNodeInfo **n = node->nodes; n != nullptr && *n != nullptr; n++)
    out.push_back((*n)->path);
  return out;
}

class IntrospectionTest : public BusTest {
 protected:
  // The reply to a call on the test's connection, with GDBus checking the
  // reply's type when `reply_type` is given; null with `error` set otherwise.
  optics::Owned<GVariant> call(const std::string &destination, const std::string &path,
                               const char *interface, const char *member, GVariant *params,
                               const GVariantType *reply_type, GError **error) {
    // GDBus takes over a floating `params`, so callers pass a fresh g_variant_new() result and do
    // not release it. The call blocks for at most 5000 milliseconds.
    return optics::Owned<GVariant>(g_dbus_connection_call_sync(
        held_bus_.get(), destination.c_str(), path.c_str(), interface, member, params, reply_type,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, error));
  }
  std::string introspect(const std::string &destination, const std::string &path) {
    optics::Owned<GError> error;
    optics::Owned<GVariant> reply = call(destination, path, kIntrospectable, "Introspect", nullptr,
                                         G_VARIANT_TYPE("(s)"), optics::out(error));
    if (reply == nullptr) {
      // Records the failure without ending the test; the caller goes on with an empty text and
      // needs its own check of what it parses from it.
      ADD_FAILURE() << destination << " " << path << ": " << error->message;
      return "";
    }
    const gchar *xml = nullptr;
    // "&s" lends a pointer into the reply instead of copying. Returning it as a std::string makes
    // the copy before `reply` is released.
    g_variant_get(reply.get(), "(&s)", &xml);
    return xml;
  }
  // The XML parsed by GDBus, as a client reads it.
  optics::Owned<GDBusNodeInfo> parsed(const std::string &xml) {
    optics::Owned<GError> error;
    optics::Owned<GDBusNodeInfo> node(
        g_dbus_node_info_new_for_xml(xml.c_str(), optics::out(error)));
    if (node == nullptr) ADD_FAILURE() << error->message << "\n" << xml;
    return node;
  }
};

// One object of the device, with unit 0's focus mode.
struct ObjectCase {
  // Becomes the last part of the test's name, so it must be unique among the cases and hold only
  // characters GoogleTest accepts there.
  const char *name;
  FocusKind focus;
  const char *destination, *path;
  ObjectKind kind;
  // Listed in the order Introspect gives them, since the comparison is of whole vectors.
  std::vector<std::string> interfaces;  // after Properties, Introspectable, Peer
};

// GoogleTest finds this overload by its name and shows the case's name in messages instead of
// dumping the bytes of the struct.
void PrintTo(const ObjectCase &c, std::ostream *os) { *os << c.name; }

class ObjectIntrospectionTest : public IntrospectionTest,
                                public ::testing::WithParamInterface<ObjectCase> {
 protected:
  void SetUp() override {
    IntrospectionTest::SetUp();
    Device device = Device::with_units(1);
    // The focus mode has to be in the device before start_sim() takes it, because it decides which
    // focus interfaces the Focus object shows.
    device.units[0].focus = GetParam().focus;
    start_sim(device);
  }
  // The full list in reply order: for FocusBoth the three standard names, then ContinuousFocus and
  // InstallationFocus; for FocusNone the three standard names alone.
  std::vector<std::string> all_interfaces() const {
    std::vector<std::string> all{kProperties, kIntrospectable, kPeer};
    all.insert(all.end(), GetParam().interfaces.begin(), GetParam().interfaces.end());
    return all;
  }
  // The standard interfaces have descriptions of their own, the same for each object. Other names
  // are looked up in the running simulator's member table under this case's kind, so start_sim()
  // must come first.
  InterfaceInfo registered(const std::string &interface) {
    const InterfaceInfo *standard = optics_sim::standard_interface(interface);
    return standard != nullptr ? *standard : sim().members().describe(GetParam().kind, interface);
  }
};

TEST_P(ObjectIntrospectionTest, TellsEveryRegisteredMemberWithItsSignature) {
  const ObjectCase &c = GetParam();
  const std::string xml = introspect(c.destination, c.path);
  // rfind() with position 0 can match at the very start only, which makes this a prefix test.
  EXPECT_EQ(xml.rfind(kDoctype, 0), 0u) << xml;
  optics::Owned<GDBusNodeInfo> node = parsed(xml);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(interface_names(node.get()), all_interfaces());
  // The objects are leaves of the path tree; the nodes above them are covered by NodeTest.
  EXPECT_EQ(child_names(node.get()), std::vector<std::string>{});
  for (const std::string &name : all_interfaces()) {
    GDBusInterfaceInfo *got = g_dbus_node_info_lookup_interface(node.get(), name.c_str());
    ASSERT_NE(got, nullptr) << name;
    const InterfaceInfo want = registered(name);
    // An empty description would match an interface without members and prove nothing, so each
    // interface except the two focus ones must have at least one method or property.
    if (name != kContinuous && name != kInstallation) {
      EXPECT_FALSE(want.methods.empty() && want.properties.empty()) << name;
    }
    expect_interface(got, want);
  }
  // The library finds the focus mode by these names in the text alone.
  const auto has = [&](const char *i) { return xml.find(i) != std::string::npos; };
  const auto listed = [&](const char *i) {
    return std::find(c.interfaces.begin(), c.interfaces.end(), i) != c.interfaces.end();
  };
  // Each line checks both presence and absence: FocusContinuous needs the first name and must not
  // contain the second, FocusNone must contain neither.
  EXPECT_EQ(has(kContinuous), listed(kContinuous));
  EXPECT_EQ(has(kInstallation), listed(kInstallation));
}

// The model answers each method as Introspect says: called with the plain
// value of its arguments' types, every method answers with its out-arguments'
// types (GDBus checks the reply) or with a D-Bus error of its own.
TEST_P(ObjectIntrospectionTest, EveryMethodAnswersWithTheTypesItTells) {
  const ObjectCase &c = GetParam();
  optics::Owned<GDBusNodeInfo> node = parsed(introspect(c.destination, c.path));
  ASSERT_NE(node, nullptr);
  size_t answered = 0;
  for (GDBusInterfaceInfo **i = node->interfaces; *i != nullptr; i++) {
    for (GDBusMethodInfo **m = (*i)->methods; m != nullptr && *m != nullptr; m++) {
      // Builds the tuple types of the call from what the XML tells. A method with one argument of
      // type d and no result gives "(d)" for the call and "()" for the reply.
      std::string in = "(", out = "(";
      for (GDBusArgInfo **a = (*m)->in_args; a != nullptr && *a != nullptr; a++)
        in += (*a)->signature;
      for (GDBusArgInfo **a = (*m)->out_args; a != nullptr && *a != nullptr; a++)
        out += (*a)->signature;
      in += ")";
      out += ")";
      // A variant's plain value holds (), which D-Bus cannot carry: Properties.Set
      // is the one such method, and the simulator's own tests set values through it.
      if (in.find('v') != std::string::npos) continue;
      // GVariant loads empty data of any type as that type's plain value.
      GVariant *params =
          g_variant_new_from_data(G_VARIANT_TYPE(in.c_str()), nullptr, 0, FALSE, nullptr, nullptr);
      // Declared inside the loop so that each call starts with an unset error, as GLib requires.
      optics::Owned<GError> error;
      // A reply of another type than `out` comes back as null with a local error, not a remote
      // one. The check for a remote error below therefore fails on a wrong type, yet accepts a
      // D-Bus error the method chose to give.
      optics::Owned<GVariant> reply = call(c.destination, c.path, (*i)->name, (*m)->name, params,
                                           G_VARIANT_TYPE(out.c_str()), optics::out(error));
      if (reply != nullptr)
        answered++;
      else
        EXPECT_TRUE(g_dbus_error_is_remote_error(error.get()))
            << (*i)->name << "." << (*m)->name << ": " << error->message;
    }
  }
  EXPECT_GT(answered, 3u);  // the standard ones, and the model's own
}

// The Focus object appears four times on one path, once for each focus mode, because its
// interfaces depend on the mode. Each case runs both tests above, and its name ends the test's
// name, as in TellsEveryRegisteredMemberWithItsSignature/FocusBoth.
INSTANTIATE_TEST_SUITE_P(Objects, ObjectIntrospectionTest,
                         ::testing::Values(ObjectCase{"OpticsUnit",
                                                      FocusKind::Continuous,
                                                      kOpticsd,
                                                      "/com/vorn/Optics0",
                                                      ObjectKind::OpticsdUnit,
                                                      {"com.vorn.DayNight1", "com.vorn.Focus1",
                                                       "com.vorn.Optics2", "com.vorn.Zoom1"}},
                                           ObjectCase{"FocusContinuous",
                                                      FocusKind::Continuous,
                                                      kPixd0,
                                                      "/com/vorn/Pixd1/ch0/Focus",
                                                      ObjectKind::PixdFocus,
                                                      {kContinuous}},
                                           ObjectCase{"FocusInstallation",
                                                      FocusKind::Installation,
                                                      kPixd0,
                                                      "/com/vorn/Pixd1/ch0/Focus",
                                                      ObjectKind::PixdFocus,
                                                      {kInstallation}},
                                           ObjectCase{"FocusBoth",
                                                      FocusKind::Both,
                                                      kPixd0,
                                                      "/com/vorn/Pixd1/ch0/Focus",
                                                      ObjectKind::PixdFocus,
                                                      {kContinuous, kInstallation}},
                                           ObjectCase{"FocusNone",
                                                      FocusKind::None,
                                                      kPixd0,
                                                      "/com/vorn/Pixd1/ch0/Focus",
                                                      ObjectKind::PixdFocus,
                                                      {}},
                                           ObjectCase{"FieldOfView",
                                                      FocusKind::Continuous,
                                                      kPixd0,
                                                      "/com/vorn/Pixd1/ch0/FieldOfView",
                                                      ObjectKind::PixdFieldOfView,
                                                      {"com.vorn.ExtendedProperties",
                                                       "com.vorn.FieldOfView"}}),
                         [](const auto &info) { return std::string(info.param.name); });

// The nodes on the way to the objects, on each daemon, and paths that are none.
struct NodeCase {
  const char *name;
  const char *destination, *path;
  // Children are names relative to the path, in the order of the XML. A case without interfaces
  // never gets as far as comparing its children.
  std::vector<std::string> interfaces, children;  // no interfaces: no such object
};

void PrintTo(const NodeCase &c, std::ostream *os) { *os << c.name; }

class NodeTest : public IntrospectionTest, public ::testing::WithParamInterface<NodeCase> {};

TEST_P(NodeTest, ListsItsChildren) {
  const NodeCase &c = GetParam();
  // Three units make ch2 the last channel and Optics3 the first unit path past the end, which the
  // cases below rely on.
  start_sim(Device::with_units(3));
  if (c.interfaces.empty()) {
    optics::Owned<GError> error;
    EXPECT_EQ(call(c.destination, c.path, kIntrospectable, "Introspect", nullptr, nullptr,
                   optics::out(error)),
              nullptr);
    // The name is a newly allocated copy, or null when the error did not come from the other side
    // of the bus. EXPECT_STREQ takes a null and reports it as a mismatch.
    optics::Owned<gchar> remote(g_dbus_error_get_remote_error(error.get()));
    EXPECT_STREQ(remote.get(), "org.freedesktop.DBus.Error.UnknownObject");
    return;
  }
  const std::string xml = introspect(c.destination, c.path);
  EXPECT_EQ(xml.rfind(kDoctype, 0), 0u) << xml;
  optics::Owned<GDBusNodeInfo> node = parsed(xml);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(interface_names(node.get()), c.interfaces);
  // The result of standard_interface() is dereferenced unchecked, so a NodeCase may name standard
  // interfaces only.
  for (const std::string &name : c.interfaces)
    expect_interface(g_dbus_node_info_lookup_interface(node.get(), name.c_str()),
                     *optics_sim::standard_interface(name));
  EXPECT_EQ(child_names(node.get()), c.children);
}

// Properties is left out, in line with NodesAnswerPeerAndRefuseTheRest, where GetAll on such a
// node is refused.
const std::vector<std::string> kBareNode{kIntrospectable, kPeer};

// The cases with two empty lists are the paths that must not exist. PartOfAName shows that paths
// match by whole elements: "/com/vo" is the start of the text "/com/vorn" but no node.
// BelowAnObject shows that an object does not answer for paths under it.
INSTANTIATE_TEST_SUITE_P(
    Paths, NodeTest,
    ::testing::Values(
        NodeCase{"OpticsdRoot", kOpticsd, "/", kBareNode, {"com"}},
        NodeCase{"OpticsdCom", kOpticsd, "/com", kBareNode, {"vorn"}},
        NodeCase{"ObjectManager",
                 kOpticsd,
                 "/com/vorn",
                 {kObjectManager, kIntrospectable, kPeer},
                 {"Optics0", "Optics1", "Optics2"}},
        NodeCase{"PixdRoot", "com.vorn.Pixd1.ch2", "/", kBareNode, {"com"}},
        NodeCase{"PixdVorn", "com.vorn.Pixd1.ch2", "/com/vorn", kBareNode, {"Pixd1"}},
        // Each image daemon shows its own channel only.
        NodeCase{"PixdDaemon", "com.vorn.Pixd1.ch2", "/com/vorn/Pixd1", kBareNode, {"ch2"}},
        NodeCase{"PixdChannel",
                 "com.vorn.Pixd1.ch2",
                 "/com/vorn/Pixd1/ch2",
                 kBareNode,
                 {"Focus", "FieldOfView"}},
        NodeCase{"OtherChannel", "com.vorn.Pixd1.ch2", "/com/vorn/Pixd1/ch1", {}, {}},
        NodeCase{"PartOfAName", kOpticsd, "/com/vo", {}, {}},
        NodeCase{"UnitBeyondTheDevice", kOpticsd, "/com/vorn/Optics3", {}, {}},
        NodeCase{"PixdOnTheOpticsDaemon", kOpticsd, "/com/vorn/Pixd1", {}, {}},
        NodeCase{"BelowAnObject", kOpticsd, "/com/vorn/Optics0/Zoom", {}, {}}),
    [](const auto &info) { return std::string(info.param.name); });

// A node above the objects has no other member; Peer is on every path.
TEST_F(IntrospectionTest, NodesAnswerPeerAndRefuseTheRest) {
  start_sim(Device::with_units(1));
  optics::Owned<GError> error;
  optics::Owned<GVariant> ping =
      call(kOpticsd, "/", kPeer, "Ping", nullptr, G_VARIANT_TYPE("()"), optics::out(error));
  // The message is evaluated only when the check fails, so the null `error` of a successful Ping
  // is never read.
  EXPECT_NE(ping, nullptr) << error->message;
  EXPECT_EQ(call(kOpticsd, "/com", kProperties, "GetAll", g_variant_new("(s)", "com.vorn.Zoom1"),
                 nullptr, optics::out(error)),
            nullptr);
  optics::Owned<gchar> remote(g_dbus_error_get_remote_error(error.get()));
  // UnknownMethod rather than UnknownObject: the node exists but has no such member. NodeTest
  // expects the other name for paths that do not exist.
  EXPECT_STREQ(remote.get(), "org.freedesktop.DBus.Error.UnknownMethod");
  // Every call reached the simulator's log, and so its scripts.
  EXPECT_EQ(sim().count(optics_sim::Match::method(kPeer, "Ping").at("/")), 1u);
  EXPECT_EQ(sim().count(optics_sim::Match::method(kProperties, "GetAll").at("/com")), 1u);
}

// Each object in the object manager's reply carries every interface's
// properties, the values Properties.GetAll gives on the object itself.
TEST_F(IntrospectionTest, ManagedObjectsCarryTheProperties) {
  Device device = Device::standard(2);
  // Makes unit 1 differ from unit 0 in a value the text check at the end looks for, so a reply
  // that repeated one unit's values for both would fail.
  device.units[1].daynight_controllable = false;
  start_sim(device);
  optics::Owned<GError> error;
  optics::Owned<GVariant> reply =
      call(kOpticsd, "/com/vorn", kObjectManager, "GetManagedObjects", nullptr,
           G_VARIANT_TYPE("(a{oa{sa{sv}}})"), optics::out(error));
  ASSERT_NE(reply, nullptr) << error->message;
  // The reply is a tuple around the dictionary; its only child is the dictionary of paths.
  optics::Owned<GVariant> objects(g_variant_get_child_value(reply.get(), 0));
  ASSERT_EQ(g_variant_n_children(objects.get()), 2u);
  for (const char *path : {"/com/vorn/Optics0", "/com/vorn/Optics1"}) {
    // The lookup accepts object paths as keys as well as strings, and gives null both for a
    // missing path and for a value of another type.
    optics::Owned<GVariant> interfaces(
        g_variant_lookup_value(objects.get(), path, G_VARIANT_TYPE("a{sa{sv}}")));
    ASSERT_NE(interfaces, nullptr) << path;
    const auto names = sim().members().interfaces(ObjectKind::OpticsdUnit);
    // With the lookup of each name below, an equal count means that the object lists these
    // interfaces and no others.
    EXPECT_EQ(g_variant_n_children(interfaces.get()), names.size()) << path;
    for (const std::string &name : names) {
      optics::Owned<GVariant> listed(
          g_variant_lookup_value(interfaces.get(), name.c_str(), G_VARIANT_TYPE("a{sv}")));
      ASSERT_NE(listed, nullptr) << path << " " << name;
      // Two empty dictionaries would be equal, so the number of properties is first held against
      // the member table.
      EXPECT_EQ(g_variant_n_children(listed.get()),
                sim().members().property_names(ObjectKind::OpticsdUnit, name).size());
      optics::Owned<GVariant> all =
          call(kOpticsd, path, kProperties, "GetAll", g_variant_new("(s)", name.c_str()),
               G_VARIANT_TYPE("(a{sv})"), optics::out(error));
      ASSERT_NE(all, nullptr) << error->message;
      optics::Owned<GVariant> values(g_variant_get_child_value(all.get(), 0));
      // The order of entries counts in this comparison, so both replies must list the properties
      // in the same order.
      EXPECT_TRUE(g_variant_equal(listed.get(), values.get())) << path << " " << name;
    }
  }
  // The units' own values, not defaults.
  optics::Owned<gchar> text(g_variant_print(objects.get(), FALSE));
  const std::string printed = text.get();
  EXPECT_NE(printed.find("'/com/vorn/Optics1': {'com.vorn.DayNight1': "
                         "{'ControllableDayNight': <false>}"),
            std::string::npos)
      << printed;
  // These two look for the values anywhere in the reply, without tying them to a unit. The closing
  // bracket keeps <1.0> from matching inside <10.0>.
  EXPECT_NE(printed.find("'MaxMagnification': <10.0>"), std::string::npos) << printed;
  EXPECT_NE(printed.find("'MaxMagnification': <1.0>"), std::string::npos) << printed;
}

// A path the device lists that names no unit of the model has no values to give.
TEST_F(IntrospectionTest, ManagedObjectBeyondTheModelHasNoProperties) {
  Device device = Device::with_units(1);
  // Sets the listed paths apart from the units: the model has unit 0 only, yet the reply must
  // carry Optics7 as well.
  device.managed_objects = {"/com/vorn/Optics0", "/com/vorn/Optics7"};
  start_sim(device);
  optics::Owned<GError> error;
  optics::Owned<GVariant> reply =
      call(kOpticsd, "/com/vorn", kObjectManager, "GetManagedObjects", nullptr,
           G_VARIANT_TYPE("(a{oa{sa{sv}}})"), optics::out(error));
  ASSERT_NE(reply, nullptr) << error->message;
  optics::Owned<gchar> text(g_variant_print(reply.get(), FALSE));
  const std::string printed = text.get();
  // The unknown path still lists the four interfaces, each with an empty dictionary, rather than
  // dropping out of the reply or failing it.
  EXPECT_NE(printed.find("'/com/vorn/Optics7': {'com.vorn.DayNight1': {}, 'com.vorn.Focus1': "
                         "{}, 'com.vorn.Optics2': {}, 'com.vorn.Zoom1': {}}"),
            std::string::npos)
      << printed;
  // The known unit in the same reply keeps its values, so the missing one does not empty its
  // neighbour.
  EXPECT_NE(printed.find("'/com/vorn/Optics0': {'com.vorn.DayNight1': {'ControllableDayNight': "
                         "<true>}"),
            std::string::npos)
      << printed;
}

// Joins what gdbus spreads out: "in  d magnification" becomes "indmagnification". The GLib test
// for blanks does not depend on the locale.
std::string without_blanks(const std::string &text) {
  std::string out;
  for (char c : text)
    if (!g_ascii_isspace(c)) out += c;
  return out;
}

// The standard tools, run as a developer runs them against the simulator.
class ToolsTest : public IntrospectionTest {
 protected:
  void SetUp() override {
    IntrospectionTest::SetUp();
    Device device = Device::standard(2);
    // Unit 1 gets the other focus interface than unit 0, which lets the tests below check on each
    // channel that only its own one appears.
    device.units[1].focus = FocusKind::Installation;
    start_sim(device);
  }
  // Skips when the tool is missing (./run installs both).
  bool have(const char *program) {
    // Only reports whether the tool is on the PATH. The skip itself stands in each test body,
    // because GTEST_SKIP returns only from the function it is written in.
    optics::Owned<gchar> found(g_find_program_in_path(program));
    return found != nullptr;
  }
  Ran busctl(std::vector<std::string> args) {
    // Puts the program and its options before the caller's words, so {"tree", name} runs as
    // busctl, the bus address, --no-pager, tree, name.
    args.insert(args.begin(), {"busctl", "--address=" + bus_.address(), "--no-pager"});
    // Its tree is drawn with the same glyphs whatever the test's locale.
    return run_program(args, "", {"LC_ALL=C.UTF-8"});
  }
};

TEST_F(ToolsTest, BusctlDrawsTheWholeDevice) {
  if (!have("busctl")) GTEST_SKIP() << "busctl is not installed (Debian's systemd package)";
  Ran ran = busctl({"tree", kOpticsd});
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.out,
            "└─/com\n"
            "  └─/com/vorn\n"
            "    ├─/com/vorn/Optics0\n"
            "    └─/com/vorn/Optics1\n");
  ran = busctl({"tree", "com.vorn.Pixd1.ch1"});
  EXPECT_EQ(ran.status, 0) << ran.err;
  // busctl sorts the children, so FieldOfView comes before Focus here although the daemon's XML
  // lists Focus first, as the PixdChannel case expects.
  EXPECT_EQ(ran.out,
            "└─/com\n"
            "  └─/com/vorn\n"
            "    └─/com/vorn/Pixd1\n"
            "      └─/com/vorn/Pixd1/ch1\n"
            "        ├─/com/vorn/Pixd1/ch1/FieldOfView\n"
            "        └─/com/vorn/Pixd1/ch1/Focus\n");
  EXPECT_EQ(ran.err, "");
}

// busctl introspect shows each registered member with its signatures, and of
// the focus interfaces only the unit's own.
TEST_F(ToolsTest, BusctlIntrospectShowsTheMembers) {
  if (!have("busctl")) GTEST_SKIP() << "busctl is not installed (Debian's systemd package)";
  struct Object {
    const char *destination, *path;
    ObjectKind kind;
    // `absent` names what must not appear anywhere in the tool's output for this object.
    std::vector<std::string> interfaces, absent;
  };
  const std::vector<Object> objects = {
      {kOpticsd,
       "/com/vorn/Optics0",
       ObjectKind::OpticsdUnit,
       {"com.vorn.DayNight1", "com.vorn.Focus1", "com.vorn.Optics2", "com.vorn.Zoom1"},
       {}},
      {kPixd0, "/com/vorn/Pixd1/ch0/Focus", ObjectKind::PixdFocus, {kContinuous}, {kInstallation}},
      {"com.vorn.Pixd1.ch1",
       "/com/vorn/Pixd1/ch1/Focus",
       ObjectKind::PixdFocus,
       {kInstallation},
       {kContinuous}},
      {kPixd0,
       "/com/vorn/Pixd1/ch0/FieldOfView",
       ObjectKind::PixdFieldOfView,
       {"com.vorn.ExtendedProperties", "com.vorn.FieldOfView"},
       {}},
  };
  for (const Object &o : objects) {
    SCOPED_TRACE(o.path);
    Ran ran = busctl({"introspect", o.destination, o.path});
    ASSERT_EQ(ran.status, 0) << ran.err;
    // NAME TYPE SIGNATURE RESULT/VALUE FLAGS, one member a line under its interface.
    std::set<std::string> seen;
    // Members follow the line of their interface, so the name last seen is the owner of each
    // member line until the next interface line.
    std::string interface;
    std::istringstream lines(ran.out);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string name, type, signature, result;
      words >> name >> type >> signature >> result;
      if (type == "interface") {
        interface = name;
        seen.insert(name + " interface");
      }
      if (type == "method") seen.insert(interface + name + " " + signature + " " + result);
      // busctl writes a member's name with a leading dot, so plain joining gives the full name:
      // under com.vorn.Zoom1 the line ".MaxMagnification property d" becomes
      // "com.vorn.Zoom1.MaxMagnification d".
      if (type == "property") seen.insert(interface + name + " " + signature);
    }
    // busctl prints a dash for an empty signature, and `want` has to spell it the same way to
    // match.
    auto types = [](const optics_sim::Args &args) {
      std::string out;
      for (const auto &a : args) out += a.type;
      return out.empty() ? std::string("-") : out;
    };
    std::set<std::string> want;
    for (const std::string &i : o.interfaces) {
      want.insert(i + " interface");
      const InterfaceInfo info = sim().members().describe(o.kind, i);
      for (const auto &m : info.methods)
        want.insert(i + "." + m.name + " " + types(m.in) + " " + types(m.out));
      for (const auto &p : info.properties) want.insert(i + "." + p.name + " " + p.type);
    }
    // Only asks that each wanted entry was seen. The output also holds the standard interfaces,
    // which are not in `want`.
    for (const std::string &w : want) EXPECT_EQ(seen.count(w), 1u) << w << "\n" << ran.out;
    for (const std::string &a : o.absent) EXPECT_EQ(ran.out.find(a), std::string::npos) << ran.out;
    EXPECT_NE(ran.out.find("org.freedesktop.DBus.Peer"), std::string::npos) << ran.out;
  }
}

// gdbus introspect lists the methods with their arguments and the properties
// with their values, from the root down.
TEST_F(ToolsTest, GdbusIntrospectShowsTheMembers) {
  if (!have("gdbus")) GTEST_SKIP() << "gdbus is not installed (Debian's libglib2.0-bin)";
  // The bus address goes to run_program() here, while busctl() gives it as an option and leaves
  // that argument empty.
  Ran ran = run_program(
      {"gdbus", "introspect", "--system", "--dest", kOpticsd, "--object-path", "/com/vorn/Optics0"},
      bus_.address());
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::string &out = ran.out;
  for (const std::string &name : sim().members().interfaces(ObjectKind::OpticsdUnit)) {
    SCOPED_TRACE(name);
    // The blank and the brace after the name keep a longer interface name with the same beginning
    // from matching.
    const size_t begin = out.find("interface " + name + " {");
    ASSERT_NE(begin, std::string::npos) << out;
    // Cuts out this interface alone, up to the first "};" after its start, so a member shown under
    // another interface cannot satisfy the checks.
    const std::string block = out.substr(begin, out.find("};", begin) - begin);
    // gdbus spreads the arguments over lines; without blanks, each reads "inTYPENAME".
    const std::string compact = without_blanks(block);
    const InterfaceInfo info = sim().members().describe(ObjectKind::OpticsdUnit, name);
    for (const auto &m : info.methods) {
      std::string shown = m.name + "(";
      for (const auto &a : m.in) shown += "in" + a.type + a.name + ",";
      for (const auto &a : m.out) shown += "out" + a.type + a.name + ",";
      // Drops the comma after the last argument. Without arguments the text still ends in the
      // opening parenthesis and stays as it is. One argument gives
      // "SetMagnification(indmagnification" before the closing part is added.
      if (shown.back() == ',') shown.pop_back();
      EXPECT_NE(compact.find(shown + ");"), std::string::npos) << shown << "\n" << block;
    }
    // Searched in the text with its blanks, as a property takes one line, such as "readonly d
    // MaxMagnification = 10.0;". The trailing " = " asks for a value to be shown without comparing
    // it.
    for (const auto &p : info.properties)
      EXPECT_NE(block.find(std::string(p.writable ? "readwrite " : "readonly ") + p.type + " " +
                           p.name + " = "),
                std::string::npos)
          << p.name << "\n"
          << block;
  }
  // The two blanks after "in" are how gdbus lines it up with "out".
  EXPECT_NE(out.find("SetMagnification(in  d magnification);"), std::string::npos) << out;
  EXPECT_NE(out.find("readonly d MaxMagnification = 10.0;"), std::string::npos) << out;

  // Starting at the root with --recurse makes gdbus find each object through the child names
  // alone, so a node missing from its parent's XML would be missing here.
  ran = run_program({"gdbus", "introspect", "--system", "--dest", "com.vorn.Pixd1.ch1",
                     "--object-path", "/", "--recurse"},
                    bus_.address());
  ASSERT_EQ(ran.status, 0) << ran.err;
  for (const char *node : {"node / {", "node /com {", "node /com/vorn {", "node /com/vorn/Pixd1 {",
                           "node /com/vorn/Pixd1/ch1 {", "node /com/vorn/Pixd1/ch1/Focus {",
                           "node /com/vorn/Pixd1/ch1/FieldOfView {"})
    EXPECT_NE(ran.out.find(node), std::string::npos) << node << "\n" << ran.out;
  EXPECT_NE(ran.out.find("readwrite (dddd) FocusWindow = (0.0, 0.0, 1.0, 1.0);"), std::string::npos)
      << ran.out;
  // Unit 1 has installation focus, so the other interface must not appear anywhere in its daemon's
  // tree.
  EXPECT_EQ(ran.out.find(kContinuous), std::string::npos) << ran.out;
}

}  // namespace
