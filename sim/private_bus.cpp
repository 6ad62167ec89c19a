// SPDX-License-Identifier: LGPL-2.1-or-later
#include "private_bus.h"

#include <glib/gstdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <vector>

#include "lifetime.h"

namespace optics_sim {

namespace {

// Runs in the child between fork and exec: the daemon gets SIGTERM when its
// parent ends, however it ends, and never starts for a parent already gone.
void die_with_parent(gpointer parent) {
  if (!exit_with_parent(*static_cast<pid_t *>(parent), SIGTERM)) _exit(1);
}

// The first line the daemon writes, without its newline; false at the end
// of the stream without one.
bool read_line(int fd, std::string *line, GError **error) {
  line->clear();
  char c = 0;
  for (;;) {
    ssize_t n = read(fd, &c, 1);
    if (n == 1 && c == '\n') return true;
    if (n == 1) {
      *line += c;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "dbus-daemon printed no address");
    return false;
  }
}

// What stands for the system bus: nothing activatable, no session service,
// the daemon's default limits (128 pending replies a connection, as the system
// bus allows); anyone may own and call any name, for development.
constexpr char kSystemLikeConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>system</type>\n"
    "  <listen>unix:tmpdir=/tmp</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// The configuration above in a file of its own, which dbus-daemon has read
// by the time it prints its address; empty on failure.
std::string write_system_like_config(GError **error) {
  optics::Owned<gchar> path;
  const gint fd = g_file_open_tmp("optics-sim-bus-XXXXXX.conf", optics::out(path), error);
  if (fd < 0) return "";
  close(fd);
  if (!g_file_set_contents(path.get(), kSystemLikeConfig, -1, error)) {
    g_unlink(path.get());
    return "";
  }
  return path.get();
}

}  // namespace

bool PrivateBus::start(const std::string &config, GError **error) {
  return start(config, "", error);
}

bool PrivateBus::start(const std::string &config, const std::string &address, GError **error) {
  stop();
  const std::string written = config.empty() ? write_system_like_config(error) : "";
  if (config.empty() && written.empty()) return false;
  // The daemon has read it once it prints its address, so it goes when we return.
  struct Unlink {
    std::string path;
    ~Unlink() {
      if (!path.empty()) g_unlink(path.c_str());
    }
  } unlink_written{written};
  const std::string config_arg = "--config-file=" + (config.empty() ? written : config);
  const std::string address_arg = "--address=" + address;
  std::vector<const gchar *> argv{"dbus-daemon", config_arg.c_str(), "--nofork",
                                  "--print-address=1"};
  if (!address.empty()) argv.push_back(address_arg.c_str());
  argv.push_back(nullptr);
  pid_t parent = getpid();
  gint out = -1;
  if (!g_spawn_async_with_pipes(
          nullptr, const_cast<gchar **>(argv.data()), nullptr,
          static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                   G_SPAWN_STDERR_TO_DEV_NULL),
          die_with_parent, &parent, &pid_, nullptr, &out, nullptr, error)) {
    pid_ = 0;
    return false;
  }
  // The daemon keeps its end open; ours is only needed for the address.
  const bool got = read_line(out, &address_, error);
  close(out);
  if (!got || address_.empty()) {
    if (got)
      g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_FAILED, "dbus-daemon printed no address");
    stop();
    return false;
  }
  return true;
}

void PrivateBus::watch(std::function<void()> gone) {
  if (pid_ <= 0) return;
  gone_ = std::move(gone);
  watch_.reset(g_child_watch_source_new(pid_));
  g_source_set_callback(watch_.get(), G_SOURCE_FUNC(+[](GPid, gint, gpointer self) {
                          auto *bus = static_cast<PrivateBus *>(self);
                          // GLib has reaped it: nothing is left to signal or wait for.
                          g_spawn_close_pid(bus->pid_);
                          bus->pid_ = 0;
                          if (bus->gone_) bus->gone_();
                        }),
                        this, nullptr);
  g_source_attach(watch_.get(), g_main_context_get_thread_default());
}

void PrivateBus::stop() {
  if (watch_) {
    g_source_destroy(watch_.get());
    watch_.reset();
  }
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    g_spawn_close_pid(pid_);
  }
  pid_ = 0;
  address_.clear();
}

}  // namespace optics_sim
