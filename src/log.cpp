// SPDX-License-Identifier: LGPL-2.1-or-later
// The debug log's records: a readable MESSAGE and the same facts as fields,
// which journald keeps and a log writer of the program's own can read.
#include "log.h"

#include "glib_owners.h"

namespace optics {

// Joins interface and member into one call name, so "a.B" and "Get" read "a.B.Get" in both MESSAGE
// and OPTICS_MEMBER. A null `failure` gives the outcome "reply"; otherwise the error's message is
// copied and the error stays the caller's.
void log_exchange(const gchar *name, const gchar *path, const gchar *interface, const gchar *member,
                  gint64 microseconds, const GError *failure) {
  Owned<gchar> call(g_strconcat(interface, ".", member, nullptr));
  Owned<gchar> outcome(failure == nullptr ? g_strdup("reply") : g_strdup(failure->message));
  Owned<gchar> duration(g_strdup_printf("%" G_GINT64_FORMAT, microseconds));
  Owned<gchar> message(g_strdup_printf("%s %s %s: %s after %s us", name, path, call.get(),
                                       outcome.get(), duration.get()));
  // The fields borrow their text from the owners above, which must outlive the call below. Length
  // -1 marks a nul-terminated string, and priority 7 is syslog's debug level, matching the level
  // passed on.
  const GLogField fields[] = {
      {"GLIB_DOMAIN", kLogDomain, -1},       {"PRIORITY", "7", -1},
      {"MESSAGE", message.get(), -1},        {"OPTICS_EVENT", "exchange", -1},
      {"OPTICS_DAEMON", name, -1},           {"OPTICS_PATH", path, -1},
      {"OPTICS_MEMBER", call.get(), -1},     {"OPTICS_DURATION_US", duration.get(), -1},
      {"OPTICS_OUTCOME", outcome.get(), -1},
  };
  g_log_structured_array(G_LOG_LEVEL_DEBUG, fields, G_N_ELEMENTS(fields));
}

void log_event(const gchar *event, const gchar *format, ...) {
  va_list args;
  va_start(args, format);
  Owned<gchar> message(g_strdup_vprintf(format, args));
  va_end(args);
  // g_log_structured_array takes no domain argument, so the domain goes in as a field.
  const GLogField fields[] = {
      {"GLIB_DOMAIN", kLogDomain, -1},
      {"PRIORITY", "7", -1},
      {"MESSAGE", message.get(), -1},
      {"OPTICS_EVENT", event, -1},
  };
  g_log_structured_array(G_LOG_LEVEL_DEBUG, fields, G_N_ELEMENTS(fields));
}

}  // namespace optics
