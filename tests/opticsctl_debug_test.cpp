// SPDX-License-Identifier: LGPL-2.1-or-later
// opticsctl --debug: the library's debug log on stderr, the result alone on
// stdout, as without it.
#include <string>

#include "bus_fixture.h"
#include "programs.h"

using namespace optics_test;

namespace {

size_t lines_with(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

TEST(CtlDebugTest, LogOnStderrResultAloneOnStdout) {
  SimProcess sim;
  ASSERT_TRUE(sim.start({"--private", "--instant", "--log"}));
  const Ran plain = opticsctl({"zoom"}, sim.address());
  const Ran debug = opticsctl({"--debug", "zoom"}, sim.address());
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(debug.status, 0);
  EXPECT_EQ(debug.out, plain.out);
  EXPECT_EQ(plain.err, "");
  // One line for each exchange the simulator saw, and the caches it filled.
  EXPECT_EQ(lines_with(debug.err, "liboptics-DEBUG"), lines_with(debug.err, "\n"));
  EXPECT_EQ(lines_with(debug.err, ": reply after "), sim.calls().size() / 2);
  EXPECT_EQ(lines_with(
                debug.err,
                "com.vorn.Optics2 /com/vorn/Optics0 com.vorn.Zoom1.GetMagnification: reply after "),
            1u);
  EXPECT_EQ(lines_with(debug.err, "2 units found by the optics daemon's object manager"), 1u);

  const Ran json = opticsctl({"--debug", "--json", "zoom"}, sim.address());
  EXPECT_EQ(json.status, 0);
  EXPECT_EQ(canonical_json(json.out), canonical_json(R"({"unit": 0, "zoom": 0.0})"));
  EXPECT_GT(lines_with(json.err, "liboptics-DEBUG"), 0u);
}

}  // namespace
