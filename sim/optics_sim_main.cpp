// optics-sim: the device simulator as a program, for development without a camera.
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "device_config.h"
#include "simulator.h"

namespace {

constexpr int kMaxUnits = 10;

const char kDescription[] =
    "Serves a simulated camera: the optics daemon (com.vorn.Optics2) and one image daemon\n"
    "(com.vorn.Pixd1.chN) per optics unit. It prints one line, DBUS_SYSTEM_BUS_ADDRESS=...,\n"
    "once it serves, and runs until SIGINT or SIGTERM.\n"
    "\n"
    "The built-in device has two units: a zoom lens with continuous focus and a fixed lens\n"
    "with installation focus; --units N gives one zoom lens and N-1 fixed lenses. A device\n"
    "file (--config) describes each unit in a group [Unit N]; --print-config writes the\n"
    "current device in that form, every key with its meaning, as a starting point.\n"
    "\n"
    "Exit status: 0 after a signal, 1 when the bus or the names cannot be had, 2 for a\n"
    "usage error or a bad device file.";

// Stays installed until the end, so a second signal is still ours.
gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop *>(loop));
  return G_SOURCE_CONTINUE;
}

// The bus we started goes down with us, however we end.
void die_with_parent(gpointer) { prctl(PR_SET_PDEATHSIG, SIGTERM); }

// Starts a dbus-daemon of our own and returns it with its address.
GSubprocess *start_private_bus(std::string *address, GError **error) {
  g_autoptr(GSubprocessLauncher) launcher = g_subprocess_launcher_new(static_cast<GSubprocessFlags>(
      G_SUBPROCESS_FLAGS_STDOUT_PIPE | G_SUBPROCESS_FLAGS_STDERR_SILENCE));
  g_subprocess_launcher_set_child_setup(launcher, die_with_parent, nullptr, nullptr);
  GSubprocess *daemon = g_subprocess_launcher_spawn(launcher, error, "dbus-daemon", "--session",
                                                    "--nofork", "--print-address=1", nullptr);
  if (daemon == nullptr) return nullptr;
  g_autoptr(GDataInputStream) out = g_data_input_stream_new(g_subprocess_get_stdout_pipe(daemon));
  g_autofree gchar *line = g_data_input_stream_read_line(out, nullptr, nullptr, error);
  if (line == nullptr) {
    if (error != nullptr && *error == nullptr)
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "it printed no address");
    g_subprocess_force_exit(daemon);
    g_object_unref(daemon);
    return nullptr;
  }
  *address = line;
  return daemon;
}

// One line per call as the simulator receives it: sender, destination,
// object path, interface.member, the arguments in GVariant text form.
void log_call(const optics_sim::Call &c) {
  std::string what = c.interface + "." + c.member;
  fprintf(stderr, "%s %s %s %s %s\n", c.sender.c_str(), c.destination.c_str(), c.path.c_str(),
          what.c_str(), c.params_text.c_str());
  fflush(stderr);
}

struct Quit {
  GMainLoop *loop;
  bool bus_lost = false;
};

void on_bus_exit(GObject *, GAsyncResult *, gpointer data) {
  auto *quit = static_cast<Quit *>(data);
  quit->bus_lost = true;
  g_main_loop_quit(quit->loop);
}

