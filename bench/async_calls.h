// SPDX-License-Identifier: LGPL-2.1-or-later
// The asynchronous pairs against their blocking functions: every public
// function's single call both ways, timed call by call in alternating turns,
// and a burst of independent reads from one thread, one after another
// against all in flight at once.
#ifndef OPTICS_BENCH_ASYNC_CALLS_H
#define OPTICS_BENCH_ASYNC_CALLS_H

#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <functional>
#include <string>
#include <vector>

namespace optics_bench {

// One public function beside its _async/_finish pair, called with arguments
// it accepts on the standard device.
struct AsyncPair {
  const char *function;
  std::function<bool(guint32 unit, GError **error)> blocking;
  std::function<void(guint32 unit, GCancellable *, GAsyncReadyCallback, gpointer)> start;
  std::function<bool(GAsyncResult *, GError **)> finish;

  // Filled in by check_pair before the benchmarks.
  std::string problem;
  double exchanges = -1;  // per call, the same both ways
};

// Every public function, in the header's order.
std::vector<AsyncPair> async_pairs();

// One call of the pair, started and waited for on the thread-default main
// context, finished in its callback.
bool call_async(const AsyncPair &pair, guint32 unit, GError **error);

// Calls the function both ways once on unit 0 and checks that the
// simulator's log shows the same exchanges for each.
void check_pair(AsyncPair &pair);

// The benchmark of one pair on a held connection: the counters lib_ns (the
// asynchronous call) and raw_ns (the blocking one), as the report reads them.
void run_async_pair(benchmark::State &state, const AsyncPair *pair);
std::string async_bench_name(const AsyncPair &pair);

// A burst of every value that opticsctl status shows for both units of the
// standard device, read from one thread: one blocking call after another,
// and every asynchronous call in flight at once.
struct Burst {
  int reads = 0;
  size_t exchanges = 0;             // per burst, from the simulator's log
  std::vector<double> blocking_ns;  // one entry per run, the whole burst
  std::vector<double> in_flight_ns;
  std::vector<double> ratio;  // per run, blocking / in flight
  std::string problem;
};
Burst measure_burst(int runs);

}  // namespace optics_bench

#endif  // OPTICS_BENCH_ASYNC_CALLS_H
