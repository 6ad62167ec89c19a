// SPDX-License-Identifier: LGPL-2.1-or-later
// The benchmark's stage: a dbus-daemon of its own and the simulator serving on
// it from another process, and the simulator's control surface, which reports
// its call log and its own time per call without passing through its log.
#ifndef OPTICS_BENCH_STAGE_H
#define OPTICS_BENCH_STAGE_H

#include <gio/gio.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "glib_owners.h"
#include "private_bus.h"

namespace optics_bench {

// Starts the bus and the simulator's process; both end with ours.
class Stage {
 public:
  ~Stage() { stop(); }
  // Call before anything in this process starts a thread: the simulator's
  // process is a fork of this one.
  bool start(const std::string &bus_config, std::string *error);
  void stop();
  const std::string &address() const { return address_; }
  // Ends both processes at once; safe in a signal handler.
  void kill_now() const;
  // Points this process's system bus at the stage, and lets SIGINT and
  // SIGTERM end the stage's processes before this one exits.
  void serve_this_process() const;

 private:
  optics_sim::PrivateBus bus_;
  pid_t sim_pid_ = -1;
  std::string address_;
};

struct LoggedCall {
  std::string sender, destination, path, interface, member, params;
};

// What the simulator spent on calls since the last reset.
struct Load {
  uint64_t calls = 0;
  uint64_t handling_ns = 0;
  uint64_t turnaround_ns = 0;
};

// The simulator's control object, reached over a private connection of our
// own, so its traffic neither shares the library's connection nor enters
// the simulator's call log.
class Control {
 public:
  ~Control();
  bool connect(const std::string &address, GError **error);
  void reset();  // empties the call log and the load figures
  std::vector<LoggedCall> log();
  Load load();

 private:
  optics::Owned<GVariant> call(const char *method);
  optics::Owned<GDBusConnection> connection_;
};

}  // namespace optics_bench

#endif  // OPTICS_BENCH_STAGE_H
