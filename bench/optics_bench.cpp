// SPDX-License-Identifier: LGPL-2.1-or-later
// The library against the bare bus: the time per call of each representative
// operation beside the raw g_dbus_connection_call_sync exchanges it makes
// (same members, same parameters, same simulator), with a held system-bus
// connection and without one; the exchanges per warm call from the
// simulator's log; the simulator's own time per call; the resident-set
// growth over a long mix of library calls; every asynchronous pair against
// its blocking function, and a burst of reads one after another against all
// in flight at once.
//
// operations.cpp holds the exchange table, timing.cpp the benchmarks,
// resident_set.cpp the memory-growth run, async_calls.cpp the asynchronous
// pairs and the burst, and report.cpp the report; this file runs them in
// turn, or profiles one operation.
#include <benchmark/benchmark.h>
#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "async_calls.h"
#include "glib_owners.h"
#include "operations.h"
#include "report.h"
#include "resident_set.h"
#include "stage.h"
#include "timing.h"

namespace {

using namespace optics_bench;

// ---- Profiling under callgrind ----

__attribute__((noinline)) void profile_library(const Operation &op, long calls) {
  optics::Owned<GError> error;
  for (long i = 0; i < calls; i++)
    if (!op.library(optics::out(error))) error.reset();
}

__attribute__((noinline)) void profile_raw(const Operation &op, long calls) {
  optics::Owned<GError> error;
  for (long i = 0; i < calls; i++)
    if (!raw_call(op, optics::out(error))) error.reset();
}

long option_value(const char *arg, const char *name, long fallback) {
  const size_t n = strlen(name);
  if (strncmp(arg, name, n) != 0 || arg[n] != '=') return fallback;
  return std::strtol(arg + n + 1, nullptr, 10);
}

}  // namespace

