// SPDX-License-Identifier: LGPL-2.1-or-later
// opticsctl's handlers in the test process, against the simulator with
// scripted answers: the endings of a wait and the failures in place that
// optics-sim alone cannot be made to show.
#include <functional>

#include "bus_fixture.h"
#include "calls.h"
#include "errors.h"
#include "glib_owners.h"
#include "handlers.h"
#include "members.h"
#include "output.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Device;
using optics_sim::Match;

namespace {

Answer status(const char *name) { return Answer::value(g_variant_new_string(name)); }

std::string document(const opticsctl::Report &r) { return opticsctl::to_json(r.document(), false); }

class CtlHandlerTest : public BusTest {};

TEST_F(CtlHandlerTest, CalibrateWaitEndsWithTheStatusTheCalibrationEndedIn) {
  start_sim(Device::with_units(1));
  opticsctl::Context c;
  c.wait = true;
  struct Row {
    std::vector<Answer> answers;
    bool ok;
    const char *error;  // opticsctl-error-quark code 2, or "" for none
    const char *doc;
  };
  const Row rows[] = {
      {{status("progressing"), status("progressing"), status("ready")},
       true,
       "",
       R"({"unit":0,"reset_status":"ready"})"},
      {{status("progressing"), status("error:zoom")},
       false,
       "the calibration ended with reset status error:zoom",
       R"({"unit":0,"reset_status":"error:zoom","error":{"domain":"opticsctl-error-quark",)"
       R"("code":2,"message":"the calibration ended with reset status error:zoom"}})"},
      {{status("cancelled")},
       false,
       "the calibration ended with reset status cancelled",
       R"({"unit":0,"reset_status":"cancelled","error":{"domain":"opticsctl-error-quark",)"
       R"("code":2,"message":"the calibration ended with reset status cancelled"}})"},
  };
  for (const Row &row : rows) {
    size_t before = sim().calls(kResetStatus).size();
    sim().script(kResetStatus, row.answers);
    opticsctl::Report r;
    r.unit = 0u;
    optics::Owned<GError> e;
    EXPECT_EQ(opticsctl::cmd_calibrate(c, {}, r, optics::out(e)), row.ok) << row.error;
    if (!row.ok) {
      ASSERT_TRUE(e);
      EXPECT_EQ(e->domain, OPTICSCTL_ERROR);
      EXPECT_EQ(e->code, opticsctl::CTL_ERROR_RESET);
      EXPECT_STREQ(e->message, row.error);
      r.set_error(std::move(e));
    }
    EXPECT_EQ(document(r), row.doc);
    // Read until the status left "progressing", and not once more.
    EXPECT_EQ(sim().calls(kResetStatus).size() - before, row.answers.size());
  }
}

TEST_F(CtlHandlerTest, RefusedResetNamesTheStatusWhenItCanBeRead) {
  start_sim(Device::with_units(1));
  const opticsctl::Context c;
  struct Row {
    std::vector<Answer> status;
    const char *message;
    const char *status_key;  // the document's reset_status, or "" for none
  };
  const Row rows[] = {
      {{status("temperature")},
       "Failed to reset positions: the reset status is temperature",
       "temperature"},
      {{status("progressing")},
       "Failed to reset positions: the reset status is progressing, a calibration is running",
       "progressing"},
      // Ready says nothing more; an unreadable status leaves the refusal as it came.
      {{status("ready")}, "Failed to reset positions", ""},
      {{Answer::error("com.vorn.Error.Busy", "busy")}, "Failed to reset positions", ""},
  };
  for (const Row &row : rows) {
    sim().script(kResetPositions, {Answer::reply(g_variant_new("(b)", FALSE))});
    sim().script(kResetStatus, row.status);
    opticsctl::Report r;
    optics::Owned<GError> e;
    EXPECT_FALSE(opticsctl::cmd_reset_positions(c, {"2"}, r, optics::out(e)));
    ASSERT_TRUE(e);
    EXPECT_TRUE(IsOpticsError(e.get(), OPTICS_ERROR_RESET_POSITIONS, row.message)) << row.message;
    const opticsctl::Value doc = r.document();
    const opticsctl::Value *key = doc.member("reset_status");
    EXPECT_EQ(key != nullptr ? key->string : "", row.status_key);
  }
  EXPECT_EQ(sim().calls(kResetPositions).back().params_text, "(false, true, false, false)");
}

// A day/night value that fails stands in place; the other is still read.
TEST_F(CtlHandlerTest, StatusKeepsReadingPastAFailedDaynightState) {
  start_sim(Device::with_units(1));
  sim().script(kGetDayNight, {Answer::error("com.vorn.Error.Busy", "busy")});
  opticsctl::Report r;
  r.unit = 0u;
  optics::Owned<GError> e;
  ASSERT_TRUE(opticsctl::cmd_status(opticsctl::Context(), {}, r, optics::out(e)));
  const opticsctl::Value doc = r.document();
  const std::string daynight = opticsctl::to_json(*doc.member("daynight"), false);
  EXPECT_EQ(daynight, R"({"controllable":true,"mode":"on"})");
  const std::string failed = opticsctl::to_json(*doc.member("failed"), false);
  EXPECT_EQ(failed, R"({"daynight.state":{"domain":"liboptics-error-quark","code":2,"message":)"
                    R"("Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"}})");
  EXPECT_NE(r.text().find("\ndaynight:        controllable yes, mode on\n"), std::string::npos)
      << r.text();
  EXPECT_NE(r.text().find("\ndaynight state:  failed: Error when making dbus call: "),
            std::string::npos)
      << r.text();
  EXPECT_EQ(r.exit_status(), 1);
  EXPECT_EQ(doc.member("fov")->members.size(), 4u);  // read after the failure
}

// Lets the deadline of `run` pass once the program has sent what it will
// send (`sent` holds: the simulator has those calls, the held one among them)
// and every answer it got has been handled. Round trips to the simulator see
// to that: a Ping goes after every call sent before it, and its answer after
// theirs; two in a row that find no new call end it. So the deadline falls on
// that event, however slowly this process runs; the run's own clock is only
// the cap.
class DeadlineWhenSettled {
 public:
  DeadlineWhenSettled(optics_sim::Simulator &sim, const opticsctl::Run &run,
                      std::function<bool()> sent)
      : sim_(sim),
        run_(run),
        sent_(std::move(sent)),
        bus_(g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr)),
        context_(g_main_context_ref_thread_default()),
        mine_(g_cancellable_new()) {
    schedule(g_idle_source_new());
  }
  ~DeadlineWhenSettled() {
    g_cancellable_cancel(mine_.get());
    while (pinging_) g_main_context_iteration(context_.get(), TRUE);
    if (source_) g_source_destroy(source_.get());
  }
  bool fired() const { return fired_; }

