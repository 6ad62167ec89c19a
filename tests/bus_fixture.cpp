// SPDX-License-Identifier: LGPL-2.1-or-later
#include "bus_fixture.h"

#include <cstdlib>

namespace optics_test {

// Gives each test a bus, a simulator on it and ways to see what went over the wire, and turns
// GErrors into readable assertions. SetUp exports the private bus's address before it opens the
// shared connection, because GLib reads the variable when it connects. The monitor's filter
// appends to a list from GDBus's worker thread, under the same lock that test threads take to copy
// or clear it. Some helpers only record a failure and go on, so a caller must not take their
// return as proof of success.
bool PrivateBus::start() {
  optics::Owned<GError> error;
  if (optics_sim::PrivateBus::start(OPTICS_TESTS_DIR "/bus.conf", optics::out(error))) return true;
  ADD_FAILURE() << "dbus-daemon: " << error->message;
  return false;
}

void BusTest::SetUp() {
  ASSERT_TRUE(bus_.start());
  // The 1 overwrites an older value, such as the dead address that use_dead_bus leaves set.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
  optics::Owned<GError> error;
  // GLib shares one connection per bus type while a reference lives, so system-bus users in this
  // process get this same object.
  held_bus_.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, optics::out(error)));
  ASSERT_NE(held_bus_, nullptr) << error->message;
}

// The reference stays good until the next start_sim or TearDown. A failed start is recorded
// without ending the test.
optics_sim::Simulator &BusTest::start_sim(optics_sim::Device device) {
  sim_ = std::make_unique<optics_sim::Simulator>(std::move(device));
  optics::Owned<GError> error;
  if (!sim_->start(bus_.address(), optics::out(error)))
    ADD_FAILURE() << "simulator: " << (error ? error->message : "?");
  return *sim_;
}

bool BusTest::release_bus() {
  if (held_bus_ == nullptr) return true;
  GDBusConnection *watched = held_bus_.get();
  // The weak pointer holds no reference; GObject nulls it when the connection goes. It is
  // registered before the reset, after which the object may no longer exist.
  g_object_add_weak_pointer(G_OBJECT(watched), reinterpret_cast<gpointer *>(&watched));
  held_bus_.reset();
  // GDBus's worker may drop a transient reference of its own a moment later.
  return poll_until([&] { return g_atomic_pointer_get(&watched) == nullptr; });
}

void BusTest::use_dead_bus() {
  // The release comes first: while the shared connection lives, GLib hands it out again and never
  // looks at the new address.
  ASSERT_TRUE(release_bus());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/liboptics-test-socket", 1);
}

void BusTest::TearDown() {
  // The simulator goes first, then our reference to the shared connection,
  // and the bus last, so no live shared connection sees its bus vanish.
  if (sim_) sim_->stop();
  // Connections from g_bus_get_sync by default end the process when the bus closes them, which is
  // why the order here matters.
  sim_.reset();
  held_bus_.reset();
  bus_.stop();
}

namespace {

// "OPTICS_ERROR_INTERNAL (3)": a failure names the code as the tests write it.
std::string code_name(gint code) {
  // Stays in place for a number outside the list: 0 reads "not an OpticsError (0)".
  const char *name = "not an OpticsError";
  switch (static_cast<OpticsError>(code)) {
// Case label and text come from one argument, so they cannot drift apart.
#define OPTICS_TEST_CODE(c) \
  case c:                   \
    name = #c;              \
    break;
    OPTICS_TEST_CODE(OPTICS_ERROR_DBUS_CONNECTION)
    OPTICS_TEST_CODE(OPTICS_ERROR_DBUS_CALL)
    OPTICS_TEST_CODE(OPTICS_ERROR_INTERNAL)
    OPTICS_TEST_CODE(OPTICS_ERROR_RESET_POSITIONS)
    OPTICS_TEST_CODE(OPTICS_ERROR_SET_FOCUS)
    OPTICS_TEST_CODE(OPTICS_ERROR_SET_DIOPTRE)
    OPTICS_TEST_CODE(OPTICS_ERROR_INVALID_PARAMETER)
    OPTICS_TEST_CODE(OPTICS_ERROR_NOT_SUPPORTED)
    OPTICS_TEST_CODE(OPTICS_ERROR_UNEXPECTED_RETURN)
    OPTICS_TEST_CODE(OPTICS_ERROR_SET_FOCUS_NEAR_LIMIT)
    OPTICS_TEST_CODE(OPTICS_ERROR_SET_FOCUS_FAR_LIMIT)
#undef OPTICS_TEST_CODE
  }
  return std::string(name) + " (" + std::to_string(code) + ")";
}

}  // namespace

