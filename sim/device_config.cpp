// SPDX-License-Identifier: LGPL-2.1-or-later
#include "device_config.h"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "glib_owners.h"

// Turns key-file text into a Device and a Device back into text, both driven by the table in
// unit_keys. Parsing keeps a fixed order: Reader::scan checks the line structure and notes line
// numbers in a Layout, GKeyFile loads the same text, group names become unit indexes, then each
// unit's keys are read one by one and finally compared with each other. The result is built aside
// and moved into the caller's device after the last check, so a failure leaves that device alone.
// Faults in the text go through Reader::fail, which words the message.
OPTICS_OWNED_RELEASE(gdouble, g_free)

namespace optics_sim {

namespace {

constexpr char kGroupPrefix[] = "Unit ";

// A number as a person would write it, and one that reads back the same.
std::string number_text(double v) {
  char buf[G_ASCII_DTOSTR_BUF_SIZE];
  // The g_ascii functions ignore the locale, so the decimal separator is a point, as GKeyFile
  // expects when the text is read back.
  g_ascii_formatd(buf, sizeof buf, "%.15g", v);
  // Fifteen digits keep 0.1 as "0.1", but the sum 0.1 + 0.2 would read back as 0.3; such values
  // get 17 digits, enough for any finite double.
  if (g_ascii_strtod(buf, nullptr) != v) g_ascii_formatd(buf, sizeof buf, "%.17g", v);
  return buf;
}

// Selects the GKeyFile getter and the checks in read_key, and with them which fields of UnitKey
// and Parsed count.
enum class Kind { Boolean, Number, Numbers, Integer, Name };

// What one key of a unit's group holds, after its kind's checks.
struct Parsed {
  // read_key fills just the member that matches the key's kind; the others keep these defaults.
  bool boolean = false;
  double number = 0;
  std::vector<double> numbers;
  gint integer = 0;
  std::string name;
};

// One row of the key table. `set` runs only after read_key has accepted the value, so it need not
// check again. `text` must yield something read_key accepts, or a written file could not be
// loaded.
struct UnitKey {
  const char *key;
  std::string comment;
  Kind kind;
  double low, high;                // Number, Numbers, Integer: inclusive bounds
  size_t count;                    // Numbers: how many
  std::vector<std::string> names;  // Name: the accepted values
  std::function<void(Unit &, const Parsed &)> set;
  std::function<std::string(const Unit &)> text;
};

std::string bool_text(bool b) { return b ? "true" : "false"; }

// Joins with ';', the default list separator of GKeyFile: 0, 0, 1, 1 becomes "0;0;1;1".
std::string numbers_text(const double *v, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; i++) {
    if (i > 0) out += ';';
    out += number_text(v[i]);
  }
  return out;
}

// These words must stay equal to the names in the FocusMode row, which are what the reader
// accepts.
std::string focus_kind_text(FocusKind k) {
  switch (k) {
    case FocusKind::Continuous:
      return "continuous";
    case FocusKind::Installation:
      return "installation";
    case FocusKind::Both:
      return "both";
    case FocusKind::None:
      break;
  }
  return "none";
}

// One member pointer serves both closures, so reading and writing cannot drift to different
// fields. The zeros fill bounds and count, which this kind does not use.
UnitKey boolean(const char *key, const char *comment, bool Unit::*field) {
  return {key,
          comment,
          Kind::Boolean,
          0,
          0,
          0,
          {},
          [field](Unit &u, const Parsed &p) { u.*field = p.boolean; },
          [field](const Unit &u) { return bool_text(u.*field); }};
}

// The inclusive bounds given here are both the check in read_key and the range quoted in its
// message.
UnitKey number(const char *key, const char *comment, double low, double high, double Unit::*field) {
  return {key,
          comment,
          Kind::Number,
          low,
          high,
          0,
          {},
          [field](Unit &u, const Parsed &p) { u.*field = p.number; },
          [field](const Unit &u) { return number_text(u.*field); }};
}

// "a, b or c"
std::string choice_text(const std::vector<std::string> &names) {
  // The first name stands bare, the last follows " or " and those between follow ", ". The test
  // for the first comes before that for the last, so a single name gets no " or ".
  std::string out;
  for (size_t i = 0; i < names.size(); i++)
    out += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + names[i];
  return out;
}

// The same list feeds the comment in a written file and the check on reading, so the two agree.
UnitKey name(const char *key, const char *comment, const std::vector<std::string> &names,
             std::string Unit::*field) {
  return {key,
          std::string(comment) + ": " + choice_text(names),
          Kind::Name,
          0,
          0,
          0,
          names,
          [field](Unit &u, const Parsed &p) { u.*field = p.name; },
          [field](const Unit &u) { return u.*field; }};
}

// Every key a unit's group may hold, in the order a written file lists them.
const std::vector<UnitKey> &unit_keys() {
  // Built once, on the first call, and not changed after, so the pointers find_key returns stay
  // valid. The rows for Magnification and Focus set the target along with the current value, so a
  // loaded unit has no distance left to travel.
  static const std::vector<UnitKey> keys = {
      boolean("ZoomControllable", "the optics daemon reports controllable zoom",
              &Unit::zoom_controllable),
      number("MaxMagnification", "magnification at full zoom, without FBC", 1, 1000,
             &Unit::max_magnification),
      {"Magnification",
       "initial magnification, from 1 to the maximum",
       Kind::Number,
       1,
       1000,
       0,
       {},
       [](Unit &u, const Parsed &p) { u.magnification = u.target_magnification = p.number; },
       [](const Unit &u) { return number_text(u.magnification); }},
      number("ZoomSpeed", "initial zoom speed; the zoom travels faster the higher it is", 0, 1,
             &Unit::zoom_speed),
      boolean("FocusControllable", "the optics daemon reports controllable focus",
              &Unit::focus_controllable),
      {"FocusMode",
       "focus interfaces of the image daemon: continuous, installation, none, or both at once",
       Kind::Name,
       0,
       0,
       0,
       {"continuous", "installation", "none", "both"},
       [](Unit &u, const Parsed &p) {
         // The last branch can only mean "none", because read_key has already refused names
         // outside the row's list.
         u.focus = p.name == "continuous"     ? FocusKind::Continuous
                   : p.name == "installation" ? FocusKind::Installation
                   : p.name == "both"         ? FocusKind::Both
                                              : FocusKind::None;
       },
       [](const Unit &u) { return focus_kind_text(u.focus); }},
      {"Focus",
       "initial focus position",
       Kind::Number,
       0,
       1,
       0,
       {},
       [](Unit &u, const Parsed &p) { u.focus_position = u.target_focus = p.number; },
       [](const Unit &u) { return number_text(u.focus_position); }},
      {"FocusWindow",
       "initial focus window: upper left x; upper left y; width; height",
       Kind::Numbers,
       0,
       1,
       4,
       {},
       [](Unit &u, const Parsed &p) {
         // Indexing without a size check relies on the row's count of 4, which read_key enforces
         // before calling this.
         for (size_t i = 0; i < 4; i++) u.focus_window[i] = p.numbers[i];
       },
       [](const Unit &u) { return numbers_text(u.focus_window.data(), 4); }},
      boolean("Autofocus", "continuous autofocus initially on", &Unit::autofocus_enabled),
      number("NearLimit", "initial autofocus near limit", 0, 1, &Unit::near_limit),
      number("FarLimit", "initial autofocus far limit", 0, 1, &Unit::far_limit),
      number("Dioptre", "initial dioptre", -1000, 1000, &Unit::dioptre),
      boolean("DomeCompensation", "dome compensation initially on", &Unit::dome_compensation),
      boolean("AssistedAutofocus", "assisted autofocus initially on", &Unit::assisted_autofocus),
      {"MarginDioptres",
       "uncompensated margin dioptre limits: minimum; maximum",
       Kind::Numbers,
       -1000,
       1000,
       2,
       {},
       [](Unit &u, const Parsed &p) {
         // Either order of the two values is accepted here; check_unit compares them once the
         // whole group is read.
         u.min_margin_dioptre = p.numbers[0];
         u.max_margin_dioptre = p.numbers[1];
       },
       [](const Unit &u) {
         // Gathers the two separate fields in the order the setter takes them, minimum first.
         double v[2] = {u.min_margin_dioptre, u.max_margin_dioptre};
         return numbers_text(v, 2);
       }},
      boolean("IrCompensation", "IR compensation initially on", &Unit::ir_compensation),
      boolean("FBCSupported", "the optics daemon supports FBC", &Unit::fbc_supported),
      number("FBCMaxMagnification", "maximum magnification while FBC is on", 1, 1000,
             &Unit::fbc_max_magnification),
      boolean("FBCEnabled", "FBC initially on", &Unit::fbc_enabled),
      boolean("DayNightControllable", "the optics daemon reports controllable day/night",
              &Unit::daynight_controllable),
      name("DayNightState", "initial day/night state", daynight_state_names(),
           &Unit::daynight_state),
      name("DayNightMode", "initial day/night mode", daynight_mode_names(), &Unit::daynight_mode),
      number(
          "LightLevel",
          "light level, from 0 (dark) to 1 (daylight); unless instant, it follows a simulated day",
          0, 1, &Unit::light_level),
      name("ResetStatus", "initial reset status", reset_status_names(), &Unit::reset_status),
      {"DriverStatus",
       "camera-block status number, from 0 to 65536",
       Kind::Integer,
       0,
       65536,
       0,
       {},
       [](Unit &u, const Parsed &p) { u.driver_status = p.integer; },
       [](const Unit &u) { return std::to_string(u.driver_status); }},
      {"FieldOfView",
       "field of view in degrees: wide horizontal; wide vertical; tele horizontal; tele vertical",
       Kind::Numbers,
       0,
       360,
       4,
       {},
       [](Unit &u, const Parsed &p) {
         for (size_t i = 0; i < 4; i++) u.fov[i] = p.numbers[i];
       },
       [](const Unit &u) { return numbers_text(u.fov.data(), 4); }},
      boolean("ImageDaemon", "an image daemon serves this unit's channel", &Unit::has_pixd),
  };
  return keys;
}

// Compares names exactly, case included, and returns null for an unknown key, which read_key
// reports with its line.
const UnitKey *find_key(const std::string &key) {
  for (const UnitKey &s : unit_keys())
    if (key == s.key) return &s;
  return nullptr;
}

std::string trim(const std::string &s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  // A carriage return is dropped at the end only, so text with CRLF line ends reads the same: "
  // a=1 \r" gives "a=1".
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Where each group and key stands in the text, for messages that name the line.
struct Layout {
  // Keeps the order of appearance, so units' keys are read, and the first fault reported, in the
  // order a person sees them.
  std::vector<std::string> groups;  // in file order
  std::map<std::string, int> group_line;
  std::map<std::string, std::vector<std::pair<std::string, int>>> keys;  // in file order
};

// Carries the name and the message target through the checks. The message pointer is borrowed and
// must outlive the reader; it is written only on a failure.
class Reader {
 public:
  Reader(std::string name, std::string *message) : name_(std::move(name)), message_(message) {}

  bool fail(int line, const std::string &what) {
    *message_ = line > 0 ? name_ + ":" + std::to_string(line) + ": " + what : name_ + ": " + what;
    return false;
  }

  // The line structure GKeyFile accepts, checked here so each fault names its line.
  bool scan(const std::string &text, Layout *layout) {
    std::string group;
    int line_no = 0;
    size_t pos = 0;
    // The bound is inclusive so that a last line without a newline, or an empty text, ends
    // cleanly: after the final piece `pos` becomes size + 1. A text ending in a newline just
    // yields one more empty line.
    while (pos <= text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      std::string line = trim(text.substr(pos, end - pos));
      // Advanced before any `continue` below, so skipped lines and headers still move the loop on.
      pos = end + 1;
      line_no++;
      if (line.empty() || line[0] == '#') continue;
      if (line[0] == '[') {
        // The length test refuses "[]", whose name would be empty; an empty `group` has to keep
        // meaning that no header has been seen.
        if (line.back() != ']' || line.size() < 3)
          return fail(line_no, "a group header is a name in brackets, like [Unit 0]");
        group = line.substr(1, line.size() - 2);
        // GKeyFile would silently merge repeated groups and let the last of repeated keys win, so
        // both kinds of repetition have to be caught in this scan.
        if (layout->group_line.count(group))
          return fail(line_no, "group [" + group + "] given twice, first on line " +
                                   std::to_string(layout->group_line[group]));
        layout->groups.push_back(group);
        layout->group_line[group] = line_no;
        continue;
      }
      // Splits at the first '=', so a value may itself contain that character.
      size_t eq = line.find('=');
      if (eq == std::string::npos)
        return fail(line_no, "not a group header, a KEY=VALUE line or a comment: " + line);
      std::string key = trim(line.substr(0, eq));
      if (key.empty()) return fail(line_no, "a line with a value but no key");
      if (group.empty()) return fail(line_no, "key " + key + " before the first group");
      for (const auto &k : layout->keys[group])
        if (k.first == key)
          return fail(line_no, "key " + key + " given twice in [" + group + "], first on line " +
                                   std::to_string(k.second));
      layout->keys[group].emplace_back(key, line_no);
    }
    return true;
  }

  // The unit index a group names: "Unit N", N in plain decimal.
  bool unit_index(const std::string &group, int line, size_t *index) {
    const std::string prefix = kGroupPrefix;
    std::string digits =
        group.compare(0, prefix.size(), prefix) == 0 ? group.substr(prefix.size()) : std::string();
    // Refusing leading zeros gives each index one spelling; otherwise [Unit 1] and [Unit 01] would
    // fall on the same entry of the index map. At most three digits also keeps the conversion from
    // overflowing.
    bool ok = !digits.empty() && digits.size() <= 3 && (digits == "0" || digits[0] != '0');
    for (char c : digits) ok = ok && c >= '0' && c <= '9';
    if (!ok) return fail(line, "unknown group [" + group + "]; units are [Unit 0], [Unit 1], ...");
    *index = std::strtoul(digits.c_str(), nullptr, 10);
    return true;
  }

  // Reads one key into `unit`. The unit stays untouched unless the value parses and passes its
  // kind's checks.
  bool read_key(GKeyFile *file, const std::string &group, const std::string &key, int line,
                Unit *unit) {
    const UnitKey *key_info = find_key(key);
    if (key_info == nullptr) return fail(line, "unknown key " + key + " in [" + group + "]");
    // The raw text serves only the message, so an error is not asked for here; the typed getters
    // below report theirs.
    optics::Owned<gchar> raw(g_key_file_get_value(file, group.c_str(), key.c_str(), nullptr));
    const std::string shown = std::string("invalid ") + key + " '" + (raw ? raw.get() : "") + "': ";
    Parsed p;
    optics::Owned<GError> error;
    bool ok = true;
    std::string expected;
    // Each case sets `ok` from the range or list of names and words `expected`. Parse errors are
    // left in `error` and judged once, after the switch.
    switch (key_info->kind) {
      case Kind::Boolean:
        p.boolean = g_key_file_get_boolean(file, group.c_str(), key.c_str(), optics::out(error));
        expected = "true or false";
        break;
      case Kind::Number:
        p.number = g_key_file_get_double(file, group.c_str(), key.c_str(), optics::out(error));
        ok = p.number >= key_info->low && p.number <= key_info->high;  // NaN fails too
        expected =
            "a number from " + number_text(key_info->low) + " to " + number_text(key_info->high);
        break;
      // An integer is compared with bounds held as doubles, which represent each gint exactly.
      case Kind::Integer:
        p.integer = g_key_file_get_integer(file, group.c_str(), key.c_str(), optics::out(error));
        ok = p.integer >= key_info->low && p.integer <= key_info->high;
        expected = "a whole number from " + number_text(key_info->low) + " to " +
                   number_text(key_info->high);
        break;
      case Kind::Numbers: {
        gsize n = 0;
        optics::Owned<gdouble> list(
            g_key_file_get_double_list(file, group.c_str(), key.c_str(), &n, optics::out(error)));
        // A failed read gives a null list and leaves the vector empty, so the count check refuses
        // it too. The copy lets `list` free GLib's array at the end of this case.
        if (list != nullptr) p.numbers.assign(list.get(), list.get() + n);
        // The exact count matters beyond the message, since the setters index the vector up to it.
        ok = p.numbers.size() == key_info->count;
        for (double v : p.numbers) ok = ok && v >= key_info->low && v <= key_info->high;
        expected = std::to_string(key_info->count) + " numbers from " + number_text(key_info->low) +
                   " to " + number_text(key_info->high) + ", separated by ';'";
        break;
      }
      case Kind::Name: {
        optics::Owned<gchar> s(
            g_key_file_get_string(file, group.c_str(), key.c_str(), optics::out(error)));
        if (s) p.name = s.get();
        // Starts false and turns true on a match. The loop still runs to the end, because the
        // message needs the full list: "one of continuous, installation, none, both".
        ok = false;
        for (const std::string &n : key_info->names) {
          ok = ok || n == p.name;
          expected += (expected.empty() ? "one of " : ", ") + n;
        }
        break;
      }
    }
    // A getter that fails returns 0, which may lie within the bounds, so the range check alone
    // would let unreadable text through as 0.
    if (error != nullptr) ok = false;
    if (!ok) return fail(line, shown + "expected " + expected);
    key_info->set(*unit, p);
    return true;
  }

  // What no single key can tell: values that must agree with each other.
  bool check_unit(const std::string &group, const Layout &layout, const Unit &u) {
    // Falls back to the group header's line when the key was left out, since a default can clash
    // with a key that was given. The at() calls need an entry for the group in both maps;
    // parse_device_config makes sure of the one in `keys`.
    auto line_of = [&](const char *key) {
      for (const auto &k : layout.keys.at(group))
        if (k.first == key) return k.second;
      return layout.group_line.at(group);
    };
    // The limit depends on FBC: with MaxMagnification=30, FBCMaxMagnification=12 and
    // FBCEnabled=true, a Magnification of 20 is refused, while with FBC off it passes.
    double top = u.fbc_enabled ? u.fbc_max_magnification : u.max_magnification;
    if (u.magnification > top)
      return fail(line_of("Magnification"), "Magnification " + number_text(u.magnification) +
                                                " is above the maximum " + number_text(top));
    // read_key has already held each value within 0 to 1, so only the sums remain. A window from
    // 0.6 with width 0.5 reaches 1.1 and fails; one that ends exactly at 1 passes.
    const auto &w = u.focus_window;
    if (w[0] + w[2] > 1 || w[1] + w[3] > 1)
      return fail(line_of("FocusWindow"), "the focus window reaches outside the image");
    if (u.min_margin_dioptre > u.max_margin_dioptre)
      return fail(line_of("MarginDioptres"), "the minimum margin dioptre is above the maximum");
    return true;
  }

 private:
  std::string name_;
  std::string *message_;
};

}  // namespace

// `device` must hold a valid Device on entry, since its `instant` setting is carried over to the
// new one.
bool parse_device_config(const std::string &text, const std::string &name, Device *device,
                         std::string *message) {
  Reader reader(name, message);
  Layout layout;
  if (!reader.scan(text, &layout)) return false;
  optics::Owned<GKeyFile> file(g_key_file_new());
  optics::Owned<GError> error;
  // A fault found only here has no line number from the scan, hence the 0 passed to fail.
  if (!g_key_file_load_from_data(file.get(), text.data(), text.size(), G_KEY_FILE_NONE,
                                 optics::out(error)))
    return reader.fail(0, error->message);
  // No group at all is a device without units: the optics daemon lists none.
  std::map<size_t, std::string> by_index;
  for (const std::string &group : layout.groups) {
    size_t index = 0;
    if (!reader.unit_index(group, layout.group_line[group], &index)) return false;
    // The map sorts by index, so groups may stand in any order in the text.
    by_index[index] = group;
  }
  Device result = Device::with_units(by_index.size());
  // The lowest index not given. Without gaps it equals the number of units and goes unused, since
  // the message below is reached only when an index is too high.
  size_t missing = 0;
  while (by_index.count(missing)) missing++;
  for (const auto &entry : by_index) {
    const std::string &group = entry.second;
    // N distinct indexes without a gap are exactly 0 to N-1, so one at or above N proves a gap:
    // units 0 and 2 make N = 2, and 2 is refused for want of [Unit 1]. The check also guards the
    // indexing of `units` below.
    if (entry.first >= by_index.size())
      return reader.fail(layout.group_line[group], "[" + group + "] given without [" +
                                                       kGroupPrefix + std::to_string(missing) +
                                                       "]; units are numbered from 0 without gaps");
    Unit &unit = result.units[entry.first];
    // operator[] creates an empty list for a group without keys. check_unit depends on that entry,
    // as its at() would throw without it, so this loop must come first.
    for (const auto &key : layout.keys[group])
      if (!reader.read_key(file.get(), group, key.first, key.second, &unit)) return false;
    if (!reader.check_unit(group, layout, unit)) return false;
  }
  // No key describes `instant`, so it is taken from the old device before that is overwritten.
  result.instant = device->instant;
  *device = std::move(result);
  return true;
}

bool load_device_config(const std::string &path, Device *device, std::string *message) {
  optics::Owned<gchar> contents;
  gsize length = 0;
  optics::Owned<GError> error;
  if (!g_file_get_contents(path.c_str(), optics::out(contents), &length, optics::out(error))) {
    *message = error->message;
    return false;
  }
  // The explicit length passes on the whole file even if it contains a zero byte. The path becomes
  // the name that starts each message.
  return parse_device_config(std::string(contents.get(), length), path, device, message);
}

// Writes the table's rows in order for each unit, each under its comment as a '#' line, which the
// scan skips. Group numbers follow the position in `units`, so they have no gaps.
std::string device_config_text(const Device &device) {
  std::string out =
      "# A simulated camera for optics-sim: one group per optics unit, numbered from 0.\n"
      "# Keys left out keep their defaults (a zoom lens with continuous focus).\n";
  // With comments alone the text has no groups, which parse_device_config reads back as a device
  // without units.
  if (device.units.empty()) out += "# This device has no units: the optics daemon lists none.\n";
  for (size_t i = 0; i < device.units.size(); i++) {
    out += "\n[" + std::string(kGroupPrefix) + std::to_string(i) + "]\n";
    for (const UnitKey &s : unit_keys())
      out += "# " + s.comment + "\n" + s.key + "=" + s.text(device.units[i]) + "\n";
  }
  return out;
}

}  // namespace optics_sim
