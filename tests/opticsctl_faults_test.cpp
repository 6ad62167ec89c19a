// SPDX-License-Identifier: LGPL-2.1-or-later
// opticsctl when the world is not calm: a simulator that is stopped (SIGSTOP)
// and answers nothing, a bus without the optics daemon, a bus without one
// image daemon, a bus that cannot be reached, and a bus that goes away while
// calls are in flight. What it prints in text and in JSON, its exit status,
// how long it takes, and that no failure is said in both streams.
#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "glib_owners.h"
#include "programs.h"

using namespace optics_test;

namespace {

using Strings = std::vector<std::string>;

enum class Fault { Stopped, NoOpticsDaemon, NoImageDaemon, NoBus };

constexpr char kNoBus[] = "unix:path=/nonexistent/opticsctl-test-socket";

const Strings kStatusKeys = {
    "capabilities",    "zoom",         "zoom_speed",   "magnification",   "focus",
    "focus_window",    "autofocus",    "focus_moving", "margin_dioptres", "daynight",
    "camblock_status", "reset_status", "fov"};

std::string every_status_key(const std::string &error) {
  std::string out;
  for (const std::string &key : kStatusKeys)
    out += (out.empty() ? "" : ", ") + ("\"" + key + "\": " + error);
  return out;
}

std::string ctl_error(int code, const std::string &message) {
  return R"({"domain": "opticsctl-error-quark", "code": )" + std::to_string(code) +
         R"(, "message": ")" + message + "\"}";
}

const std::string kTimedOut2 = ctl_error(4, "timed out after 2 s");
// Who kept a run waiting, said once: a stopped simulator holds the first
// call of every command, the optics daemon's unit count.
const std::string kSilentOptics = "no answer from the optics daemon (com.vorn.Optics2)";
const std::string kTimedOut1Named = "timed out after 1 s: " + kSilentOptics;
const std::string kNoPixd1 = "no image daemon (com.vorn.Pixd1.ch1) for unit 1";
const std::string kNoOptics = "no optics daemon (com.vorn.Optics2) on the system bus at {bus}";
const std::string kNoBusText =
    std::string("no system bus at ") + kNoBus + " (Could not connect: No such file or directory)";

struct FaultCase {
  const char *name;
  Fault fault;
  Strings args;
  int status;
  std::string out, err;  // text; "{bus}" stands for the bus's address
  std::string json;      // the document; "{bus}" as above
  // Seconds the text run may take, 0 for no bound: loose, for a loaded
  // machine, and still short of the bus's 25 s that a call would wait.
  double at_most = 0;
};

void PrintTo(const FaultCase &c, std::ostream *os) { *os << c.name; }

std::string with_bus(std::string text, const std::string &bus) {
  for (size_t at; (at = text.find("{bus}")) != std::string::npos;) text.replace(at, 5, bus);
  return text;
}

// The address as opticsctl names it: without the server's guid.
std::string without_guid(const std::string &address) {
  const size_t guid = address.find(",guid=");
  return guid == std::string::npos ? address : address.substr(0, guid);
}

