// SPDX-License-Identifier: LGPL-2.1-or-later
// The error layer: the domain's two setters (exported, declared in
// optics/error.h), and the OPTICS_ERROR_UNEXPECTED_RETURN texts formatted from
// a received value.
// Nothing beneath it but GLib.
#ifndef OPTICS_ERROR_H
#define OPTICS_ERROR_H

#include "glib_owners.h"
#include "optics/error.h"

namespace optics {

// OPTICS_ERROR_UNEXPECTED_RETURN with a detail formatted from the value received.
void set_unexpected_return(GError **error, const gchar *format, ...) G_GNUC_PRINTF(2, 3);

// Moves a callee's failure, caught in a location of our own, into the
// caller's; true when there was one. For answers whose FALSE is no failure.
inline bool propagate(Owned<GError> &failure, GError **error) {
  if (!failure) return false;
  g_propagate_error(error, failure.release());
  return true;
}

}  // namespace optics

#endif  // OPTICS_ERROR_H
