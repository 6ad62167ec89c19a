// SPDX-License-Identifier: LGPL-2.1-or-later
// The debug log, in GLib's structured logging under the domain "liboptics":
// off unless G_MESSAGES_DEBUG names the domain (or "all"); then every
// exchange, connect, cache fill and drop, and queued call is one record with
// fields of its own. Off, each place it would write costs one check.
// Stands on GLib only.
#ifndef OPTICS_LOG_H
#define OPTICS_LOG_H

#include <glib.h>

namespace optics {

constexpr gchar kLogDomain[] = "liboptics";

// Whether a debug record of the library would be written: check it before
// taking times or formatting anything.
inline bool logging() { return !g_log_writer_default_would_drop(G_LOG_LEVEL_DEBUG, kLogDomain); }

// One exchange: the daemon's bus name, the object path, interface.member, the
// time from its send to its outcome, and the outcome ("reply", or the error).
void log_exchange(const gchar *name, const gchar *path, const gchar *interface, const gchar *member,
                  gint64 microseconds, const GError *failure);

// Any other event: `event` a short word for the field OPTICS_EVENT ("connect",
// "cache-fill", "cache-drop", "queue"), then the message.
void log_event(const gchar *event, const gchar *format, ...) G_GNUC_PRINTF(2, 3);

}  // namespace optics

#endif  // OPTICS_LOG_H