Strings lines_of(const std::string &text) {
  Strings out;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

// A simulator stopped with SIGSTOP, resumed on every way out of the test: a
// stopped process would not take the SIGTERM that ends it.
class StoppedSim {
 public:
  explicit StoppedSim(SimProcess &sim) : sim_(sim) { sim_.signal(SIGSTOP); }
  ~StoppedSim() { sim_.signal(SIGCONT); }
  StoppedSim(const StoppedSim &) = delete;
  StoppedSim &operator=(const StoppedSim &) = delete;

 private:
  SimProcess &sim_;
};

class CtlFaultTest : public ::testing::TestWithParam<FaultCase> {
 protected:
  // Sets the fault up; the address opticsctl is pointed at.
  std::string arrange(Fault fault) {
    switch (fault) {
      case Fault::Stopped:
        if (!sim_.start({"--private", "--instant"})) ADD_FAILURE() << sim_.err();
        stopped_ = std::make_unique<StoppedSim>(sim_);
        return sim_.address();
      case Fault::NoOpticsDaemon:
        bus_.start();
        return bus_.address();
      case Fault::NoImageDaemon:
        conf_ = std::make_unique<TempFile>("[Unit 0]\n[Unit 1]\nImageDaemon=false\n");
        if (!sim_.start({"--private", "--instant", "--config", conf_->path()}))
          ADD_FAILURE() << sim_.err();
        return sim_.address();
      case Fault::NoBus:
        return kNoBus;
    }
    return "";
  }
  PrivateBus bus_;
  SimProcess sim_;
  std::unique_ptr<StoppedSim> stopped_;  // resumed before sim_ is stopped
  std::unique_ptr<TempFile> conf_;
};

TEST_P(CtlFaultTest, SaysItOnceInOneStream) {
  const FaultCase &c = GetParam();
  const std::string address = arrange(c.fault);
  const std::string bus = without_guid(address);

  const gint64 began = g_get_monotonic_time();
  Ran text = optics_test::opticsctl(c.args, address);
  const double took = (g_get_monotonic_time() - began) / 1e6;
  EXPECT_EQ(text.status, c.status);
  EXPECT_EQ(text.out, with_bus(c.out, bus));
  EXPECT_EQ(text.err, with_bus(c.err, bus));
  for (const std::string &line : lines_of(text.err))
    EXPECT_EQ(text.out.find(line.substr(sizeof "opticsctl: " - 1)), std::string::npos)
        << "said twice: " << line;
  if (c.at_most > 0) {
    EXPECT_LT(took, c.at_most);
  }

  Strings json_args = c.args;
  json_args.push_back("--json");
  Ran json = optics_test::opticsctl(json_args, address);
  EXPECT_EQ(json.status, c.status);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(canonical_json(json.out), canonical_json(with_bus(c.json, bus))) << json.out;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CtlFaultTest,
    ::testing::Values(
        // Nothing answers: the deadline and the daemon are said once, with the
        // values they cost; each keeps its place in the document.
        FaultCase{"StoppedStatus",
                  Fault::Stopped,
                  {"status", "--timeout", "2"},
                  1,
                  "",
                  "opticsctl: timed out after 2 s: " + kSilentOptics +
                      "; not read: capabilities, zoom, zoom speed, magnification, focus, focus "
                      "window, autofocus, focus moving, margin dioptres, daynight, camblock "
                      "status, reset status, fov\n",
                  R"({"unit": 0, "failed": {)" + every_status_key(kTimedOut2) +
                      R"(}, "no_answer": ["com.vorn.Optics2"]})",
                  15.0},
        FaultCase{"StoppedZoom",
                  Fault::Stopped,
                  {"zoom", "-t", "1"},
                  1,
                  "",
                  "opticsctl: " + kTimedOut1Named + "\n",
                  R"({"unit": 0, "error": )" + ctl_error(4, kTimedOut1Named) + "}",
                  15.0},
        FaultCase{"StoppedUnits",
                  Fault::Stopped,
                  {"units", "-t", "1"},
                  1,
                  "",
                  "opticsctl: " + kTimedOut1Named + "\n",
                  R"({"error": )" + ctl_error(4, kTimedOut1Named) + "}",
                  15.0},
        FaultCase{"StoppedSetter",
                  Fault::Stopped,
                  {"zoom", "set", "0.5", "--timeout=1"},
                  1,
                  "",
                  "opticsctl: " + kTimedOut1Named + "\n",
                  R"({"unit": 0, "error": )" + ctl_error(4, kTimedOut1Named) + "}",
                  15.0},
        // No optics daemon: every read fails alike, said once.
        FaultCase{"NoOpticsDaemonStatus",
                  Fault::NoOpticsDaemon,
                  {"status"},
                  1,
                  "",
                  "opticsctl: " + kNoOptics + "\n",
                  R"({"unit": 0, "error": )" + ctl_error(5, kNoOptics) + "}"},
        FaultCase{"NoOpticsDaemonUnits",
                  Fault::NoOpticsDaemon,
                  {"units"},
                  1,
                  "",
                  "opticsctl: " + kNoOptics + "\n",
                  R"({"error": )" + ctl_error(5, kNoOptics) + "}"},
        FaultCase{"NoOpticsDaemonSetter",
                  Fault::NoOpticsDaemon,
                  {"fbc", "on"},
                  1,
                  "",
                  "opticsctl: " + kNoOptics + "\n",
                  R"({"unit": 0, "error": )" + ctl_error(5, kNoOptics) + "}"},
        // No image daemon for unit 1: one line when it is all a command reads...
        FaultCase{"NoImageDaemonFov",
                  Fault::NoImageDaemon,
                  {"-u1", "fov"},
                  1,
                  "",
                  "opticsctl: " + kNoPixd1 + " on the system bus at {bus}\n",
                  R"({"unit": 1, "error": )" +
                      ctl_error(5, kNoPixd1 + " on the system bus at {bus}") + "}"},
        // ...and in place, on stdout alone, beside what the optics daemon gives.
        FaultCase{
            "NoImageDaemonStatus",
            Fault::NoImageDaemon,
            {"-u1", "status"},
            1,
            "capabilities:    failed: " + kNoPixd1 + "\n" + "zoom:            failed: " + kNoPixd1 +
                "\n" + "zoom speed:      failed: " + kNoPixd1 + "\n" + "magnification:   failed: " +
                kNoPixd1 + "\n" + "focus:           failed: " + kNoPixd1 + "\n" +
                "focus window:    failed: " + kNoPixd1 + "\n" + "autofocus:       failed: " +
                kNoPixd1 + "\n" + "focus moving:    failed: " + kNoPixd1 + "\n" +
                "margin dioptres: failed: " + kNoPixd1 + "\n" +
                "daynight:        controllable yes, state day, mode on\n"
                "camblock status: 0\n"
                "reset status:    ready\n"
                "fov:             failed: " +
                kNoPixd1 + "\n",
            "",
            R"({"unit": 1,
                      "daynight": {"controllable": true, "state": "day", "mode": "on"},
                      "camblock_status": 0, "reset_status": "ready", "failed": {)" +
                [] {
                  std::string out;
                  for (const char *key :
                       {"capabilities", "zoom", "zoom_speed", "magnification", "focus",
                        "focus_window", "autofocus", "focus_moving", "margin_dioptres", "fov"})
                    out += (out.empty() ? "\"" : ", \"") + std::string(key) +
                           "\": " + ctl_error(5, kNoPixd1);
                  return out;
                }() +
                "}}"},
        FaultCase{"NoImageDaemonUnits",
                  Fault::NoImageDaemon,
                  {"units"},
                  1,
                  "unit 0: zoom, continuous focus, autofocus\nunit 1: failed: " + kNoPixd1 + "\n",
                  "",
                  R"({"units": [{"unit": 0, "capabilities": {"zoom_supported": true,
                      "focus_supported": true, "continuous_focus_supported": true,
                      "installation_focus_supported": false, "autofocus_supported": true}},
                      {"unit": 1, "error": )" +
                      ctl_error(5, kNoPixd1) + "}]}"},
        // No bus at the address.
        FaultCase{"NoBusStatus",
                  Fault::NoBus,
                  {"status"},
                  1,
                  "",
                  "opticsctl: " + kNoBusText + "\n",
                  R"({"unit": 0, "error": )" + ctl_error(6, kNoBusText) + "}"},
        FaultCase{"NoBusUnits",
                  Fault::NoBus,
                  {"units"},
                  1,
                  "",
                  "opticsctl: " + kNoBusText + "\n",
                  R"({"error": )" + ctl_error(6, kNoBusText) + "}"},
        FaultCase{"NoBusRead",
                  Fault::NoBus,
                  {"-u1", "focus"},
                  1,
                  "",
                  "opticsctl: " + kNoBusText + "\n",
                  R"({"unit": 1, "error": )" + ctl_error(6, kNoBusText) + "}"}),
    [](const auto &info) { return std::string(info.param.name); });

