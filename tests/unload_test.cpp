// SPDX-License-Identifier: LGPL-2.1-or-later
// Unloading the library frees its caches: a helper process that does not
// link the library loads it by hand, makes zoom calls, unloads it and tells
// which cache blocks the destructors freed. Under LeakSanitizer anything
// left behind would also fail the helper.
#include "bus_fixture.h"
#include "glib_owners.h"
#include "members.h"

using namespace optics_test;
using optics_sim::Match;

namespace {

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome run_helper(const char *mode) {
  Outcome o;
  optics::Owned<GError> error;
  optics::Owned<GSubprocess> helper(
      g_subprocess_new(static_cast<GSubprocessFlags>(G_SUBPROCESS_FLAGS_STDOUT_PIPE |
                                                     G_SUBPROCESS_FLAGS_STDERR_PIPE),
                       optics::out(error), OPTICS_UNLOAD_HELPER, OPTICS_LIBRARY_FILE, mode, nullptr));
  if (!helper) {
    o.err = error->message;
    return o;
  }
  optics::Owned<gchar> out, err;
  if (g_subprocess_communicate_utf8(helper.get(), nullptr, nullptr, optics::out(out), optics::out(err),
                                    optics::out(error))) {
    o.status = g_subprocess_get_if_exited(helper.get()) ? g_subprocess_get_exit_status(helper.get()) : -1;
  } else {
    o.err = error->message;
  }
  if (out) o.out = out.get();
  if (err) o.err += err.get();
  return o;
}

class UnloadTest : public BusTest {};

TEST_F(UnloadTest, DestructorsFreeTheCachesAfterZoomCalls) {
  start_sim(optics_sim::Device::with_units(2));
  Outcome o = run_helper("zoom");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out,
            "zoom 0.500\n"
            "max_magnifications[0] 10.0\n"
            "unloaded\n"
            "max_magnifications freed\n"
            "capabilities_list freed\n"
            "capabilities_list[0] freed\n")
      << o.err;
  // The helper's calls reached the daemon.
  auto sets = sim().calls(kSetMagnification);
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].params_text, "(5.5,)");
}

TEST(Unload, WithoutAnyCallNothingIsAllocated) {
  Outcome o = run_helper("idle");
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "unloaded\n") << o.err;
}

}  // namespace
