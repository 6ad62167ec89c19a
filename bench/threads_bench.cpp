// SPDX-License-Identifier: LGPL-2.1-or-later
// Throughput from several threads on one held system-bus connection:
// aggregate calls per second with 1, 2, 4 and 8 threads, the library's
// optics_get_zoom beside the bare g_dbus_connection_call_sync exchange it
// makes (GetMagnification on unit 0), and, on the same runs, the simulator's
// own time per call and the processor time of every process involved, so
// the table tells which of them stops the growth.
#include <gio/gio.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "glib_owners.h"
#include "optics.h"
#include "stage.h"

OPTICS_OWNED_RELEASE(GDir, g_dir_close)

namespace {

using Clock = std::chrono::steady_clock;

optics::Owned<GDBusConnection> held_bus;

bool library_call() {
  optics::Owned<GError> error;
  gdouble zoom = 0;
  return optics_get_zoom(0, &zoom, optics::out(error));
}

bool raw_call() {
  optics::Owned<GError> error;
  optics::Owned<GVariant> reply(g_dbus_connection_call_sync(
      held_bus.get(), "com.vorn.Optics2", "/com/vorn/Optics0", "com.vorn.Zoom1", "GetMagnification",
      nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, optics::out(error)));
  return reply != nullptr;
}

// User and system time from the text of a /proc stat file, in seconds.
double stat_cpu_seconds(const std::string &text) {
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; i++) fields >> skip;  // state .. cmajflt
  unsigned long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Processor time of a whole process in seconds.
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  return stat_cpu_seconds(
      std::string((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>()));
}

// Processor time of the thread named `name` in process `pid` (GDBus's worker
// is "gdbus"), or, with an empty name, of its busiest thread not so named.
double thread_cpu_seconds(pid_t pid, const std::string &name) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  optics::Owned<GDir> tasks(g_dir_open(dir.c_str(), 0, nullptr));
  if (!tasks) return 0;
  double best = 0;
  while (const gchar *tid = g_dir_read_name(tasks.get())) {
    std::ifstream comm(dir + "/" + tid + "/comm");
    std::string comm_name;
    std::getline(comm, comm_name);
    const bool wanted = name.empty() ? comm_name != "gdbus" : comm_name == name;
    if (!wanted) continue;
    std::ifstream stat(dir + "/" + tid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    best = std::max(best, stat_cpu_seconds(text));
  }
  return best;
}

double own_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The stage's two processes, the children of this process's main thread.
void find_stage(pid_t *bus, pid_t *sim) {
  std::ifstream children("/proc/self/task/" + std::to_string(getpid()) + "/children");
  pid_t pid = 0;
  while (children >> pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name == "dbus-daemon")
      *bus = pid;
    else
      *sim = pid;
  }
}

pid_t bus_pid = -1, sim_pid = -1;

struct Run {
  double calls_per_s = 0;
  long failures = 0;
  double sim_busy = 0;      // share of the wall time the simulator's thread spent handling
  double sim_capacity = 0;  // calls per second its thread could serve at that cost
  // Cores in use, averaged over the run: this process, its GDBus worker, the
  // bus daemon, the simulator's GDBus worker and its handling thread.
  double cpu_self = 0, cpu_worker = 0, cpu_bus = 0, cpu_sim_worker = 0, cpu_sim_thread = 0;
  double exchanges_per_call = 0;
};

// `threads` callers released together, each calling until the time is up.
Run measure(bool (*call)(), int threads, double seconds, optics_bench::Control &control) {
  control.reset();
  std::mutex mu;
  std::condition_variable cv;
  bool go = false;
  std::atomic<bool> stop{false};
  std::vector<long> done(static_cast<size_t>(threads), 0), failed(static_cast<size_t>(threads), 0);
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; t++)
    pool.emplace_back([&, t] {
      {
        std::unique_lock<std::mutex> lock(mu);
        cv.wait(lock, [&] { return go; });
      }
      while (!stop.load(std::memory_order_relaxed)) {
        if (!call()) failed[static_cast<size_t>(t)]++;
        done[static_cast<size_t>(t)]++;
      }
    });
  const double self0 = own_cpu_seconds(), worker0 = thread_cpu_seconds(getpid(), "gdbus"),
               bus0 = cpu_seconds(bus_pid), sim_worker0 = thread_cpu_seconds(sim_pid, "gdbus"),
               sim_thread0 = thread_cpu_seconds(sim_pid, "");
  const Clock::time_point start = Clock::now();
  {
    std::lock_guard<std::mutex> lock(mu);
    go = true;
  }
  cv.notify_all();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  stop = true;
  for (std::thread &t : pool) t.join();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  Run r;
  long calls = 0;
  for (int t = 0; t < threads; t++) {
    calls += done[static_cast<size_t>(t)];
    r.failures += failed[static_cast<size_t>(t)];
  }
  r.cpu_self = (own_cpu_seconds() - self0) / wall;
  r.cpu_worker = (thread_cpu_seconds(getpid(), "gdbus") - worker0) / wall;
  r.cpu_bus = (cpu_seconds(bus_pid) - bus0) / wall;
  r.cpu_sim_worker = (thread_cpu_seconds(sim_pid, "gdbus") - sim_worker0) / wall;
  r.cpu_sim_thread = (thread_cpu_seconds(sim_pid, "") - sim_thread0) / wall;
  const optics_bench::Load load = control.load();
  r.calls_per_s = static_cast<double>(calls) / wall;
  r.sim_busy = static_cast<double>(load.handling_ns) / 1e9 / wall;
  if (load.calls > 0)
    r.sim_capacity = 1e9 * static_cast<double>(load.calls) / static_cast<double>(load.handling_ns);
  if (calls > 0)
    r.exchanges_per_call = static_cast<double>(load.calls) / static_cast<double>(calls);
  return r;
}

