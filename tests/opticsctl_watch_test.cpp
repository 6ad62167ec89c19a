// SPDX-License-Identifier: LGPL-2.1-or-later
// opticsctl watch: what each reading prints (only what changed, a failure in
// place), what it asks the daemons, and how it ends: by --count, or by
// SIGINT, also in the middle of a reading. Nothing here waits on a clock:
// the readings are counted, and a signal is sent on an event.
#include <gio/gio.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "bus_fixture.h"
#include "calls.h"
#include "glib_owners.h"
#include "members.h"
#include "programs.h"
#include "watch.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;

namespace {

using Strings = std::vector<std::string>;

GVariant *magnification(double v) { return g_variant_new("(d)", v); }

// The lines of `text`, each without the time stamp in front, which must be
// UTC in ISO 8601 and the same on every line of one reading.
Strings without_times(const std::string &text, bool json) {
  static const std::regex text_time(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z (.*)$)");
  static const std::regex json_time(R"(^\{"time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z",(.*)$)");
  Strings out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t end = text.find('\n', pos);
    const std::string line = text.substr(pos, end - pos);
    std::smatch m;
    if (std::regex_match(line, m, json ? json_time : text_time))
      out.push_back(m[1]);
    else
      out.push_back("no time: " + line);
    pos = end == std::string::npos ? text.size() : end + 1;
  }
  return out;
}

// What watch() wrote to a memory stream.
class Written {
 public:
  Written() : file_(open_memstream(&data_, &size_)) {}
  ~Written() {
    if (file_ != nullptr) fclose(file_);
    free(data_);  // open_memstream's buffer, which is malloc's
  }
  Written(const Written &) = delete;
  Written &operator=(const Written &) = delete;
  FILE *file() { return file_; }
  std::string text() {
    fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char *data_ = nullptr;
  size_t size_ = 0;
  FILE *file_;
};

class CtlWatchTest : public BusTest {};

// Five readings of the zoom while the daemon answers 1, 1, 5.5, an error and
// 5.5 (limits 1 to 10): the first reading is printed, then only what is not
// as it was, the failure in place as a change of its own, and the watch goes
// on past it. One exchange per reading, for both outputs.
TEST_F(CtlWatchTest, PrintsTheFirstReadingThenEachChangeAndGoesOnPastAFailure) {
  start_sim(Device::with_units(1));
  const std::string busy =
      "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: the zoom is busy";
  struct Row {
    bool json;
    Strings lines;
  };
  const Row rows[] = {
      {false, {"zoom: 0", "zoom: 0.5", "zoom: failed: " + busy, "zoom: 0.5"}},
      {true,
       {R"("unit":0,"zoom":0.0})", R"("unit":0,"zoom":0.5})",
        R"("unit":0,"failed":{"zoom":{"domain":"liboptics-error-quark","code":2,"message":")" +
            busy + "\"}}}",
        R"("unit":0,"zoom":0.5})"}},
  };
  for (const Row &row : rows) {
    // The limits are in the library's cache after the first row.
    sim().script(kGetMagnification,
                 {Answer::reply(magnification(1)), Answer::reply(magnification(1)),
                  Answer::reply(magnification(5.5)),
                  Answer::error("com.vorn.Error.Busy", "the zoom is busy"),
                  Answer::reply(magnification(5.5))});
    const size_t asked = sim().count(kGetMagnification);
    opticsctl::Context c;
    c.json = row.json;
    c.interval = 0.001;
    c.count = 5;
    Written out;
    optics::Owned<GError> e;
    ASSERT_TRUE(opticsctl::watch(c, {"zoom"}, out.file(), optics::out(e))) << e->message;
    EXPECT_EQ(without_times(out.text(), row.json), row.lines) << out.text();
    EXPECT_EQ(sim().count(kGetMagnification) - asked, 5u) << row.json;
  }
}

