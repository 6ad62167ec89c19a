// SPDX-License-Identifier: LGPL-2.1-or-later
// optics-sim: the device simulator as a program, for development without a camera.
#include <fcntl.h>
#include <glib-unix.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "device_config.h"
#include "glib_owners.h"
#include "lifetime.h"
#include "private_bus.h"
#include "simulator.h"

namespace {

constexpr int kMaxUnits = 10;
constexpr int kStandardUnits = 2;

const char kDescription[] =
    "Serves a simulated camera: the optics daemon (com.vorn.Optics2) and one image daemon\n"
    "(com.vorn.Pixd1.chN) per optics unit. Once it serves, it prints one line,\n"
    "DBUS_SYSTEM_BUS_ADDRESS=..., and runs until SIGINT, SIGTERM or SIGHUP.\n"
    "\n"
    "With --daemon it goes to the background once it serves and prints shell commands\n"
    "that set DBUS_SYSTEM_BUS_ADDRESS and OPTICS_SIM_PID, as in\n"
    "  eval \"$(optics-sim --private --daemon)\"\n"
    "  ...\n"
    "  kill \"$OPTICS_SIM_PID\"      # stops it and the bus it started\n"
    "\n"
    "With --exit-with-parent it also ends, as on SIGTERM, when the process that started it\n"
    "ends, however it ends: for fixtures and scripts that must leave nothing behind. An agent\n"
    "(--daemon) is made to outlive its starter, so the two do not go together.\n"
    "\n"
    "The built-in device has two units: a zoom lens with continuous focus and a fixed lens\n"
    "with installation focus; --units N gives one zoom lens and N-1 fixed lenses, and\n"
    "--units 0 a device without units. A device file (--config) describes each unit in a\n"
    "group [Unit N]; --print-config writes the current device in that form, every key with\n"
    "its meaning, as a starting point.\n"
    "\n"
    "Exit status: 0 after a signal, 1 when the bus or the names cannot be had or the\n"
    "starter it should end with has ended already, 2 for a usage error or a bad device file.";

struct Options {
  gboolean private_bus = FALSE, daemon = FALSE, instant = FALSE, log = FALSE, print_config = FALSE,
           exit_with_parent = FALSE;
  std::string address, config;
  bool units_given = false;
  int units = kStandardUnits;
};

gboolean take_address(const gchar *, const gchar *value, gpointer options, GError **) {
  static_cast<Options *>(options)->address = value;
  return TRUE;
}

gboolean take_config(const gchar *, const gchar *value, gpointer options, GError **) {
  static_cast<Options *>(options)->config = value;
  return TRUE;
}

// A plain decimal count from 0 to kMaxUnits, nothing else.
gboolean take_units(const gchar *, const gchar *value, gpointer data, GError **error) {
  auto *options = static_cast<Options *>(data);
  guint64 units = 0;
  if (!g_ascii_string_to_unsigned(value, 10, 0, kMaxUnits, &units, nullptr)) {
    g_set_error(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE, "--units takes 0 to %d",
                kMaxUnits);
    return FALSE;
  }
  options->units = static_cast<int>(units);
  options->units_given = true;
  return TRUE;
}

// Stays installed until the end, so a second signal is still ours.
gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop *>(loop));
  return G_SOURCE_CONTINUE;
}

// One line per call as the simulator receives it: sender, destination,
// object path, interface.member, the arguments in GVariant text form.
void log_call(const optics_sim::Call &c) {
  std::string what = c.interface + "." + c.member;
  fprintf(stderr, "%s %s %s %s %s\n", c.sender.c_str(), c.destination.c_str(), c.path.c_str(),
          what.c_str(), c.params_text.c_str());
  fflush(stderr);
}

int usage_error(const std::string &message) {
  // Through GLib, so its quotes suit the terminal as its help text does.
  g_printerr("optics-sim: %s\nTry 'optics-sim --help'.\n", message.c_str());
  return 2;
}

void redirect_to_null(int fd) {
  int null_fd = open("/dev/null", O_RDWR);
  if (null_fd < 0) return;
  dup2(null_fd, fd);
  close(null_fd);
}

