// optics-sim: the device simulator as a program, for development without a camera.
#include <glib-unix.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "simulator.h"

namespace {

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop *>(loop));
  return G_SOURCE_REMOVE;
}

// Starts a dbus-daemon of our own and returns its address.
GSubprocess *start_private_bus(std::string *address, GError **error) {
  GSubprocess *daemon = g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE), error, "dbus-daemon",
                                         "--session", "--nofork", "--print-address=1", nullptr);
  if (daemon == nullptr) return nullptr;
  GDataInputStream *out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon));
  gchar *line = g_data_input_stream_read_line(out, nullptr, nullptr, error);
  g_object_unref(out);
  if (line == nullptr) {
    g_subprocess_force_exit(daemon);
    g_object_unref(daemon);
    return nullptr;
  }
  *address = line;
  g_free(line);
  return daemon;
}

}  // namespace

int main(int argc, char **argv) {
  gboolean private_bus = FALSE, instant = FALSE;
  gchar *address_arg = nullptr;
  gint units = 2;
  GOptionEntry entries[] = {
      {"private", 0, 0, G_OPTION_ARG_NONE, &private_bus, "Start a bus of its own and print its address", nullptr},
      {"address", 0, 0, G_OPTION_ARG_STRING, &address_arg, "Serve on the bus at ADDR", "ADDR"},
      {"units", 0, 0, G_OPTION_ARG_INT, &units, "Number of optics units (default 2)", "N"},
      {"instant", 0, 0, G_OPTION_ARG_NONE, &instant, "Make every change immediate", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  GOptionContext *options = g_option_context_new("- simulated camera optics on D-Bus");
  g_option_context_add_main_entries(options, entries, nullptr);
  GError *error = nullptr;
  if (!g_option_context_parse(options, &argc, &argv, &error)) {
    fprintf(stderr, "optics-sim: %s\n", error->message);
    return 2;
  }
  g_option_context_free(options);
  if (private_bus == (address_arg != nullptr) || units < 1 || units > 10) {
    fprintf(stderr, "optics-sim: give exactly one of --private and --address, and 1 to 10 units\n");
    return 2;
  }

  std::string address = address_arg ? address_arg : "";
  GSubprocess *daemon = nullptr;
  if (private_bus && (daemon = start_private_bus(&address, &error)) == nullptr) {
    fprintf(stderr, "optics-sim: cannot start dbus-daemon: %s\n", error->message);
    return 1;
  }

  optics_sim::Device device = optics_sim::Device::standard(static_cast<size_t>(units));
  device.instant = instant;
  optics_sim::Simulator sim(std::move(device));
  int status = 0;
  if (!sim.start(address, &error)) {
    fprintf(stderr, "optics-sim: %s\n", error->message);
    status = 1;
  } else {
    printf("DBUS_SYSTEM_BUS_ADDRESS=%s\n", address.c_str());
    fflush(stdout);
    GMainLoop *loop = g_main_loop_new(nullptr, FALSE);
    g_unix_signal_add(SIGINT, quit_loop, loop);
    g_unix_signal_add(SIGTERM, quit_loop, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
  }
  sim.stop();
  if (daemon != nullptr) {
    g_subprocess_send_signal(daemon, SIGTERM);
    g_subprocess_wait(daemon, nullptr, nullptr);
    g_object_unref(daemon);
  }
  g_clear_error(&error);
  g_free(address_arg);
  return status;
}
