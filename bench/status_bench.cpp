// SPDX-License-Identifier: LGPL-2.1-or-later
// `opticsctl status` on the default device, its reads all at once against
// the same command with one call at a time (the blocking command it
// replaced: each read starts when the one before has ended, the environment
// variable OPTICSCTL_ONE_CALL_AT_A_TIME that only this benchmark sets).
//
// Three measures, the runs of both ways interleaved in each:
// - the command as a user runs it: the program started, its output read;
// - the command's own work in a process of its own, without the program's
//   start (exec and dynamic loading): a fork that connects, holds the bus as
//   opticsctl does, runs the status handler from cold caches, and ends;
// - the handler again and again in this process, on the connection it holds
//   and with the library's caches filled (unit count, capabilities, maxima),
//   so that only the reads of the values are left.
// Each ends with the median per run and the ratio of the two ways. From
// cold, the connect and the library's capability read (four exchanges, one
// after another) come first in both ways and bound the ratio; the reads
// after them are what goes at once.
#include <fcntl.h>
#include <gio/gio.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "calls.h"
#include "glib_owners.h"
#include "handlers.h"
#include "output.h"
#include "stage.h"

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kOneAtATime[] = "OPTICSCTL_ONE_CALL_AT_A_TIME";

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void set_one_at_a_time(bool on) {
  if (on)
    setenv(kOneAtATime, "1", 1);
  else
    unsetenv(kOneAtATime);
}

// The program, its output to /dev/null; false unless it exits with 0.
bool run_program(double *took) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  char *argv[] = {const_cast<char *>(OPTICSCTL_FILE), const_cast<char *>("status"), nullptr};
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, OPTICSCTL_FILE, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  waitpid(pid, &status, 0);
  *took = seconds_since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The status handler in a fresh process, as opticsctl runs it. This process
// never touches the bus itself, so each child starts from nothing: no
// connection, empty caches.
bool run_handler(bool one_at_a_time, double *took) {
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    opticsctl::Run run(10);
    run.one_at_a_time = one_at_a_time;
    opticsctl::Context context;
    context.run = &run;
    opticsctl::Report report;
    report.unit = 0u;
    optics::Owned<GError> error;
    const bool ok = opticsctl::cmd_status(context, {}, report, optics::out(error));
    const std::string text = report.text();
    _exit(ok && report.exit_status() == 0 && !text.empty() ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  *took = seconds_since(start);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The handler in this process, on the connection the caller holds.
bool run_here(bool one_at_a_time, double *took) {
  const Clock::time_point start = Clock::now();
  opticsctl::Run run(10);
  run.one_at_a_time = one_at_a_time;
  opticsctl::Context context;
  context.run = &run;
  opticsctl::Report report;
  report.unit = 0u;
  optics::Owned<GError> error;
  const bool ok = opticsctl::cmd_status(context, {}, report, optics::out(error));
  *took = seconds_since(start);
  return ok && report.exit_status() == 0;
}

// The output of the program, to check that both ways print the same.
std::string output(bool one_at_a_time) {
  set_one_at_a_time(one_at_a_time);
  const gchar *argv[] = {OPTICSCTL_FILE, "status", nullptr};
  optics::Owned<gchar> out;
  gint status = -1;
  g_spawn_sync(nullptr, const_cast<gchar **>(argv), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr,
               optics::out(out), nullptr, &status, nullptr);
  set_one_at_a_time(false);
  return status == 0 && out ? out.get() : "";
}

struct Measure {
  const char *name;
  std::vector<double> at_once, one_at_a_time;
};

void report(const Measure &m) {
  const double a = median(m.at_once), b = median(m.one_at_a_time);
  printf("%-34s %9.3f ms %12.3f ms %8.2fx\n", m.name, a * 1e3, b * 1e3, a > 0 ? b / a : 0);
}

}  // namespace

int main(int argc, char **argv) {
  int runs = 200;
  for (int i = 1; i < argc; i++) {
    if (strcmp(argv[i], "--quick") == 0) {
      runs = 30;
    } else if (strncmp(argv[i], "--runs=", 7) == 0) {
      runs = std::max(1, atoi(argv[i] + 7));
    } else {
      printf("usage: %s [--quick] [--runs=N]\n", argv[0]);
      return 2;
    }
  }
  optics_bench::Stage stage;
  std::string error;
  if (!stage.start(OPTICS_BUS_CONFIG, &error)) {
    fprintf(stderr, "status_bench: %s\n", error.c_str());
    return 1;
  }
  stage.serve_this_process();

  const std::string at_once = output(false);
  if (at_once.empty() || at_once != output(true)) {
    fprintf(stderr, "status_bench: the two ways print differently:\n%s", at_once.c_str());
    return 1;
  }
  Measure program{"opticsctl status (the program)", {}, {}};
  Measure handler{"status in a fresh process (fork)", {}, {}};
  for (int i = 0; i < runs; i++) {
    for (bool one : {false, true}) {
      double took = 0;
      set_one_at_a_time(one);
      if (!run_program(&took)) {
        fprintf(stderr, "status_bench: opticsctl status failed\n");
        return 1;
      }
      (one ? program.one_at_a_time : program.at_once).push_back(took);
      set_one_at_a_time(false);
      if (!run_handler(one, &took)) {
        fprintf(stderr, "status_bench: the status handler failed\n");
        return 1;
      }
      (one ? handler.one_at_a_time : handler.at_once).push_back(took);
    }
  }
  // Only now does this process use the bus: its children above began from nothing.
  Measure here{"held connection, warm caches", {}, {}};
  optics::Owned<GDBusConnection> held(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
  double took = 0;
  if (!held || !run_here(false, &took)) {
    fprintf(stderr, "status_bench: the status handler failed here\n");
    return 1;
  }
  for (int i = 0; i < runs; i++) {
    for (bool one : {false, true}) {
      if (!run_here(one, &took)) return 1;
      (one ? here.one_at_a_time : here.at_once).push_back(took);
    }
  }
  printf("opticsctl status on the default device (%d runs each way, medians)\n", runs);
  printf("%-34s %12s %15s %9s\n", "", "at once", "one at a time", "ratio");
  report(program);
  report(handler);
  report(here);
  return 0;
}
