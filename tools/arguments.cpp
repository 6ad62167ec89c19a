// SPDX-License-Identifier: LGPL-2.1-or-later
#include "arguments.h"

#include <cerrno>
#include <cmath>

#include "errors.h"
#include "options.h"

namespace opticsctl {

namespace {

// Turns command-line arguments into a CommandLine and checked values. LineReader goes through the
// arguments once; its option readers step the shared index when an option takes the next argument
// as its value, and apply() stores the result. An error does not stop the reading: the first one
// is kept in the line's error, which the caller has to check. The parse functions write their
// out-value only on success and otherwise report through usage(). A minus followed by a digit, or
// by a point and a digit, marks a number, so "-0.5" and "-.5" stay words.
bool looks_like_number(const std::string &s) {
  return s.size() > 1 && s[0] == '-' &&
         (g_ascii_isdigit(s[1]) || (s[1] == '.' && s.size() > 2 && g_ascii_isdigit(s[2])));
}

// Sign, digits with at most one point, an optional exponent: nothing else
// reaches strtod, which would also take hexadecimal, "inf" and "nan".
bool is_decimal(const std::string &s) {
  // Digits on both sides of the point are counted together, so "5." and ".5" pass while "." and
  // "+" fail.
  size_t i = 0, digits = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
  for (; i < s.size() && g_ascii_isdigit(s[i]); i++) digits++;
  if (i < s.size() && s[i] == '.')
    for (i++; i < s.size() && g_ascii_isdigit(s[i]); i++) digits++;
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    i++;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) i++;
    size_t exponent = 0;
    for (; i < s.size() && g_ascii_isdigit(s[i]); i++) exponent++;
    if (exponent == 0) return false;
  }
  // Anything left over makes the whole string invalid: "1.5x" stops at the x, where strtod would
  // quietly return 1.5.
  return i == s.size();
}

// Holds references to the arguments and the result, so both must outlive it.
class LineReader {
 public:
  LineReader(const std::vector<std::string> &args, CommandLine &line) : args_(args), line_(line) {}

  void read() {
    bool options_done = false;
    for (i_ = 0; i_ < args_.size(); i_++) {
      const std::string &a = args_[i_];
      // The number test has to come before the option branches, or "-1" would be read as a short
      // option. A lone "-" is a word, and so is everything after the first "--", including a
      // second "--".
      if (options_done || a.size() < 2 || a[0] != '-' || looks_like_number(a)) {
        line_.words.push_back(a);
      } else if (a == "--") {
        options_done = true;
      } else if (a[1] == '-') {
        read_long(a.substr(2));
      } else {
        read_short(a);
      }
    }
  }

 private:
  void read_long(const std::string &text) {
    size_t eq = text.find('=');
    const std::string name = text.substr(0, eq);
    const Option *o = find_long_option(name);
    if (o == nullptr) return fault("unknown option '--%s'", name.c_str());
    if (eq != std::string::npos) {
      if (o->value == nullptr) return fault("option --%s takes no value", name.c_str());
      return apply(*o, text.substr(eq + 1));
    }
    // An optional value counts only after "=", so the next argument is left alone and becomes a
    // word or an option of its own.
    if (o->value == nullptr || o->value_optional) return apply(*o, "");
    if (i_ + 1 >= args_.size()) return fault("option --%s needs a value", name.c_str());
    // The next argument is taken even if it starts with a minus, so a negative number reaches the
    // value check.
    apply(*o, args_[++i_]);
  }

  // "-u1", "-u 1", "-jw".
  void read_short(const std::string &a) {
    // Letters without a value can be chained, as in "-jw". The first one that needs a value ends
    // the chain: it takes the rest of the argument, or the next argument if nothing is left.
    for (size_t k = 1; k < a.size(); k++) {
      const Option *o = find_short_option(a[k]);
      if (o == nullptr) return fault("unknown option '-%c'", a[k]);
      if (o->value == nullptr || o->value_optional) {
        apply(*o, "");
        continue;
      }
      if (k + 1 < a.size()) return apply(*o, a.substr(k + 1));
      if (i_ + 1 >= args_.size()) return fault("option -%c needs a value", a[k]);
      return apply(*o, args_[++i_]);
    }
  }

  void apply(const Option &o, const std::string &value) {
    // Parsed into a fresh error, because the line may already hold an earlier one, which must win.
    optics::Owned<GError> e;
    apply(o, value, e);
    if (e && !line_.error) line_.error = std::move(e);
  }

