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

// Processor time of a process in seconds, from /proc (user + system).
double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string skip;
  for (int i = 0; i < 11; i++) fields >> skip;  // state .. cmajflt
  unsigned long long utime = 0, stime = 0;
  fields >> utime >> stime;
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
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
  double cpu_self = 0, cpu_bus = 0, cpu_sim = 0;  // cores in use, averaged over the run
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
  const double self0 = own_cpu_seconds(), bus0 = cpu_seconds(bus_pid), sim0 = cpu_seconds(sim_pid);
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
  r.cpu_bus = (cpu_seconds(bus_pid) - bus0) / wall;
  r.cpu_sim = (cpu_seconds(sim_pid) - sim0) / wall;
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

const optics_bench::Stage *stage_for_signals = nullptr;

void on_signal(int sig) {
  if (stage_for_signals != nullptr) stage_for_signals->kill_now();
  _exit(128 + sig);
}

}  // namespace

int main(int argc, char **argv) {
  double seconds = 1.0;
  int repetitions = 5;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--quick") == 0) {
      seconds = 0.3;
      repetitions = 3;
    } else if (strncmp(argv[i], "--seconds=", 10) == 0) {
      seconds = std::strtod(argv[i] + 10, nullptr);
    } else if (strncmp(argv[i], "--repetitions=", 14) == 0) {
      repetitions = std::max(1, atoi(argv[i] + 14));
    } else {
      printf("usage: %s [--quick] [--seconds=S] [--repetitions=N]\n", argv[0]);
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
  stage_for_signals = &stage;
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  find_stage(&bus_pid, &sim_pid);
  setenv("DBUS_SYSTEM_BUS_ADDRESS", stage.address().c_str(), 1);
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

  const int thread_counts[] = {1, 2, 4, 8};
  printf(
      "\nthroughput on one held connection, optics_get_zoom(0) and its bare exchange,\n"
      "median of %d runs of %.1f s; %ld processors\n\n",
      repetitions, seconds, sysconf(_SC_NPROCESSORS_ONLN));
  printf("%-7s %-7s | %9s %6s %5s | %8s %9s | %5s %5s %5s\n", "side", "threads", "calls/s",
         "x 1thr", "exch", "sim busy", "sim cap/s", "self", "bus", "sim");
  for (bool library : {true, false}) {
    double single = 0;
    for (int threads : thread_counts) {
      std::vector<Run> runs;
      for (int r = 0; r < repetitions; r++)
        runs.push_back(measure(library ? library_call : raw_call, threads, seconds, control));
      const Run m = median_run(runs);
      if (threads == 1) single = m.calls_per_s;
      printf("%-7s %7d | %9.0f %6.2f %5.2f | %7.0f%% %9.0f | %5.2f %5.2f %5.2f%s\n",
             library ? "library" : "raw", threads, m.calls_per_s,
             single > 0 ? m.calls_per_s / single : 0, m.exchanges_per_call, 100 * m.sim_busy,
             m.sim_capacity, m.cpu_self, m.cpu_bus, m.cpu_sim,
             m.failures ? (" (" + std::to_string(m.failures) + " failed)").c_str() : "");
      fflush(stdout);
    }
  }
  static const char *const legend[] = {
      "calls/s: all threads together; x 1thr: against one thread of the same side.",
      "exch: exchanges the simulator logged per call made.",
      "sim busy: share of the wall time the simulator's one thread spent handling calls;",
      "  sim cap/s: calls per second that thread could serve at its measured cost per call.",
      "self, bus, sim: processor cores in use on average by this process (callers and",
      "  GDBus's worker), by the dbus-daemon and by the simulator's process.",
  };
  printf("\n");
  for (const char *line : legend) printf("%s\n", line);

  // The bus goes away last, and our connection is told not to take us with it.
  g_dbus_connection_set_exit_on_close(held_bus.get(), FALSE);
  stage.stop();
  held_bus.reset();
  return 0;
}
