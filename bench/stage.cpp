// SPDX-License-Identifier: LGPL-2.1-or-later
#include "stage.h"

#include <glib-unix.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lifetime.h"
#include "simulator.h"

namespace optics_bench {

namespace {

// Forks a simulator onto a private bus and talks to it through a small D-Bus control object.
// Stage::start brings up the bus, forks, and waits on a pipe until the child has both the
// simulator and the control object serving. Control is the client side: its calls arrive in
// control_call in the child, which reads or clears the simulator's log and load. The names and the
// XML here are shared by both sides and have to agree with what the two pack and unpack.
constexpr char kControlName[] = "com.vorn.BenchControl";
constexpr char kControlPath[] = "/com/vorn/BenchControl";
constexpr char kControlInterface[] = "com.vorn.BenchControl";
constexpr char kControlXml[] =
    "<node><interface name='com.vorn.BenchControl'>"
    "<method name='Reset'/>"
    "<method name='Log'><arg type='a(ssssss)' direction='out'/></method>"
    "<method name='Load'><arg type='t' direction='out'/><arg type='t' direction='out'/>"
    "<arg type='t' direction='out'/></method>"
    "</interface></node>";

// Reads one byte at a time and so takes nothing past the newline. End of file or a read error
// before a newline gives false.
bool read_line(int fd, std::string *line) {
  char c;
  line->clear();
  while (read(fd, &c, 1) == 1) {
    if (c == '\n') return true;
    *line += c;
  }
  return false;
}

// GDBus checks a method against the registered interface before it calls this, so the last branch
// can only be Load.
void control_call(GDBusConnection *, const gchar *, const gchar *, const gchar *,
                  const gchar *method, GVariant *, GDBusMethodInvocation *invocation,
                  gpointer data) {
  auto *sim = static_cast<optics_sim::Simulator *>(data);
  if (g_strcmp0(method, "Reset") == 0) {
    sim->clear_log();
    sim->reset_load();
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (g_strcmp0(method, "Log") == 0) {
    GVariantBuilder calls;
    g_variant_builder_init(&calls, G_VARIANT_TYPE("a(ssssss)"));
    for (const optics_sim::Call &c : sim->calls())
      g_variant_builder_add(&calls, "(ssssss)", c.sender.c_str(), c.destination.c_str(),
                            c.path.c_str(), c.interface.c_str(), c.member.c_str(),
                            c.params_text.c_str());
    // g_variant_new consumes the builder, so it needs no clearing afterwards.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ssssss))", &calls));
  } else {
    const optics_sim::Simulator::Load l = sim->load();
    g_dbus_method_invocation_return_value(
        invocation,
        g_variant_new("(ttt)", static_cast<guint64>(l.calls), static_cast<guint64>(l.handling_ns),
                      static_cast<guint64>(l.turnaround_ns)));
  }
}

gboolean quit_loop(gpointer loop) {
  g_main_loop_quit(static_cast<GMainLoop *>(loop));
  return G_SOURCE_REMOVE;
}

// The simulator's process: the standard device with instant motion, its
// control object beside it; writes a line to `ready_fd` once both serve.
[[noreturn]] void serve(const std::string &address, int ready_fd) {
  optics_sim::Device device = optics_sim::Device::standard(2);
  device.instant = true;
  optics_sim::Simulator sim(std::move(device));
  optics::Owned<GError> error;
  if (!sim.start(address, optics::out(error))) {
    fprintf(stderr, "simulator: %s\n", error->message);
    _exit(1);
  }
  // Kept to the end of the process, which leaves by _exit.
  optics::Owned<GDBusConnection> control(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, optics::out(error)));
  optics::Owned<GDBusNodeInfo> node(g_dbus_node_info_new_for_xml(kControlXml, nullptr));
  const GDBusInterfaceVTable vtable = {control_call, nullptr, nullptr, {nullptr}};
  optics::Owned<GVariant> owned;
  // The object is registered before the name is requested, so whoever finds the name also finds
  // the object. Each step runs only if the one before succeeded, and owned stays null after a
  // failure in any of them.
  if (control != nullptr &&
      g_dbus_connection_register_object(control.get(), kControlPath, node->interfaces[0], &vtable,
                                        &sim, nullptr, optics::out(error)) != 0)
    owned.reset(g_dbus_connection_call_sync(
        control.get(), "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", kControlName, 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr, optics::out(error)));
  if (owned == nullptr) {
    fprintf(stderr, "simulator control: %s\n", error->message);
    _exit(1);
  }
  optics::Owned<GMainLoop> loop(g_main_loop_new(nullptr, FALSE));
  // GLib delivers the signal through the main loop, so sim.stop() runs as ordinary code after the
  // loop and not inside a signal handler.
  g_unix_signal_add(SIGTERM, quit_loop, loop.get());
  g_unix_signal_add(SIGINT, quit_loop, loop.get());
  // The parent is blocked in read_line until this arrives. An exit before it closes the pipe
  // instead, which the parent takes as a failed start.
  if (write(ready_fd, "ready\n", 6) != 6) _exit(1);
  close(ready_fd);
  g_main_loop_run(loop.get());
  sim.stop();
  // Skips the exit handlers and static destructors that the fork copied from the parent.
  _exit(0);
}

// The guard matters because kill with 0 or -1 would signal a whole group of processes. Waiting
// reaps the child, and resetting the pid makes a second call do nothing, as when stop() is
// followed by the destructor.
void end_process(pid_t *pid) {
  if (*pid <= 0) return;
  kill(*pid, SIGTERM);
  waitpid(*pid, nullptr, 0);
  *pid = -1;
}

}  // namespace

bool Stage::start(const std::string &bus_config, std::string *error) {
  optics::Owned<GError> failure;
  // The comma stores the message and then returns false.
  if (!bus_.start(bus_config, optics::out(failure))) return *error = failure->message, false;
  address_ = bus_.address();

  int ready[2];
  if (pipe(ready) != 0) return *error = strerror(errno), false;
  // Taken before the fork, so the child can be told which process its parent was.
  const pid_t parent = getpid();
  sim_pid_ = fork();
  if (sim_pid_ < 0) return *error = strerror(errno), false;
  if (sim_pid_ == 0) {
    // A child that ends with us, even when we are killed outright.
    if (!optics_sim::exit_with_parent(parent, SIGTERM)) _exit(1);
    close(ready[0]);
    serve(address_, ready[1]);
  }
  // The parent has to give up its copy of the write end, or a child that died early would never
  // show as end of file and the read would block for good.
  close(ready[1]);
  std::string line;
  const bool up = read_line(ready[0], &line);
  close(ready[0]);
  if (!up) return *error = "the simulator did not start", false;
  return true;
}

// The simulator goes first, so that it still has its bus while it shuts down.
void Stage::stop() {
  end_process(&sim_pid_);
  bus_.stop();
}

// Only sends signals, without waiting or changing sim_pid_, because on_signal calls it.
void Stage::kill_now() const {
  if (sim_pid_ > 0) kill(sim_pid_, SIGTERM);
  if (bus_.pid() > 0) kill(bus_.pid(), SIGTERM);
}

namespace {

// A signal handler gets no argument of ours, so the stage is reached through this pointer and has
// to outlive its use there.
const Stage *stage_for_signals = nullptr;

void on_signal(int sig) {
  if (stage_for_signals != nullptr) stage_for_signals->kill_now();
  // The shell's convention for death by signal: SIGINT, 2, gives 130 and SIGTERM, 15, gives 143.
  _exit(128 + sig);
}

}  // namespace

void Stage::serve_this_process() const {
  // Set before the handlers are installed, so a signal in between cannot miss the stage.
  stage_for_signals = this;
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  // Has to come before the first use of the system bus in this process, since GIO shares that
  // connection once it is open.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
}

Control::~Control() {
  if (connection_ != nullptr) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
}

bool Control::connect(const std::string &address, GError **error) {
  connection_.reset(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, error));
  return connection_ != nullptr;
}

