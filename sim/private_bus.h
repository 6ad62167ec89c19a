// SPDX-License-Identifier: LGPL-2.1-or-later
// A dbus-daemon of our own: started with a configuration, its address read
// from it, stopped again, and never outliving the process that started it.
#ifndef OPTICS_SIM_PRIVATE_BUS_H
#define OPTICS_SIM_PRIVATE_BUS_H

#include <glib.h>

#include <functional>
#include <string>

#include "glib_owners.h"

namespace optics_sim {

class PrivateBus {
 public:
  PrivateBus() = default;
  ~PrivateBus() { stop(); }
  PrivateBus(const PrivateBus &) = delete;
  PrivateBus &operator=(const PrivateBus &) = delete;

  // Starts dbus-daemon with the configuration file `config`, or with one
  // like the system bus's (nothing activatable) when `config` is empty, and
  // waits for its address. Starts no thread, so a process may fork after it.
  bool start(const std::string &config, GError **error);
  // The same, listening at `address` (such as "unix:path=/tmp/x/bus") in place
  // of the configuration's own address, so a bus can come back where it was.
  bool start(const std::string &config, const std::string &address, GError **error);
  // SIGTERM, then waits for the daemon; nothing when it is not running.
  void stop();
  // Calls `gone` from the thread-default main context when the daemon ends
  // by itself; stop() then has nothing left to wait for.
  void watch(std::function<void()> gone);

  bool running() const { return pid_ > 0; }
  const std::string &address() const { return address_; }
  GPid pid() const { return pid_; }

 private:
  GPid pid_ = 0;
  std::string address_;
  optics::Owned<GSource> watch_;
  std::function<void()> gone_;
};

}  // namespace optics_sim

#endif  // OPTICS_SIM_PRIVATE_BUS_H
