// SPDX-License-Identifier: LGPL-2.1-or-later
// Processes that end with the one that started them.
#ifndef OPTICS_SIM_LIFETIME_H
#define OPTICS_SIM_LIFETIME_H

#include <sys/types.h>

namespace optics_sim {

// Asks the kernel for `signal` when the thread that started this process
// ends, however it ends (SIGKILL included). False when `parent` is no longer
// the parent: it ended before the request took effect, so no signal will
// come. Makes only async-signal-safe calls, so a child may use it between
// fork and exec.
bool exit_with_parent(pid_t parent, int signal);

}  // namespace optics_sim

#endif  // OPTICS_SIM_LIFETIME_H
