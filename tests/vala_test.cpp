// SPDX-License-Identifier: LGPL-2.1-or-later
// tests/vala/zoom.vala, built with valac on Optics-0.vapi, against optics-sim:
// a blocking read, then an asynchronous one that throws an Optics.Error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "optics.h"
#include "programs.h"

using namespace optics_test;

namespace {

#ifdef OPTICS_VALA_ZOOM_FILE

TEST(ValaProgram, ReadsTheZoomAndCatchesAnOpticsError) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--private", "--log", "--instant"})) << sim.first_line() << sim.err();
  const Ran ran = run_program({OPTICS_VALA_ZOOM_FILE, "0", "7"}, sim.address());
  EXPECT_EQ(ran.err, "");
  EXPECT_EQ(ran.out, "unit 0 zoom 0\nOptics.Error.INVALID_PARAMETER liboptics-error-quark " +
                         std::to_string(OPTICS_ERROR_INVALID_PARAMETER) +
                         ": Invalid parameter value: Invalid optics index\n");
  EXPECT_EQ(ran.status, 0);
  // The zoom came from unit 0's daemon; unit 7 was refused on what the first
  // read had learnt, with nothing sent for it.
  EXPECT_EQ(
      sim.calls(),
      (std::vector<std::string>{
          "com.vorn.Optics2 /com/vorn org.freedesktop.DBus.ObjectManager.GetManagedObjects ()",
          "com.vorn.Optics2 /com/vorn/Optics0 org.freedesktop.DBus.Properties.Get "
          "('com.vorn.Zoom1', 'ControllableZoom')",
          "com.vorn.Optics2 /com/vorn/Optics0 org.freedesktop.DBus.Properties.Get "
          "('com.vorn.Focus1', 'ControllableFocus')",
          "com.vorn.Pixd1.ch0 /com/vorn/Pixd1/ch0/Focus "
          "org.freedesktop.DBus.Introspectable.Introspect ()",
          "com.vorn.Optics2 /com/vorn/Optics0 org.freedesktop.DBus.Properties.Get "
          "('com.vorn.Zoom1', 'MaxMagnification')",
          "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.GetMagnification ()"}));
}

#else

TEST(ValaProgram, ReadsTheZoomAndCatchesAnOpticsError) { GTEST_SKIP() << "built without valac"; }

#endif

}  // namespace
