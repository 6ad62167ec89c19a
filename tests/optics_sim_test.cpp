// SPDX-License-Identifier: LGPL-2.1-or-later
// optics-sim as a program: its command line, its bus, its device file, its call log.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "device_config.h"
#include "lifetime.h"
#include "programs.h"

// Names the function by which optics::Owned releases each of the two types. The stream is a
// GObject and drops a reference; GDir is not one and has to be closed. Both stand ahead of the
// first Owned that holds such a type.
OPTICS_OWNED_RELEASE(GDataInputStream, g_object_unref)
OPTICS_OWNED_RELEASE(GDir, g_dir_close)

using namespace optics_test;

namespace {

// A connection of the test's own (not the shared one), to ask the simulator directly.
class Client {
 public:
  // A constructor cannot return a failure, so a failed connection is recorded as a test failure
  // and connection_ stays null. call() then answers "no connection" and the test goes on to its
  // own checks.
  explicit Client(const std::string &address) {
    optics::Owned<GError> error;
    connection_ = connect_to(address, optics::out(error));
    if (connection_ == nullptr) ADD_FAILURE() << address << ": " << error->message;
  }
  ~Client() {
    // Closes the connection at once instead of leaving it to the last reference. Tests put a
    // Client in a block of its own so that it is off the bus before the simulator is stopped.
    if (connection_ != nullptr) g_dbus_connection_close_sync(connection_.get(), nullptr, nullptr);
  }
  // Needs a connection that was made: the unique name is given out by the bus and there is none
  // without it.
  std::string name() const { return g_dbus_connection_get_unique_name(connection_.get()); }
  // The reply printed, or "error: ..." with the error's message.
  std::string call(const char *destination, const char *path, const char *interface,
                   const char *member, GVariant *params = nullptr) {
    if (connection_ == nullptr) return "no connection";
    optics::Owned<GError> error;
    // A floating params, fresh from g_variant_new, is consumed by the call; one that the caller
    // owns stays the caller's. No reply type is demanded, so a reply of any signature comes back
    // and can be compared as text. The wait ends after 5 seconds.
    optics::Owned<GVariant> reply(g_dbus_connection_call_sync(
        connection_.get(), destination, path, interface, member, params, nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, optics::out(error)));
    if (reply == nullptr) return std::string("error: ") + error->message;
    // Printed without type annotations, so a boolean property reads "(<false>,)": a tuple of one
    // variant. The temporary owner lives until the returned string has been copied from it.
    return optics::Owned<gchar>(g_variant_print(reply.get(), FALSE)).get();
  }
  std::string get(const char *destination, const char *path, const char *interface,
                  const char *property) {
    return call(destination, path, "org.freedesktop.DBus.Properties", "Get",
                g_variant_new("(ss)", interface, property));
  }