// Counts the calls to the optics daemon on a bus, from a monitor of it: a
// test waits for them rather than for a time.
class OpticsdCalls : public BusMonitor {
 public:
  explicit OpticsdCalls(const std::string &address)
      : BusMonitor(address, "type='method_call',destination='com.vorn.Optics2'") {}
};

// The bus goes away while the reads wait for a stopped daemon: opticsctl
// reports it and ends by itself, long before its deadline, instead of being
// ended by the bus library (exit-on-close is off on the connection it holds).
TEST(CtlBusGone, ReportsABusThatGoesAwayMidRun) {
  PrivateBus bus;
  ASSERT_TRUE(bus.start());
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--address", bus.address(), "--instant"})) << sim.err();
  StoppedSim stopped(sim);
  OpticsdCalls calls(bus.address());

  optics::Owned<GSubprocessLauncher> launcher(
      g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                              G_SUBPROCESS_FLAGS_STDERR_PIPE)));
  g_subprocess_launcher_setenv(launcher.get(), "DBUS_SYSTEM_BUS_ADDRESS", bus.address().c_str(),
                               TRUE);
  optics::Owned<GSubprocess> ctl(g_subprocess_launcher_spawn(
      launcher.get(), nullptr, OPTICSCTL_FILE, "status", "--timeout", "30", nullptr));
  ASSERT_NE(ctl, nullptr);
  // Its first calls in flight, held by the stopped daemon.
  ASSERT_TRUE(poll_until([&] { return calls.seen() > 0; }));
  calls.stop();
  const std::string address = without_guid(bus.address());
  const gint64 gone = g_get_monotonic_time();
  bus.stop();
  optics::Owned<gchar> out, err;
  ASSERT_TRUE(g_subprocess_communicate_utf8(ctl.get(), nullptr, nullptr, optics::out(out),
                                            optics::out(err), nullptr));
  EXPECT_LT(g_get_monotonic_time() - gone, 10 * G_USEC_PER_SEC);
  ASSERT_TRUE(g_subprocess_get_if_exited(ctl.get())) << "ended by a signal";
  EXPECT_EQ(g_subprocess_get_exit_status(ctl.get()), 1);
  // Every read failed for want of the bus: said once, on stderr.
  EXPECT_STREQ(out.get(), "");
  EXPECT_EQ(std::string(err.get()).rfind("opticsctl: no system bus at " + address + " (", 0), 0u)
      << err.get();
}

}  // namespace
