// SPDX-License-Identifier: LGPL-2.1-or-later
// examples/status_async.c as a user runs it: against optics-sim's built-in
// device, against a daemon that holds some answers past the deadline, and
// against a bus where no daemon serves.
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "programs.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

// The built-in device: unit 0 a 10x zoom lens with continuous focus, unit 1 a
// fixed lens with installation focus; both at their starting values.
const std::vector<std::string> kBuiltInDevice = {
    "unit 0 capabilities: zoom, continuous focus, autofocus",
    "unit 0 zoom: 0",
    "unit 0 zoom speed: 0.5",
    "unit 0 magnification: 1 to 10",
    "unit 0 focus: 0.5",
    "unit 0 focus window: 0, 0, 1 x 1",
    "unit 0 autofocus: off",
    "unit 0 focus moving: no",
    "unit 0 margin dioptres: -3 to 5",
    "unit 0 daynight controllable: yes",
    "unit 0 daynight state: day",
    "unit 0 daynight mode: on",
    "unit 0 camblock status: 0",
    "unit 0 reset status: ready",
    "unit 0 fov: wide 60 x 34, tele 6 x 3.4",
    "unit 1 capabilities: installation focus, autofocus",
    "unit 1 focus: 0.5",
    "unit 1 focus window: 0, 0, 1 x 1",
    "unit 1 focus moving: no",
    "unit 1 margin dioptres: -3 to 5",
    "unit 1 daynight controllable: yes",
    "unit 1 daynight state: day",
    "unit 1 daynight mode: on",
    "unit 1 camblock status: 0",
    "unit 1 reset status: ready",
    "unit 1 fov: wide 60 x 34, tele 6 x 3.4",
};

std::string lines(const std::vector<std::string> &v) {
  std::string text;
  for (const std::string &line : v) text += line + "\n";
  return text;
}

Ran status_async(const std::string &bus, const std::vector<std::string> &args = {}) {
  std::vector<std::string> argv{OPTICS_STATUS_ASYNC_FILE};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, bus);
}

TEST(StatusAsyncExample, PrintsEveryValueOfTheBuiltInDevice) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--private", "--log"})) << sim.first_line() << sim.err();
  const Ran ran = status_async(sim.address());
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.out, lines(kBuiltInDevice));
  // Reads only: no setter sent, and each value asked once per unit that has it.
  for (const std::string &call : sim.calls())
    EXPECT_EQ(call.find(".Set"), std::string::npos) << call;
  EXPECT_EQ(sim.calls_with("com.vorn.Optics2.GetDriverStatus ()").size(), 2u);
  EXPECT_EQ(sim.calls_with("com.vorn.ContinuousFocus.GetLegacyFocusPosition ()").size(), 1u);
}

class StatusAsyncExampleTest : public BusTest {};

// Both units' driver status held by the daemon: the deadline cancels those
// two reads and nothing else. The values started after them came back
// meanwhile, so all were in flight at once.
TEST_F(StatusAsyncExampleTest, DeadlineEndsOnlyWhatIsStillPending) {
  start_sim(Device::standard(2));
  const Match driver_status = Match::method("com.vorn.Optics2", "GetDriverStatus");
  sim().script_always(driver_status, Answer::silence());
  // The example's own clock: far enough that the other reads are in on any
  // machine, valgrind and a loaded one included.
  const std::string deadline = "20";
  const Ran ran = status_async(bus_.address(), {deadline});
  std::vector<std::string> want = kBuiltInDevice;
  for (std::string &line : want)
    if (line.find("camblock status") != std::string::npos)
      line = line.substr(0, line.find(':')) + ": timed out";
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, lines(want));
  EXPECT_EQ(ran.err, "optics-status-async: 2 of 26 reads still pending after " + deadline + " s\n");
  EXPECT_EQ(sim().count(driver_status), 2u);
  sim().clear_scripts();
}

TEST_F(StatusAsyncExampleTest, AbsentDaemonIsAFailure) {
  const Ran ran = status_async(bus_.address());
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out,
            "unit 0 capabilities: failed: Error when making dbus call: "
            "GDBus.Error:org.freedesktop.DBus.Error.ServiceUnknown: The name com.vorn.Optics2 was "
            "not provided by any .service files\n");
  EXPECT_EQ(ran.err, "optics-status-async: 1 of 1 reads failed\n");
}

TEST(StatusAsyncExample, RefusesADeadlineOutsideItsRange) {
  for (const char *bad : {"0", "-1", "soon", "3601"}) {
    const Ran ran = status_async("", {bad});
    EXPECT_EQ(ran.status, 2) << bad;
    EXPECT_EQ(ran.out, "") << bad;
    EXPECT_NE(ran.err.find("usage: "), std::string::npos) << bad;
  }
}

}  // namespace