 private:
  optics::Owned<GDBusConnection> connection_;
};

// An unreadable file gives an empty string and no failure. children_of() counts on that, since a
// process may end between the listing of /proc and the reading of its entry.
std::string file_text(const char *path) {
  optics::Owned<gchar> text;
  if (!g_file_get_contents(path, optics::out(text), nullptr, nullptr)) return "";
  return text.get();
}

// The message is the middle of the expected error output: the test puts "optics-sim: " before it
// and the hint about --help after it.
struct UsageCase {
  const char *name;
  std::vector<std::string> args;
  const char *message;
};

// GoogleTest finds this function by overload and prints the case's name, where it would otherwise
// dump the bytes of the struct.
void PrintTo(const UsageCase &c, std::ostream *os) { *os << c.name; }

class SimUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(SimUsageTest, RefusesWithStatusTwo) {
  std::vector<std::string> argv{OPTICS_SIM_FILE};
  argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
  Ran ran = run_program(argv, "");
  // Status 2 is for a command line or a device file that is refused; a bus that cannot be reached
  // gives 1, as DaemonThatCannotServeExitsOne checks. Standard output stays empty because a shell
  // may evaluate it.
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err,
            std::string("optics-sim: ") + GetParam().message + "\nTry 'optics-sim --help'.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, SimUsageTest,
    ::testing::Values(
        UsageCase{"NoBus", {}, "give one of --private and --address"},
        UsageCase{"TwoBuses",
                  {"--private", "--address", "unix:path=/x"},
                  "give one of --private and --address"},
        UsageCase{"UnitsAndConfig",
                  {"--private", "--units", "3", "--config", "x.conf"},
                  "give --units or --config, not both"},
        UsageCase{"TooManyUnits", {"--private", "--units", "11"}, "--units takes 0 to 10"},
        UsageCase{"NegativeUnits", {"--private", "--units=-1"}, "--units takes 0 to 10"},
        UsageCase{"UnitsWord", {"--private", "--units", "two"}, "--units takes 0 to 10"},
        UsageCase{"Argument", {"--private", "extra"}, "unexpected argument 'extra'"},
        UsageCase{"AgentTiedToItsStart",
                  {"--private", "--daemon", "--exit-with-parent"},
                  "give --daemon or --exit-with-parent, not both"},
        UsageCase{"UnknownOption", {"--bogus"}, "Unknown option --bogus"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SimProgram, BadDeviceFileIsToldWithItsLine) {
  TempFile conf("[Unit 0]\nZoomSpeed=2\n");
  Ran ran = run_program({OPTICS_SIM_FILE, "--private", "--config", conf.path()}, "");
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err, "optics-sim: " + conf.path() +
                         ":2: invalid ZoomSpeed '2': expected a number from 0 to 1\n");

  ran = run_program({OPTICS_SIM_FILE, "--private", "--config", "/nonexistent/x.conf"}, "");
  EXPECT_EQ(ran.status, 2);
  // Only the path is looked for, so the test does not depend on how the system words a missing
  // file.
  EXPECT_NE(ran.err.find("/nonexistent/x.conf"), std::string::npos) << ran.err;
}

TEST(SimProgram, PrintConfigWritesTheDevice) {
  Ran ran = run_program({OPTICS_SIM_FILE, "--print-config", "--units", "3"}, "");
  EXPECT_EQ(ran.status, 0);
  EXPECT_EQ(ran.err, "");
  // Units count from 0, so three of them end at [Unit 2] and a [Unit 3] would be one too many.
  EXPECT_NE(ran.out.find("\n[Unit 2]\n"), std::string::npos);
  EXPECT_EQ(ran.out.find("[Unit 3]"), std::string::npos);
  // What it prints is a device file it serves again.
  TempFile conf(ran.out);
  Ran again = run_program({OPTICS_SIM_FILE, "--print-config", "--config", conf.path()}, "");
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, ran.out);
}

// The options and the signals it stops on, the same in --help and in the
// man page; in a UTF-8 locale, GLib's own text is UTF-8 too.
TEST(SimProgram, HelpAndManPageTellTheSameOptionsAndSignals) {
  // The ellipsis in GLib's usage line shows the encoding: it must arrive as UTF-8 and not be
  // replaced by a question mark. The check for '?' therefore also requires that the help text
  // holds no question mark of its own.
  Ran ran = run_program({OPTICS_SIM_FILE, "--help"}, "", {"LC_ALL=C.UTF-8"});
  EXPECT_EQ(ran.status, 0);
  EXPECT_NE(ran.out.find("optics-sim [OPTION\u2026]"), std::string::npos) << ran.out;
  EXPECT_EQ(ran.out.find('?'), std::string::npos) << ran.out;
  const std::string man = file_text(OPTICS_SOURCE_DIR "/sim/optics-sim.1");
  const std::string readme = file_text(OPTICS_SOURCE_DIR "/README.md");
  ASSERT_FALSE(man.empty());
  for (const char *option : {"private", "address", "units", "config", "instant", "log", "daemon",
                             "exit-with-parent", "print-config"}) {
    EXPECT_NE(ran.out.find(std::string("--") + option), std::string::npos) << option;
    std::string in_roff = option;
    // The man page writes a hyphen as a backslash and a hyphen, so "exit-with-parent" is looked up
    // as "exit\-with\-parent". Each replacement is two characters long and the step of 2 passes
    // over it; a smaller step would find the same hyphen again and not end.
    for (size_t at = 0; (at = in_roff.find('-', at)) != std::string::npos; at += 2)
      in_roff.replace(at, 1, "\\-");
    EXPECT_NE(man.find("\\-\\-" + in_roff), std::string::npos) << option;
  }
  // Formats the page with all warnings on and the output suppressed, so a mistake in the markup
  // shows up as text on standard error.
  Ran groff =
      run_program({"groff", "-man", "-ww", "-z", OPTICS_SOURCE_DIR "/sim/optics-sim.1"}, "");
  EXPECT_EQ(groff.status, 0);
  EXPECT_EQ(groff.err, "");
  EXPECT_NE(readme.find("--exit-with-parent"), std::string::npos);
  for (const char *signal : {"SIGINT", "SIGTERM", "SIGHUP"}) {
    EXPECT_NE(ran.out.find(signal), std::string::npos) << signal;
    EXPECT_NE(man.find(signal), std::string::npos) << signal;
    EXPECT_NE(readme.find(signal), std::string::npos) << signal;
  }
}

TEST(SimProgram, PrivateBusServesUntilSignalledAndGoesWithIt) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--private", "--instant"})) << sim.first_line() << sim.err();
  // rfind with position 0 tests for a prefix: the first line must begin with the variable
  // assignment that a shell can take over.
  EXPECT_EQ(sim.first_line().rfind("DBUS_SYSTEM_BUS_ADDRESS=unix:", 0), 0u);
  {
    Client client(sim.address());
    EXPECT_EQ(client.call("com.vorn.Optics2", "/com/vorn", "org.freedesktop.DBus.ObjectManager",
                          "GetManagedObjects")
                      .find("'/com/vorn/Optics1'") != std::string::npos,
              true);
    EXPECT_EQ(
        client.get("com.vorn.Optics2", "/com/vorn/Optics1", "com.vorn.Zoom1", "ControllableZoom"),
        "(<false>,)");
  }
  EXPECT_EQ(sim.err(), "");  // no log unless asked
  // The address is kept after the stop and tried once more. A bus still running would accept the
  // connection, so a null result is the proof that it ended together with the simulator.
  EXPECT_EQ(sim.stop(), 0);
  optics::Owned<GDBusConnection> gone = connect_to(sim.address());
  EXPECT_EQ(gone, nullptr) << "the bus outlived optics-sim";
}

