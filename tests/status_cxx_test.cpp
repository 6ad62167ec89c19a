// SPDX-License-Identifier: LGPL-2.1-or-later
// examples/status.cpp beside its C twin: for the same device, the same lines,
// the same exit status and the same exchanges; its own name on stderr.
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#include <algorithm>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "programs.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

Ran run(const char *program, const std::string &bus, const std::vector<std::string> &args = {}) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, bus);
}

// The C twin's stderr, in the C++ program's words.
std::string renamed(std::string err) {
  const std::string c = "optics-status-async:", cxx = "optics-status-cxx:";
  for (size_t at = err.find(c); at != std::string::npos; at = err.find(c, at + cxx.size()))
    err.replace(at, c.size(), cxx);
  return err;
}

void expect_twins(const Ran &c, const Ran &cxx) {
  EXPECT_EQ(cxx.out, c.out);
  EXPECT_EQ(cxx.status, c.status);
  EXPECT_EQ(cxx.err, renamed(c.err));
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// The built-in device of optics-sim: every value of both units, and each
// program asks the same questions (in an order of its own).
TEST(StatusCxxExample, PrintsWhatTheCExamplePrints) {
  SimProcess c_sim, cxx_sim;
  ASSERT_TRUE(c_sim.start({"--private", "--log"})) << c_sim.err();
  ASSERT_TRUE(cxx_sim.start({"--private", "--log"})) << cxx_sim.err();
  const Ran c = run(OPTICS_STATUS_ASYNC_FILE, c_sim.address());
  const Ran cxx = run(OPTICS_STATUS_CXX_FILE, cxx_sim.address());
  EXPECT_EQ(c.status, 0);
  EXPECT_NE(c.out.find("unit 1 fov: wide 60 x 34, tele 6 x 3.4\n"), std::string::npos);
  expect_twins(c, cxx);
  // The log names each caller by its unique name: the exchanges without it.
  auto exchanges = [](const std::vector<std::string> &calls) {
    std::vector<std::string> out;
    for (const std::string &call : calls) out.push_back(call.substr(call.find(' ') + 1));
    return sorted(out);
  };
  EXPECT_EQ(exchanges(cxx_sim.calls()), exchanges(c_sim.calls()));
}

class StatusCxxExampleTest : public BusTest {};

// Both units' driver status held: the deadline cuts off those two reads in
// both programs alike.
TEST_F(StatusCxxExampleTest, DeadlineCutsOffTheSameReads) {
  start_sim(Device::standard(2));
  const Match driver_status = Match::method("com.vorn.Optics2", "GetDriverStatus");
  sim().script_always(driver_status, Answer::silence());
  // Far enough that every other read is in on a loaded machine; the
  // simulator answers from this process, which valgrind slows a lot.
#if __has_include(<valgrind/valgrind.h>)
  const std::string deadline = RUNNING_ON_VALGRIND != 0 ? "10" : "5";
#else
  const std::string deadline = "5";
#endif
  const Ran c = run(OPTICS_STATUS_ASYNC_FILE, bus_.address(), {deadline});
  const Ran cxx = run(OPTICS_STATUS_CXX_FILE, bus_.address(), {deadline});
  EXPECT_EQ(cxx.status, 1);
  EXPECT_NE(cxx.out.find("unit 1 camblock status: timed out\n"), std::string::npos) << cxx.out;
  expect_twins(c, cxx);
  EXPECT_EQ(sim().count(driver_status), 4u);
  sim().clear_scripts();
}

// No daemon, and then no bus at all: the same failure lines.
TEST_F(StatusCxxExampleTest, FailuresAreTheCExamplesFailures) {
  expect_twins(run(OPTICS_STATUS_ASYNC_FILE, bus_.address()),
               run(OPTICS_STATUS_CXX_FILE, bus_.address()));
  const std::string nowhere = "unix:path=/nonexistent/optics-status-bus";
  const Ran cxx = run(OPTICS_STATUS_CXX_FILE, nowhere);
  EXPECT_EQ(cxx.out.rfind("system bus: failed: ", 0), 0u) << cxx.out;
  expect_twins(run(OPTICS_STATUS_ASYNC_FILE, nowhere), cxx);
}

TEST(StatusCxxExample, RefusesTheSameArguments) {
  for (const char *bad : {"0", "-1", "soon", "3601"}) {
    const Ran cxx = run(OPTICS_STATUS_CXX_FILE, "", {bad});
    EXPECT_EQ(cxx.status, 2) << bad;
    EXPECT_EQ(cxx.out, "") << bad;
    EXPECT_NE(cxx.err.find("usage: "), std::string::npos) << bad;
  }
}

}  // namespace
