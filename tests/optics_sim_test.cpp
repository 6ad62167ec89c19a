// optics-sim as a program: its command line, its bus, its device file, its call log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bus_fixture.h"
#include "programs.h"

using namespace optics_test;

namespace {

// A connection of the test's own (not the shared one), to ask the simulator directly.
class Client {
 public:
  explicit Client(const std::string &address) {
    g_autoptr(GError) error = nullptr;
    connection_ = g_dbus_connection_new_for_address_sync(
        address.c_str(),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    if (connection_ == nullptr) ADD_FAILURE() << address << ": " << error->message;
  }
  ~Client() {
    if (connection_ == nullptr) return;
    g_dbus_connection_close_sync(connection_, nullptr, nullptr);
    g_object_unref(connection_);
  }
  std::string name() const { return g_dbus_connection_get_unique_name(connection_); }
  // The reply printed, or "error: ..." with the error's message.
  std::string call(const char *destination, const char *path, const char *interface,
                   const char *member, GVariant *params = nullptr) {
    if (connection_ == nullptr) return "no connection";
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) reply =
        g_dbus_connection_call_sync(connection_, destination, path, interface, member, params,
                                    nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (reply == nullptr) return std::string("error: ") + error->message;
    g_autofree gchar *text = g_variant_print(reply, FALSE);
    return text;
  }
  std::string get(const char *destination, const char *path, const char *interface,
                  const char *property) {
    return call(destination, path, "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", interface, property));
  }

 private:
  GDBusConnection *connection_ = nullptr;
};

struct UsageCase {
  const char *name;
  std::vector<std::string> args;
  const char *message;
};

void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }

class SimUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(SimUsageTest, RefusesWithStatusTwo) {
  std::vector<std::string> argv{OPTICS_SIM_FILE};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  Ran ran = run_program(argv, "");
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            std::string("optics-sim: ") + GetParam().message + "\nTry 'optics-sim --help'.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SimUsageTest,
    ::testing::Values(UsageCase{"NoBus", {}, "give one of --private and --address"},
                      UsageCase{"TwoBuses",
                                {"--private", "--address", "unix:path=/x"},
                                "give one of --private and --address"},
                      UsageCase{"UnitsAndConfig",
                                {"--private", "--units", "3", "--config", "x.conf"},
                                "give --units or --config, not both"},
                      UsageCase{
                          "TooManyUnits", {"--private", "--units", "11"}, "--units takes 1 to 10"},
                      UsageCase{"NoUnits", {"--private", "--units=-1"}, "--units takes 1 to 10"},
                      UsageCase{"Argument", {"--private", "extra"}, "unexpected argument 'extra'"},
                      UsageCase{"UnknownOption", {"--bogus"}, "Unknown option --bogus"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimProgram, BadDeviceFileIsToldWithItsLine) {
  TempFile conf("[Unit 0]\nZoomSpeed=2\n");
  Ran ran = run_program({OPTICS_SIM_FILE, "--private", "--config", conf.path()}, "");
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "optics-sim: " + conf.path() +
                         ":2: invalid ZoomSpeed '2': expected a number from 0 to 1\n");

  ran = run_program({OPTICS_SIM_FILE, "--private", "--config", "/nonexistent/x.conf"}, "");
  EXPECT_EQ(ran.status, 2);
  EXPECT_NE(ran.err.find("/nonexistent/x.conf"), std::string::npos) << ran.err;
}

TEST(SimProgram, PrintConfigWritesTheDevice) {
  Ran ran = run_program({OPTICS_SIM_FILE, "--print-config", "--units", "3"}, "");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  EXPECT_NE(ran.out.find("\n[Unit 2]\n"), std::string::npos);
  EXPECT_EQ(ran.out.find("[Unit 3]"), std::string::npos);
  // What it prints is a device file it serves again.
  TempFile conf(ran.out);
  Ran again = run_program({OPTICS_SIM_FILE, "--print-config", "--config", conf.path()}, "");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, ran.out);
}

TEST(SimProgram, HelpTellsTheOptions) {
  Ran ran = run_program({OPTICS_SIM_FILE, "--help"}, "");
  EXPECT_EQ(ran.status, 0);
  for (const char *option : {"--private", "--address=ADDR", "--units=N", "--config=FILE",
                             "--instant", "--log", "--print-config"})
    EXPECT_NE(ran.out.find(option), std::string::npos) << option;
}

TEST(SimProgram, PrivateBusServesUntilSignalledAndGoesWithIt) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--private", "--instant"})) << sim.first_line() << sim.err();
  EXPECT_EQ(sim.first_line().rfind("DBUS_SYSTEM_BUS_ADDRESS=unix:", 0), 0u);
  {
    Client client(sim.address());
    EXPECT_EQ(client.call("com.vorn.Optics2", "/com/vorn", "org.freedesktop.DBus.ObjectManager",
                          "GetManagedObjects")
                      .find("'/com/vorn/Optics1'") != std::string::npos,
              true);
    EXPECT_EQ(
        client.get("com.vorn.Optics2", "/com/vorn/Optics1", "com.vorn.Zoom1", "ControllableZoom"),
        "(<false>,)");
  }
  EXPECT_EQ(sim.err(), "");  // no log unless asked
  EXPECT_EQ(sim.stop(), 0);
  g_autoptr(GError) error = nullptr;
  g_autoptr(GDBusConnection) gone = g_dbus_connection_new_for_address_sync(
      sim.address().c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  EXPECT_EQ(gone, nullptr) << "the bus outlived optics-sim";
}

TEST(SimProgram, ServesTheDeviceFileOnAGivenBusAndLogsEachCall) {
  PrivateBus bus;
  ASSERT_TRUE(bus.start());
  TempFile conf(
      "[Unit 0]\n"
      "[Unit 1]\nFocusMode=none\n"
      "[Unit 2]\nZoomControllable=false\n");
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--address", bus.address(), "--config", conf.path(), "--log"}))
      << sim.err();
  EXPECT_EQ(sim.address(), bus.address());
  std::string me;
  {
    Client client(bus.address());
    me = client.name();
    std::string objects = client.call("com.vorn.Optics2", "/com/vorn",
                                      "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
    EXPECT_NE(objects.find("'/com/vorn/Optics2'"), std::string::npos) << objects;
    EXPECT_EQ(objects.find("'/com/vorn/Optics3'"), std::string::npos) << objects;
    EXPECT_EQ(
        client.get("com.vorn.Optics2", "/com/vorn/Optics2", "com.vorn.Zoom1", "ControllableZoom"),
        "(<false>,)");
    std::string xml = client.call("com.vorn.Pixd1.ch1", "/com/vorn/Pixd1/ch1/Focus",
                                  "org.freedesktop.DBus.Introspectable", "Introspect");
    EXPECT_EQ(xml.find("com.vorn.ContinuousFocus"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("com.vorn.InstallationFocus"), std::string::npos) << xml;
  }
  EXPECT_EQ(
      sim.calls(),
      (std::vector<std::string>{
          "com.vorn.Optics2 /com/vorn org.freedesktop.DBus.ObjectManager.GetManagedObjects ()",
          "com.vorn.Optics2 /com/vorn/Optics2 org.freedesktop.DBus.Properties.Get "
          "('com.vorn.Zoom1', 'ControllableZoom')",
          "com.vorn.Pixd1.ch1 /com/vorn/Pixd1/ch1/Focus "
          "org.freedesktop.DBus.Introspectable.Introspect ()"}));
  EXPECT_EQ(sim.senders(), std::vector<std::string>{me});
  EXPECT_EQ(sim.stop(), 0);
}

}  // namespace