// Its own bus stands for the system bus: nothing can be activated on it, and
// the only names on it are the bus's and the simulated daemons'.
TEST(SimProgram, PrivateBusHoldsOnlyTheBusAndTheDaemons) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--private", "--instant"})) << sim.first_line() << sim.err();
  Client client(sim.address());
  EXPECT_EQ(client.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "ListActivatableNames"),
            "(['org.freedesktop.DBus'],)");
  const std::string listed = client.call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                         "org.freedesktop.DBus", "ListNames");
  // Turns the printed reply back into a value. The text carries no type annotations, so the
  // expected type is given here.
  optics::Owned<GVariant> names(
      g_variant_parse(G_VARIANT_TYPE("(as)"), listed.c_str(), nullptr, nullptr, nullptr));
  ASSERT_NE(names, nullptr) << listed;
  std::vector<std::string> well_known;
  GVariantIter *raw = nullptr;  // a variadic argument takes no owner's proxy
  g_variant_get(names.get(), "(as)", &raw);
  optics::Owned<GVariantIter> iter(raw);
  const gchar *name = nullptr;
  // The "&s" format lends a pointer into names and copies nothing; push_back makes the copy. Names
  // that begin with ':' are unique connection names, the test's own among them, and are passed
  // over.
  while (g_variant_iter_next(iter.get(), "&s", &name))
    if (name[0] != ':') well_known.push_back(name);
  // The bus promises no order for its names, so they are sorted before the comparison.
  std::sort(well_known.begin(), well_known.end());
  EXPECT_EQ(well_known, (std::vector<std::string>{"com.vorn.Optics2", "com.vorn.Pixd1.ch0",
                                                  "com.vorn.Pixd1.ch1", "org.freedesktop.DBus"}));
}

// Each signal that --help and the man page name ends it, and its bus with it.
TEST(SimProgram, EachNamedSignalStopsItAndItsBus) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--private", "--instant"})) << sim.err();
    // Left to its default action, any of these signals would kill the process outright. Status 0
    // shows that it was caught and the program ended in order.
    EXPECT_EQ(sim.stop(signal), 0) << g_strsignal(signal);
    optics::Owned<GDBusConnection> gone = connect_to(sim.address());
    EXPECT_EQ(gone, nullptr) << g_strsignal(signal) << ": the bus outlived optics-sim";
  }
}