 private:
  // After everything of the default priority: the answers' follow-ups first.
  void schedule(GSource *source) {
    source_.reset(source);
    g_source_set_priority(source, G_PRIORITY_LOW);
    g_source_set_callback(source, round, this, nullptr);
    g_source_attach(source, context_.get());
  }
  static gboolean round(gpointer self) {
    auto *d = static_cast<DeadlineWhenSettled *>(self);
    d->source_.reset();
    // Until then a read may still be on its way out (a connection to get
    // first, in a thread of GLib's): polled.
    if (!d->sent_()) {
      d->schedule(g_timeout_source_new(1));
      return G_SOURCE_REMOVE;
    }
    const size_t seen = d->sim_.calls().size() - d->sim_.count(kPing);
    d->unchanged_ = seen == d->seen_ ? d->unchanged_ + 1 : 0;
    d->seen_ = seen;
    if (d->unchanged_ == 2) {
      d->fired_ = true;
      g_cancellable_cancel(d->run_.cancellable());
      return G_SOURCE_REMOVE;
    }
    d->pinging_ = true;
    g_dbus_connection_call(d->bus_.get(), "com.vorn.Optics2", "/", "org.freedesktop.DBus.Peer",
                           "Ping", nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, -1, d->mine_.get(),
                           pinged, d);
    return G_SOURCE_REMOVE;
  }
  static void pinged(GObject *bus, GAsyncResult *result, gpointer self) {
    auto *d = static_cast<DeadlineWhenSettled *>(self);
    d->pinging_ = false;
    optics::Owned<GVariant>(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, nullptr));
    if (!g_cancellable_is_cancelled(d->mine_.get())) d->schedule(g_idle_source_new());
  }

  inline static const Match kPing = Match::method("org.freedesktop.DBus.Peer", "Ping");
  optics_sim::Simulator &sim_;
  const opticsctl::Run &run_;
  std::function<bool()> sent_;
  optics::Owned<GDBusConnection> bus_;
  optics::Owned<GMainContext> context_;
  optics::Owned<GCancellable> mine_;
  optics::Owned<GSource> source_;
  bool pinging_ = false, fired_ = false;
  size_t seen_ = 0;
  int unchanged_ = -1;
};

