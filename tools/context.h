// SPDX-License-Identifier: LGPL-2.1-or-later
// What every command handler is given: its arguments and the run it is part of.
#ifndef OPTICSCTL_CONTEXT_H
#define OPTICSCTL_CONTEXT_H

#include <glib.h>

#include <string>
#include <vector>

#include "output.h"

namespace opticsctl {

using Args = std::vector<std::string>;

class Run;

// What a handler needs besides its arguments.
struct Context {
  guint32 unit = 0;
  bool wait = false;
  double wait_timeout = 0;  // seconds a wait may take; 0: until the run's deadline
  bool progress = false;    // draw the progress of a wait on stderr
  bool json = false;        // a command that prints as it goes prints JSON lines
  double interval = 1.0;    // watch: seconds from one reading to the next
  guint32 count = 0;        // watch: the readings to make; 0 for no end
  // The run's deadline and bus; none in tests that call a handler directly.
  const Run *run = nullptr;
};

// Reads or changes something; the values go into the report. False with
// `error` set when the command failed.
using Handler = bool (*)(const Context &, const Args &, Report &, GError **);

}  // namespace opticsctl

#endif  // OPTICSCTL_CONTEXT_H
