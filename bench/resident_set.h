// SPDX-License-Identifier: LGPL-2.1-or-later
// The memory-growth run: the resident set before and after a long
// round-robin of library calls.
#ifndef OPTICS_BENCH_RESIDENT_SET_H
#define OPTICS_BENCH_RESIDENT_SET_H

#include <vector>

#include "operations.h"

namespace optics_bench {

struct Growth {
  long before_kib = -1, after_kib = -1;
  long calls = 0, failures = 0;
  double seconds = 0;
};

// Round-robin over the operations, after a warm-up, with a held connection or
// without one.
Growth memory_growth(const std::vector<const Operation *> &mix, long calls, bool held);

}  // namespace optics_bench

#endif  // OPTICS_BENCH_RESIDENT_SET_H
