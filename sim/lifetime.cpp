// SPDX-License-Identifier: LGPL-2.1-or-later
#include "lifetime.h"

#include <sys/prctl.h>
#include <unistd.h>

namespace optics_sim {

bool exit_with_parent(pid_t parent, int signal) {
  if (prctl(PR_SET_PDEATHSIG, signal) != 0) return false;
  // An orphan has a new parent by now (init or a subreaper), never the old one.
  return getppid() == parent;
}

}  // namespace optics_sim
