// opticsctl: the lens optics of a camera from the command line, one command
// per operation of liboptics.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "optics.h"
#include "optics_lowlevel.h"

namespace {

// Parses one command line, runs one handler against liboptics and prints the outcome as text or as
// a single JSON document. main() fills a Ctx through parse_line, finds the Command in kCommands
// and calls its handler, which adds Fields to that Ctx; print_text or document then renders the
// same Fields. A handler returns false with a GError set when the command fails as a whole, while
// the failure of one status item is kept as a Failed field so that the rest can go on. With
// --wait, follow_zoom or follow_focus polls after the movement has been requested.
constexpr double kDefaultTimeout = 30.0;
// About ten polls fit into kStillSeconds, so a standstill is judged over several readings and not
// from two equal ones in a row.
constexpr double kPollSeconds = 0.1;
constexpr double kStillSeconds = 1.0;    // no change for this long: the movement has ended
constexpr double kZoomTolerance = 1e-3;  // of the zoom range: close enough to the target

// ---- Errors ----

// Failures of opticsctl's own, as opposed to the library's.
GQuark ctl_error_quark() { return g_quark_from_static_string("opticsctl-error-quark"); }
// Has a domain apart from G_OPTION_ERROR and OPTICS_ERROR, so is_usage_error does not match it and
// a failed wait ends with exit status 1, not 2.
enum CtlError { CTL_ERROR_WAIT = 1 };

// Lets ErrorPtr own a GError. unique_ptr skips its deleter for a null pointer, so g_error_free is
// not handed null.
struct ErrorFree {
  void operator()(GError *e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;

// The attribute has the arguments checked against the format string. It stands on a declaration of
// its own because GCC does not accept it there on a definition.
bool usage(GError **error, const char *format, ...) G_GNUC_PRINTF(2, 3);
// Returns false on purpose, so a caller can set the error and leave in one statement: return
// usage(...). The G_OPTION_ERROR domain later selects exit status 2 and the hint to try --help.
bool usage(GError **error, const char *format, ...) {
  va_list args;
  va_start(args, format);
  gchar *message = g_strdup_vprintf(format, args);
  va_end(args);
  // The literal form takes the message as finished text, so a percent sign in a user's argument is
  // not read as a format a second time. It copies the message, which is why the local one is freed
  // next.
  g_set_error_literal(error, G_OPTION_ERROR, G_OPTION_ERROR_BAD_VALUE, message);
  g_free(message);
  return false;
}

// Two sources count as a mistake in the call: lines refused by usage() and arguments the library
// itself rejects as invalid. The second matters because handlers pass numbers on without checking
// their range.
bool is_usage_error(const GError *e) {
  return e->domain == G_OPTION_ERROR ||
         (e->domain == OPTICS_ERROR && e->code == OPTICS_ERROR_INVALID_PARAMETER);
}

// ---- JSON ----

// Shortest text that reads back as the same double.
std::string exact_number(double v) {
  // The g_ascii functions write and read a dot whatever the locale. JSON needs that, and a plain
  // printf could write a comma.
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  // Fifteen digits come first because they keep 0.1 as "0.1". Where they lose something the next
  // line notices: 0.1 + 0.2 would come out as 0.3, which reads back as another double, so
  // seventeen digits give 0.30000000000000004.
  g_ascii_formatd(buf, sizeof buf, "%.15g", v);
  if (g_ascii_strtod(buf, nullptr) != v) g_ascii_formatd(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string quoted(const std::string &s) {
  std::string out = "\"";
  // Taken as unsigned so that bytes from 0x80 up, as in UTF-8 text, are not negative. They would
  // otherwise pass the test for control characters below; as it is, they are copied unchanged.
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (c < 0x20) {
          char buf[8];
          snprintf(buf, sizeof buf, "\\u%04x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out + "\"";
}

// A JSON value; objects keep their keys in the order given.
class Json {
 public:
  // JSON has no NaN or infinity, so both become null. This also keeps NaN away from exact_number,
  // whose read-back test can't succeed for a value unequal to itself.
  static Json number(double v) { return Json(std::isfinite(v) ? exact_number(v) : "null"); }
  static Json integer(long long v) { return Json(std::to_string(v)); }
  static Json boolean(bool v) { return Json(v ? "true" : "false"); }
  static Json string(const std::string &v) { return Json(quoted(v)); }
  static Json object() {
    Json j("");
    j.kind_ = Kind::Object;
    return j;
  }
  static Json array() {
    Json j("");
    j.kind_ = Kind::Array;
    return j;
  }
  // Appends without looking for an equal key, so setting a key twice writes it twice. Returns the
  // object itself to allow chained calls.
  Json &set(const std::string &key, Json value) {
    members_.emplace_back(key, std::move(value));
    return *this;
  }
  // Array elements share members_ with objects; their key is left empty and dump() does not write
  // it.
  Json &push(Json value) {
    members_.emplace_back("", std::move(value));
    return *this;
  }
  // A scalar has no members either, so the answer means something for objects and arrays alone.
  bool empty() const { return members_.empty(); }
  // Recurses through the members. Scalars were turned into finished JSON text when they were made,
  // quoting included, so they are returned as they stand.
  std::string dump() const {
    if (kind_ == Kind::Scalar) return scalar_;
    std::string out = kind_ == Kind::Object ? "{" : "[";
    for (size_t i = 0; i < members_.size(); i++) {
      if (i) out += ", ";
      if (kind_ == Kind::Object) out += quoted(members_[i].first) + ": ";
      out += members_[i].second.dump();
    }
    return out + (kind_ == Kind::Object ? "}" : "]");
  }

 private:
  enum class Kind { Scalar, Object, Array };
  explicit Json(std::string scalar) : scalar_(std::move(scalar)) {}
  Kind kind_ = Kind::Scalar;
  std::string scalar_;
  // A vector and not a map, because the order of insertion is the order of output.
  std::vector<std::pair<std::string, Json>> members_;
};

Json error_object(const GError *e) {
  // The chain ends in a reference to the temporary object; returning by value copies it before the
  // temporary is gone.
  return Json::object()
      .set("domain", Json::string(g_quark_to_string(e->domain)))
      .set("code", Json::integer(e->code))
      .set("message", Json::string(e->message));
}

// The document of a run that failed as a whole. Its "error" key tells it apart from a normal
// document, where single failures stand under "failed".
Json error_json(const GError *e) { return Json::object().set("error", error_object(e)); }

// ---- Values and their names ----

std::string number_text(double v) {
  // Six significant digits for people: 0.123456789 shows as 0.123457, while the JSON document gets
  // the exact value from exact_number.
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  return g_ascii_formatd(buf, sizeof buf, "%.6g", v);
}

const char *yes_no(gboolean b) { return b ? "yes" : "no"; }

// In this table and the three after it, the position of a name is its enumeration value:
// parse_name gives the index, which is cast to the library's type, and name_of goes the other way.
// Reordering a row would send or show the wrong value. The null marks the end for the loops.
const char *const kDaynightStates[] = {"day", "night", nullptr};
const char *const kDaynightModes[] = {"on", "off", "auto", nullptr};
const char *const kTraceModes[] = {"off", "max", "const", nullptr};
const char *const kResetStatuses[] = {"ready",       "progressing", "error:zoom", "error:focus",
                                      "temperature", "not_ready",   "cancelled",  nullptr};

// Walks up to the closing null instead of indexing directly, so a value outside the table,
// negative ones included, gives "unknown" and not a read past the array.
const char *name_of(const char *const *names, int value) {
  for (int i = 0; names[i] != nullptr; i++)
    if (i == value) return names[i];
  return "unknown";
}

std::string name_list(const char *const *names) {
  std::string out;
  for (int i = 0; names[i] != nullptr; i++) out += std::string(i ? ", " : "") + names[i];
  return out;
}

// Matches the exact spelling, case included, and stores the index of the name. On failure `out`
// keeps its old value and the message lists the accepted names.
bool parse_name(const std::string &arg, const char *const *names, const char *what, int *out,
                GError **error) {
  for (int i = 0; names[i] != nullptr; i++)
    if (arg == names[i]) {
      *out = i;
      return true;
    }
  return usage(error, "invalid %s '%s' (one of %s)", what, arg.c_str(), name_list(names).c_str());
}

bool parse_number(const std::string &arg, const char *what, double *out, GError **error) {
  char *end = nullptr;
  double v = g_ascii_strtod(arg.c_str(), &end);
  // The whole argument has to be used up: "0.5x" stops at the x and "0,5" at the comma, and both
  // are refused. The empty text needs its own test because it also leaves `end` on the terminator.
  if (arg.empty() || *end != '\0') return usage(error, "invalid %s '%s'", what, arg.c_str());
  *out = v;
  return true;
}

// Accepts four spellings for either side, in lower case; anything else is an error and is not
// taken as off.
bool parse_switch(const std::string &arg, gboolean *out, GError **error) {
  for (const char *on : {"on", "true", "yes", "1"})
    if (arg == on) {
      *out = TRUE;
      return true;
    }
  for (const char *off : {"off", "false", "no", "0"})
    if (arg == off) {
      *out = FALSE;
      return true;
    }
  return usage(error, "invalid switch '%s' (on or off)", arg.c_str());
}

// ---- The command's outcome ----

using Args = std::vector<std::string>;

// One line of the text output, one member of the JSON document.
struct Field {
  // Decides where a field ends up in the document: a Value at the top level, the others in the
  // "skipped" and "failed" objects. Failed alone makes the exit status 1.
  enum class Kind { Value, Skipped, Failed };
  std::string key;  // the JSON name; the text label is the same with blanks
  Json json;
  std::string text;  // the value, or why it is skipped
  Kind kind = Kind::Value;
  ErrorPtr error;  // Failed
};

// Holds both the settings a handler reads and the results it leaves. read_into makes a fresh one
// for each item, so wait is false there and the item's fields can be regrouped before they reach
// the command's own Ctx.
struct Ctx {
  guint32 unit = 0;
  bool json = false;
  bool wait = false;
  bool timeout_given = false;
  double timeout = kDefaultTimeout;
  bool progress = false;  // draw progress: stdout is a terminal and not JSON
  bool unit_key = true;   // the document names the unit
  std::string text;       // the text output, when it is not one line per field
  std::vector<Field> fields;

  // number, boolean, name and integer all end here. JSON and text are passed side by side because
  // they may differ, as with a double that is exact in one and rounded in the other.
  void raw(const std::string &key, Json j, const std::string &text) {
    fields.push_back({key, std::move(j), text, Field::Kind::Value, nullptr});
  }
  void number(const std::string &key, double v) { raw(key, Json::number(v), number_text(v)); }
  // `text` replaces yes or no where other words suit better, as "on" and "off" for autofocus; the
  // JSON value stays a boolean.
  void boolean(const std::string &key, gboolean v, const char *text = nullptr) {
    raw(key, Json::boolean(v), text ? text : yes_no(v));
  }
  void name(const std::string &key, const std::string &v) { raw(key, Json::string(v), v); }
  void integer(const std::string &key, long long v) {
    raw(key, Json::integer(v), std::to_string(v));
  }
  void skip(const std::string &key, const std::string &reason) {
    fields.push_back({key, Json::string(reason), reason, Field::Kind::Skipped, nullptr});
  }
  void fail(const std::string &key, ErrorPtr e) {
    // JSON and message are taken from the error before it is moved into the field, since `e` is
    // null afterwards.
    Json json = error_object(e.get());
    std::string message = e->message;
    fields.push_back({key, std::move(json), message, Field::Kind::Failed, std::move(e)});
  }
  bool failed() const {
    for (const Field &f : fields)
      if (f.kind == Field::Kind::Failed) return true;
    return false;
  }
};

using Handler = bool (*)(Ctx &, const Args &, GError **);

bool no_args(const Args &args, GError **error) {
  if (!args.empty()) return usage(error, "unexpected argument '%s'", args[0].c_str());
  return true;
}

// `n` counts the words after the command, a leading "set" included, so "zoom set 0.5" needs 2. The
// surplus message names args[n], the first word too many.
bool arg_count(const Args &args, size_t n, const char *synopsis, GError **error) {
  if (args.size() < n) return usage(error, "missing argument: %s", synopsis);
  if (args.size() > n) return usage(error, "unexpected argument '%s'", args[n].c_str());
  return true;
}

// "get" is the default of commands that read and write one value.
bool is_get(const Args &args) { return args.empty() || (args.size() == 1 && args[0] == "get"); }

// ---- Following a movement ----

double now() { return g_get_monotonic_time() / 1e6; }

// Draws over a single terminal line. The destructor wipes that line when a follow function
// returns, which is before main() prints the result to the same stdout.
class Progress {
 public:
  explicit Progress(bool on) : on_(on) {}
  ~Progress() { clear(); }
  // A bar for a known share done, or a spinner when `share` is negative.
  void show(double share, const std::string &label) {
    if (!on_) return;
    const int width = 30;
    std::string bar;
    if (share >= 0) {
      // A share of 0.5 gives 15 of the 30 marks and 50%. The cap at 1.0 keeps an overshoot from
      // making width - done negative, which would ask for an enormous string.
      int done = static_cast<int>(std::lround(std::fmin(share, 1.0) * width));
      bar = "[" + std::string(done, '#') + std::string(width - done, '-') + "] " +
            std::to_string(static_cast<int>(std::lround(std::fmin(share, 1.0) * 100))) + "%";
    } else {
      // Steps through the four characters with successive calls, so the sign turns even while the
      // value in the label stays the same.
      bar = std::string("[") + "|/-\\"[spin_++ % 4] + "]";
    }
    // Goes back to the first column and erases to the end of the line, so a shorter label leaves
    // no rest of a longer one. Without a newline the text could sit in the buffer, hence the
    // flush.
    printf("\r\033[K%s  %s", bar.c_str(), label.c_str());
    fflush(stdout);
    drawn_ = true;
  }
  void clear() {
    // Nothing is written unless a bar is on the screen, so output to a file or as JSON stays free
    // of escape sequences.
    if (!drawn_) return;
    printf("\r\033[K");
    fflush(stdout);
    drawn_ = false;
  }

 private:
  bool on_;
  bool drawn_ = false;
  unsigned spin_ = 0;
};

bool wait_failed(GError **error, const char *format, ...) G_GNUC_PRINTF(2, 3);
// The counterpart of usage() for a movement that was started but did not end as asked. It also
// returns false for use in a return statement.
bool wait_failed(GError **error, const char *format, ...) {
  va_list args;
  va_start(args, format);
  gchar *message = g_strdup_vprintf(format, args);
  va_end(args);
  g_set_error_literal(error, ctl_error_quark(), CTL_ERROR_WAIT, message);
  g_free(message);
  return false;
}

// 0.1 s times 1000000 microseconds gives a sleep of 100000.
void pause_poll() { g_usleep(static_cast<gulong>(kPollSeconds * G_USEC_PER_SEC)); }

// Reads the zoom until it reaches `target`, stands still short of it, or time runs out.
bool follow_zoom(Ctx &c, double start, double target, GError **error) {
  Progress progress(c.progress);
  const double deadline = now() + c.timeout;
  // The standstill clock runs from the first moment, with the position before the command as the
  // last one seen. A zoom that does not start at all is therefore reported after kStillSeconds
  // too.
  double last = start, still_since = now();
  for (;;) {
    double z = 0;
    if (!optics_get_zoom(c.unit, &z, error)) return false;
    double span = target - start;
    // From 0.2 to 0.8, a reading of 0.5 is a share of 0.3 / 0.6, one half. A target equal to the
    // start would divide by zero and counts as done. Moving away from the target gives a negative
    // share, which show() draws as a spinner.
    progress.show(span != 0 ? (z - start) / span : 1.0, "zoom " + number_text(z));
    // Tested before standstill and deadline, so a zoom that arrives with the last permitted
    // reading still counts as a success. For a target of 0.5, a reading of 0.4995 is close enough.
    // The value reported is the one read, not the one requested.
    if (std::fabs(z - target) <= kZoomTolerance) {
      c.number("zoom", z);
      return true;
    }
    // Any change, however small, restarts the standstill clock; a slow zoom is therefore not taken
    // for a stopped one as long as its readings differ.
    if (z != last) {
      last = z;
      still_since = now();
    } else if (now() - still_since >= kStillSeconds) {
      progress.clear();
      return wait_failed(error, "the zoom stopped at %s before reaching %s", number_text(z).c_str(),
                         number_text(target).c_str());
    }
    // The time is checked between calls, so a slow call can carry the wait past the deadline. The
    // movement itself is not stopped here.
    if (now() >= deadline) {
      progress.clear();
      return wait_failed(error, "timed out after %s s: the zoom is at %s",
                         number_text(c.timeout).c_str(), number_text(z).c_str());
    }
    pause_poll();
  }
}

// Reads "isMoving" until the focus stands still or time runs out; `target`
// (when not negative) and `start` give the bar its share.
bool follow_focus(Ctx &c, double start, double target, const char *what, GError **error) {
  Progress progress(c.progress);
  const double deadline = now() + c.timeout;
  for (;;) {
    gboolean moving = FALSE;
    double f = 0;
    // The flag is read before the position: when it says the drive is at rest, the position
    // recorded below was read after that. A failed read of either one ends the wait.
    if (!optics_get_focus_moving(c.unit, &moving, error)) return false;
    if (!optics_get_focus(c.unit, &f, error)) return false;
    // Rest alone ends the wait with success; unlike in follow_zoom, the position is not compared
    // with the target.
    if (!moving) {
      c.number("focus", f);
      return true;
    }
    // A search passes -1 as its target and gets the spinner. The test against start avoids a
    // division by zero. From 0.2 to 0.6, a position of 0.4 gives one half.
    double share = target >= 0 && target != start ? (f - start) / (target - start) : -1;
    progress.show(share, std::string(what) + ", focus " + number_text(f));
    if (now() >= deadline) {
      progress.clear();
      return wait_failed(error, "timed out after %s s: the focus is still moving",
                         number_text(c.timeout).c_str());
    }
    pause_poll();
  }
}

// ---- Commands ----

void add_capabilities(Ctx &c, const OpticsCapabilities &caps) {
  c.boolean("zoom_supported", caps.zoom_supported);
  c.boolean("focus_supported", caps.focus_supported);
  c.boolean("continuous_focus_supported", caps.continuous_focus_supported);
  c.boolean("installation_focus_supported", caps.installation_focus_supported);
  c.boolean("autofocus_supported", caps.autofocus_supported);
}

bool cmd_caps(Ctx &c, const Args &args, GError **error) {
  OpticsCapabilities caps;
  // The arguments are checked first, so a surplus word is refused without a call to the library.
  // `caps` is read only after the call has succeeded.
  if (!no_args(args, error) || !optics_get_capabilities(c.unit, &caps, error)) return false;
  add_capabilities(c, caps);
  return true;
}

std::string capability_words(const OpticsCapabilities &caps) {
  std::string out;
  // Puts a comma before each word but the first, so zoom with continuous focus reads "zoom,
  // continuous focus".
  auto add = [&out](bool on, const char *word) {
    if (on) out += (out.empty() ? "" : ", ") + std::string(word);
  };
  add(caps.zoom_supported, "zoom");
  add(caps.continuous_focus_supported, "continuous focus");
  add(caps.installation_focus_supported, "installation focus");
  // The plain word stands in only when neither kind of focus is reported; otherwise it would
  // repeat what the more exact words already say.
  add(caps.focus_supported && !caps.continuous_focus_supported &&
          !caps.installation_focus_supported,
      "focus");
  add(caps.autofocus_supported, "autofocus");
  return out.empty() ? "no zoom, no focus" : out;
}

bool cmd_units(Ctx &c, const Args &args, GError **error) {
  if (!no_args(args, error)) return false;
  // A negative count signals failure, with the error set by the library. Zero is a valid answer
  // and leads to an empty array and the text "no optics units".
  gint32 n = dbus_opticsd_optics_get_nbr_of_optics(error);
  if (n < 0) return false;
  Json units = Json::array();
  std::string text;
  for (gint32 i = 0; i < n; i++) {
    OpticsCapabilities caps;
    // One unit that can't be asked fails the whole command, so no partial list is printed.
    if (!optics_get_capabilities(static_cast<guint32>(i), &caps, error)) return false;
    units.push(
        Json::object()
            .set("unit", Json::integer(i))
            .set("zoom_supported", Json::boolean(caps.zoom_supported))
            .set("focus_supported", Json::boolean(caps.focus_supported))
            .set("continuous_focus_supported", Json::boolean(caps.continuous_focus_supported))
            .set("installation_focus_supported", Json::boolean(caps.installation_focus_supported))
            .set("autofocus_supported", Json::boolean(caps.autofocus_supported)));
    text +=
        (i ? "\n" : "") + std::string("unit ") + std::to_string(i) + ": " + capability_words(caps);
  }
  // The list covers every unit, so a "unit" key at the top of the document would mislead. The
  // field carries the JSON alone, and c.text replaces the line that print_text would make of it.
  c.unit_key = false;
  c.raw("units", std::move(units), "");
  c.text = n > 0 ? text : "no optics units";
  return true;
}

bool cmd_zoom(Ctx &c, const Args &args, GError **error) {
  if (is_get(args)) {
    double z = 0;
    if (!optics_get_zoom(c.unit, &z, error)) return false;
    c.number("zoom", z);
    return true;
  }
  if (args[0] != "set") return usage(error, "zoom takes get or set VALUE");
  double target = 0, start = 0;
  if (!arg_count(args, 2, "zoom set VALUE", error) ||
      !parse_number(args[1], "zoom", &target, error))
    return false;
  // The start has to be read before the set call, since the zoom may already be moving afterwards
  // and the share on the bar would be wrong. Without --wait this extra call is spared.
  if (c.wait && !optics_get_zoom(c.unit, &start, error)) return false;
  if (!optics_set_zoom(c.unit, target, error)) return false;
  // Without --wait the command ends as soon as the library has accepted the target. No field is
  // added then, so the text output is empty and the JSON document holds just the unit.
  return !c.wait || follow_zoom(c, start, target, error);
}

bool cmd_zoom_speed(Ctx &c, const Args &args, GError **error) {
  if (is_get(args)) {
    double s = 0;
    if (!optics_get_zoom_speed(c.unit, &s, error)) return false;
    c.number("zoom_speed", s);
    return true;
  }
  double s = 0;
  if (args[0] != "set") return usage(error, "zoom-speed takes get or set VALUE");
  // The chain stops at the first step that fails, and that step has set the error. The set call is
  // reached only with a complete and readable argument.
  return arg_count(args, 2, "zoom-speed set VALUE", error) &&
         parse_number(args[1], "zoom speed", &s, error) && optics_set_zoom_speed(c.unit, s, error);
}

bool cmd_trace_mode(Ctx &c, const Args &args, GError **error) {
  int mode = 0;
  // There is no get form here: a mode word is required, and an empty line is reported as a missing
  // argument.
  return arg_count(args, 1, "trace-mode off|max|const", error) &&
         parse_name(args[0], kTraceModes, "trace mode", &mode, error) &&
         optics_set_trace_mode(c.unit, static_cast<OpticsZoomTraceMode>(mode), error);
}

bool cmd_magnification(Ctx &c, const Args &args, GError **error) {
  double lo = 0, hi = 0;
  if (!no_args(args, error) || !optics_get_magnification_limits(c.unit, &lo, &hi, error))
    return false;
  c.number("min_magnification", lo);
  c.number("max_magnification", hi);
  return true;
}

bool cmd_zoom_stop(Ctx &c, const Args &args, GError **error) {
  return no_args(args, error) && optics_stop_zoom(c.unit, error);
}

bool cmd_focus(Ctx &c, const Args &args, GError **error) {
  if (is_get(args)) {
    double f = 0;
    if (!optics_get_focus(c.unit, &f, error)) return false;
    c.number("focus", f);
    return true;
  }
  if (args[0] != "set") return usage(error, "focus takes get or set VALUE");
  double target = 0, start = 0;
  if (!arg_count(args, 2, "focus set VALUE", error) ||
      !parse_number(args[1], "focus", &target, error))
    return false;
  // Read before the movement starts, as follow_focus measures the share done from this position.
  if (c.wait && !optics_get_focus(c.unit, &start, error)) return false;
  if (!optics_set_focus(c.unit, target, error)) return false;
  return !c.wait || follow_focus(c, start, target, "moving", error);
}

bool cmd_focus_window(Ctx &c, const Args &args, GError **error) {
  static const char *const keys[] = {"upper_left_x", "upper_left_y", "width", "height"};
  double w[4] = {0, 0, 0, 0};
  if (is_get(args)) {
    if (!optics_get_focus_window(c.unit, &w[0], &w[1], &w[2], &w[3], error)) return false;
    for (int i = 0; i < 4; i++) c.number(keys[i], w[i]);
    return true;
  }
  if (args[0] != "set") return usage(error, "focus-window takes get or set X Y WIDTH HEIGHT");
  if (!arg_count(args, 5, "focus-window set X Y WIDTH HEIGHT", error)) return false;
  for (int i = 0; i < 4; i++) {
    // The JSON keys double as names in messages, with blanks for underscores: a bad first number
    // is reported as an invalid "upper left x".
    std::string what = keys[i];
    for (char &ch : what)
      if (ch == '_') ch = ' ';
    // args[0] is "set", so the four numbers start at index 1. All four are parsed before the
    // library is called, and a bad one leaves the window as it was.
    if (!parse_number(args[i + 1], what.c_str(), &w[i], error)) return false;
  }
  return optics_set_focus_window(c.unit, w[0], w[1], w[2], w[3], error);
}

bool cmd_focus_search(Ctx &c, const Args &args, GError **error) {
  double start = 0;
  if (!no_args(args, error)) return false;
  if (c.wait && !optics_get_focus(c.unit, &start, error)) return false;
  if (!optics_perform_focus_search(c.unit, error)) return false;
  // A search has no known end position; -1 tells follow_focus so, and a terminal shows the
  // spinner.
  return !c.wait || follow_focus(c, start, -1, "searching", error);
}

bool cmd_autofocus(Ctx &c, const Args &args, GError **error) {
  // No argument means status, which lets read_into call this handler with an empty list and get a
  // pure read.
  if (args.empty() || (args.size() == 1 && args[0] == "status")) {
    gboolean on = FALSE;
    if (!optics_get_continuous_autofocus_enabled_status(c.unit, &on, error)) return false;
    c.boolean("autofocus", on, on ? "on" : "off");
    return true;
  }
  gboolean on = FALSE;
  return arg_count(args, 1, "autofocus on|off|status", error) &&
         parse_switch(args[0], &on, error) && optics_enable_continuous_autofocus(c.unit, on, error);
}

// Commands that switch one thing on or off.
template <gboolean (*F)(guint32, gboolean, GError **)>
bool switch_command(Ctx &c, const Args &args, GError **error) {
  // The library function is a template argument, so each instantiation is an ordinary function of
  // type Handler that kCommands can point to, with no state to carry.
  gboolean on = FALSE;
  return arg_count(args, 1, "on|off", error) && parse_switch(args[0], &on, error) &&
         F(c.unit, on, error);
}

// Commands that set one number.
template <gboolean (*F)(guint32, gdouble, GError **)>
bool number_command(Ctx &c, const Args &args, GError **error) {
  double v = 0;
  return arg_count(args, 1, "VALUE", error) && parse_number(args[0], "value", &v, error) &&
         F(c.unit, v, error);
}

// Commands without arguments or results.
template <gboolean (*F)(guint32, GError **)>
bool action_command(Ctx &c, const Args &args, GError **error) {
  return no_args(args, error) && F(c.unit, error);
}

bool cmd_dioptre(Ctx &c, const Args &args, GError **error) {
  double d = 0;
  // The empty test has to come first, as args[0] does not exist otherwise. Unlike zoom and focus,
  // the dioptre has no get form.
  if (args.empty() || (args[0] != "set" && args[0] != "to-focus"))
    return usage(error, "dioptre takes set VALUE or to-focus VALUE");
  if (!arg_count(args, 2, "dioptre set|to-focus VALUE", error) ||
      !parse_number(args[1], "dioptre", &d, error))
    return false;
  if (args[0] == "set") return optics_set_dioptre(c.unit, d, error);
  double f = 0;
  // Converts without setting anything. The dioptre asked for is reported beside the focus
  // position, so the output shows the pair.
  if (!optics_dioptre_to_generic_focus(c.unit, d, &f, error)) return false;
  c.number("dioptre", d);
  c.number("focus", f);
  return true;
}

bool cmd_focus_moving(Ctx &c, const Args &args, GError **error) {
  gboolean moving = FALSE;
  if (!no_args(args, error) || !optics_get_focus_moving(c.unit, &moving, error)) return false;
  c.boolean("moving", moving);
  return true;
}

bool cmd_margin_dioptres(Ctx &c, const Args &args, GError **error) {
  double lo = 0, hi = 0;
  if (!no_args(args, error) ||
      !optics_get_uncompensated_margin_dioptre_limits(c.unit, &lo, &hi, error))
    return false;
  c.number("min_margin_dioptre", lo);
  c.number("max_margin_dioptre", hi);
  return true;
}

bool cmd_daynight(Ctx &c, const Args &args, GError **error) {
  const std::string what = args.empty() ? "" : args[0];
  if (what == "controllable") {
    if (!arg_count(args, 1, "daynight controllable", error)) return false;
    // FALSE can mean "no" as well as "failed", so the error decides. The caller must therefore
    // pass a non-null `error` that points to null, as main() and read_into do.
    gboolean yes = optics_is_daynight_controllable(c.unit, error);
    if (*error != nullptr) return false;
    c.boolean("daynight_controllable", yes);
    return true;
  }
  // The word count separates reading from setting: "state" alone lands here, while "state night"
  // passes on to the setting branch below. "mode" works the same way.
  if (what == "state" && args.size() == 1) {
    OpticsDaynightState s;
    if (!optics_get_daynight_state(c.unit, &s, error)) return false;
    c.name("daynight_state", name_of(kDaynightStates, s));
    return true;
  }
  if (what == "mode" && args.size() == 1) {
    OpticsDaynightMode m;
    if (!optics_get_daynight_mode(c.unit, &m, error)) return false;
    c.name("daynight_mode", name_of(kDaynightModes, m));
    return true;
  }
  int v = 0;
  // With the read form gone, exactly one more word is left to expect. parse_name turns "night"
  // into index 1, which is cast to the library's enumeration.
  if (what == "state")
    return arg_count(args, 2, "daynight state [day|night]", error) &&
           parse_name(args[1], kDaynightStates, "day/night state", &v, error) &&
           optics_set_daynight_state(c.unit, static_cast<OpticsDaynightState>(v), error);
  if (what == "mode")
    return arg_count(args, 2, "daynight mode [on|off|auto]", error) &&
           parse_name(args[1], kDaynightModes, "day/night mode", &v, error) &&
           optics_set_daynight_mode(c.unit, static_cast<OpticsDaynightMode>(v), error);
  return usage(error, "daynight takes state [day|night], mode [on|off|auto] or controllable");
}

bool cmd_reset_positions(Ctx &c, const Args &args, GError **error) {
  gboolean sel[4] = {FALSE, FALSE, FALSE, FALSE};
  if (args.empty())
    return usage(error, "missing argument: reset-positions SELECTOR... (1 to 4, or all)");
  // All selectors are read before anything is sent, so one bad word means no position is reset.
  // Repeating a selector, or adding one to "all", sets the same flag again and changes nothing.
  for (const std::string &a : args) {
    if (a == "all") {
      for (gboolean &s : sel) s = TRUE;
    } else if (a.size() == 1 && a[0] >= '1' && a[0] <= '4') {
      // The digits 1 to 4 map to indexes 0 to 3: '3' - '1' is 2. "1 3" thus selects the first and
      // third flag.
      sel[a[0] - '1'] = TRUE;
    } else {
      return usage(error, "invalid selector '%s' (1 to 4, or all)", a.c_str());
    }
  }
  return optics_reset_positions(c.unit, sel[0], sel[1], sel[2], sel[3], error);
}

bool cmd_camblock_status(Ctx &c, const Args &args, GError **error) {
  gint32 s = 0;
  if (!no_args(args, error) || !optics_get_camerablock_status(c.unit, &s, error)) return false;
  c.integer("camblock_status", s);
  return true;
}

bool cmd_reset_status(Ctx &c, const Args &args, GError **error) {
  OpticsResetStatus s;
  if (!no_args(args, error) || !optics_get_reset_status(c.unit, &s, error)) return false;
  c.name("reset_status", name_of(kResetStatuses, s));
  return true;
}

bool cmd_fov(Ctx &c, const Args &args, GError **error) {
  double a[4] = {0, 0, 0, 0};
  if (!no_args(args, error) || !optics_get_fov_limits(c.unit, &a[0], &a[1], &a[2], &a[3], error))
    return false;
  c.number("wide_horizontal", a[0]);
  c.number("wide_vertical", a[1]);
  c.number("tele_horizontal", a[2]);
  c.number("tele_vertical", a[3]);
  return true;
}

std::string label(const std::string &key) {
  // Replaces one character by one, so the label is as long as the key; print_text relies on that
  // when it measures the column by the key.
  std::string out = key;
  for (char &c : out)
    if (c == '_') c = ' ';
  return out;
}

// One readable item of `status`, read by a command's handler: one value
// stands as it is, several are grouped under the item's key. A refusal for
// want of support is skipped with its reason; any other failure is kept and
// the rest is still read.
// `layout` sets the text of a group: each "{}" stands for the next value.
void read_into(Ctx &c, const char *key, Handler read, const char *layout = nullptr) {
  // Collects the item's fields apart from the caller's, because how they are stored depends on how
  // many there are. Only the unit is carried over.
  Ctx item;
  item.unit = c.unit;
  GError *raw = nullptr;
  // The empty argument list puts a handler into its reading form, so nothing is set from here. A
  // false return must have filled `raw`, which is used at once for the message.
  if (!read(item, {}, &raw)) {
    ErrorPtr e(raw);
    if (g_error_matches(e.get(), OPTICS_ERROR, OPTICS_ERROR_NOT_SUPPORTED))
      c.skip(key, e->message);
    else
      c.fail(key, std::move(e));
    return;
  }
  Json group = Json::object();
  std::string text, laid = layout ? layout : "";
  size_t values = 0;
  for (Field &f : item.fields) {
    if (f.kind != Field::Kind::Value) {
      // Skipped and failed parts leave the group and need the item's name to be understood alone:
      // "state" under "daynight" becomes "daynight_state".
      f.key = std::string(key) + "_" + f.key;
      continue;
    }
    values++;
    group.set(f.key, f.json);
    text += (text.empty() ? "" : ", ") + label(f.key) + " " + f.text;
    // Each value fills the first slot still open. With 1 and 30, "{} to {}" becomes "1 to {}" and
    // then "1 to 30", so a layout depends on the order in which the handler adds its values.
    size_t slot = laid.find("{}");
    if (slot != std::string::npos) laid.replace(slot, 2, f.text);
  }
  if (layout != nullptr) text = laid;
  // A lone value stands under the item's key without a group. The second condition matters for
  // day/night that can't be controlled: one value and two skipped fields still give an object, so
  // the shape of "daynight" does not change with the unit.
  if (values == 1 && item.fields.size() == 1) {
    for (const Field &f : item.fields)
      if (f.kind == Field::Kind::Value) c.raw(key, f.json, f.text);
  } else {
    c.raw(key, std::move(group), text);
  }
  // Appended after the value, so the text output shows the group first and then what is missing
  // from it.
  for (Field &f : item.fields)
    if (f.kind != Field::Kind::Value) c.fields.push_back(std::move(f));
}

bool status_daynight(Ctx &c, const Args &, GError **error) {
  gboolean yes = optics_is_daynight_controllable(c.unit, error);
  if (*error != nullptr) return false;
  c.boolean("controllable", yes);
  // State and mode are not asked for on such a unit; both are entered as skipped with the reason.
  // This is a result and not an error, hence the true return.
  if (!yes) {
    c.skip("state", "day/night is not controllable");
    c.skip("mode", "day/night is not controllable");
    return true;
  }
  // Own error variable for the two reads: a failure becomes a field and does not end the item, so
  // the mode is still read when the state fails.
  GError *raw = nullptr;
  OpticsDaynightState state;
  if (optics_get_daynight_state(c.unit, &state, &raw))
    c.name("state", name_of(kDaynightStates, state));
  else
    c.fail("state", ErrorPtr(raw));
  // Cleared before it is used again, because the pointer may still hold the first error, which the
  // field above now owns.
  raw = nullptr;
  OpticsDaynightMode mode;
  if (optics_get_daynight_mode(c.unit, &mode, &raw))
    c.name("mode", name_of(kDaynightModes, mode));
  else
    c.fail("mode", ErrorPtr(raw));
  return true;
}

bool cmd_status(Ctx &c, const Args &args, GError **error) {
  OpticsCapabilities caps;
  // The one read that ends the whole command when it fails. The items after it go through
  // read_into, which turns a failure into a field.
  if (!no_args(args, error) || !optics_get_capabilities(c.unit, &caps, error)) return false;
  // Reuses the field names of the caps command, so that "capabilities" has the same keys in both
  // documents; a plain loop then gathers them into one object.
  Ctx item;
  add_capabilities(item, caps);
  Json group = Json::object();
  for (const Field &f : item.fields) group.set(f.key, f.json);
  c.raw("capabilities", std::move(group), capability_words(caps));
  read_into(c, "zoom", cmd_zoom);
  read_into(c, "zoom_speed", cmd_zoom_speed);
  read_into(c, "magnification", cmd_magnification, "{} to {}");
  read_into(c, "focus", cmd_focus);
  read_into(c, "focus_window", cmd_focus_window, "{}, {}, {} x {}");
  read_into(c, "autofocus", cmd_autofocus);
  read_into(c, "focus_moving", cmd_focus_moving);
  read_into(c, "margin_dioptres", cmd_margin_dioptres, "{} to {}");
  // Goes through status_daynight, as cmd_daynight needs a word to know what to read and refuses an
  // empty list.
  read_into(c, "daynight", status_daynight);
  read_into(c, "camblock_status", cmd_camblock_status);
  read_into(c, "reset_status", cmd_reset_status);
  read_into(c, "fov", cmd_fov, "wide {} x {}, tele {} x {} degrees");
  // True even if items failed; main() finds them with failed() and sets the exit status.
  return true;
}

// One row ties together what the command line accepts, what the help prints and what runs. A new
// command needs just a row in kCommands, plus a handler where no template fits.
struct Command {
  const char *name;
  const char *synopsis;
  const char *summary;
  const char *help;  // more about it, for COMMAND --help; may be empty
  Handler run;
  bool waits;  // takes --wait
};

// The order here is the order in the help text. `waits` is set for zoom, focus and focus-search
// alone; main() further demands "set" for the first two.
const Command kCommands[] = {
    {"units", "units", "List the optics units and what each can do",
     "Asks the optics daemon for its units, then each unit for its capabilities.", cmd_units,
     false},
    {"caps", "caps", "Show the capabilities of the unit", "", cmd_caps, false},
    {"status", "status", "Show every readable value of the unit",
     "Values the unit does not support are skipped with the reason; a value that cannot be\n"
     "read is reported and the rest are still shown (exit status 1).",
     cmd_status, false},
    {"zoom", "zoom [get | set VALUE [--wait]]", "Read or set the zoom, from 0 (wide) to 1 (tele)",
     "With --wait, follows the magnification until the zoom reaches VALUE, showing\n"
     "its progress on a terminal; it fails if the zoom stops short or --timeout passes.",
     cmd_zoom, true},
    {"zoom-speed", "zoom-speed [get | set VALUE]", "Read or set the zoom speed, from 0 to 1", "",
     cmd_zoom_speed, false},
    {"trace-mode", "trace-mode off|max|const", "Set the zoom trace mode", "", cmd_trace_mode,
     false},
    {"magnification", "magnification", "Show the magnification limits of the zoom", "",
     cmd_magnification, false},
    {"zoom-stop", "zoom-stop", "Stop a running zoom where it is", "", cmd_zoom_stop, false},
    {"focus", "focus [get | set VALUE [--wait]]", "Read or set the focus position, from 0 to 1",
     "With --wait, follows the focus drive (isMoving) until it stands still.", cmd_focus, true},
    {"focus-window", "focus-window [get | set X Y WIDTH HEIGHT]",
     "Read or set the focus window, in image coordinates from 0 to 1", "", cmd_focus_window, false},
    {"focus-search", "focus-search [--wait]", "Start a focus search",
     "With --wait, follows the focus drive (isMoving) until the search has ended.",
     cmd_focus_search, true},
    {"autofocus", "autofocus on|off|status",
     "Switch continuous autofocus (on also starts a search), or show it", "", cmd_autofocus, false},
    {"spotfocus", "spotfocus on|off", "Focus on a small window in the middle, or the whole image",
     "", switch_command<optics_enable_spotfocus>, false},
    {"near-limit", "near-limit VALUE", "Set the autofocus near limit, from 0 to 1", "",
     number_command<optics_set_focus_near_limit>, false},
    {"far-limit", "far-limit VALUE", "Set the autofocus far limit, from 0 to 1", "",
     number_command<optics_set_focus_far_limit>, false},
    {"dioptre", "dioptre set|to-focus VALUE",
     "Set the dioptre, or show the focus position of a dioptre",
     "Dioptres run from -1000 to 1000. to-focus only asks; nothing moves.", cmd_dioptre, false},
    {"dome-compensation", "dome-compensation on|off", "Switch dome compensation", "",
     switch_command<optics_set_dome_compensation>, false},
    {"assisted-autofocus", "assisted-autofocus on|off", "Switch assisted autofocus", "",
     switch_command<optics_set_assisted_autofocus>, false},
    {"focus-stop", "focus-stop", "Stop a running focus movement", "",
     action_command<optics_stop_focus>, false},
    {"focus-moving", "focus-moving", "Show whether the focus is moving", "", cmd_focus_moving,
     false},
    {"margin-dioptres", "margin-dioptres", "Show the uncompensated margin dioptre limits", "",
     cmd_margin_dioptres, false},
    {"ir-compensation", "ir-compensation on|off", "Switch IR compensation", "",
     switch_command<optics_enable_ir_compensation>, false},
    {"fbc", "fbc on|off", "Switch FBC; the zoom's magnification limits follow", "",
     switch_command<optics_enable_FBC>, false},
    {"daynight", "daynight state [day|night] | mode [on|off|auto] | controllable",
     "Read or set the day/night state or mode, or ask whether it is controllable",
     "In mode auto the camera chooses the state by itself.", cmd_daynight, false},
    {"calibrate", "calibrate", "Calibrate the optics", "", action_command<optics_calibrate>, false},
    {"reset-positions", "reset-positions SELECTOR...",
     "Reset the selected optics positions (1 to 4, or all)", "", cmd_reset_positions, false},
    {"camblock-status", "camblock-status", "Show the camera-block status number", "",
     cmd_camblock_status, false},
    {"reset-status", "reset-status", "Show the reset status", "", cmd_reset_status, false},
    {"fov", "fov", "Show the field of view at the wide and the tele end, in degrees", "", cmd_fov,
     false},
};

// Takes the full name, with no abbreviations. The result points into the static table and stays
// valid for the whole run; null means an unknown command.
const Command *find_command(const std::string &name) {
  for (const Command &c : kCommands)
    if (name == c.name) return &c;
  return nullptr;
}

// ---- Help ----

const char kOptionsHelp[] =
    "Options:\n"
    "  -u, --unit N       the optics unit to address (default 0)\n"
    "  -j, --json         print one JSON document on stdout, errors included\n"
    "  -w, --wait         follow the movement until it ends (zoom set, focus set,\n"
    "                     focus-search)\n"
    "  -t, --timeout SEC  give up waiting after SEC seconds (default 30)\n"
    "  -h, --help         show this help, or a command's\n"
    "      --version      show the version\n";

void print_help() {
  printf(
      "Usage: opticsctl [OPTION...] COMMAND [ARG...]\n\n"
      "Controls and queries the lens optics of the camera through liboptics, over the\n"
      "system bus (DBUS_SYSTEM_BUS_ADDRESS when set).\n\n%s\nCommands:\n",
      kOptionsHelp);
  for (const Command &c : kCommands) printf("  %-18s %s\n", c.name, c.summary);
  printf(
      "\n'opticsctl COMMAND --help' tells more about a command.\n"
      "Exit status: 0 on success, 2 for a usage error or an argument the library\n"
      "refuses, 1 for any other failure.\n");
}

void print_command_help(const Command &c) {
  printf("Usage: opticsctl [OPTION...] %s\n\n%s.\n", c.synopsis, c.summary);
  if (*c.help) printf("%s\n", c.help);
  printf("\n%s", kOptionsHelp);
}

// ---- Command line ----

struct Line {
  Ctx ctx;
  bool help = false, version = false;
  Args words;  // the command and its arguments
};

// Keeps negative values from being taken for options: "-2.5" and "-.5" count as numbers, "-u" does
// not. This lets "dioptre set -2.5" work without "--" before the value.
bool looks_like_number(const char *s) {
  return s[0] == '-' && (g_ascii_isdigit(s[1]) || (s[1] == '.' && g_ascii_isdigit(s[2])));
}

// Options may stand before, between or after the words, since both are sorted out in one pass.
// What was read before a fault stays in `line`, which main() uses when it reports the error.
bool parse_line(int argc, char **argv, Line *line, GError **error) {
  bool options_done = false;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    // An empty argument and a lone "-" are words too. After "--" so is everything else, whatever
    // it starts with.
    if (options_done || a.empty() || a[0] != '-' || a == "-" || looks_like_number(argv[i])) {
      line->words.push_back(a);
      continue;
    }
    if (a == "--") {
      options_done = true;
      continue;
    }
    std::string value;
    bool has_value = false;
    size_t eq = a.find('=');
    // Only long options take the "=" form: "--unit=2" splits into "--unit" and "2", while "-u=2"
    // stays whole and is refused as unknown.
    if (a.compare(0, 2, "--") == 0 && eq != std::string::npos) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      has_value = true;
    }
    // Uses the part after "=" if there was one, even an empty one, and otherwise the next
    // argument. It moves `i` on, so the loop does not see that argument again as a word.
    auto take_value = [&](const char *what) {
      if (has_value) return true;
      if (i + 1 >= argc) return usage(error, "%s needs %s", a.c_str(), what);
      value = argv[++i];
      return true;
    };
    if (a == "-u" || a == "--unit") {
      if (!take_value("a unit number")) return false;
      char *end = nullptr;
      guint64 n = g_ascii_strtoull(value.c_str(), &end, 10);
      // The digit test is needed because g_ascii_strtoull accepts blanks and a minus sign, and
      // "-1" would wrap round to a huge number. A value too large for 64 bits comes back as the
      // maximum and fails the range test, as 4294967296 does.
      if (value.empty() || !g_ascii_isdigit(value[0]) || *end != '\0' || n > G_MAXUINT32)
        return usage(error, "invalid unit '%s'", value.c_str());
      line->ctx.unit = static_cast<guint32>(n);
    } else if (a == "-t" || a == "--timeout") {
      if (!take_value("a number of seconds")) return false;
      double t = 0;
      if (!parse_number(value, "timeout", &t, error)) return false;
      // Written as a negation so that NaN is refused along with zero and negative values: every
      // comparison with NaN is false.
      if (!(t > 0)) return usage(error, "invalid timeout '%s'", value.c_str());
      line->ctx.timeout = t;
      line->ctx.timeout_given = true;
    } else if (has_value) {
      // Has to come after the two options that take a value and before the plain flags, so that
      // "--json=1" is refused and not read as --json.
      return usage(error, "option %s takes no value", a.c_str());
    } else if (a == "-j" || a == "--json") {
      line->ctx.json = true;
    } else if (a == "-w" || a == "--wait") {
      line->ctx.wait = true;
    } else if (a == "-h" || a == "--help") {
      line->help = true;
    } else if (a == "--version") {
      line->version = true;
    } else {
      return usage(error, "unknown option '%s'", a.c_str());
    }
  }
  return true;
}

// ---- Output ----

void print_text(const Ctx &c) {
  // A handler that lays out its own text, as cmd_units does, replaces the line-per-field form
  // completely.
  if (!c.text.empty()) {
    printf("%s\n", c.text.c_str());
    return;
  }
  int width = 0;
  // The extra 1 is for the colon. With "zoom_speed" as the longest key, the column is 11 wide and
  // the values start one blank after it.
  for (const Field &f : c.fields) width = std::max(width, static_cast<int>(f.key.size()) + 1);
  for (const Field &f : c.fields) {
    const char *how = f.kind == Field::Kind::Skipped  ? "skipped: "
                      : f.kind == Field::Kind::Failed ? "failed: "
                                                      : "";
    printf("%-*s %s%s\n", width, (label(f.key) + ":").c_str(), how, f.text.c_str());
  }
}

Json document(const Ctx &c) {
  Json doc = Json::object(), skipped = Json::object(), failed = Json::object();
  // Set first so that it leads the document, as keys keep their order.
  if (c.unit_key) doc.set("unit", Json::integer(c.unit));
  for (const Field &f : c.fields) {
    // Picks one of three objects by reference; the fields keep their relative order within it.
    Json &into = f.kind == Field::Kind::Value     ? doc
                 : f.kind == Field::Kind::Skipped ? skipped
                                                  : failed;
    into.set(f.key, f.json);
  }
  // Added at the end and only with content, so their mere presence tells a reader that something
  // was skipped or failed.
  if (!skipped.empty()) doc.set("skipped", std::move(skipped));
  if (!failed.empty()) doc.set("failed", std::move(failed));
  return doc;
}

// The message goes to stderr in both modes, so that stdout holds nothing but the document under
// --json and stays empty otherwise. The return value is the exit status.
int report_error(const Ctx &c, const GError *e) {
  fprintf(stderr, "opticsctl: %s\n", e->message);
  // The hint follows the tool's own usage errors only. An argument refused by the library also
  // gives status 2, but the general help would not add to its message.
  if (e->domain == G_OPTION_ERROR && !c.json) fprintf(stderr, "Try 'opticsctl --help'.\n");
  if (c.json) printf("%s\n", error_json(e).dump().c_str());
  return is_usage_error(e) ? 2 : 1;
}

// Gives up the reference that g_bus_get_sync handed over. It is not called when the connection
// failed and the pointer is null.
struct ObjectUnref {
  void operator()(gpointer o) const { g_object_unref(o); }
};

}  // namespace

int main(int argc, char **argv) {
  Line line;
  GError *raw = nullptr;
  if (!parse_line(argc, argv, &line, &raw)) {
    ErrorPtr e(raw);
    // --json may stand after the fault; look for it so the document still comes.
    for (int i = 1; i < argc; i++)
      if (strcmp(argv[i], "--json") == 0 || strcmp(argv[i], "-j") == 0) line.ctx.json = true;
    return report_error(line.ctx, e.get());
  }
  Ctx &ctx = line.ctx;
  // Version and help are answered before the bus is touched, so both work without a daemon.
  if (line.version) {
    printf("opticsctl %s\n", OPTICSCTL_VERSION);
    return 0;
  }
  const Command *command = nullptr;
  if (!line.words.empty() && line.words[0] == "help") {
    if (line.words.size() > 1) {
      command = find_command(line.words[1]);
      if (command == nullptr) {
        usage(&raw, "unknown command '%s'", line.words[1].c_str());
        // The temporary ErrorPtr lives to the end of the full expression, so the error is still
        // there while report_error reads it and is freed afterwards. The later returns of this
        // form rely on the same.
        return report_error(ctx, ErrorPtr(raw).get());
      }
      print_command_help(*command);
    } else {
      print_help();
    }
    return 0;
  }
  // Without a command, --help shows the general help; with one, the check further down shows that
  // command's help, and its arguments are not looked at.
  if (line.words.empty()) {
    if (line.help) {
      print_help();
      return 0;
    }
    usage(&raw, "no command given");
    return report_error(ctx, ErrorPtr(raw).get());
  }
  command = find_command(line.words[0]);
  if (command == nullptr) {
    usage(&raw, "unknown command '%s'", line.words[0].c_str());
    return report_error(ctx, ErrorPtr(raw).get());
  }
  if (line.help) {
    print_command_help(*command);
    return 0;
  }
  Args args(line.words.begin() + 1, line.words.end());
  bool sets = !args.empty() && args[0] == "set";
  // Waiting makes sense only if something was set in motion, so "zoom --wait", a plain read, is
  // refused although zoom waits. focus-search is exempt from the "set" test as it takes no words.
  if (ctx.wait && !(command->waits && (sets || std::string(command->name) == "focus-search"))) {
    usage(&raw, "--wait goes with zoom set, focus set and focus-search");
    return report_error(ctx, ErrorPtr(raw).get());
  }
  // timeout_given is kept apart from the number because the default of 30 is present anyway and
  // would not show whether the option was used.
  if (ctx.timeout_given && !ctx.wait) {
    usage(&raw, "--timeout goes with --wait");
    return report_error(ctx, ErrorPtr(raw).get());
  }
  // Worked out after parsing, as --json may stand anywhere on the line. In a pipe or file the
  // bar's control characters would mix with the data.
  ctx.progress = !ctx.json && isatty(STDOUT_FILENO);

  // Held for the whole run, so the library's calls share one connection.
  // Without it the library reports the failure itself, in its own words.
  std::unique_ptr<GDBusConnection, ObjectUnref> bus(
      g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));

  // A handler that returns false must have set `raw`, because report_error reads it without a
  // test. Fields added before the failure are dropped.
  if (!command->run(ctx, args, &raw)) return report_error(ctx, ErrorPtr(raw).get());
  if (ctx.json)
    printf("%s\n", document(ctx).dump().c_str());
  else
    print_text(ctx);
  // Failed items are repeated on stderr in both modes, so they are noticed even when stdout goes
  // to a file or another program. Skipped ones are not, as they are no failure.
  for (const Field &f : ctx.fields)
    if (f.kind == Field::Kind::Failed)
      fprintf(stderr, "opticsctl: %s: %s\n", label(f.key).c_str(), f.error->message);
  return ctx.failed() ? 1 : 0;
}