  void apply(const Option &o, const std::string &value, optics::Owned<GError> &e) {
    const std::string name = o.long_name;
    if (name == "unit") {
      guint32 unit = 0;
      if (parse_unit(value, &unit, optics::out(e)))
        line_.unit = unit;
      else
        line_.unit.reset();
    } else if (name == "timeout") {
      double t = 0;
      if (!parse_number(value, "timeout", &t, optics::out(e))) return;
      // Zero is a valid timeout, unlike for the wait timeout and the interval.
      if (!(t >= 0)) {
        usage(optics::out(e), "invalid timeout '%s'", value.c_str());
        return;
      }
      line_.timeout = t;
    } else if (name == "wait-timeout") {
      double t = 0;
      if (!parse_number(value, "wait timeout", &t, optics::out(e))) return;
      if (!(t > 0)) {
        usage(optics::out(e), "invalid wait timeout '%s'", value.c_str());
        return;
      }
      line_.wait_timeout = t;
      line_.wait_timeout_given = true;
    } else if (name == "interval") {
      double t = 0;
      if (!parse_number(value, "interval", &t, optics::out(e))) return;
      if (!(t > 0)) {
        usage(optics::out(e), "invalid interval '%s'", value.c_str());
        return;
      }
      line_.interval = t;
      line_.interval_given = true;
    } else if (name == "count") {
      if (!parse_count(value, &line_.count, optics::out(e))) return;
      line_.count_given = true;
    } else if (name == "json") {
      line_.json = true;
      if (value == "pretty")
        line_.pretty = true;
      else if (!value.empty())
        usage(optics::out(e), "invalid --json value '%s' (pretty)", value.c_str());
    } else if (name == "wait") {
      line_.wait = true;
    } else if (name == "debug") {
      line_.debug = true;
    } else if (name == "help") {
      line_.help = true;
    } else if (name == "version") {
      line_.version = true;
    } else if (name == "completion") {
      line_.completion = value;
    }
  }

  void fault(const char *format, const char *what) {
    if (!line_.error) usage(optics::out(line_.error), format, what);
  }
  void fault(const char *format, char what) {
    if (!line_.error) usage(optics::out(line_.error), format, what);
  }

  const std::vector<std::string> &args_;
  CommandLine &line_;
  size_t i_ = 0;
};

}  // namespace

CommandLine parse_command_line(const std::vector<std::string> &args) {
  CommandLine line;
  LineReader(args, line).read();
  return line;
}

bool parse_number(const std::string &arg, const char *what, double *out, GError **error) {
  if (!is_decimal(arg)) return usage(error, "invalid %s '%s'", what, arg.c_str());
  // Cleared first, because a successful conversion leaves errno as it was and an old ERANGE would
  // be taken for a new one.
  errno = 0;
  double v = g_ascii_strtod(arg.c_str(), nullptr);
  // ERANGE catches results that are too small as well as too large, so "1e-999" is refused like
  // "1e999".
  if (errno == ERANGE || !std::isfinite(v))
    return usage(error, "%s '%s' is out of range", what, arg.c_str());
  *out = v;
  return true;
}

bool parse_unit(const std::string &arg, guint32 *out, GError **error) {
  // Insisting on digits keeps out "-1", which g_ascii_strtoull would accept and wrap to a huge
  // number; an empty string fails too.
  bool digits = !arg.empty();
  for (char c : arg) digits = digits && g_ascii_isdigit(c);
  errno = 0;
  guint64 n = digits ? g_ascii_strtoull(arg.c_str(), nullptr, 10) : 0;
  if (!digits || errno == ERANGE || n > G_MAXUINT32)
    return usage(error, "invalid unit '%s'", arg.c_str());
  *out = static_cast<guint32>(n);
  return true;
}

bool parse_count(const std::string &arg, guint32 *out, GError **error) {
  guint32 n = 0;
  optics::Owned<GError> unread;  // the unit's message would name the wrong thing
  // Follows the rules for a unit, minus zero, so the largest count is 4294967295.
  if (!parse_unit(arg, &n, optics::out(unread)) || n == 0)
    return usage(error, "invalid count '%s' (1 or more)", arg.c_str());
  *out = n;
  return true;
}

bool parse_switch(const std::string &arg, gboolean *out, GError **error) {
  if (g_ascii_strcasecmp(arg.c_str(), "on") == 0) {
    *out = TRUE;
    return true;
  }
  if (g_ascii_strcasecmp(arg.c_str(), "off") == 0) {
    *out = FALSE;
    return true;
  }
  return usage(error, "invalid switch '%s' (on or off)", arg.c_str());
}

bool parse_name(const std::string &arg, Enumeration e, const char *what, gint32 *out,
                GError **error) {
  gint32 v = value_of(e, arg);
  // A negative result means the name is unknown, so no enumeration used here may have negative
  // values.
  if (v < 0)
    return usage(error, "invalid %s '%s' (one of %s)", what, arg.c_str(), name_list(e).c_str());
  *out = v;
  return true;
}

}  // namespace opticsctl
