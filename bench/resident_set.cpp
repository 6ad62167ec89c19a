// SPDX-License-Identifier: LGPL-2.1-or-later
// The resident set over a long run of library calls.
#include "resident_set.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace optics_bench {

namespace {

// Runs a mix of library calls many times and reads the process's resident set from /proc before
// and after. The same lambda serves the warm-up and the measured loop, so both take the operations
// in the same order. A reading of -1 means no VmRSS line was found.
long vm_rss_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

}  // namespace

Growth memory_growth(const std::vector<const Operation *> &mix, long calls, bool held) {
  Growth g;
  // An empty mix would make the modulo below divide by zero.
  if (mix.empty() || calls <= 0) return g;
  hold_bus(held);
  optics::Owned<GError> error;
  auto call = [&](long i) {
    if (i % 10000 == 0) control.reset();  // keeps the simulator's log short
    if (!mix[static_cast<size_t>(i) % mix.size()]->library(optics::out(error))) {
      g.failures++;
      error.reset();
    }
  };
  // At least 2000 calls, or one percent of the run: 1,000,000 calls warm up with 10,000. Memory
  // taken on first use is thus already in before_kib.
  for (long i = 0; i < std::max(2000L, calls / 100); i++) call(i);
  g.before_kib = vm_rss_kib();
  const auto start = std::chrono::steady_clock::now();
  const bool tty = isatty(STDERR_FILENO);
  for (long i = 0; i < calls; i++) {
    call(i);
    if (tty && (i + 1) % 10000 == 0) fprintf(stderr, "\r  %ld of %ld calls", i + 1, calls);
  }
  if (tty) fprintf(stderr, "\n");
  g.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  g.after_kib = vm_rss_kib();
  g.calls = calls;
  // Leaves the bus held again, whichever way this run went.
  hold_bus(true);
  return g;
}

}  // namespace optics_bench
