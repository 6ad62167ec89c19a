// SPDX-License-Identifier: LGPL-2.1-or-later
// The command line and the arguments of commands: decimal numbers, unit
// numbers, switch words and enumeration names.
#ifndef OPTICSCTL_ARGUMENTS_H
#define OPTICSCTL_ARGUMENTS_H

#include <glib.h>

#include <optional>
#include <string>
#include <vector>

#include "glib_owners.h"
#include "names.h"

namespace opticsctl {

struct CommandLine {
  std::optional<guint32> unit = 0u;  // none when --unit could not be read
  bool json = false, pretty = false;
  bool wait = false, wait_timeout_given = false;
  double timeout = 10.0;      // the run's deadline, in seconds; 0 for the bus's own
  double wait_timeout = 0.0;  // 0: a wait lasts until the deadline
  double interval = 1.0;      // watch: seconds from one reading to the next
  guint32 count = 0;          // watch: the readings to make; 0 for no end
  bool interval_given = false, count_given = false;
  bool help = false, version = false;
  bool debug = false;              // --debug: the library's debug log on stderr
  std::string completion;          // --completion SHELL
  std::vector<std::string> words;  // the command and its arguments
  optics::Owned<GError> error;     // the first fault; the rest of the line is still read
};

// Reads the options and words of `args` (without the program's name).
// Options may stand anywhere; "--" ends them; "-1.5" is a word.
CommandLine parse_command_line(const std::vector<std::string> &args);

// A decimal number: no hexadecimal, no infinity or NaN, nothing that
// overflows or underflows a double.
bool parse_number(const std::string &arg, const char *what, double *out, GError **error);
// A unit number: decimal digits that fit 32 bits.
bool parse_unit(const std::string &arg, guint32 *out, GError **error);
// A count of readings: decimal digits, from 1, that fit 32 bits.
bool parse_count(const std::string &arg, guint32 *out, GError **error);
// "on" or "off", in any case.
bool parse_switch(const std::string &arg, gboolean *out, GError **error);
// A name of the enumeration, in any case.
bool parse_name(const std::string &arg, Enumeration e, const char *what, gint32 *out,
                GError **error);

}  // namespace opticsctl

#endif  // OPTICSCTL_ARGUMENTS_H