// status starts its reads at once: one read whose answer never comes times
// out in its place at the deadline, and every read after it is still in.
// One call at a time (the blocking way), the same held answer stalls them all.
TEST_F(CtlHandlerTest, StatusReadsAtOnceAndAHeldAnswerTimesOutInItsPlace) {
  start_sim(Device::with_units(1));
  OpticsCapabilities caps;
  ErrorSlot unread;
  ASSERT_TRUE(optics_get_capabilities(0, &caps, &unread));
  // The calls of one status, the caches as full as they get: the second of two.
  size_t status_calls = 0;
  for (int i = 0; i < 2; i++) {
    const size_t before = sim().calls().size();
    opticsctl::Report r;
    optics::Owned<GError> e;
    ASSERT_TRUE(opticsctl::cmd_status(opticsctl::Context(), {}, r, optics::out(e)));
    status_calls = sim().calls().size() - before;
  }
  sim().script_always(kGetMagnification, Answer::silence());
  struct Row {
    bool one_at_a_time;
    std::vector<std::string> timed_out;  // the keys, in order
  };
  const Row rows[] = {
      {false, {"zoom"}},
      {true,
       {"zoom", "zoom_speed", "magnification", "focus", "focus_window", "autofocus", "focus_moving",
        "margin_dioptres", "daynight", "camblock_status", "reset_status", "fov"}},
  };
  for (const Row &row : rows) {
    // Far beyond any pace: the deadline passes when the reads have settled.
    opticsctl::Run run(120);
    run.one_at_a_time = row.one_at_a_time;
    const size_t before = sim().calls().size(), held = sim().count(kGetMagnification);
    // At once, every call of a status; one at a time, the held one stops the rest.
    DeadlineWhenSettled deadline(sim(), run, [&] {
      return row.one_at_a_time ? sim().count(kGetMagnification) > held
                               : sim().calls().size() - before >= status_calls;
    });
    opticsctl::Context c;
    c.run = &run;
    opticsctl::Report r;
    r.unit = 0u;
    optics::Owned<GError> e;
    ASSERT_TRUE(opticsctl::cmd_status(c, {}, r, optics::out(e)));
    EXPECT_TRUE(deadline.fired()) << "the reads did not settle within " << run.seconds() << " s";
    std::vector<std::string> timed_out;
    for (const opticsctl::Field &f : r.fields())
      if (f.kind == opticsctl::Field::Kind::TimedOut) {
        timed_out.push_back(f.key);
        EXPECT_EQ(f.text, "timed out after 120 s");
      }
    EXPECT_EQ(timed_out, row.timed_out) << row.one_at_a_time;
    EXPECT_EQ(r.exit_status(), 1);
    const opticsctl::Value doc = r.document();
    const opticsctl::Value *failed = doc.member("failed");
    ASSERT_NE(failed, nullptr);
    ASSERT_NE(failed->member("zoom"), nullptr);
    EXPECT_EQ(opticsctl::to_json(*failed->member("zoom"), false),
              R"({"domain":"opticsctl-error-quark","code":4,"message":"timed out after 120 s"})");
    if (!row.one_at_a_time) {
      // Everything after the held read arrived and was answered.
      EXPECT_EQ(sim().count(kGetMany), 3u);  // one in each status
      ASSERT_NE(doc.member("fov"), nullptr);
      EXPECT_EQ(opticsctl::to_json(*doc.member("fov"), false),
                R"({"wide_horizontal":60.0,"wide_vertical":34.0,"tele_horizontal":6.0,)"
                R"("tele_vertical":3.4})");
    }
    EXPECT_EQ(sim().answer_held(), 1u);
  }
}

}  // namespace
