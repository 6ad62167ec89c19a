// SPDX-License-Identifier: LGPL-2.1-or-later
// The simulator's motion when changes take time: a zoom or a focus movement
// ends exactly at the value asked, whatever its speed and the length of the
// ticks that drive it, and never reads a rounding short of it on the way.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "members.h"
#include "simulator.h"

using namespace optics_test;
using optics_sim::Device;
using optics_sim::ObjectKind;

namespace {

enum class Drive { Zoom, Focus };

struct MotionCase {
  const char *name;
  Drive drive;
  double start, target;  // magnification for the zoom, position for the focus
  double zoom_speed;     // the zoom's; the focus drive has its own rate
  double tick;           // seconds of each tick
};

void PrintTo(const MotionCase &c, std::ostream *os) { *os << c.name; }

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class SimMotionTest : public ::testing::TestWithParam<MotionCase> {};

TEST_P(SimMotionTest, EndsExactlyAtTheTarget) {
  const MotionCase &c = GetParam();
  Device d = Device::with_units(1);
  d.instant = false;
  optics_sim::Unit &u = d.units[0];
  u.zoom_speed = c.zoom_speed;
  u.magnification = u.target_magnification = c.start;
  u.focus_position = u.target_focus = c.start;
  optics_sim::Simulator sim(d);
  const auto &m = sim.members();
  optics_sim::Context ctx{sim, d, u, 0};
  const bool zoom = c.drive == Drive::Zoom;
  const optics_sim::MethodHandler *set =
      zoom ? m.find_method(ObjectKind::OpticsdUnit, kZoom, "SetMagnification")
           : m.find_method(ObjectKind::PixdFocus, kContinuous, "SetLegacyFocusPosition");
  ASSERT_NE(set, nullptr);
  optics_sim::Value target = optics_sim::hold(g_variant_new("(d)", c.target));
  ASSERT_TRUE((*set)(ctx, target.get()).error_name.empty());

  auto position = [&] { return zoom ? u.magnification : u.focus_position; };
  const double range = zoom ? u.max_magnification - 1 : 1.0;
  double last = c.start;
  int ticks = 0;
  while (position() != c.target && ticks < 1000000) {
    if (!zoom) {
      EXPECT_TRUE(u.focus_moving) << "stopped at " << position();
    }
    m.tick(d, c.tick);
    ticks++;
    const double now = position();
    // Toward the target and never past it; a reading on the way is a real
    // distance from it, not a rounding error.
    EXPECT_LE(std::fabs(c.target - now), std::fabs(c.target - last)) << "tick " << ticks;
    if (now != c.target) {
      EXPECT_GT(std::fabs(c.target - now), 1e-9 * range) << "tick " << ticks << ": " << now;
    }
    last = now;
  }
  EXPECT_TRUE(same_bits(position(), c.target)) << position();
  if (!zoom) {
    EXPECT_FALSE(u.focus_moving);
  }
  // And it stays there.
  m.tick(d, c.tick);
  EXPECT_TRUE(same_bits(position(), c.target));
}

INSTANTIATE_TEST_SUITE_P(
    Timings, SimMotionTest,
    ::testing::Values(
        // optics-sim's own ticks of 50 ms, at the default speed: zoom 1 is magnification 10.
        MotionCase{"ZoomOneAtDefaultSpeed", Drive::Zoom, 1, 10, 0.5, 0.05},
        MotionCase{"ZoomBackToWide", Drive::Zoom, 10, 1, 0.5, 0.05},
        MotionCase{"ZoomFastCoarseTicks", Drive::Zoom, 1, 10, 1, 0.3},
        MotionCase{"ZoomCreepingFineTicks", Drive::Zoom, 2.5, 3.7, 0.01, 0.001},
        MotionCase{"ZoomOddTicks", Drive::Zoom, 1, 7.3, 0.37, 0.033},
        MotionCase{"ZoomOneTickTooShort", Drive::Zoom, 1, 5.5, 1, 0.4999999},
        MotionCase{"FocusPointThree", Drive::Focus, 0.5, 0.3, 0, 0.05},
        MotionCase{"FocusUpOddTicks", Drive::Focus, 0.1, 0.7, 0, 0.007},
        MotionCase{"FocusOneLongTick", Drive::Focus, 0, 1, 0, 5},
        MotionCase{"FocusTinyStep", Drive::Focus, 0.3, 0.30000000000000004, 0, 0.05}),
    [](const auto &info) { return std::string(info.param.name); });

// A change of speed or target half way starts a new plan from where the
// motion is; it still ends exactly at the last target.
TEST(SimMotion, ChangesOnTheWayStillEndAtTheTarget) {
  Device d = Device::with_units(1);
  d.instant = false;
  optics_sim::Unit &u = d.units[0];
  u.zoom_speed = 1;
  optics_sim::Simulator sim(d);
  const auto &m = sim.members();
  optics_sim::Context ctx{sim, d, u, 0};
  auto call = [&](const char *member, GVariant *params) {
    optics_sim::Value held = optics_sim::hold(params);
    return (*m.find_method(ObjectKind::OpticsdUnit, kZoom, member))(ctx, held.get());
  };
  ASSERT_TRUE(call("SetMagnification", g_variant_new("(d)", 10.0)).error_name.empty());
  m.tick(d, 0.25);
  EXPECT_DOUBLE_EQ(u.magnification, 3.25);
  ASSERT_TRUE(call("SetZoomSpeed", g_variant_new("(d)", 0.5)).error_name.empty());
  m.tick(d, 0.5);  // half the speed: a quarter of the range in half a second
  EXPECT_DOUBLE_EQ(u.magnification, 5.5);
  ASSERT_TRUE(call("SetMagnification", g_variant_new("(d)", 3.7)).error_name.empty());
  for (int i = 0; i < 100 && u.magnification != 3.7; i++) m.tick(d, 0.05);
  EXPECT_TRUE(same_bits(u.magnification, 3.7)) << u.magnification;
}

}  // namespace