int usage_error(const std::string &message) {
  fprintf(stderr, "optics-sim: %s\nTry 'optics-sim --help'.\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char **argv) {
  gboolean private_bus = FALSE, instant = FALSE, log = FALSE, print_config = FALSE;
  g_autofree gchar *address_arg = nullptr;
  g_autofree gchar *config_arg = nullptr;
  gint units = 0;
  GOptionEntry entries[] = {
      {"private", 0, 0, G_OPTION_ARG_NONE, &private_bus,
       "Start a bus of its own, and stop it at the end", nullptr},
      {"address", 0, 0, G_OPTION_ARG_STRING, &address_arg, "Serve on the bus at ADDR", "ADDR"},
      {"units", 0, 0, G_OPTION_ARG_INT, &units, "The built-in device with N units (default 2)",
       "N"},
      {"config", 0, 0, G_OPTION_ARG_FILENAME, &config_arg, "The device described in FILE", "FILE"},
      {"instant", 0, 0, G_OPTION_ARG_NONE, &instant,
       "Make every change immediate: no travel, no search time", nullptr},
      {"log", 0, 0, G_OPTION_ARG_NONE, &log, "Print each call received on stderr, one a line",
       nullptr},
      {"print-config", 0, 0, G_OPTION_ARG_NONE, &print_config,
       "Print the device as a device file and exit", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  g_autoptr(GOptionContext) options = g_option_context_new("- a simulated camera on D-Bus");
  g_option_context_add_main_entries(options, entries, nullptr);
  g_option_context_set_description(options, kDescription);
  g_autoptr(GError) error = nullptr;
  if (!g_option_context_parse(options, &argc, &argv, &error)) return usage_error(error->message);
  if (argc > 1) return usage_error(std::string("unexpected argument '") + argv[1] + "'");
  if (units != 0 && config_arg != nullptr) return usage_error("give --units or --config, not both");
  if (units != 0 && (units < 1 || units > kMaxUnits))
    return usage_error("--units takes 1 to " + std::to_string(kMaxUnits));
  if (!print_config && private_bus == (address_arg != nullptr))
    return usage_error("give one of --private and --address");

  optics_sim::Device device = optics_sim::Device::standard(units != 0 ? units : 2);
  if (config_arg != nullptr) {
    std::string message;
    if (!optics_sim::load_device_config(config_arg, &device, &message)) {
      fprintf(stderr, "optics-sim: %s\n", message.c_str());
      return 2;
    }
  }
  if (print_config) {
    fputs(optics_sim::device_config_text(device).c_str(), stdout);
    return 0;
  }
  device.instant = instant;

  std::string address = address_arg ? address_arg : "";
  g_autoptr(GSubprocess) daemon = nullptr;
  if (private_bus && (daemon = start_private_bus(&address, &error)) == nullptr) {
    fprintf(stderr, "optics-sim: cannot start dbus-daemon: %s\n", error->message);
    return 1;
  }

  optics_sim::Simulator sim(std::move(device));
  if (log) sim.set_call_observer(log_call);
  int status = 0;
  if (!sim.start(address, &error)) {
    fprintf(stderr, "optics-sim: %s\n", error->message);
    status = 1;
  } else {
    printf("DBUS_SYSTEM_BUS_ADDRESS=%s\n", address.c_str());
    fflush(stdout);
    // Nothing more comes on stdout: closing it lets `eval "$(optics-sim ... &)"` return.
    int null_fd = open("/dev/null", O_WRONLY);
    if (null_fd >= 0) {
      dup2(null_fd, STDOUT_FILENO);
      close(null_fd);
    }
    g_autoptr(GMainLoop) loop = g_main_loop_new(nullptr, FALSE);
    Quit quit{loop};
    guint sources[] = {g_unix_signal_add(SIGINT, quit_loop, loop),
                       g_unix_signal_add(SIGTERM, quit_loop, loop),
                       g_unix_signal_add(SIGHUP, quit_loop, loop)};
    if (daemon != nullptr) g_subprocess_wait_async(daemon, nullptr, on_bus_exit, &quit);
    g_main_loop_run(loop);
    for (guint id : sources) g_source_remove(id);
    if (quit.bus_lost) {
      fprintf(stderr, "optics-sim: the bus it started has gone\n");
      status = 1;
    }
  }
  sim.stop();
  if (daemon != nullptr && g_subprocess_get_identifier(daemon) != nullptr) {
    g_subprocess_send_signal(daemon, SIGTERM);
    g_subprocess_wait(daemon, nullptr, nullptr);
  }
  return status;
}
