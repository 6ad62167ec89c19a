// SPDX-License-Identifier: LGPL-2.1-or-later
// A program on the installed C++ layer, optics.hpp: what unit 0's focus is.
#include <optics.hpp>

#include <cstdio>

int main() {
  const optics::Result<optics::Capabilities> caps = optics::get_capabilities(0);
  if (!caps) return std::printf("%s\n", caps.error().message().c_str()), 1;
  std::printf("unit 0: focus %d, installation %d\n", caps->focus_supported,
              caps->focus_mode() == OPTICS_FOCUS_MODE_INSTALLATION);
}
