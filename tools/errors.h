// SPDX-License-Identifier: LGPL-2.1-or-later
// The two error domains of opticsctl's own, beside the library's: a command
// line it cannot take, and a movement or a reset that did not end as asked.
#ifndef OPTICSCTL_ERRORS_H
#define OPTICSCTL_ERRORS_H

#include <glib.h>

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
};

// Sets a usage error and gives false, so a parser can `return usage(...)`.
bool usage(GError **error, const char *format, ...) G_GNUC_PRINTF(2, 3);
bool fail(GError **error, int code, const char *format, ...) G_GNUC_PRINTF(3, 4);

// Exit status 2: our own usage errors and the arguments the library refuses.
bool is_usage_error(const GError *e);

}  // namespace opticsctl

#endif  // OPTICSCTL_ERRORS_H
