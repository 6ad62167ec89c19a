// SPDX-License-Identifier: LGPL-2.1-or-later
#include "programs.h"

#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "glib_owners.h"

// Runs child programs through GSubprocess and turns what they print into strings that tests can
// compare. A one-shot run goes through run_program, which blocks until the child has ended;
// opticsctl and canonical_json are thin layers on it. The simulator lives longer: start reads one
// stdout line to learn the bus address, while stderr goes to a TempFile that calls, senders and
// calls_with parse afresh on each query.
OPTICS_OWNED_RELEASE(GDataInputStream, g_object_unref)

namespace optics_test {

namespace {

// The pointers borrow from `argv`, so its strings must stay alive and unchanged until the spawn
// call returns. The closing null marks the end of the array for g_subprocess_launcher_spawnv.
std::vector<const gchar *> c_argv(const std::vector<std::string> &argv) {
  std::vector<const gchar *> out;
  for (const std::string &a : argv) out.push_back(a.c_str());
  out.push_back(nullptr);
  return out;
}

int exit_status(GSubprocess *p) {
  return g_subprocess_get_if_exited(p) ? g_subprocess_get_exit_status(p) : -1;
}

// A newline ends a line and opens no new one: "a\nb\n" gives "a" and "b", and empty text gives no
// entries. A last line without a newline is kept, so a log read during a write can end in a
// partial entry.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace

Ran run_program(const std::vector<std::string> &argv, const std::string &bus,
                const std::vector<std::string> &env) {
  Ran ran;
  optics::Owned<GSubprocessLauncher> launcher(
      g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                              G_SUBPROCESS_FLAGS_STDERR_PIPE)));
  // The child inherits the test's environment, so an empty `bus` needs an explicit unset, or an
  // address meant for the test process would reach it.
  if (bus.empty())
    g_subprocess_launcher_unsetenv(launcher.get(), "DBUS_SYSTEM_BUS_ADDRESS");
  else
    g_subprocess_launcher_setenv(launcher.get(), "DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), TRUE);
  for (const std::string &e : env) {
    // Splits at the first '=', so "A=b=c" sets A to "b=c". Each entry must contain one.
    const size_t eq = e.find('=');
    g_subprocess_launcher_setenv(launcher.get(), e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(),
                                 TRUE);
  }
  optics::Owned<GError> error;
  auto args = c_argv(argv);
  optics::Owned<GSubprocess> p(
      g_subprocess_launcher_spawnv(launcher.get(), args.data(), optics::out(error)));
  if (p == nullptr) {
    ADD_FAILURE() << argv[0] << ": " << error->message;
    return ran;
  }
  optics::Owned<gchar> out, err;
  // Drains both pipes together, so a child that fills one cannot stall while the other is read,
  // and returns after the exit, which exit_status needs. Output that is not UTF-8 counts as a
  // failure.
  if (!g_subprocess_communicate_utf8(p.get(), nullptr, nullptr, optics::out(out), optics::out(err),
                                     optics::out(error))) {
    ADD_FAILURE() << argv[0] << ": " << error->message;
    return ran;
  }
  ran.status = exit_status(p.get());
  ran.out = out ? out.get() : "";
  ran.err = err ? err.get() : "";
  return ran;
}

Ran opticsctl(const std::vector<std::string> &args, const std::string &bus) {
  std::vector<std::string> argv{OPTICSCTL_FILE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, bus);
}

std::string canonical_json(const std::string &text) {
  TempFile in(text);
  // Parse errors are printed as text and end='' drops the final newline, so results compare
  // directly: {"b":1,"a":2} becomes {"a": 2, "b": 1}.
  Ran ran = run_program({"python3", "-c",
                         "import json, sys\n"
                         "try:\n"
                         "    d = json.load(open(sys.argv[1]))\n"
                         "except ValueError as e:\n"
                         "    print('invalid JSON: %s' % e, end='')\n"
                         "else:\n"
                         "    print(json.dumps(d, sort_keys=True), end='')\n",
                         in.path()},
                        "");
  return ran.out;
}

TempFile::TempFile(const std::string &contents) {
  optics::Owned<gchar> path;
  gint fd = g_file_open_tmp("optics-test-XXXXXX", optics::out(path), nullptr);
  if (fd < 0) {
    ADD_FAILURE() << "no temporary file";
    return;
  }
  close(fd);
  path_ = path.get();
  if (!g_file_set_contents(path_.c_str(), contents.data(), contents.size(), nullptr))
    ADD_FAILURE() << "cannot write " << path_;
}

TempFile::~TempFile() {
  // An empty path_ means the constructor got no file.
  if (!path_.empty()) g_unlink(path_.c_str());
}

std::string TempFile::read() const {
  optics::Owned<gchar> text;
  gsize length = 0;
  if (!g_file_get_contents(path_.c_str(), optics::out(text), &length, nullptr)) return "";
  return std::string(text.get(), length);
}

bool SimProcess::start(const std::vector<std::string> &args) {
  // A test process that ctest kills takes its simulator and bus with it.
  std::vector<std::string> argv{OPTICS_SIM_FILE, "--exit-with-parent"};
  argv.insert(argv.end(), args.begin(), args.end());
  optics::Owned<GSubprocessLauncher> launcher(
      g_subprocess_launcher_new(G_SUBPROCESS_FLAGS_STDOUT_PIPE));
  // A file needs no reader while the simulator runs, and the log stays readable after stop.
  g_subprocess_launcher_set_stderr_file_path(launcher.get(), err_.path().c_str());
  optics::Owned<GError> error;
  auto c_args = c_argv(argv);
  process_.reset(g_subprocess_launcher_spawnv(launcher.get(), c_args.data(), optics::out(error)));
  if (process_ == nullptr) {
    ADD_FAILURE() << "optics-sim: " << error->message;
    return false;
  }
  optics::Owned<GDataInputStream> out(
      g_data_input_stream_new(g_subprocess_get_stdout_pipe(process_.get())));
  // Blocks until a line arrives or stdout closes. When start returns false from here on, process_
  // still holds the child, and stop or the destructor ends it.
  optics::Owned<gchar> line(g_data_input_stream_read_line(out.get(), nullptr, nullptr, nullptr));
  if (line == nullptr) return false;
  first_line_ = line.get();
  const std::string prefix = "DBUS_SYSTEM_BUS_ADDRESS=";
  if (first_line_.compare(0, prefix.size(), prefix) != 0) return false;
  address_ = first_line_.substr(prefix.size());
  return true;
}

// The wait has no time limit. A simulator paused with SIGSTOP needs SIGCONT first, since SIGTERM
// stays pending while it is stopped. Clearing process_ makes a second stop return -1 without
// sending anything.
int SimProcess::stop(int signal) {
  if (process_ == nullptr) return -1;
  g_subprocess_send_signal(process_.get(), signal);
  g_subprocess_wait(process_.get(), nullptr, nullptr);
  int status = exit_status(process_.get());
  process_.reset();
  return status;
}

void SimProcess::signal(int signal) {
  if (process_ != nullptr) g_subprocess_send_signal(process_.get(), signal);
}

std::vector<std::string> SimProcess::calls() const {
  std::vector<std::string> out;
  for (const std::string &line : lines_of(err())) {
    size_t blank = line.find(' ');
    // Log entries begin with a unique name: ":1.5 Get x" yields "Get x", and other stderr output
    // is skipped.
    if (line.compare(0, 1, ":") == 0 && blank != std::string::npos)
      out.push_back(line.substr(blank + 1));
  }
  return out;
}

std::vector<std::string> SimProcess::senders() const {
  std::vector<std::string> out;
  for (const std::string &line : lines_of(err())) {
    std::string sender = line.substr(0, line.find(' '));
    if (sender.compare(0, 1, ":") == 0 && std::find(out.begin(), out.end(), sender) == out.end())
      out.push_back(sender);
  }
  return out;
}

std::vector<std::string> SimProcess::calls_with(const std::string &part) const {
  std::vector<std::string> out;
  for (const std::string &c : calls())
    if (c.find(part) != std::string::npos) out.push_back(c);
  return out;
}

}  // namespace optics_test
