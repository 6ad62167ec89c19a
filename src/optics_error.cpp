// SPDX-License-Identifier: LGPL-2.1-or-later
// The library's error domain: one quark, eleven codes, a base message each.
#include "optics_error.h"

#include <cstdarg>

namespace {

const gchar *const optics_error_messages[] = {
    nullptr,
    "Failed to obtain dbus connection",
    "Error when making dbus call",
    "Unspecified internal error",
    "Failed to reset positions",
    "Failed to set focus",
    "Failed to set dioptre",
    "Invalid parameter value",
    "Function not supported",
    "Unexpected DBus return value",
    "Failed to set focus near limit",
    "Failed to set focus far limit",
};

// A code outside the table still yields an error with a message, rather
// than a read past the table's end.
const gchar *base_message(guint32 code) {
  if (code == 0 || code >= G_N_ELEMENTS(optics_error_messages)) return "Unknown error";
  return optics_error_messages[code];
}

}  // namespace

extern "C" {

GQuark optics_error_quark(void) { return g_quark_from_static_string(OPTICS_ERROR_DOMAIN_NAME); }

void set_optics_error(GError **error, guint32 code) {
  g_set_error_literal(error, g_quark_from_static_string(OPTICS_ERROR_DOMAIN_NAME),
                      static_cast<gint>(code), base_message(code));
}

void set_detailed_optics_error(GError **error, guint32 code, const gchar *detail) {
  optics::Owned<gchar> message(g_strdup_printf("%s: %s", base_message(code), detail));
  g_set_error_literal(error, g_quark_from_static_string(OPTICS_ERROR_DOMAIN_NAME),
                      static_cast<gint>(code), message.get());
}

}  // extern "C"

namespace optics {

void set_unexpected_return(GError **error, const gchar *format, ...) {
  va_list args;
  va_start(args, format);
  Owned<gchar> detail(g_strdup_vprintf(format, args));
  va_end(args);
  set_detailed_optics_error(error, OPTICS_ERROR_UNEXPECTED_RETURN, detail.get());
}

}  // namespace optics
