// SPDX-License-Identifier: LGPL-2.1-or-later
// The operations the benchmark measures: each library call beside the raw
// g_dbus_connection_call_sync exchanges it makes (same members, same
// parameters), the application's own bus connection, and the check of both
// sides against the simulator's call log.
#ifndef OPTICS_BENCH_OPERATIONS_H
#define OPTICS_BENCH_OPERATIONS_H

#include <gio/gio.h>

#include <string>
#include <vector>

#include "glib_owners.h"
#include "stage.h"

namespace optics_bench {

// One exchange as an application would write it against GDBus directly.
struct Exchange {
  const char *destination, *path, *interface, *member;
  GVariant *(*parameters)();  // a new floating tuple, or nullptr for none
};

struct Operation {
  const char *function;
  std::string shown;  // the call as the table names it
  bool (*library)(GError **error);
  std::vector<Exchange> raw;  // the floor: the library's exchanges, made bare
  int wanted;                 // exchanges a warm call should cost

  // Filled in by the check before the benchmarks.
  std::string problem;
  double exchanges = -1;    // per warm call, from the simulator's log
  double connections = -1;  // bus connections per call when not held (library)
  double raw_connections = -1;
};

// One row per operation, on unit 0 of the standard device.
std::vector<Operation> operations();

// The application's own reference to the system bus, or none.
extern optics::Owned<GDBusConnection> held_bus;
// Takes the reference, or drops it; false when the bus cannot be had.
bool hold_bus(bool hold);

// The raw exchanges of one operation: on the held connection, or, like the
// library without one, on a connection taken and released per exchange.
bool raw_call(const Operation &op, GError **error);

// The simulator's control surface, connected by main().
extern Control control;

// Warms the operation up, reads its exchanges per warm call from the
// simulator's log and checks that the raw exchanges are exactly the library's.
void check(Operation &op, int calls);

}  // namespace optics_bench

#endif  // OPTICS_BENCH_OPERATIONS_H