int main(int argc, char **argv) {
  bool quick = false;
  long rss_calls = -1, rss_unheld_calls = -1, profile_calls = 20000, burst_runs = -1;
  double min_time_arg = -1;
  std::string profile;
  std::vector<char *> bench_args = {argv[0]};
  std::vector<std::string> defaults;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--quick") == 0) {
      quick = true;
    } else if (strncmp(argv[i], "--rss-calls=", 12) == 0) {
      rss_calls = option_value(argv[i], "--rss-calls", rss_calls);
    } else if (strncmp(argv[i], "--rss-unheld-calls=", 19) == 0) {
      rss_unheld_calls = option_value(argv[i], "--rss-unheld-calls", rss_unheld_calls);
    } else if (strncmp(argv[i], "--profile=", 10) == 0) {
      profile = argv[i] + 10;
    } else if (strncmp(argv[i], "--min-time=", 11) == 0) {
      min_time_arg = std::strtod(argv[i] + 11, nullptr);
    } else if (strncmp(argv[i], "--burst-runs=", 13) == 0) {
      burst_runs = option_value(argv[i], "--burst-runs", burst_runs);
    } else if (strncmp(argv[i], "--calls=", 8) == 0) {
      profile_calls = option_value(argv[i], "--calls", profile_calls);
    } else if (strcmp(argv[i], "--help") == 0) {
      printf(
          "usage: %s [--quick] [--min-time=SECONDS] [--rss-calls=N] [--rss-unheld-calls=N]\n"
          "       [--burst-runs=N] [--profile=FUNCTION [--calls=N]] [--benchmark_* flags]\n",
          argv[0]);
      return 0;
    }
  }
  if (rss_calls < 0) rss_calls = quick ? 20000 : 1000000;
  if (rss_unheld_calls < 0) rss_unheld_calls = quick ? 2000 : 20000;
  if (burst_runs < 0) burst_runs = quick ? 31 : 201;
  int repetitions = quick ? 5 : 25;
  double min_time = quick ? 0.03 : 0.15;  // seconds per repetition and exchange
  if (min_time_arg > 0) min_time = min_time_arg;
  for (int i = 1; i < argc; i++)
    repetitions = static_cast<int>(option_value(argv[i], "--benchmark_repetitions", repetitions));
  defaults = {"--benchmark_repetitions=" + std::to_string(repetitions),
              "--benchmark_min_warmup_time=0.01", "--benchmark_enable_random_interleaving=true"};
  for (std::string &d : defaults) bench_args.push_back(d.data());
  for (int i = 1; i < argc; i++)
    if (strncmp(argv[i], "--benchmark_", 12) == 0) bench_args.push_back(argv[i]);

  // The bus and the simulator's process come first, while this process has no threads.
  Stage stage;
  std::string problem;
  if (!stage.start(OPTICS_BUS_CONFIG, &problem)) {
    fprintf(stderr, "cannot set the stage: %s\n", problem.c_str());
    return 1;
  }
  stage.serve_this_process();
  optics::Owned<GError> error;
  if (!control.connect(stage.address(), optics::out(error)) || !hold_bus(true)) {
    fprintf(stderr, "cannot reach the bus: %s\n", error ? error->message : "");
    return 1;
  }

  std::vector<Operation> ops = operations();
  fprintf(stderr, "checking exchanges...\n");
  for (Operation &op : ops) check(op, 100);
  std::vector<AsyncPair> pairs = async_pairs();
  for (AsyncPair &pair : pairs) check_pair(pair);

  int status = 0;
  if (!profile.empty()) {
    auto op = std::find_if(ops.begin(), ops.end(),
                           [&](const Operation &o) { return profile == o.function; });
    if (op == ops.end() || op->exchanges < 0) {
      fprintf(stderr, "no operation %s to profile\n", profile.c_str());
      status = 2;
    } else {
      hold_bus(true);
      auto time = [&](void (*f)(const Operation &, long)) {
        const auto start = std::chrono::steady_clock::now();
        f(*op, profile_calls);
        return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                   .count() /
               profile_calls;
      };
      const double lib = time(profile_library), raw = time(profile_raw);
      printf("%s: %ld calls, library %.2f us, raw %.2f us per call\n", op->shown.c_str(),
             profile_calls, lib, raw);
    }
  } else {
    size_t runs = 0;
    for (const Operation &op : ops) {
      if (op.exchanges < 0) continue;
      for (bool held : {true, false}) {
        // As many calls per repetition for an operation of three exchanges as for one of one.
        benchmark::RegisterBenchmark(bench_name(op, held).c_str(), run_pair, &op, held)
            ->UseRealTime()
            ->MinTime(min_time * std::max(1.0, op.exchanges));
        runs += static_cast<size_t>(repetitions);
      }
    }
    for (const AsyncPair &pair : pairs) {
      if (!pair.problem.empty()) continue;
      benchmark::RegisterBenchmark(async_bench_name(pair).c_str(), run_async_pair, &pair)
          ->UseRealTime()
          ->MinTime(min_time * std::max(1.0, pair.exchanges));
      runs += static_cast<size_t>(repetitions);
    }
    int bench_argc = static_cast<int>(bench_args.size());
    benchmark::Initialize(&bench_argc, bench_args.data());
    fprintf(stderr, "benchmarks: %zu runs...\n", runs);
    Collector collector(std::max<size_t>(runs, 1));
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    fprintf(stderr, "burst of reads, %ld runs...\n", burst_runs);
    const Burst burst = measure_burst(static_cast<int>(burst_runs));

    std::vector<const Operation *> mix;
    for (const Operation &op : ops)
      if (op.problem.empty() && op.exchanges >= 0) mix.push_back(&op);
    fprintf(stderr, "resident set over %ld calls...\n", rss_calls);
    const Growth growth = memory_growth(mix, rss_calls, true);
    fprintf(stderr, "resident set over %ld calls without a held connection...\n", rss_unheld_calls);
    const Growth unheld_growth = memory_growth(mix, rss_unheld_calls, false);
    print_report(ops, collector.samples, growth, unheld_growth, repetitions);
    print_async_report(pairs, collector.samples, burst, repetitions);
  }

  // The bus goes away last, and our connection is told not to take us with it.
  hold_bus(true);
  g_dbus_connection_set_exit_on_close(held_bus.get(), FALSE);
  stage.stop();
  held_bus.reset();
  return status;
}