// A word the shell reads back as `text`: as it is when every character is
// one that needs no quoting (as in every address dbus-daemon prints), else
// in single quotes.
std::string shell_word(const std::string &text) {
  bool plain = !text.empty();
  for (char c : text) plain = plain && (g_ascii_isalnum(c) || strchr("-_./:=,%@+", c) != nullptr);
  if (plain) return text;
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Serves until a signal or the loss of its bus. `ready` gets the address
// once the daemons' names are owned: a pipe to the waiting parent, or -1 to
// print the address line on stdout.
int serve(const Options &options, optics_sim::Device device, int ready) {
  optics_sim::PrivateBus bus;
  std::string address = options.address;
  optics::Owned<GError> error;
  if (options.private_bus) {
    if (!bus.start("", optics::out(error))) {
      fprintf(stderr, "optics-sim: cannot start dbus-daemon: %s\n", error->message);
      return 1;
    }
    address = bus.address();
  }

  // Signals are ours before anyone learns where we serve.
  optics::Owned<GMainLoop> loop(g_main_loop_new(nullptr, FALSE));
  guint sources[] = {g_unix_signal_add(SIGINT, quit_loop, loop.get()),
                     g_unix_signal_add(SIGTERM, quit_loop, loop.get()),
                     g_unix_signal_add(SIGHUP, quit_loop, loop.get())};
  bool bus_lost = false;
  if (bus.running())
    bus.watch([&] {
      bus_lost = true;
      g_main_loop_quit(loop.get());
    });

  optics_sim::Simulator sim(std::move(device));
  sim.keep_log(false);
  if (options.log) sim.set_call_observer(log_call);
  if (!sim.start(address, optics::out(error))) {
    fprintf(stderr, "optics-sim: %s\n", error->message);
    sim.stop();
    return 1;
  }
  if (ready < 0) {
    printf("DBUS_SYSTEM_BUS_ADDRESS=%s\n", address.c_str());
    fflush(stdout);
    // Nothing more comes on stdout: closing it lets `$(...)` around us return.
    redirect_to_null(STDOUT_FILENO);
  } else {
    const std::string line = address + "\n";
    if (write(ready, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      sim.stop();
      return 1;
    }
    close(ready);
    // In the background only the call log asked for still goes to stderr.
    if (!options.log) redirect_to_null(STDERR_FILENO);
  }

  g_main_loop_run(loop.get());
  for (guint id : sources) g_source_remove(id);
  // The simulator leaves the bus before the bus goes.
  sim.stop();
  bus.stop();
  if (bus_lost) {
    fprintf(stderr, "optics-sim: the bus it started has gone\n");
    return 1;
  }
  return 0;
}

// Forks; the child serves in a session of its own, the parent waits until
// it serves and prints the shell lines that find it, then exits.
int serve_in_background(const Options &options, optics_sim::Device device) {
  int ready[2];
  if (pipe(ready) != 0) {
    fprintf(stderr, "optics-sim: %s\n", g_strerror(errno));
    return 1;
  }
  fflush(stdout);
  fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    fprintf(stderr, "optics-sim: %s\n", g_strerror(errno));
    return 1;
  }
  if (child == 0) {
    close(ready[0]);
    setsid();  // no signal of the terminal it was started from reaches it
    redirect_to_null(STDIN_FILENO);
    redirect_to_null(STDOUT_FILENO);  // so `$(...)` returns while it serves
    _exit(serve(options, std::move(device), ready[1]));
  }
  close(ready[1]);
  std::string address;
  char c = 0;
  ssize_t n = 0;
  while ((n = read(ready[0], &c, 1)) == 1 || (n < 0 && errno == EINTR))
    if (n == 1 && c != '\n') address += c;
  close(ready[0]);
  if (address.empty()) {
    // It said why on stderr; its status is ours.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  }
  printf("DBUS_SYSTEM_BUS_ADDRESS=%s; export DBUS_SYSTEM_BUS_ADDRESS;\n",
         shell_word(address).c_str());
  printf("OPTICS_SIM_PID=%d; export OPTICS_SIM_PID;\n", static_cast<int>(child));
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  // Taken first, so that a starter gone before the tie is made is noticed.
  const pid_t starter = getppid();
  // GLib's help and messages in the user's language and character set.
  setlocale(LC_ALL, "");
  Options options;
  GOptionEntry entries[] = {
      {"private", 0, 0, G_OPTION_ARG_NONE, &options.private_bus,
       "Start a bus of its own, and stop it at the end", nullptr},
      {"address", 0, 0, G_OPTION_ARG_CALLBACK, reinterpret_cast<gpointer>(take_address),
       "Serve on the bus at ADDR", "ADDR"},
      {"units", 0, 0, G_OPTION_ARG_CALLBACK, reinterpret_cast<gpointer>(take_units),
       "The built-in device with N units, 0 to 10 (default 2)", "N"},
      {"config", 0, G_OPTION_FLAG_FILENAME, G_OPTION_ARG_CALLBACK,
       reinterpret_cast<gpointer>(take_config), "The device described in FILE", "FILE"},
      {"instant", 0, 0, G_OPTION_ARG_NONE, &options.instant,
       "Make every change immediate: no travel, no search time", nullptr},
      {"log", 0, 0, G_OPTION_ARG_NONE, &options.log,
       "Print each call received on stderr, one a line", nullptr},
      {"daemon", 0, 0, G_OPTION_ARG_NONE, &options.daemon,
       "Serve in the background; print shell commands that set DBUS_SYSTEM_BUS_ADDRESS and "
       "OPTICS_SIM_PID",
       nullptr},
      {"exit-with-parent", 0, 0, G_OPTION_ARG_NONE, &options.exit_with_parent,
       "End, and stop a bus it started, when the process that started it ends", nullptr},
      {"print-config", 0, 0, G_OPTION_ARG_NONE, &options.print_config,
       "Print the device as a device file and exit", nullptr},
      {nullptr, 0, 0, G_OPTION_ARG_NONE, nullptr, nullptr, nullptr}};
  optics::Owned<GOptionContext> context(g_option_context_new("- a simulated camera on D-Bus"));
  // The main group hands the callbacks our options.
  GOptionGroup *group = g_option_group_new(nullptr, nullptr, nullptr, &options, nullptr);
  g_option_group_add_entries(group, entries);
  g_option_context_set_main_group(context.get(), group);  // the context owns the group
  g_option_context_set_description(context.get(), kDescription);
  optics::Owned<GError> error;
  if (!g_option_context_parse(context.get(), &argc, &argv, optics::out(error)))
    return usage_error(error->message);
  if (argc > 1) return usage_error(std::string("unexpected argument '") + argv[1] + "'");
  if (options.units_given && !options.config.empty())
    return usage_error("give --units or --config, not both");
  if (!options.print_config && options.private_bus == !options.address.empty())
    return usage_error("give one of --private and --address");
  // An agent's parent is the start in the foreground, which exits once the agent
  // serves: tied to it, the agent would end at once.
  if (options.daemon && options.exit_with_parent)
    return usage_error("give --daemon or --exit-with-parent, not both");
  // SIGTERM takes the way every other end takes: names released, the bus stopped.
  if (options.exit_with_parent && !options.print_config &&
      !optics_sim::exit_with_parent(starter, SIGTERM)) {
    fprintf(stderr, "optics-sim: the process that started it has ended\n");
    return 1;
  }

  optics_sim::Device device = optics_sim::Device::standard(options.units);
  if (!options.config.empty()) {
    std::string message;
    if (!optics_sim::load_device_config(options.config, &device, &message)) {
      fprintf(stderr, "optics-sim: %s\n", message.c_str());
      return 2;
    }
  }
  if (options.print_config) {
    fputs(optics_sim::device_config_text(device).c_str(), stdout);
    return 0;
  }
  device.instant = options.instant;
  if (options.daemon) return serve_in_background(options, std::move(device));
  return serve(options, std::move(device), -1);
}
