// SPDX-License-Identifier: LGPL-2.1-or-later
// Asynchronous calls that miss the cold caches together: one question for
// each cached value, its outcome handed to every caller in its own context,
// each caller's cancellable ending only its own wait; and the independent
// questions of one fill sent together.
#include <string>
#include <vector>

#include "bus_fixture.h"

using namespace optics_test;
using optics_sim::Answer;
using optics_sim::Match;

namespace {

const Match kManagedObjects = Match::method("org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
const Match kZoomControllable = Match::get("com.vorn.Zoom1", "ControllableZoom");
const Match kFocusControllable = Match::get("com.vorn.Focus1", "ControllableFocus");
const Match kIntrospect = Match::method("org.freedesktop.DBus.Introspectable", "Introspect");
const Match kMaximum = Match::get("com.vorn.Zoom1", "MaxMagnification");
const Match kMagnification = Match::method("com.vorn.Zoom1", "GetMagnification");

// One asynchronous get_capabilities, started in the thread-default context.
struct CapabilitiesCall {
  bool done = false;
  gboolean ok = FALSE;
  OpticsCapabilities caps{};
  ErrorSlot err;
  optics::Owned<GCancellable> cancellable{g_cancellable_new()};

  void start(guint32 unit = 0) {
    optics_get_capabilities_async(
        unit, cancellable.get(),
        [](GObject *, GAsyncResult *r, gpointer data) {
          auto *c = static_cast<CapabilitiesCall *>(data);
          c->ok = optics_get_capabilities_finish(r, &c->caps, &c->err);
          c->done = true;
        },
        this);
  }
};

struct ZoomCall {
  bool done = false;
  gboolean ok = FALSE;
  double zoom = -1;
  ErrorSlot err;

  void start() {
    optics_get_zoom_async(
        0, nullptr,
        [](GObject *, GAsyncResult *r, gpointer data) {
          auto *c = static_cast<ZoomCall *>(data);
          c->ok = optics_get_zoom_finish(r, &c->zoom, &c->err);
          c->done = true;
        },
        this);
  }
};

class SharedFillTest : public BusTest {
 protected:
  void SetUp() override {
    BusTest::SetUp();
    context_.reset(g_main_context_new());
    g_main_context_push_thread_default(context_.get());
  }
  void TearDown() override {
    g_main_context_pop_thread_default(context_.get());
    BusTest::TearDown();
  }
  template <typename Done>
  void iterate_until(Done done) {
    ASSERT_TRUE(poll_until(done, context_.get()));
  }

  optics::Owned<GMainContext> context_;
};

// A cold burst of reads from one thread: each cached value is asked once,
// whatever the number of callers, and every one of them gets it right.
TEST_F(SharedFillTest, ColdBurstAsksEachCachedValueOnce) {
  start_sim();
  sim().with_device([](optics_sim::Device &d) { d.units[0].magnification = 5.5; });
  constexpr int kPairs = 20;
  std::vector<CapabilitiesCall> caps(kPairs);
  std::vector<ZoomCall> zooms(kPairs);
  for (int i = 0; i < kPairs; i++) {
    caps[i].start();
    zooms[i].start();
  }
  iterate_until([&] {
    for (int i = 0; i < kPairs; i++)
      if (!caps[i].done || !zooms[i].done) return false;
    return true;
  });
  for (int i = 0; i < kPairs; i++) {
    EXPECT_TRUE(caps[i].ok) << i;
    EXPECT_TRUE(caps[i].caps.zoom_supported && caps[i].caps.continuous_focus_supported) << i;
    EXPECT_TRUE(zooms[i].ok) << i;
    EXPECT_EQ(zooms[i].zoom, 0.5) << i;
  }
  EXPECT_EQ(sim().count(kManagedObjects), 1u);
  EXPECT_EQ(sim().count(kZoomControllable), 1u);
  EXPECT_EQ(sim().count(kFocusControllable), 1u);
  EXPECT_EQ(sim().count(kIntrospect), 1u);
  EXPECT_EQ(sim().count(kMaximum), 1u);
  EXPECT_EQ(sim().count(kMagnification), static_cast<size_t>(kPairs));
  ASSERT_NE(max_magnifications, nullptr);
  EXPECT_EQ(max_magnifications[0], 10.0);
}

// The fill's failure reaches each waiter as the lone caller's would: same
// code, same message; the next call asks again.
TEST_F(SharedFillTest, FailedFillGivesEveryWaiterItsError) {
  start_sim();
  sim().script(kManagedObjects, {Answer::error("com.vorn.Error.Busy", "busy")});
  std::vector<CapabilitiesCall> calls(3);
  for (CapabilitiesCall &c : calls) c.start();
  iterate_until([&] { return calls[0].done && calls[1].done && calls[2].done; });
  for (CapabilitiesCall &c : calls) {
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(IsOpticsError(c.err.get(), OPTICS_ERROR_DBUS_CALL,
                              "Error when making dbus call: GDBus.Error:com.vorn.Error.Busy: busy"));
  }
  EXPECT_EQ(sim().count(kManagedObjects), 1u);
  CapabilitiesCall next;
  next.start();
  iterate_until([&] { return next.done; });
  EXPECT_TRUE(next.ok);
  EXPECT_EQ(sim().count(kManagedObjects), 2u);
}

// A waiter cancelled while the fill waits for the daemon ends cancelled at
// once; the others, and the fill, go on; nothing is asked twice.
TEST_F(SharedFillTest, CancelledWaiterEndsAloneAtOnce) {
  start_sim();
  sim().script_always(kZoomControllable, Answer::silence());
  std::vector<CapabilitiesCall> calls(3);
  for (CapabilitiesCall &c : calls) c.start();
  iterate_until([&] { return sim().count(kZoomControllable) == 1; });
  g_cancellable_cancel(calls[1].cancellable.get());
  iterate_until([&] { return calls[1].done; });
  EXPECT_FALSE(calls[1].ok);
  EXPECT_TRUE(g_error_matches(calls[1].err.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED));
  EXPECT_FALSE(calls[0].done);
  EXPECT_FALSE(calls[2].done);
  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), 1u);
  iterate_until([&] { return calls[0].done && calls[2].done; });
  for (int i : {0, 2}) {
    EXPECT_TRUE(calls[i].ok) << i;
    EXPECT_TRUE(calls[i].caps.zoom_supported) << i;
  }
  EXPECT_EQ(sim().count(kZoomControllable), 1u);
  EXPECT_EQ(sim().count(kManagedObjects), 1u);
}

