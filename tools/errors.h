// SPDX-License-Identifier: LGPL-2.1-or-later
// The two error domains of opticsctl's own, beside the library's: a command
// line it cannot take, and what opticsctl found itself: a movement or a reset
// that did not end as asked, a deadline that passed, a daemon or a bus that
// is not there.
#ifndef OPTICSCTL_ERRORS_H
#define OPTICSCTL_ERRORS_H

#include <glib.h>

#include <string>
#include <vector>

#include "glib_owners.h"

namespace opticsctl {

#define OPTICSCTL_USAGE_ERROR (opticsctl::usage_error_quark())
#define OPTICSCTL_ERROR (opticsctl::error_quark())

GQuark usage_error_quark();  // "opticsctl-usage-error-quark"
GQuark error_quark();        // "opticsctl-error-quark"

// Every command-line fault has the one code; the message tells which.
enum UsageError { USAGE_ERROR_INVALID = 1 };

enum CtlError {
  CTL_ERROR_WAIT = 1,              // a wait timed out or the movement stopped short
  CTL_ERROR_RESET = 2,             // a calibration ended in a status other than ready
  CTL_ERROR_NOT_CONTROLLABLE = 3,  // status: day/night values of a unit that cannot switch
  CTL_ERROR_TIMED_OUT = 4,         // no answer before the run's deadline (--timeout)
  CTL_ERROR_NO_DAEMON = 5,         // the optics daemon, or a unit's image daemon, is not on the bus
  CTL_ERROR_NO_BUS = 6,            // the system bus cannot be reached
};

// Sets a usage error and gives false, so a parser can `return usage(...)`.
bool usage(GError **error, const char *format, ...) G_GNUC_PRINTF(2, 3);
bool fail(GError **error, int code, const char *format, ...) G_GNUC_PRINTF(3, 4);

// Exit status 2: our own usage errors and the arguments the library refuses.
bool is_usage_error(const GError *e);

// "timed out after 2 s": what stands for a call the deadline ended.
optics::Owned<GError> timed_out(double seconds);
bool is_timed_out(const GError *e);
// The library's refusal with opticsctl's context after it, in parentheses:
// the library's message stays as it is, domain and code too.
void add_context(optics::Owned<GError> &e, const std::string &context);
// "unit 7, but the device has 2 units: 0 and 1".
std::string units_context(guint32 unit, gint32 count);

// Bus names as people read them: "the optics daemon (com.vorn.Optics2) and
// the image daemon (com.vorn.Pixd1.ch1) for unit 1".
std::string daemons_in_words(const std::vector<std::string> &names);

// The failure in a technician's words when it is one of those that end
// every call alike: no optics daemon, no image daemon for the unit, no bus
// (opticsctl-error-quark, CTL_ERROR_NO_DAEMON or CTL_ERROR_NO_BUS). Null for
// any other failure. `bus`, the system bus's address, is named when given.
optics::Owned<GError> common_cause(const GError *e, const std::string &bus);
// "no system bus at ADDRESS (why)".
optics::Owned<GError> no_bus(const std::string &bus, const char *why);
// A failure in place of a value: in those words when it is one of them
// (without the bus), else as it came.
optics::Owned<GError> in_words(const GError *e);
// A bus address as people read it: without the server's guid.
std::string bus_for_people(const std::string &address);

}  // namespace opticsctl

#endif  // OPTICSCTL_ERRORS_H