// The chosen values are read at once and printed in the order asked, each
// reading's lines under one time; what stays as it was is not said again.
TEST_F(CtlWatchTest, ReadsTheChosenValuesAtOnceInTheirOrder) {
  start_sim(Device::with_units(1));
  sim().script(kGetMagnification,
               {Answer::reply(magnification(1)), Answer::reply(magnification(10))});
  optics::Owned<GError> e;
  OpticsCapabilities caps;
  ASSERT_TRUE(optics_get_capabilities(0, &caps, optics::out(e)));
  opticsctl::Context c;
  c.interval = 0.001;
  c.count = 2;
  Written out;
  ASSERT_TRUE(
      opticsctl::watch(c, {"focus_moving", "zoom", "reset_status"}, out.file(), optics::out(e)));
  EXPECT_EQ(without_times(out.text(), false),
            (Strings{"focus moving: no", "zoom: 0", "reset status: ready", "zoom: 1"}))
      << out.text();
  // The three values of one reading carry one time.
  const std::string text = out.text();
  EXPECT_EQ(text.substr(0, 27), text.substr(text.find('\n') + 1, 27)) << text;
  EXPECT_EQ(sim().count(kIsMoving), 2u);
  EXPECT_EQ(sim().count(kGetMagnification), 2u);
}

// Ctrl-C while a reading waits for its answer: the reading is cancelled and
// not printed, and the watch ends as it should.
TEST_F(CtlWatchTest, SigintCancelsTheReadingInFlight) {
  start_sim(Device::with_units(1));
  optics::Owned<GError> e;
  OpticsCapabilities caps;
  ASSERT_TRUE(optics_get_capabilities(0, &caps, optics::out(e)));
  sim().script_always(kGetMagnification, Answer::silence());
  // The signal goes once the call is held, from this thread's main context,
  // which the watch iterates.
  struct Probe {
    optics_sim::Simulator *sim;
    bool sent = false;
  } probe{&sim()};
  optics::Owned<GSource> poll(g_timeout_source_new(5));
  g_source_set_callback(
      poll.get(),
      [](gpointer data) -> gboolean {
        auto *p = static_cast<Probe *>(data);
        if (p->sim->count(kGetMagnification) == 0) return G_SOURCE_CONTINUE;
        p->sent = true;
        raise(SIGINT);
        return G_SOURCE_REMOVE;
      },
      &probe, nullptr);
  g_source_attach(poll.get(), g_main_context_get_thread_default());
  opticsctl::Run run(0);  // no deadline: only the signal can end the reading
  opticsctl::Context c;
  c.run = &run;
  Written out;
  ASSERT_TRUE(opticsctl::watch(c, {"zoom"}, out.file(), optics::out(e)));
  g_source_destroy(poll.get());
  EXPECT_TRUE(probe.sent);
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(sim().count(kGetMagnification), 1u);
  EXPECT_EQ(sim().answer_held(), 1u);
}

// optics-sim on a private bus with its call log, opticsctl as a process.
class CtlWatchProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim_.start({"--private", "--log", "--instant"})) << sim_.err();
  }
  void TearDown() override { EXPECT_EQ(sim_.stop(), 0) << sim_.err(); }
  SimProcess sim_;
};

// Without keys, every value of status; --count ends it after that many
// readings, which the call log counts; the values stay, so only the first
// reading prints.
TEST_F(CtlWatchProcessTest, CountEndsItAndTheFirstReadingPrintsEveryValue) {
  Ran ran = optics_test::opticsctl({"watch", "--count", "3", "--interval", "0.01"}, sim_.address());
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(
      without_times(ran.out, false),
      (Strings{"capabilities: zoom, continuous focus, autofocus", "zoom: 0", "zoom speed: 0.5",
               "magnification: 1 to 10", "focus: 0.5", "focus window: 0, 0, 1 x 1",
               "autofocus: off", "focus moving: no", "margin dioptres: -3 to 5",
               "daynight: controllable yes, state day, mode on", "camblock status: 0",
               "reset status: ready", "fov: wide 60 x 34, tele 6 x 3.4 degrees"}))
      << ran.out;
  EXPECT_EQ(sim_.calls_with("com.vorn.Zoom1.GetMagnification ()").size(), 3u);
  EXPECT_EQ(sim_.calls_with("com.vorn.Zoom1.GetZoomSpeed").size(), 3u);
  // The unit is discovered once, before the first reading's values, as
  // status does it: not once for every value read at once.
  EXPECT_EQ(sim_.calls_with("GetManagedObjects").size(), 1u);
  EXPECT_EQ(sim_.calls_with("'ControllableZoom'").size(), 1u);
}

