// SPDX-License-Identifier: LGPL-2.1-or-later
// Running the project's programs from tests: optics-sim as a process with
// its call log in a file, opticsctl with its exit status and both outputs.
#ifndef OPTICS_TESTS_PROGRAMS_H
#define OPTICS_TESTS_PROGRAMS_H

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "glib_owners.h"

namespace optics_test {

// What a finished program left behind.
struct Ran {
  int status = -1;  // exit status; -1 when it did not exit by itself
  std::string out, err;
};

// Runs `argv` to its end with DBUS_SYSTEM_BUS_ADDRESS set to `bus` (unset
// when empty), and the variables `env` ("NAME=value") set besides.
Ran run_program(const std::vector<std::string> &argv, const std::string &bus,
                const std::vector<std::string> &env = {});

// opticsctl with these arguments, against the bus at `bus`.
Ran opticsctl(const std::vector<std::string> &args, const std::string &bus);

// A JSON document in one canonical form (keys sorted, as Python writes it),
// or "invalid JSON: ..." when it does not parse.
std::string canonical_json(const std::string &text);

// A file that is gone when the test ends.
class TempFile {
 public:
  explicit TempFile(const std::string &contents = "");
  ~TempFile();
  const std::string &path() const { return path_; }
  std::string read() const;

 private:
  std::string path_;
};

// optics-sim as a process, its stderr (the call log with --log) in a file.
class SimProcess {
 public:
  ~SimProcess() { stop(); }
  // Starts it with `args` and waits for its address line; false if none came.
  // It ends with the test process, however that ends (--exit-with-parent).
  bool start(const std::vector<std::string> &args);
  // Sends `signal`, then waits; the exit status, or -1 when it was not running.
  int stop(int signal = SIGTERM);
  // Sends `signal` and returns at once (SIGSTOP, SIGCONT).
  void signal(int signal);
  const std::string &address() const { return address_; }
  const std::string &first_line() const { return first_line_; }
  // Everything written to stderr so far.
  std::string err() const { return err_.read(); }
  // The call log so far, one entry a line, without the sender's unique name.
  std::vector<std::string> calls() const;
  // The unique names of the senders in the log.
  std::vector<std::string> senders() const;
  // Log lines that contain `part`.
  std::vector<std::string> calls_with(const std::string &part) const;

 private:
  optics::Owned<GSubprocess> process_;
  std::string address_, first_line_;
  TempFile err_;
};

}  // namespace optics_test

#endif  // OPTICS_TESTS_PROGRAMS_H