TEST(SimProgram, ServesTheDeviceFileOnAGivenBusAndLogsEachCall) {
  PrivateBus bus;
  ASSERT_TRUE(bus.start());
  // A group without keys is a unit with default settings. Unit 1 has no focus and unit 2 no zoom
  // control, and the calls below ask about just those two differences, so a simulator that ignored
  // the file would be noticed.
  TempFile conf(
      "[Unit 0]\n"
      "[Unit 1]\nFocusMode=none\n"
      "[Unit 2]\nZoomControllable=false\n");
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--address", bus.address(), "--config", conf.path(), "--log"}))
      << sim.err();
  EXPECT_EQ(sim.address(), bus.address());
  // Declared outside the block because the client's name is compared with the log after the client
  // has gone.
  std::string me;
  {
    Client client(bus.address());
    me = client.name();
    std::string objects = client.call("com.vorn.Optics2", "/com/vorn",
                                      "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
    EXPECT_NE(objects.find("'/com/vorn/Optics2'"), std::string::npos) << objects;
    EXPECT_EQ(objects.find("'/com/vorn/Optics3'"), std::string::npos) << objects;
    EXPECT_EQ(
        client.get("com.vorn.Optics2", "/com/vorn/Optics2", "com.vorn.Zoom1", "ControllableZoom"),
        "(<false>,)");
    std::string xml = client.call("com.vorn.Pixd1.ch1", "/com/vorn/Pixd1/ch1/Focus",
                                  "org.freedesktop.DBus.Introspectable", "Introspect");
    // FocusMode=none leaves the focus object on the bus, since it can still be introspected, but
    // without either of the focus interfaces.
    EXPECT_EQ(xml.find("com.vorn.ContinuousFocus"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("com.vorn.InstallationFocus"), std::string::npos) << xml;
  }
  // The log must hold these three calls in the order sent and nothing else, each as destination,
  // path, interface with member, and arguments.
  EXPECT_EQ(
      sim.calls(),
      (std::vector<std::string>{
          "com.vorn.Optics2 /com/vorn org.freedesktop.DBus.ObjectManager.GetManagedObjects ()",
          "com.vorn.Optics2 /com/vorn/Optics2 org.freedesktop.DBus.Properties.Get "
          "('com.vorn.Zoom1', 'ControllableZoom')",
          "com.vorn.Pixd1.ch1 /com/vorn/Pixd1/ch1/Focus "
          "org.freedesktop.DBus.Introspectable.Introspect ()"}));
  // Three calls came from one connection and yield one entry, the client's unique name.
  EXPECT_EQ(sim.senders(), std::vector<std::string>{me});
  EXPECT_EQ(sim.stop(), 0);
}

// A device without units, as the man page and --help describe: served with
// an empty object list and no image daemon, and printed without a group.
TEST(SimProgram, ZeroUnitsIsADeviceWithoutUnits) {
  Ran printed = run_program({OPTICS_SIM_FILE, "--print-config", "--units", "0"}, "");
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.out.find("[Unit"), std::string::npos) << printed.out;

  SimProcess sim;
  ASSERT_TRUE(sim.start({"--private", "--instant", "--units", "0"})) << sim.err();
  {
    Client client(sim.address());
    EXPECT_EQ(client.call("com.vorn.Optics2", "/com/vorn", "org.freedesktop.DBus.ObjectManager",
                          "GetManagedObjects"),
              "({},)");
    EXPECT_EQ(client.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", g_variant_new("(s)", "com.vorn.Pixd1.ch0")),
              "(false,)");
    // The optics daemon is there and answers, so the error names the missing object. The image
    // daemon of channel 0 is not there at all, as the check on its bus name shows.
    EXPECT_EQ(
        client.call("com.vorn.Optics2", "/com/vorn/Optics0", "com.vorn.Zoom1", "GetMagnification"),
        "error: GDBus.Error:org.freedesktop.DBus.Error.UnknownObject: "
        "No such object path '/com/vorn/Optics0'");
  }
  EXPECT_EQ(sim.stop(), 0);
}

// Whether a process is gone: reaped when it was ours, absent otherwise.
bool process_gone(pid_t pid, int *status = nullptr) {
  int st = 0;
  // With WNOHANG waitpid returns the pid once our child has ended, 0 while it runs and -1 when it
  // is no child of ours. Success reaps the process, so a status can be had just once; a later call
  // for the same pid falls through to the probe below and finds nothing.
  if (waitpid(pid, &st, WNOHANG) == pid) {
    if (status != nullptr) *status = st;
    return true;
  }
  // Signal 0 delivers nothing and merely tests for existence. Only ESRCH counts as gone: a failure
  // for lack of permission means that the process is there.
  return kill(pid, 0) != 0 && errno == ESRCH;
}

bool wait_gone(pid_t pid, int *status = nullptr) {
  // At most 1000 tries 10 ms apart, so about ten seconds before it gives up.
  for (int i = 0; i < 1000; i++) {
    if (process_gone(pid, status)) return true;
    g_usleep(10000);
  }
  return false;
}

// The processes whose parent is `parent`, by pid, with the name of each.
std::map<pid_t, std::string> children_of(pid_t parent) {
  std::map<pid_t, std::string> out;
  optics::Owned<GDir> proc(g_dir_open("/proc", 0, nullptr));
  for (const gchar *entry; proc != nullptr && (entry = g_dir_read_name(proc.get())) != nullptr;) {
    std::string stat = file_text(("/proc/" + std::string(entry) + "/stat").c_str());
    // pid (name) state ppid ...; the name may hold blanks and parentheses.
    const size_t close = stat.rfind(") ");
    // Entries of /proc that are no process, or whose process has just ended, give text without
    // this mark and are passed over.
    if (close == std::string::npos) continue;
    // For "42 (dbus-daemon) S 7 ..." the closing parenthesis is at 15, so the rest starts at 17
    // and reads state S and parent 7. The name is the 11 characters from position 4, without its
    // parentheses.
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t ppid = 0;
    rest >> state >> ppid;
    if (ppid == parent)
      out[static_cast<pid_t>(atoi(entry))] =
          stat.substr(stat.find('(') + 1, close - stat.find('(') - 1);
  }
  return out;
}

// The ssh-agent style start: the shell finds it and its bus through the two
// variables it prints, opticsctl reaches the device, and a kill of its pid
// leaves neither it nor its dbus-daemon behind.
TEST(SimProgram, DaemonIsFoundByEvalAndEndsWithItsBus) {
  // Orphans of this test process become its children, so that an
  // optics-sim left behind is seen, not reaped by someone else.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // The shell evaluates what the simulator prints, reports the pid, checks that the bus address is
  // a unix one and lists the processes whose parent is the simulator. The kill comes last, so its
  // status is the script's; 9 would mean that the simulator did not start.
  const char *script =
      "eval \"$(\"$1\" --private --daemon --instant)\" || exit 9\n"
      "echo \"pid $OPTICS_SIM_PID\"\n"
      "case \"$DBUS_SYSTEM_BUS_ADDRESS\" in unix:*) echo bus;; esac\n"
      "for s in /proc/[0-9]*/stat; do\n"
      "  read -r p c st pp rest < \"$s\" 2>/dev/null && [ \"$pp\" = \"$OPTICS_SIM_PID\" ] &&\n"
      "    echo \"child $p $c\"\n"
      "done\n"
      "\"$2\" status > /dev/null\n"
      "echo \"status $?\"\n"
      "kill \"$OPTICS_SIM_PID\"\n";
  // The word after the script becomes $0, which puts the simulator at $1 and opticsctl at $2.
  Ran ran = run_program({"sh", "-c", script, "sh", OPTICS_SIM_FILE, OPTICSCTL_FILE}, "");
  EXPECT_EQ(ran.status, 0) << ran.err;
  std::istringstream lines(ran.out);
  std::string word;
  pid_t sim = 0, bus = 0;
  std::vector<std::string> rest;
  // Sorts the script's lines: pid and child lines give the two processes to wait for, and whatever
  // else it printed must be exactly the bus line and the status of opticsctl. The shell reads the
  // name straight from the stat file, so it still has its parentheses.
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    fields >> word;
    if (word == "pid") {
      fields >> sim;
    } else if (word == "child") {
      std::string comm;
      fields >> bus >> comm;
      EXPECT_EQ(comm, "(dbus-daemon)");
    } else {
      rest.push_back(line);
    }
  }
  EXPECT_EQ(rest, (std::vector<std::string>{"bus", "status 0"})) << ran.out;
  ASSERT_GT(sim, 0) << ran.out;
  ASSERT_GT(bus, 0) << ran.out;
  int status = -1;
  // As a child of this process by now, the simulator can be reaped and its exit status read.
  // Status 0 tells an orderly end from death by the signal.
  EXPECT_TRUE(wait_gone(sim, &status)) << "optics-sim " << sim << " is still running";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(wait_gone(bus)) << "dbus-daemon " << bus << " is still running";
  // Clears up after a failed expectation, so that a process still running does not outlast the
  // test.
  if (!process_gone(sim)) kill(sim, SIGKILL);
  if (!process_gone(bus)) kill(bus, SIGKILL);
}

