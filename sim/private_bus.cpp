// SPDX-License-Identifier: LGPL-2.1-or-later
#include "private_bus.h"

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

}  // namespace

bool PrivateBus::start(const std::string &config, GError **error) {
  return start(config, "", error);
}

bool PrivateBus::start(const std::string &config, const std::string &address, GError **error) {
  stop();
  const std::string config_arg = config.empty() ? "--session" : "--config-file=" + config;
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
