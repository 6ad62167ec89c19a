// SPDX-License-Identifier: LGPL-2.1-or-later
// The benchmark's report, from the operations, their samples and the
// memory growth.
#include "report.h"

#include <algorithm>
#include <cstdio>

namespace optics_bench {

namespace {

// Prints the benchmark's results to standard output and judges them against fixed targets.
// print_report turns each operation into a row through table_line, which finds the samples under
// the name bench_name gives and also adds to a shared Verdict, so the rows have to be built before
// the targets are printed. print_async_report keeps its own tallies in the same manner and ends
// with the burst. Samples hold nanoseconds; dividing by 1000 gives the microseconds shown.
std::string fixed(double v, int decimals) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

// A whole number of exchanges prints without decimals and a fractional one with two, so 2.0 gives
// "2" and 1.5 gives "1.50". A count that differs from the wanted one says so: 2 against 1 gives "2
// (want 1)".
std::string exchanges_text(const Operation &op) {
  char buf[32];
  if (op.exchanges == static_cast<int>(op.exchanges))
    snprintf(buf, sizeof buf, "%d", static_cast<int>(op.exchanges));
  else
    snprintf(buf, sizeof buf, "%.2f", op.exchanges);
  std::string text = buf;
  if (op.exchanges != op.wanted) text += " (want " + std::to_string(op.wanted) + ")";
  return text;
}

// Takes the vector by value, so sorting leaves the caller's samples in their order. An empty one
// gives 0 before size() - 1 could wrap around.
double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  // Picks the nearest sample and does not interpolate. With ten values, q = 0.25 gives 0.25 * 9 +
  // 0.5 = 2.75, so index 2, and q = 0.75 gives 7.25, so index 7. For q from 0 to 1 the index stays
  // inside the vector.
  return v[static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

// Filled row by row in table_line and read once the table is out. The ratio counts cover held
// connections only, and counts_met starts true and is cleared by the first mismatch.
struct Verdict {
  int ratios = 0, ratios_over = 0;
  bool counts_met = true;
};

// One line of the table; empty columns for what was not measured.
std::string table_line(const Operation &op, const std::map<std::string, Samples> &samples,
                       Verdict *verdict) {
  char buf[512];
  // A negative count marks an operation without a usable measurement: its row is the name and the
  // problem, and the verdict is left as it was.
  if (op.exchanges < 0) {
    snprintf(buf, sizeof buf, "%-40s (%s)", op.shown.c_str(), op.problem.c_str());
    return buf;
  }
  // An exact comparison, so an average such as 1.01 against 1 already misses the target.
  if (op.exchanges != op.wanted) verdict->counts_met = false;
  std::string line;
  snprintf(buf, sizeof buf, "%-40s %-5s", op.shown.c_str(), exchanges_text(op).c_str());
  line = buf;
  double calls = 0, handling = 0, turnaround = 0;
  // Held comes first because the header prints that group of columns first. The simulator's
  // figures are summed over both passes and end the row.
  for (bool held : {true, false}) {
    auto it = samples.find(bench_name(op, held));
    // An entry without library times is treated like a missing one, so the code below tests just
    // one pointer.
    const Samples *s = it == samples.end() || it->second.lib_ns.empty() ? nullptr : &it->second;
    if (s != nullptr) {
      calls += s->sim_calls;
      handling += s->sim_handling_ns;
      turnaround += s->sim_turnaround_ns;
    }
    std::string lib = "-", raw = "-", ratio = "-", spread, conn;
    if (s != nullptr) lib = fixed(median(s->lib_ns) / 1000, 2);
    // The library may have been timed without a raw counterpart; then raw and ratio stay "-" and
    // the operation does not enter the verdict.
    if (s != nullptr && !s->ratio.empty()) {
      raw = fixed(median(s->raw_ns) / 1000, 2);
      ratio = fixed(median(s->ratio), 3);
      spread = fixed(quantile(s->ratio, 0.25), 3) + "-" + fixed(quantile(s->ratio, 0.75), 3);
      if (held) {
        verdict->ratios++;
        // Compares the unrounded median, so 1.0504 is shown as 1.050 and still counts as over.
        if (median(s->ratio) > 1.05) verdict->ratios_over++;
      }
    }
    if (held) {
      snprintf(buf, sizeof buf, " | %9s %9s %6s %-11s", lib.c_str(), raw.c_str(), ratio.c_str(),
               spread.c_str());
    } else {
      // The raw half is "-" for an operation that has no raw calls, for example "1.00/-".
      conn = fixed(op.connections, 2) + "/" + (op.raw.empty() ? "-" : fixed(op.raw_connections, 2));
      snprintf(buf, sizeof buf, " | %9s %9s %6s %9s", lib.c_str(), raw.c_str(), ratio.c_str(),
               conn.c_str());
    }
    line += buf;
  }
  // The sums are divided by the number of calls, so the average is weighted by calls and not by
  // connection mode. 4,000,000 ns over 20,000 calls is 200 ns, shown as 0.2. Without calls there
  // is nothing to divide by.
  if (calls > 0)
    snprintf(buf, sizeof buf, " | %6.1f %6.1f", handling / calls / 1000, turnaround / calls / 1000);
  else
    snprintf(buf, sizeof buf, " | %6s %6s", "-", "-");
  line += buf;
  if (!op.problem.empty()) line += "  (" + op.problem + ")";
  return line;
}

}  // namespace

void print_report(const std::vector<Operation> &ops, const std::map<std::string, Samples> &samples,
                  const Growth &growth, const Growth &unheld_growth, int repetitions) {
  printf("\nliboptics against the bare bus: microseconds per call, median of %d repetitions\n\n",
         repetitions);
  printf("%-40s %-5s | %-38s | %-36s | %s\n", "", "", "held connection", "no held connection",
         "simulator");
  printf("%-40s %-5s | %9s %9s %6s %-11s | %9s %9s %6s %9s | %6s %6s\n", "operation (unit 0)",
         "exch", "library", "raw", "ratio", "ratio IQR", "library", "raw", "ratio", "conn",
         "handle", "turn");
  Verdict verdict;
  for (const Operation &op : ops) printf("%s\n", table_line(op, samples, &verdict).c_str());

  // The simulator's totals run over every entry of samples, while the raw cost per exchange below
  // uses just the held runs of the listed operations.
  double calls = 0, handling = 0, turnaround = 0, raw_held = 0, raw_exchanges = 0;
  for (const auto &entry : samples) {
    calls += entry.second.sim_calls;
    handling += entry.second.sim_handling_ns;
    turnaround += entry.second.sim_turnaround_ns;
  }
  for (const Operation &op : ops) {
    auto it = samples.find(bench_name(op, true));
    // Operations without exchanges are skipped here, as the next step divides by that count.
    if (it == samples.end() || it->second.raw_ns.empty() || op.exchanges <= 0) continue;
    // A raw median of 600,000 ns over 3 exchanges adds 200 us.
    raw_held += median(it->second.raw_ns) / 1000 / op.exchanges;
    // Counts operations, not exchanges, so each operation weighs the same in the mean: 200 us and
    // 100 us per exchange average to 150 us, however many exchanges each one makes.
    raw_exchanges += 1;
  }
  // Plain lines of the legend, so the table explains itself when quoted.
  static const char *const legend[] = {
      "exch: D-Bus exchanges per warm call, counted in the simulator's call log.",
      "library, raw: one library call, and the same exchanges made with bare",
      "  g_dbus_connection_call_sync (members and parameters checked equal in the log),",
      "  timed call by call in alternating turns; the median call of each repetition,",
      "  then the median over the repetitions.",
      "ratio: median over the repetitions of each one's library/raw (so not quite the",
      "  quotient of the two columns); IQR: its interquartile range.",
      "conn: bus connections opened per call without a held reference, library/raw",
      "  (distinct senders in the log).",
      "simulator: its own time per exchange in its process, in microseconds; handle: in its",
      "  thread; turn: from arrival in GDBus's worker thread to the reply queued.",
  };
  printf("\n");
  for (const char *line : legend) printf("%s\n", line);
  // This text has no newline at its end; the printf after it supplies one.
  if (calls > 0 && raw_exchanges > 0)
    printf(
        "  Over all runs: %.0f exchanges, %.1f / %.1f us each, against %.1f us for a whole\n"
        "  raw exchange on a held connection.",
        calls, handling / calls / 1000, turnaround / calls / 1000, raw_held / raw_exchanges);
  printf("\n");
  printf("\nresident set over library calls, round robin over the operations above:\n");
  for (const Growth *g : {&growth, &unheld_growth}) {
    // Zero calls means the run was not made, which is also how a default Growth looks.
    if (g->calls <= 0) continue;
    printf("  %8ld calls, %-19s %6ld KiB -> %6ld KiB, growth %5ld KiB (%.0f s, %ld failed)\n",
           g->calls, g == &growth ? "held connection:" : "no held connection:", g->before_kib,
           g->after_kib, g->after_kib - g->before_kib, g->seconds, g->failures);
  }

  printf("\ntargets:\n");
  if (verdict.ratios == 0)
    printf("  library/raw <= 1.05, held connection: nothing measured\n");
  else
    printf("  library/raw <= 1.05, held connection: %s (%d of %d operations over)\n",
           verdict.ratios_over == 0 ? "met" : "NOT met", verdict.ratios_over, verdict.ratios);
  printf("  exchange counts as wanted: %s\n", verdict.counts_met ? "met" : "NOT met");
  // Only the held run is judged; the other one is printed above for information. The limit is
  // strict: 1023 KiB of growth meets it and 1024 KiB does not.
  if (growth.calls > 0)
    printf("  resident-set growth under 1 MiB over %ld calls: %s\n", growth.calls,
           growth.after_kib - growth.before_kib < 1024 ? "met" : "NOT met");
}

void print_async_report(const std::vector<AsyncPair> &pairs,
                        const std::map<std::string, Samples> &samples, const Burst &burst,
                        int repetitions) {
  printf(
      "\nasynchronous pairs against their blocking functions, held connection: microseconds\n"
      "per call, median of %d repetitions\n\n",
      repetitions);
  printf("%-48s %4s | %9s %9s %6s %-11s\n", "function (unit 0)", "exch", "async", "blocking",
         "ratio", "ratio IQR");
  // Functions that make an exchange, and those answered from the cache,
  // whose ratio compares a main-context dispatch with a memory read.
  int measured = 0, over = 0, cached = 0, cached_over = 0;
  std::string cached_costs;
  for (const AsyncPair &pair : pairs) {
    // A pair skipped here or just below is not added to measured, which later keeps the overall
    // target from being met.
    if (!pair.problem.empty()) {
      printf("%-48s (%s)\n", pair.function, pair.problem.c_str());
      continue;
    }
    auto it = samples.find(async_bench_name(pair));
    if (it == samples.end() || it->second.ratio.empty()) {
      printf("%-48s %4.0f | %s\n", pair.function, pair.exchanges,
             it == samples.end() || it->second.error.empty() ? "not measured"
                                                             : it->second.error.c_str());
      continue;
    }
    const Samples &s = it->second;
    const double ratio = median(s.ratio);
    measured++;
    if (ratio > 1.10) over++;
    // Cached functions are counted in measured and over as well, so that subtracting their own
    // counts leaves the functions that make an exchange.
    if (pair.exchanges == 0) {
      cached++;
      if (ratio > 1.10) cached_over++;
      // For these the added time says more than a ratio. Medians of 12,500 ns and 300 ns give
      // "+12.20 us"; the comma goes before each entry but the first.
      cached_costs += std::string(cached_costs.empty() ? "" : ", ") + pair.function + " +" +
                      fixed((median(s.lib_ns) - median(s.raw_ns)) / 1000, 2) + " us";
    }
    // The strings whose c_str() is passed are temporaries that last until printf returns, so the
    // pointers hold for the whole call.
    printf("%-48s %4.0f | %9s %9s %6s %-11s\n", pair.function, pair.exchanges,
           fixed(median(s.lib_ns) / 1000, 2).c_str(), fixed(median(s.raw_ns) / 1000, 2).c_str(),
           fixed(ratio, 3).c_str(),
           (fixed(quantile(s.ratio, 0.25), 3) + "-" + fixed(quantile(s.ratio, 0.75), 3)).c_str());
  }
  static const char *const legend[] = {
      "exch: D-Bus exchanges per warm call, the same both ways (checked in the simulator's log).",
      "async: the _async function started, the main context iterated until its callback,",
      "  which calls _finish; blocking: the blocking function. Timed call by call in",
      "  alternating turns; ratio: median over the repetitions of each one's async/blocking.",
  };
  printf("\n");
  for (const char *line : legend) printf("%s\n", line);

  const size_t runs = burst.ratio.size();
  const double blocking = median(burst.blocking_ns) / 1000,
               in_flight = median(burst.in_flight_ns) / 1000;
  // The median of the ratios of single runs, which need not equal the quotient of the two medians
  // above.
  const double ratio = median(burst.ratio);
  printf(
      "\nburst: %d independent reads from one thread (every value opticsctl status shows for\n"
      "both units of the standard device, %zu exchanges), median of %zu runs\n",
      burst.reads, burst.exchanges, runs);
  if (runs > 0) {
    printf("  one after another, blocking: %9.1f us, %6.1f us per read\n", blocking,
           blocking / burst.reads);
    printf("  all in flight, asynchronous: %9.1f us, %6.1f us per read\n", in_flight,
           in_flight / burst.reads);
    printf("  in flight faster by %.2fx (per-run ratio IQR %.2f-%.2f)\n", ratio,
           quantile(burst.ratio, 0.25), quantile(burst.ratio, 0.75));
  }
  if (!burst.problem.empty()) printf("  (%s)\n", burst.problem.c_str());

  printf("\ntargets (asynchronous):\n");
  if (measured == 0) {
    printf("  async/blocking <= 1.10, held connection: nothing measured\n");
  } else {
    // Met only if no function is over and every pair was measured, so one that failed to run
    // cannot pass unnoticed.
    printf("  async/blocking <= 1.10, held connection: %s (%d of %d functions over)\n",
           over == 0 && measured == static_cast<int>(pairs.size()) ? "met" : "NOT met", over,
           measured);
    // With 20 measured, 6 of them cached, and 5 over, 4 of them cached, this reads 14 functions
    // with 1 over, NOT met. It looks at measured functions alone.
    printf("    of the %d that make an exchange: %s (%d over)\n", measured - cached,
           over == cached_over ? "met" : "NOT met", over - cached_over);
    if (cached > 0)
      printf(
          "    answered from the cache without an exchange, one main-context dispatch more:\n"
          "      %s\n",
          cached_costs.c_str());
  }
  // A burst that reported a problem misses the target even at 3x or more.
  if (runs == 0)
    printf("  burst in flight >= 3x faster than blocking: nothing measured\n");
  else
    printf("  burst in flight >= 3x faster than blocking: %s (%.2fx)\n",
           ratio >= 3 && burst.problem.empty() ? "met" : "NOT met", ratio);
}

}  // namespace optics_bench
