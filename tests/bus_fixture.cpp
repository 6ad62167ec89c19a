#include "bus_fixture.h"

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>

namespace optics_test {

bool PrivateBus::start() {
  GError *error = nullptr;
  GSubprocessLauncher *launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  // The bus goes down with the test process, also when a test aborts.
  g_subprocess_launcher_set_child_setup(
      launcher, [](gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }, nullptr, nullptr);
  daemon_ = g_subprocess_launcher_spawn(launcher, &error, "dbus-daemon",
                                        "--config-file=" OPTICS_TESTS_DIR "/bus.conf", "--nofork",
                                        "--print-address=1", nullptr);
  g_object_unref(launcher);
  if (daemon_ == nullptr) {
    ADD_FAILURE() << "dbus-daemon: " << error->message;
    g_error_free(error);
    return false;
  }
  GDataInputStream *out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon_));
  gchar *line = g_data_input_stream_read_line(out, nullptr, nullptr, &error);
  g_object_unref(out);
  if (line == nullptr) {
    ADD_FAILURE() << "dbus-daemon printed no address";
    g_clear_error(&error);
    return false;
  }
  address_ = line;
  g_free(line);
  return true;
}

void PrivateBus::stop() {
  if (daemon_ == nullptr) return;
  g_subprocess_send_signal(daemon_, SIGTERM);
  g_subprocess_wait(daemon_, nullptr, nullptr);
  g_clear_object(&daemon_);
}

void BusTest::SetUp() {
  ASSERT_TRUE(bus_.start());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_.address().c_str(), 1);
  GError *error = nullptr;
  held_bus_ = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  ASSERT_NE(held_bus_, nullptr) << error->message;
}

optics_sim::Simulator &BusTest::start_sim(optics_sim::Device device) {
  sim_ = std::make_unique<optics_sim::Simulator>(std::move(device));
  GError *error = nullptr;
  if (!sim_->start(bus_.address(), &error)) {
    ADD_FAILURE() << "simulator: " << (error ? error->message : "?");
    g_clear_error(&error);
  }
  return *sim_;
}

bool BusTest::release_bus() {
  if (held_bus_ == nullptr) return true;
  GDBusConnection *watched = held_bus_;
  g_object_add_weak_pointer(G_OBJECT(watched), reinterpret_cast<gpointer *>(&watched));
  g_clear_object(&held_bus_);
  // GDBus's worker may drop a transient reference of its own a moment later.
  for (int i = 0; i < 500 && g_atomic_pointer_get(&watched) != nullptr; i++) g_usleep(10000);
  return g_atomic_pointer_get(&watched) == nullptr;
}

void BusTest::use_dead_bus() {
  ASSERT_TRUE(release_bus());
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/liboptics-test-socket", 1);
}

void BusTest::TearDown() {
  // The simulator goes first, then our reference to the shared connection,
  // and the bus last, so no live shared connection sees its bus vanish.
  if (sim_) sim_->stop();
  sim_.reset();
  g_clear_object(&held_bus_);
  bus_.stop();
}

::testing::AssertionResult IsOpticsError(GError *error, int code, const std::string &message) {
  if (error == nullptr) return ::testing::AssertionFailure() << "no error set";
  if (error->domain != g_quark_from_static_string("liboptics-error-quark") ||
      error->code != code || message != error->message)
    return ::testing::AssertionFailure()
           << "got " << g_quark_to_string(error->domain) << " " << error->code << " \""
           << error->message << "\", want " << code << " \"" << message << "\"";
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult IsOpticsErrorPrefix(GError *error, int code,
                                               const std::string &prefix) {
  if (error == nullptr) return ::testing::AssertionFailure() << "no error set";
  if (error->domain != g_quark_from_static_string("liboptics-error-quark") ||
      error->code != code || std::string(error->message).rfind(prefix, 0) != 0)
    return ::testing::AssertionFailure()
           << "got " << g_quark_to_string(error->domain) << " " << error->code << " \""
           << error->message << "\", want " << code << " \"" << prefix << "...\"";
  return ::testing::AssertionSuccess();
}

}  // namespace optics_test
