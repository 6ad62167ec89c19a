// SPDX-License-Identifier: LGPL-2.1-or-later
#include "errors.h"

#include <cstdarg>

#include "glib_owners.h"
#include "optics.h"

namespace opticsctl {

GQuark usage_error_quark() { return g_quark_from_static_string("opticsctl-usage-error-quark"); }
GQuark error_quark() { return g_quark_from_static_string("opticsctl-error-quark"); }

namespace {

void set_error(GError **error, GQuark domain, int code, const char *format, va_list args) {
  optics::Owned<gchar> message(g_strdup_vprintf(format, args));
  g_set_error_literal(error, domain, code, message.get());
}

}  // namespace

bool usage(GError **error, const char *format, ...) {
  va_list args;
  va_start(args, format);
  set_error(error, OPTICSCTL_USAGE_ERROR, USAGE_ERROR_INVALID, format, args);
  va_end(args);
  return false;
}

bool fail(GError **error, int code, const char *format, ...) {
  va_list args;
  va_start(args, format);
  set_error(error, OPTICSCTL_ERROR, code, format, args);
  va_end(args);
  return false;
}

bool is_usage_error(const GError *e) {
  return e->domain == OPTICSCTL_USAGE_ERROR ||
         g_error_matches(e, OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER);
}

}  // namespace opticsctl
