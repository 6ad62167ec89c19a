// SPDX-License-Identifier: LGPL-2.1-or-later
// The debug log: off by default; with G_MESSAGES_DEBUG=liboptics one
// structured record per exchange (daemon, path, interface.member, time,
// outcome), and records of the connects and cache fills, in the domain
// "liboptics".
#include <map>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;

namespace {

using Record = std::map<std::string, std::string>;

// The list lives as long as the process and nothing here empties it. The counts in the tests below
// therefore hold when a test starts in a process where no earlier test has logged.
std::vector<Record> &records() {
  static std::vector<Record> all;
  return all;
}

// Keeps the library's records; everything else goes to GLib's own writer.
GLogWriterOutput keep(GLogLevelFlags level, const GLogField *fields, gsize n, gpointer) {
  Record r;
  // In GLib's structured logging a negative length marks a NUL-terminated string. A field with an
  // explicit length may hold arbitrary bytes, so it is left out of the record rather than read as
  // text.
  for (gsize i = 0; i < n; i++)
    if (fields[i].length < 0) r[fields[i].key] = static_cast<const char *>(fields[i].value);
  // operator[] yields an empty string when the message carries no domain, so such a message also
  // goes to the default writer.
  if (r["GLIB_DOMAIN"] != "liboptics") return g_log_writer_default(level, fields, n, nullptr);
  records().push_back(r);
  return G_LOG_WRITER_HANDLED;
}

// Keeps the order of arrival, which lets the caller pair record i with call i. A library record
// without OPTICS_EVENT makes at() throw and so fails the test.
std::vector<Record> of_event(const std::string &event) {
  std::vector<Record> out;
  for (const Record &r : records())
    if (r.at("OPTICS_EVENT") == event) out.push_back(r);
  return out;
}

class DebugLogTest : public BusTest {
 protected:
  // The writer goes in before the bus and the simulator start, so library records written during
  // the set-up are kept too. GLib takes one writer function per process.
  void SetUp() override {
    g_log_set_writer_func(keep, nullptr, nullptr);
    BusTest::SetUp();
    start_sim(Device::with_units(2));
  }
};

// Builds the text expected in OPTICS_MEMBER. A property read adds the property after a blank: Get
// of ControllableZoom gives "org.freedesktop.DBus.Properties.Get com.vorn.Zoom1.ControllableZoom".
std::string member_of(const optics_sim::Call &c) {
  std::string m = c.interface + "." + c.member;
  if (!c.prop_name.empty()) m += " " + c.prop_interface + "." + c.prop_name;
  return m;
}

TEST_F(DebugLogTest, EachExchangeIsOneRecordWithItsFields) {
  g_setenv("G_MESSAGES_DEBUG", "liboptics", TRUE);
  sim().script(kGetMagnification, {Answer::error("com.vorn.Error.Busy", "busy")});
  ErrorSlot err;
  double zoom = 0;
  EXPECT_FALSE(optics_get_zoom(0, &zoom, &err));
  const auto calls = sim().calls();
  const auto exchanges = of_event("exchange");
  // Fatal on a mismatch, because the loop indexes both lists with the same i.
  ASSERT_EQ(exchanges.size(), calls.size());
  for (size_t i = 0; i < calls.size(); i++) {
    SCOPED_TRACE(calls[i].member);
    EXPECT_EQ(exchanges[i].at("OPTICS_DAEMON"), calls[i].destination);
    EXPECT_EQ(exchanges[i].at("OPTICS_PATH"), calls[i].path);
    EXPECT_EQ(exchanges[i].at("OPTICS_MEMBER"), member_of(calls[i]));
    EXPECT_EQ(exchanges[i].at("PRIORITY"), "7");
    const std::string us = exchanges[i].at("OPTICS_DURATION_US");
    EXPECT_EQ(us.find_first_not_of("0123456789"), std::string::npos) << us;
    // The scripted error answers GetMagnification, the last call of the zoom read. The discovery
    // and capability calls before it must therefore end in "reply".
    EXPECT_EQ(exchanges[i].at("OPTICS_OUTCOME"),
              i + 1 < calls.size() ? "reply" : "GDBus.Error:com.vorn.Error.Busy: busy");
  }
  std::vector<std::string> fills;
  for (const Record &r : of_event("cache-fill")) fills.push_back(r.at("MESSAGE"));
  EXPECT_EQ(fills, (std::vector<std::string>{"2 units found by the optics daemon's object manager",
                                             "capabilities of unit 0: zoom yes, focus continuous",
                                             "maximum magnification of unit 0: 10 (was 0)"}));
}

// The pair writes the same records as the blocking function, once each.
TEST_F(DebugLogTest, AsynchronousExchangesAreRecordedAlike) {
  g_setenv("G_MESSAGES_DEBUG", "liboptics", TRUE);
  optics::Owned<GMainContext> context(g_main_context_new());
  // An asynchronous call completes in the context that is thread-default when it starts. The push
  // has to come before the call, or iterating this context would not run the callback.
  g_main_context_push_thread_default(context.get());
  bool done = false;
  optics_get_fov_limits_async(
      0, nullptr,
      [](GObject *, GAsyncResult *r, gpointer data) {
        double a, b, c, d;
        ErrorSlot e;
        EXPECT_TRUE(optics_get_fov_limits_finish(r, &a, &b, &c, &d, &e));
        *static_cast<bool *>(data) = true;
      },
      &done);
  while (!done) g_main_context_iteration(context.get(), TRUE);
  g_main_context_pop_thread_default(context.get());
  const auto calls = sim().calls();
  const auto exchanges = of_event("exchange");
  ASSERT_EQ(exchanges.size(), calls.size());
  EXPECT_EQ(exchanges.back().at("OPTICS_MEMBER"), "com.vorn.ExtendedProperties.GetMany");
  EXPECT_EQ(exchanges.back().at("OPTICS_PATH"), "/com/vorn/Pixd1/ch0/FieldOfView");
  EXPECT_EQ(exchanges.back().at("OPTICS_OUTCOME"), "reply");
  // The library's first wait for a connection finds the one the fixture holds.
  const auto connects = of_event("connect");
  ASSERT_EQ(connects.size(), 1u);
  const std::string held = g_dbus_connection_get_unique_name(held_bus_.get());
  EXPECT_NE(connects[0].at("MESSAGE").find(" as " + held + " "), std::string::npos)
      << connects[0].at("MESSAGE");
}

TEST_F(DebugLogTest, OffUnlessAsked) {
  g_unsetenv("G_MESSAGES_DEBUG");
  ErrorSlot err;
  double zoom = 0;
  EXPECT_TRUE(optics_get_zoom(0, &zoom, &err));
  // Proves that there was traffic to record, so the empty list below means logging was off.
  EXPECT_FALSE(sim().calls().empty());
  EXPECT_TRUE(records().empty());
}

}  // namespace
