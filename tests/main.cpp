// SPDX-License-Identifier: LGPL-2.1-or-later
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The simulator and GDBus run threads; death tests re-execute the binary.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  return RUN_ALL_TESTS();
}
