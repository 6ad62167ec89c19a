// SPDX-License-Identifier: LGPL-2.1-or-later
// The benchmarks and the reporter that gathers their repetitions.
#include "timing.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace optics_bench {

namespace {

using Clock = std::chrono::steady_clock;

double elapsed_ns(Clock::time_point since) {
  return std::chrono::duration<double, std::nano>(Clock::now() - since).count();
}

}  // namespace

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One iteration is a library call and its raw exchanges, back to back in
// alternating order, each timed on its own: both sides see the same load
// of this shared machine, call by call.
void run_pair(benchmark::State &state, const Operation *op, bool held) {
  static std::string failure;
  static std::vector<double> lib_ns, raw_ns;
  lib_ns.clear();
  raw_ns.clear();
  hold_bus(held);
  control.reset();
  if (op->raw.empty()) {
    // No exchange to pair with: the plain loop, no clock read per call.
    optics::Owned<GError> error;
    const Clock::time_point start = Clock::now();
    for (auto _ : state)
      if (!op->library(optics::out(error))) error.reset();
    state.counters["lib_ns"] = elapsed_ns(start) / static_cast<double>(state.iterations());
    return;
  }
  bool library_first = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; turn++) {
      const bool library = (turn == 0) == library_first;
      optics::Owned<GError> error;
      const Clock::time_point start = Clock::now();
      const bool ok = library ? op->library(optics::out(error)) : raw_call(*op, optics::out(error));
      (library ? lib_ns : raw_ns).push_back(elapsed_ns(start));
      if (!ok) {
        failure = op->shown + (library ? " (library): " : " (raw): ") +
                  (error ? error->message : "failed");
        state.SkipWithError(failure.c_str());
        break;
      }
    }
    if (state.error_occurred()) break;
    library_first = !library_first;
  }
  const optics_bench::Load load = control.load();
  // The median call of the repetition: a stall of this shared machine in
  // one call weighs no more than any other call.
  state.counters["lib_ns"] = median(lib_ns);
  state.counters["raw_ns"] = median(raw_ns);
  state.counters["sim_calls"] = static_cast<double>(load.calls);
  state.counters["sim_handling_ns"] = static_cast<double>(load.handling_ns);
  state.counters["sim_turnaround_ns"] = static_cast<double>(load.turnaround_ns);
}

std::string bench_name(const Operation &op, bool held) {
  return std::string(held ? "held/" : "unheld/") + op.function;
}

Collector::Collector(size_t total) : total_(total), tty_(isatty(STDERR_FILENO)) {}

void Collector::ReportRuns(const std::vector<Run> &runs) {
  for (const Run &r : runs) {
    if (r.run_type != Run::RT_Iteration) continue;
    Samples &s = samples[r.run_name.function_name];
    done_++;
    if (r.error_occurred) {
      s.error = r.error_message;
      continue;
    }
    auto counter = [&](const char *name) {
      auto it = r.counters.find(name);
      return it == r.counters.end() ? 0.0 : it->second.value;
    };
    s.lib_ns.push_back(counter("lib_ns"));
    s.raw_ns.push_back(counter("raw_ns"));
    if (counter("raw_ns") > 0) s.ratio.push_back(counter("lib_ns") / counter("raw_ns"));
    s.sim_calls += counter("sim_calls");
    s.sim_handling_ns += counter("sim_handling_ns");
    s.sim_turnaround_ns += counter("sim_turnaround_ns");
  }
  if (tty_) fprintf(stderr, "\r  %zu of %zu runs", done_, total_);
}
void Collector::Finalize() {
  if (tty_) fprintf(stderr, "\n");
}

}  // namespace optics_bench
