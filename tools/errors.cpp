// SPDX-License-Identifier: LGPL-2.1-or-later
#include "errors.h"

#include <cstdarg>
#include <cstring>

#include "numbers.h"
#include "optics.h"

namespace opticsctl {

// GLib keeps the pointer it is given instead of copying the text, so both names must be string
// literals that last as long as the process.
GQuark usage_error_quark() { return g_quark_from_static_string("opticsctl-usage-error-quark"); }
GQuark error_quark() { return g_quark_from_static_string("opticsctl-error-quark"); }

namespace {

// The message is formatted first because g_set_error takes no va_list. It is then set literally,
// so a percent sign that came in with an argument is not read as a format again. A null error is
// allowed and drops the message.
void set_error(GError **error, GQuark domain, int code, const char *format, va_list args) {
  optics::Owned<gchar> message(g_strdup_vprintf(format, args));
  g_set_error_literal(error, domain, code, message.get());
}

constexpr char kOpticsDaemon[] = "com.vorn.Optics2";
constexpr char kImageDaemonStem[] = "com.vorn.Pixd1.ch";

// The daemon a call found absent: the bus names it in the remote error's
// message ("The name com.vorn.Optics2 was not provided by any .service files").
std::string absent_daemon(const char *message) {
  static const char kRemote[] = "GDBus.Error:";
  const char *remote = strstr(message, kRemote);
  if (remote == nullptr) return "";
  // sizeof counts the closing NUL, hence the 1 taken off. The D-Bus error name must follow the
  // marker directly, so the same name further on in the message does not count.
  remote += sizeof kRemote - 1;
  const bool absent = g_str_has_prefix(remote, "org.freedesktop.DBus.Error.ServiceUnknown:") ||
                      g_str_has_prefix(remote, "org.freedesktop.DBus.Error.NameHasNoOwner:");
  if (!absent) return "";
  if (strstr(remote, kOpticsDaemon) != nullptr) return kOpticsDaemon;
  const char *image = strstr(remote, kImageDaemonStem);
  if (image == nullptr) return "";
  const char *digits = image + sizeof kImageDaemonStem - 1;
  // The unit number ends at the first character that is no digit: "com.vorn.Pixd1.ch12 was not"
  // gives "com.vorn.Pixd1.ch12". Without a digit no unit can be named, and the result is empty.
  size_t n = 0;
  while (g_ascii_isdigit(digits[n])) n++;
  return n == 0 ? "" : std::string(image, digits + n);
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

// The whole domain counts for opticsctl's own errors, but just one code of the library's; its
// other codes are failures of the run, not of the command line.
bool is_usage_error(const GError *e) {
  return e->domain == OPTICSCTL_USAGE_ERROR ||
         g_error_matches(e, OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER);
}

optics::Owned<GError> timed_out(double seconds) {
  return optics::Owned<GError>(g_error_new(OPTICSCTL_ERROR, CTL_ERROR_TIMED_OUT,
                                           "timed out after %s s", number_text(seconds).c_str()));
}

bool is_timed_out(const GError *e) {
  return g_error_matches(e, OPTICSCTL_ERROR, CTL_ERROR_TIMED_OUT);
}

void add_context(optics::Owned<GError> &e, const std::string &context) {
  // The new message is built from the old error before reset frees it, so the two steps must stay
  // in this order.
  e.reset(g_error_new(e->domain, e->code, "%s (%s)", e->message, context.c_str()));
}

std::string units_context(guint32 unit, gint32 count) {
  std::string out = "unit " + std::to_string(unit) + ", but the device has ";
  // A negative count is treated as no units. From two on, the last unit is count - 1: a count of 3
  // reads "3 units: 0 to 2".
  if (count <= 0) return out + "no units";
  if (count == 1) return out + "1 unit: 0";
  return out + std::to_string(count) + " units: 0 " + (count == 2 ? "and " : "to ") +
         std::to_string(count - 1);
}

std::string daemons_in_words(const std::vector<std::string> &names) {
  std::string out;
  for (size_t i = 0; i < names.size(); i++) {
    const std::string &name = names[i];
    std::string words = name;
    if (name == kOpticsDaemon) {
      words = "the optics daemon (" + name + ")";
    } else if (g_str_has_prefix(name.c_str(), kImageDaemonStem)) {
      words =
          "the image daemon (" + name + ") for unit " + name.substr(sizeof kImageDaemonStem - 1);
    } else if (name == "org.freedesktop.DBus") {
      words = "the bus (" + name + ")";
    }
    // The separator goes before each name but the first, so three names read "a, b and c". A name
    // that matches none of the cases above stands as it came.
    out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + words;
  }
  return out;
}

optics::Owned<GError> no_bus(const std::string &bus, const char *why) {
  if (bus.empty())
    return optics::Owned<GError>(
        g_error_new(OPTICSCTL_ERROR, CTL_ERROR_NO_BUS, "no system bus (%s)", why));
  return optics::Owned<GError>(
      g_error_new(OPTICSCTL_ERROR, CTL_ERROR_NO_BUS, "no system bus at %s (%s)", bus.c_str(), why));
}

optics::Owned<GError> common_cause(const GError *e, const std::string &bus) {
  if (g_error_matches(e, OPTICS_ERROR, OPTICS_ERROR_DBUS_CONNECTION)) {
    static const char kBase[] = "Failed to obtain dbus connection: ";
    // The library's lead-in is cut off, as no_bus puts the reason in parentheses after words that
    // already say the same.
    const char *why =
        g_str_has_prefix(e->message, kBase) ? e->message + sizeof kBase - 1 : e->message;
    return no_bus(bus, why);
  }
  if (!g_error_matches(e, OPTICS_ERROR, OPTICS_ERROR_DBUS_CALL)) return nullptr;
  // A call in flight when the bus went away.
  static const char kClosed[] = "The connection is closed";
  // Checked before the daemon is looked for: a lost connection says nothing about which daemon is
  // there.
  if (g_str_has_suffix(e->message, kClosed)) return no_bus(bus, kClosed);
  const std::string daemon = absent_daemon(e->message);
  if (daemon.empty()) return nullptr;
  std::string text = daemon == kOpticsDaemon ? "no optics daemon (" + daemon + ")"
                                             : "no image daemon (" + daemon + ") for unit " +
                                                   daemon.substr(sizeof kImageDaemonStem - 1);
  if (!bus.empty()) text += " on the system bus at " + bus;
  return optics::Owned<GError>(
      g_error_new_literal(OPTICSCTL_ERROR, CTL_ERROR_NO_DAEMON, text.c_str()));
}

optics::Owned<GError> in_words(const GError *e) {
  optics::Owned<GError> plain = common_cause(e, "");
  // The caller owns the result in both cases and e stays with its owner, hence the copy.
  return plain ? std::move(plain) : optics::Owned<GError>(g_error_copy(e));
}

std::string bus_for_people(const std::string &address) {
  // The server's guid tells nobody where the bus is.
  std::string out;
  size_t from = 0;
  // The separator kept is the one before each piece, so a dropped guid takes its own comma along:
  // "a:x=1,guid=2;b:y=3" becomes "a:x=1;b:y=3". With <= an empty last piece is still visited,
  // which keeps a trailing separator; from then passes the size and the loop ends.
  while (from <= address.size()) {
    size_t to = address.find_first_of(",;", from);
    if (to == std::string::npos) to = address.size();
    const std::string piece = address.substr(from, to - from);
    if (piece.rfind("guid=", 0) != 0) {
      if (from > 0 && !out.empty()) out += address[from - 1];
      out += piece;
    }
    from = to + 1;
  }
  return out;
}

}  // namespace opticsctl