// The caller who began the fill never iterates its context again: the fill
// runs without it, and a caller in another context gets its answer.
TEST_F(SharedFillTest, ContextNeverIteratedHoldsUpOnlyItsOwnCall) {
  start_sim();
  sim().script_always(kManagedObjects, Answer::silence());
  optics::Owned<GMainContext> idle(g_main_context_new());
  CapabilitiesCall stuck, other;
  g_main_context_push_thread_default(idle.get());
  stuck.start();
  // Iterated until its call has begun the fill, and never again until the end.
  ASSERT_TRUE(poll_until([&] { return sim().count(kManagedObjects) == 1; }, idle.get()));
  g_main_context_pop_thread_default(idle.get());
  other.start();
  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), 1u);
  iterate_until([&] { return other.done; });
  EXPECT_TRUE(other.ok);
  EXPECT_TRUE(other.caps.zoom_supported);
  EXPECT_FALSE(stuck.done);
  EXPECT_EQ(sim().count(kManagedObjects), 1u);
  // Iterated at last, it ends too, with the same answer.
  ASSERT_TRUE(poll_until([&] { return stuck.done; }, idle.get()));
  EXPECT_TRUE(stuck.ok);
  EXPECT_EQ(sim().count(kManagedObjects), 1u);
}

// The zoom and focus questions of one record are independent: both are with
// the daemon before either is answered.
TEST_F(SharedFillTest, IndependentQuestionsOfAFillGoOutTogether) {
  start_sim();
  sim().script_always(kZoomControllable, Answer::silence());
  sim().script_always(kFocusControllable, Answer::silence());
  CapabilitiesCall call;
  call.start();
  iterate_until(
      [&] { return sim().count(kZoomControllable) == 1 && sim().count(kFocusControllable) == 1; });
  EXPECT_FALSE(call.done);
  sim().clear_scripts();
  EXPECT_EQ(sim().answer_held(), 2u);
  iterate_until([&] { return call.done; });
  EXPECT_TRUE(call.ok);
  EXPECT_TRUE(call.caps.continuous_focus_supported);
  EXPECT_EQ(sim().count(kIntrospect), 1u);
}

}  // namespace
