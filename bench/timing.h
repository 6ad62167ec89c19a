// SPDX-License-Identifier: LGPL-2.1-or-later
// The timing: one benchmark per operation and connection mode, a library
// call and its raw exchanges timed call by call in alternating turns, and
// the reporter that gathers every repetition for the report.
#ifndef OPTICS_BENCH_TIMING_H
#define OPTICS_BENCH_TIMING_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "operations.h"

namespace optics_bench {

double median(std::vector<double> v);

// The benchmark of one operation, with a held connection or without one.
void run_pair(benchmark::State &state, const Operation *op, bool held);
std::string bench_name(const Operation &op, bool held);

// Per benchmark: one entry per repetition.
struct Samples {
  std::vector<double> lib_ns, raw_ns, ratio;
  double sim_calls = 0, sim_handling_ns = 0, sim_turnaround_ns = 0;
  std::string error;
};

// Gathers every repetition quietly; the table is printed at the end.
class Collector : public benchmark::BenchmarkReporter {
 public:
  explicit Collector(size_t total);
  bool ReportContext(const Context &) override { return true; }
  void ReportRuns(const std::vector<Run> &runs) override;
  void Finalize() override;
  std::map<std::string, Samples> samples;

 private:
  size_t total_, done_ = 0;
  bool tty_;
};

}  // namespace optics_bench

#endif  // OPTICS_BENCH_TIMING_H