// The run of median throughput among the repetitions.
Run median_run(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(),
            [](const Run &a, const Run &b) { return a.calls_per_s < b.calls_per_s; });
  return runs[runs.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = 1.0;
  int repetitions = 5;
  std::vector<int> thread_counts = {1, 2, 4, 8};
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--quick") == 0) {
      seconds = 0.3;
      repetitions = 3;
    } else if (strncmp(argv[i], "--seconds=", 10) == 0) {
      seconds = std::strtod(argv[i] + 10, nullptr);
    } else if (strncmp(argv[i], "--threads=", 10) == 0) {
      // A comma-separated list, to look past 8 threads for where growth stops.
      thread_counts.clear();
      for (const char *p = argv[i] + 10; *p != '\0';) {
        char *end = nullptr;
        const long n = std::strtol(p, &end, 10);
        if (end == p || n < 1) break;
        thread_counts.push_back(static_cast<int>(n));
        p = *end == ',' ? end + 1 : end;
      }
      if (thread_counts.empty()) thread_counts = {1};
    } else if (strncmp(argv[i], "--repetitions=", 14) == 0) {
      repetitions = std::max(1, atoi(argv[i] + 14));
    } else {
      printf("usage: %s [--quick] [--seconds=S] [--repetitions=N] [--threads=1,2,4,8]\n", argv[0]);
      return strcmp(argv[i], "--help") == 0 ? 0 : 2;
    }
  }

  // The bus and the simulator's process come first, while this process has no threads.
  optics_bench::Stage stage;
  std::string problem;
  if (!stage.start(OPTICS_BUS_CONFIG, &problem)) {
    fprintf(stderr, "cannot set the stage: %s\n", problem.c_str());
    return 1;
  }
  stage.serve_this_process();
  find_stage(&bus_pid, &sim_pid);
  optics_bench::Control control;
  optics::Owned<GError> error;
  held_bus.reset(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, optics::out(error)));
  if (!held_bus || !control.connect(stage.address(), optics::out(error))) {
    fprintf(stderr, "cannot reach the bus: %s\n", error ? error->message : "");
    return 1;
  }
  // Warm: the unit count, unit 0's capabilities and maximum are cached.
  if (!library_call() || !raw_call()) {
    fprintf(stderr, "the first calls failed\n");
    return 1;
  }

  printf(
      "\nthroughput on one held connection, optics_get_zoom(0) and its bare exchange,\n"
      "median of %d runs of %.1f s, the two sides in alternating turns; %ld processors\n\n",
      repetitions, seconds, sysconf(_SC_NPROCESSORS_ONLN));
  printf("%-7s %-7s | %8s %6s %4s | %5s %8s | %5s %5s %5s %5s %5s\n", "side", "threads", "calls/s",
         "x 1thr", "exch", "busy", "sim cap", "self", "gdbus", "bus", "sgdbs", "sthr");
  std::vector<std::string> lines[2];
  double single[2] = {0, 0};
  for (int threads : thread_counts) {
    std::vector<Run> runs[2];
    // Alternating turns: both sides see the same load of this shared machine.
    for (int r = 0; r < repetitions; r++)
      for (int turn = 0; turn < 2; turn++) {
        const int side = (turn + r) % 2;
        runs[side].push_back(
            measure(side == 0 ? library_call : raw_call, threads, seconds, control));
      }
    for (int side = 0; side < 2; side++) {
      const Run m = median_run(runs[side]);
      if (threads == 1) single[side] = m.calls_per_s;
      char line[256];
      snprintf(line, sizeof line,
               "%-7s %7d | %8.0f %6.2f %4.2f | %4.0f%% %8.0f | %5.2f %5.2f %5.2f %5.2f %5.2f%s",
               side == 0 ? "library" : "raw", threads, m.calls_per_s,
               single[side] > 0 ? m.calls_per_s / single[side] : 0, m.exchanges_per_call,
               100 * m.sim_busy, m.sim_capacity, m.cpu_self, m.cpu_worker, m.cpu_bus,
               m.cpu_sim_worker, m.cpu_sim_thread,
               m.failures ? (" (" + std::to_string(m.failures) + " failed)").c_str() : "");
      lines[side].push_back(line);
    }
    fprintf(stderr, "  %d threads done\n", threads);
  }
  for (const auto &side : lines)
    for (const std::string &line : side) printf("%s\n", line.c_str());
  static const char *const legend[] = {
      "calls/s: all threads together; x 1thr: against one thread of the same side.",
      "exch: exchanges the simulator logged per call made.",
      "busy: share of the wall time the simulator's one thread spent handling calls;",
      "  sim cap: calls per second that thread could serve at its measured cost per call.",
      "Processor cores in use on average: self, this whole process (callers and GDBus's",
      "  worker); gdbus, its GDBus worker thread alone; bus, the dbus-daemon; sgdbs, the",
      "  simulator's GDBus worker thread; sthr, the simulator's handling thread.",
  };
  printf("\n");
  for (const char *line : legend) printf("%s\n", line);

  // The bus goes away last, and our connection is told not to take us with it.
  g_dbus_connection_set_exit_on_close(held_bus.get(), FALSE);
  stage.stop();
  held_bus.reset();
  return 0;
}
