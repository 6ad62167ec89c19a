// SPDX-License-Identifier: LGPL-2.1-or-later
// The report: the table of every operation, its legend, the memory growth
// and the targets, printed once everything is measured.
#ifndef OPTICS_BENCH_REPORT_H
#define OPTICS_BENCH_REPORT_H

#include <map>
#include <string>
#include <vector>

#include "async_calls.h"
#include "operations.h"
#include "resident_set.h"
#include "timing.h"

namespace optics_bench {

void print_report(const std::vector<Operation> &ops, const std::map<std::string, Samples> &samples,
                  const Growth &growth, const Growth &unheld_growth, int repetitions);

// Each asynchronous pair against its blocking function, and the burst.
void print_async_report(const std::vector<AsyncPair> &pairs,
                        const std::map<std::string, Samples> &samples, const Burst &burst,
                        int repetitions);

}  // namespace optics_bench

#endif  // OPTICS_BENCH_REPORT_H