::testing::AssertionResult IsOpticsError(GError *error, OpticsError code,
                                         const std::string &message) {
  if (error == nullptr) return ::testing::AssertionFailure() << "no error set";
  if (error->domain != g_quark_from_static_string("liboptics-error-quark") ||
      error->code != code || message != error->message)
    return ::testing::AssertionFailure()
           << "got " << g_quark_to_string(error->domain) << " " << code_name(error->code)
           << " \"" << error->message << "\", want " << code_name(code) << " \"" << message
           << "\"";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsOpticsErrorPrefix(GError *error, OpticsError code,
                                               const std::string &prefix) {
  if (error == nullptr) return ::testing::AssertionFailure() << "no error set";
  // rfind from position 0 can match only at the start, so text in the middle of the message does
  // not count.
  if (error->domain != g_quark_from_static_string("liboptics-error-quark") ||
      error->code != code || std::string(error->message).rfind(prefix, 0) != 0)
    return ::testing::AssertionFailure()
           << "got " << g_quark_to_string(error->domain) << " " << code_name(error->code)
           << " \"" << error->message << "\", want " << code_name(code) << " \"" << prefix
           << "...\"";
  return ::testing::AssertionSuccess();
}

// Opens an unshared connection, so it neither replaces nor keeps alive the one release_bus waits
// for. The message-bus flag makes GDBus say Hello, which a bus demands before other calls.
optics::Owned<GDBusConnection> connect_to(const std::string &address, GError **error) {
  return optics::Owned<GDBusConnection>(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error));
}

BusMonitor::BusMonitor(const std::string &address, const char *rule) {
  optics::Owned<GError> e;
  monitor_ = connect_to(address, optics::out(e));
  // monitor_ stays null after a failure, and stop and calls both allow for that.
  if (!monitor_) {
    ADD_FAILURE() << "monitor: " << e->message;
    return;
  }
  // Installed before BecomeMonitor, so that the first copied call already meets the filter. GDBus
  // keeps the raw this pointer.
  filter_ = g_dbus_connection_add_filter(monitor_.get(), filter, this, nullptr);
  const gchar *rules[] = {rule, nullptr};
  optics::Owned<GVariant>(g_dbus_connection_call_sync(
      monitor_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus",
      "org.freedesktop.DBus.Monitoring", "BecomeMonitor", g_variant_new("(^asu)", rules, 0u),
      nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, optics::out(e)));
  if (e) ADD_FAILURE() << "BecomeMonitor: " << e->message;
}

void BusMonitor::stop() {
  // Makes a second stop harmless, as when the destructor follows an explicit one.
  if (!monitor_) return;
  g_dbus_connection_remove_filter(monitor_.get(), filter_);
  g_dbus_connection_close_sync(monitor_.get(), nullptr, nullptr);
  monitor_.reset();
}

std::vector<BusMonitor::Call> BusMonitor::calls() {
  if (monitor_)
    optics::Owned<GVariant>(g_dbus_connection_call_sync(
        monitor_.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "GetId", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr));
  std::lock_guard<std::mutex> hold(lock_);
  // Returns a copy, so the caller can walk it while the worker goes on appending.
  return calls_;
}

// Leaves seen_ alone: after three calls, a clear and one more call, seen() gives 4 while the list
// holds one.
void BusMonitor::clear() {
  std::lock_guard<std::mutex> hold(lock_);
  calls_.clear();
}

// In GDBus's worker thread; the copies are dropped, everything else passes.
GDBusMessage *BusMonitor::filter(GDBusConnection *, GDBusMessage *message, gboolean incoming,
                                 gpointer self) {
  // Replies must pass, or the constructor's own synchronous call would never get its answer.
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_METHOD_CALL)
    return message;
  auto *m = static_cast<BusMonitor *>(self);
  // The member may be null, which std::string cannot be built from. A call of Stop without
  // arguments is stored as "Stop" and "".
  Call call{g_dbus_message_get_member(message) ? g_dbus_message_get_member(message) : "", ""};
  GVariant *body = g_dbus_message_get_body(message);
  if (body != nullptr && g_variant_n_children(body) > 0) {
    optics::Owned<GVariant> first(g_variant_get_child_value(body, 0));
    if (g_variant_is_of_type(first.get(), G_VARIANT_TYPE_STRING))
      call.argument = g_variant_get_string(first.get(), nullptr);
  }
  {
    std::lock_guard<std::mutex> hold(m->lock_);
    m->calls_.push_back(std::move(call));
  }
  // Counted after the push, so a thread that sees the new count finds the call already listed,
  // unless it was cleared.
  g_atomic_int_inc(&m->seen_);
  g_object_unref(message);  // the filter owns what it is handed
  // Null ends the dispatch; otherwise GDBus would answer the copied call with an error for an
  // object it does not export.
  return nullptr;
}

}  // namespace optics_test