// Gives null after a failure, which is printed here, so callers only choose what to return in its
// place.
optics::Owned<GVariant> Control::call(const char *method) {
  optics::Owned<GError> error;
  optics::Owned<GVariant> reply(g_dbus_connection_call_sync(
      connection_.get(), kControlName, kControlPath, kControlInterface, method, nullptr, nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, optics::out(error)));
  if (reply == nullptr) fprintf(stderr, "simulator control %s: %s\n", method, error->message);
  return reply;
}

void Control::reset() { call("Reset"); }

std::vector<LoggedCall> Control::log() {
  std::vector<LoggedCall> out;
  optics::Owned<GVariant> reply = call("Log");
  if (reply == nullptr) return out;
  // The reply is a tuple with the array as its one member.
  optics::Owned<GVariant> calls(g_variant_get_child_value(reply.get(), 0));
  for (gsize i = 0; i < g_variant_n_children(calls.get()); i++) {
    const gchar *f[6];
    // The & makes these pointers into the reply's own data; LoggedCall copies them into strings
    // before the reply is released.
    g_variant_get_child(calls.get(), i, "(&s&s&s&s&s&s)", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    out.push_back(LoggedCall{f[0], f[1], f[2], f[3], f[4], f[5]});
  }
  return out;
}

Load Control::load() {
  // After a failed call the caller gets zeros, the same as when no call was made since the reset.
  Load l;
  optics::Owned<GVariant> reply = call("Load");
  if (reply == nullptr) return l;
  // g_variant_get writes through guint64 pointers, so the values pass through locals of that type.
  guint64 calls = 0, handling = 0, turnaround = 0;
  g_variant_get(reply.get(), "(ttt)", &calls, &handling, &turnaround);
  l.calls = calls;
  l.handling_ns = handling;
  l.turnaround_ns = turnaround;
  return l;
}

}  // namespace optics_bench