// A starter killed outright (SIGKILL, as ctest ends a test past its time)
// leaves nothing behind when it started optics-sim with --exit-with-parent:
// optics-sim gets SIGTERM, ends as on a kill, and its dbus-daemon goes with
// it. Without the option both outlive the starter.
struct StarterCase {
  const char *name;
  bool tied;
};

// Gives GoogleTest the case's name to print in place of the raw bytes.
void PrintTo(const StarterCase &c, std::ostream *os) { *os << c.name; }

class SimStarterTest : public ::testing::TestWithParam<StarterCase> {};

TEST_P(SimStarterTest, KilledStarterLeavesNoProcessBehind) {
  // Orphans of the starter become our children, seen and reaped by pid here.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // The pid comes from the shell and the address from the simulator in the background. $2 stands
  // unquoted on purpose: when it is empty the word vanishes, whereas a quoted one would reach the
  // simulator as an unexpected argument. The final wait keeps the shell alive as the parent until
  // it is killed.
  const char *script =
      "\"$1\" --private --instant $2 &\n"
      "echo \"pid $!\"\n"
      "wait\n";
  const char *argv[] = {
      "sh",   "-c", script, "sh", OPTICS_SIM_FILE, GetParam().tied ? "--exit-with-parent" : "",
      nullptr};
  optics::Owned<GError> error;
  optics::Owned<GSubprocess> starter(
      g_subprocess_newv(argv, G_SUBPROCESS_FLAGS_STDOUT_PIPE, optics::out(error)));
  ASSERT_NE(starter, nullptr) << error->message;
  optics::Owned<GDataInputStream> out(
      g_data_input_stream_new(g_subprocess_get_stdout_pipe(starter.get())));
  // The starter's line and optics-sim's, in either order.
  pid_t sim = 0;
  std::string address;
  // Two lines are expected and each is recognised by its prefix, so it does not matter which
  // process writes first. The address is cut at the first '=', since it contains more of them.
  for (int i = 0; i < 2; i++) {
    optics::Owned<gchar> line(g_data_input_stream_read_line(out.get(), nullptr, nullptr, nullptr));
    ASSERT_NE(line, nullptr);
    const std::string text = line.get();
    if (text.rfind("pid ", 0) == 0) sim = atoi(text.c_str() + 4);
    if (text.rfind("DBUS_SYSTEM_BUS_ADDRESS=", 0) == 0) address = text.substr(text.find('=') + 1);
  }
  ASSERT_GT(sim, 0);
  ASSERT_FALSE(address.empty());
  // Read while the starter runs, because GLib gives no identifier for a subprocess that has ended.
  const pid_t starter_pid = atoi(g_subprocess_get_identifier(starter.get()));
  // optics-sim is the starter's own child, and its bus is optics-sim's.
  EXPECT_EQ(children_of(starter_pid).count(sim), 1u);
  const auto sim_children = children_of(sim);
  // Fatal unless there is exactly one child, because the next line takes the first entry of the
  // map.
  ASSERT_EQ(sim_children.size(), 1u);
  const pid_t bus = sim_children.begin()->first;
  EXPECT_EQ(sim_children.begin()->second, "dbus-daemon");
  {
    Client client(address);
    EXPECT_EQ(client.call("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "NameHasOwner", g_variant_new("(s)", "com.vorn.Optics2")),
              "(true,)");
  }

  g_subprocess_force_exit(starter.get());  // SIGKILL: no trap, no cleanup
  // Once the starter has been reaped, its orphans have passed to this process and can be waited
  // for.
  ASSERT_TRUE(g_subprocess_wait(starter.get(), nullptr, optics::out(error)));
  if (GetParam().tied) {
    int status = -1;
    EXPECT_TRUE(wait_gone(sim, &status)) << "optics-sim " << sim << " is still running";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(wait_gone(bus)) << "dbus-daemon " << bus << " is still running";
  } else {
    // Without the tie nothing is expected to happen, which can only be checked by letting some
    // time pass: 300 ms in which a simulator that wrongly followed its starter would end.
    g_usleep(300000);
    EXPECT_FALSE(process_gone(sim));
    EXPECT_FALSE(process_gone(bus));
    kill(sim, SIGTERM);  // it still stops its bus when told
    EXPECT_TRUE(wait_gone(sim));
    EXPECT_TRUE(wait_gone(bus));
  }
  if (!process_gone(sim)) kill(sim, SIGKILL);
  if (!process_gone(bus)) kill(bus, SIGKILL);
}

INSTANTIATE_TEST_SUITE_P(Starters, SimStarterTest,
                         ::testing::Values(StarterCase{"ExitWithParent", true},
                                           StarterCase{"Untied", false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A starter that ended before the tie was made is noticed: its child has
// another parent by then (here this test process, the subreaper), and no
// signal would ever come.
TEST(SimLifetime, StarterGoneBeforeTheTieIsNoticed) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  // Three processes take part: this test, the starter and the starter's child. The child waits
  // until it has lost its parent and then asks to be tied to it, which has to fail.
  const pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    // Taken before the second fork, so the child knows the starter's pid even after the starter is
    // gone. Asking getppid() later would name the subreaper instead.
    const pid_t me = getpid();
    const pid_t child = fork();
    if (child == 0) {
      while (getppid() == me) usleep(1000);  // until the starter has ended
      // Exit status 4 stands for a refused tie and 3 for one taken as made. _exit() leaves at
      // once, so the forked copy does not run the test program's exit handlers or flush its
      // buffers a second time.
      _exit(optics_sim::exit_with_parent(me, SIGTERM) ? 3 : 4);
    }
    // The starter's status tells the test whether the second fork worked; without a child there
    // would be no orphan to wait for.
    _exit(child > 0 ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(waitpid(starter, &status, 0), starter);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The orphan is ours now, and our only child.
  pid_t orphan = -1;
  // Waits for any child, as the orphan's pid is not known here, and starts again when a signal
  // interrupts the wait.
  while ((orphan = waitpid(-1, &status, 0)) < 0 && errno == EINTR) {
  }
  ASSERT_GT(orphan, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 4) << "the tie was taken as made";
}

// A daemon that cannot serve says why and exits with its status, printing
// nothing for the shell to run.
TEST(SimProgram, DaemonThatCannotServeExitsOne) {
  // The address is well formed but nothing listens there, so the command line is accepted and the
  // failure comes on connecting: status 1 and not 2. The empty output means that an eval of it
  // sets no variables.
  Ran ran = run_program(
      {OPTICS_SIM_FILE, "--address", "unix:path=/nonexistent/optics-sim-test", "--daemon"}, "");
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err.rfind("optics-sim: ", 0), 0u) << ran.err;
}

// A call whose arguments have another signature than the member's is
// refused with InvalidArgs before any handler runs: the model stays as it was.
struct WrongCall {
  // The message is what follows the InvalidArgs prefix in the client's error. In params a tuple of
  // one element needs its trailing comma, as in "(0.5,)".
  const char *name;
  const char *destination, *path, *interface, *member;
  const char *params;  // GVariant text
  const char *message;
};

void PrintTo(const WrongCall &c, std::ostream *os) { *os << c.name; }

// The second base adds only the parameter. TestWithParam would bring in another ::testing::Test
// beside the one BusTest already has.
class SimSignatureTest : public BusTest, public ::testing::WithParamInterface<WrongCall> {};

constexpr char kOpticsd[] = "com.vorn.Optics2";
constexpr char kUnit0[] = "/com/vorn/Optics0";
constexpr char kPixd0[] = "com.vorn.Pixd1.ch0";
constexpr char kFocus0[] = "/com/vorn/Pixd1/ch0/Focus";

TEST_P(SimSignatureTest, RefusedWithInvalidArgsAndNothingChanges) {
  const WrongCall &c = GetParam();
  start_sim(optics_sim::Device::with_units(1));
  // The whole device as configuration text, taken before and after the call, so a change to any
  // setting written there is noticed without naming the settings one by one.
  const std::string before =
      sim().with_device([](optics_sim::Device &d) { return optics_sim::device_config_text(d); });
  Client client(bus_.address());
  optics::Owned<GError> parse_error;
  // No type is given, so the text decides it: "(int32 1,)" and "(uint32 1,)" yield different
  // signatures. The value returned is owned and not floating, which is why it outlives the call
  // and can be printed again at the end.
  optics::Owned<GVariant> params(
      g_variant_parse(nullptr, c.params, nullptr, nullptr, optics::out(parse_error)));
  ASSERT_NE(params, nullptr) << parse_error->message;
  EXPECT_EQ(client.call(c.destination, c.path, c.interface, c.member, params.get()),
            std::string("error: GDBus.Error:org.freedesktop.DBus.Error.InvalidArgs: ") + c.message);
  EXPECT_EQ(
      sim().with_device([](optics_sim::Device &d) { return optics_sim::device_config_text(d); }),
      before);
  // The call reached the simulator as sent.
  auto calls = sim().calls(optics_sim::Match::method(c.interface, c.member).at(c.path));
  ASSERT_EQ(calls.size(), 1u);
  // Both sides are printed with type annotations, so a value that changed its type on the way
  // would be noticed too.
  EXPECT_EQ(calls[0].params_text, optics::Owned<gchar>(g_variant_print(params.get(), TRUE)).get());
}

// The rows cover arguments of another type, too many, too few, and some where none are taken. The
// last one differs: Set itself gets its proper (ssv), and it is the value inside the variant, a
// string for a boolean property, that is refused.
INSTANTIATE_TEST_SUITE_P(
    Members, SimSignatureTest,
    ::testing::Values(
        WrongCall{"SetDayNight", kOpticsd, kUnit0, "com.vorn.DayNight1", "SetDayNight",
                  "(int32 1,)", "SetDayNight takes (s), not (i)"},
        WrongCall{"GetDayNight", kOpticsd, kUnit0, "com.vorn.DayNight1", "GetDayNight",
                  "('night',)", "GetDayNight takes no arguments, not (s)"},
        WrongCall{"SetMagnification", kOpticsd, kUnit0, "com.vorn.Zoom1", "SetMagnification",
                  "('2',)", "SetMagnification takes (d), not (s)"},
        WrongCall{"SetZoomTraceMode", kOpticsd, kUnit0, "com.vorn.Zoom1", "SetZoomTraceMode",
                  "('max', 'const')", "SetZoomTraceMode takes (s), not (ss)"},
        WrongCall{"SetFBCEnabled", kOpticsd, kUnit0, "com.vorn.Focus1", "SetFBCEnabled",
                  "(uint32 1,)", "SetFBCEnabled takes (b), not (u)"},
        WrongCall{"FocusStop", kOpticsd, kUnit0, "com.vorn.Focus1", "Stop", "(0.5,)",
                  "Stop takes no arguments, not (d)"},
        WrongCall{"ResetPositions", kOpticsd, kUnit0, "com.vorn.Optics2", "ResetPositions",
                  "(true, true, false)", "ResetPositions takes (bbbb), not (bbb)"},
        WrongCall{"GetDriverStatus", kOpticsd, kUnit0, "com.vorn.Optics2", "GetDriverStatus",
                  "(true,)", "GetDriverStatus takes no arguments, not (b)"},
        WrongCall{"SetFocusWindow", kPixd0, kFocus0, "com.vorn.ContinuousFocus", "SetFocusWindow",
                  "(0.1, 0.1, 0.5)", "SetFocusWindow takes (dddd), not (ddd)"},
        WrongCall{"SetDioptre", kPixd0, kFocus0, "com.vorn.ContinuousFocus", "SetDioptre",
                  "(int32 2,)", "SetDioptre takes (d), not (i)"},
        WrongCall{"GetMany", kPixd0, "/com/vorn/Pixd1/ch0/FieldOfView",
                  "com.vorn.ExtendedProperties", "GetMany", "('com.vorn.FieldOfView',)",
                  "GetMany takes (sas), not (s)"},
        WrongCall{"GetManagedObjects", kOpticsd, "/com/vorn", "org.freedesktop.DBus.ObjectManager",
                  "GetManagedObjects", "('x',)", "GetManagedObjects takes no arguments, not (s)"},
        WrongCall{"PropertiesGet", kOpticsd, kUnit0, "org.freedesktop.DBus.Properties", "Get",
                  "('com.vorn.Zoom1',)", "Get takes (ss), not (s)"},
        WrongCall{"PropertySetOfAnotherType", kPixd0, kFocus0, "org.freedesktop.DBus.Properties",
                  "Set", "('com.vorn.ContinuousFocus', 'Enabled', <'on'>)",
                  "Property 'Enabled' is b, not s"}),
    [](const auto &info) { return std::string(info.param.name); });

// The same members with their own signatures do change the model, so the
// refusals above are not a model that ignores every call.
TEST_F(BusTest, SimulatorTakesTheRightSignatures) {
  start_sim(optics_sim::Device::with_units(1));
  Client client(bus_.address());
  EXPECT_EQ(client.call(kOpticsd, kUnit0, "com.vorn.DayNight1", "SetDayNight",
                        g_variant_new("(s)", "night")),
            "()");
  // Reads the state back through the bus, where the checks at the end look into the model itself.
  EXPECT_EQ(client.call(kOpticsd, kUnit0, "com.vorn.DayNight1", "GetDayNight"), "('night',)");
  EXPECT_EQ(client.call(kOpticsd, kUnit0, "com.vorn.Zoom1", "SetMagnification",
                        g_variant_new("(d)", 2.5)),
            "()");
  EXPECT_EQ(client.call(kPixd0, kFocus0, "org.freedesktop.DBus.Properties", "Set",
                        g_variant_new("(ssv)", "com.vorn.ContinuousFocus", "Enabled",
                                      g_variant_new_boolean(TRUE))),
            "()");
  // The three writes went by two daemons, as two methods and one property, and all arrive in the
  // same unit of the model.
  sim().with_device([](optics_sim::Device &d) {
    EXPECT_EQ(d.units[0].daynight_state, "night");
    EXPECT_EQ(d.units[0].magnification, 2.5);
    EXPECT_TRUE(d.units[0].autofocus_enabled);
  });
}

}  // namespace