// Ctrl-C after the first reading was printed: exit status 0, what was printed
// stays, nothing on stderr.
TEST_F(CtlWatchProcessTest, SigintEndsItCleanly) {
  optics::Owned<GSubprocessLauncher> launcher(
      g_subprocess_launcher_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                              G_SUBPROCESS_FLAGS_STDERR_PIPE)));
  g_subprocess_launcher_setenv(launcher.get(), "DBUS_SYSTEM_BUS_ADDRESS", sim_.address().c_str(),
                               TRUE);
  optics::Owned<GError> e;
  optics::Owned<GSubprocess> ctl(g_subprocess_launcher_spawn(
      launcher.get(), optics::out(e), OPTICSCTL_FILE, "watch", "--json", "zoom", nullptr));
  ASSERT_TRUE(ctl) << e->message;
  // The first line means the watch is past its first reading, with its
  // handler of SIGINT in place.
  optics::Owned<GObject> lines(
      G_OBJECT(g_data_input_stream_new(g_subprocess_get_stdout_pipe(ctl.get()))));
  optics::Owned<gchar> first(g_data_input_stream_read_line(G_DATA_INPUT_STREAM(lines.get()),
                                                           nullptr, nullptr, optics::out(e)));
  ASSERT_TRUE(first) << (e ? e->message : "no line");
  EXPECT_EQ(without_times(first.get(), true), Strings{R"("unit":0,"zoom":0.0})"}) << first.get();
  g_subprocess_send_signal(ctl.get(), SIGINT);
  optics::Owned<gchar> out, err;
  ASSERT_TRUE(g_subprocess_communicate_utf8(ctl.get(), nullptr, nullptr, optics::out(out),
                                            optics::out(err), optics::out(e)))
      << e->message;
  ASSERT_TRUE(g_subprocess_get_if_exited(ctl.get()));
  EXPECT_EQ(g_subprocess_get_exit_status(ctl.get()), 0);
  EXPECT_STREQ(out.get(), "");  // the zoom stands still: nothing changed
  EXPECT_STREQ(err.get(), "");
}

// A stopped simulator: each reading ends at its own deadline, the value that
// timed out names the daemon that kept it waiting, and the same failure in
// the next reading is no change.
TEST_F(CtlWatchProcessTest, AReadingThatTimesOutNamesWhoDidNotAnswer) {
  sim_.signal(SIGSTOP);
  Ran ran = optics_test::opticsctl({"watch", "-c", "2", "-i", "0.01", "-t", "0.5", "zoom"},
                                   sim_.address());
  sim_.signal(SIGCONT);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(without_times(ran.out, false),
            Strings{"zoom: timed out after 0.5 s: no answer from the optics daemon "
                    "(com.vorn.Optics2)"})
      << ran.out;
}

// A unit the device does not have ends the watch at once as a usage error.
TEST_F(CtlWatchProcessTest, AUnitThatDoesNotExistEndsIt) {
  Ran ran = optics_test::opticsctl({"watch", "-u", "7", "zoom"}, sim_.address());
  EXPECT_EQ(ran.status, 2);
  EXPECT_EQ(ran.out, "");
  EXPECT_EQ(ran.err.rfind("opticsctl: Invalid parameter value: Invalid optics index", 0), 0u)
      << ran.err;
  EXPECT_EQ(sim_.calls_with("GetMagnification").size(), 0u);
}

}  // namespace
