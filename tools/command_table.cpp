// SPDX-License-Identifier: LGPL-2.1-or-later
#include "command_table.h"

#include "handlers.h"
#include "names.h"
#include "reads.h"

namespace opticsctl {

namespace {

// Builds the table of commands once and derives the lookups and the help texts from it.
// Enumeration names and status keys are taken from their own lists, so the synopses, the help and
// the completion words change along with them. Options are picked by scope, either for a section
// of the general help or for one command, and laid out in aligned columns. Lookups hand out
// pointers into the table and the option list, not copies.
const std::vector<std::string> kSwitch = {"on", "off"};
const std::vector<std::string> kGetSet = {"get", "set"};

// Joins the names for a synopsis, as in "on|off". The first name gets no bar because `out` is
// still empty then.
std::string bar_list(Enumeration e) {
  std::string out;
  for (const std::string &name : names_of(e)) out += (out.empty() ? "" : "|") + name;
  return out;
}

// Gives watch its completion words and the key list in its help, in the order of status_reads().
std::vector<std::string> status_keys() {
  std::vector<std::string> keys;
  for (const ValueRead &r : status_reads()) keys.push_back(r.key);
  return keys;
}

// The keys, wrapped as the rest of the help is.
std::string key_list() {
  // A line begins as its two-space indent, so a size above 2 means that it already holds a word.
  std::string out, line = "  ";
  const std::vector<std::string> keys = status_keys();
  for (size_t i = 0; i < keys.size(); i++) {
    // The comma or the final full stop belongs to the word, so it counts towards the width.
    const std::string word = keys[i] + (i + 1 < keys.size() ? "," : ".");
    // The 1 is the space before the word. A line of 80 characters takes a word of 5 (86 in all),
    // but a word of 6 goes to the next line. The first test keeps an overlong word from leaving a
    // blank line before it.
    if (line.size() > 2 && line.size() + 1 + word.size() > 86) {
      out += line + "\n";
      line = "  ";
    }
    line += (line.size() > 2 ? " " : "") + word;
  }
  // The last line has no newline of its own; command_help() adds one after the help text.
  return out + line;
}

// The entries are filled by position, in the order of Command's fields, so a new field in the
// middle would shift them all. The order of the entries is also the order of the command list, of
// wait_forms() and of the completion. Help texts are printed as written, so their line breaks are
// set by hand.
std::vector<Command> build_commands() {
  const std::string trace_modes = bar_list(Enumeration::TraceMode);
  const std::string states = bar_list(Enumeration::DaynightState);
  const std::string modes = bar_list(Enumeration::DaynightMode);
  const Words none;
  // Only the first argument has a list; the value after "set" is free and gets no suggestions.
  const Words get_set{kGetSet, {}, false};
  const Words on_off{kSwitch, {}, false};
  // The trailing flags default to false and are mostly left out: units sets every_unit, and watch
  // has to spell out false for it to reach `watches`. For daynight, "controllable" has no entry
  // among the second words because it takes no further argument. reset-positions and watch offer
  // their words again at every position.
  return {
      {"units", "units", "List the optics units and what each can do",
       "Asks the optics daemon for its units, then every unit for its capabilities at once; a\n"
       "unit that cannot be read is shown as failed and the others are still listed (exit\n"
       "status 1).",
       cmd_units, "", none, true},
      {"caps", "caps", "Show the capabilities of the unit", "", cmd_caps, "", none},
      {"status", "status", "Show every readable value of the unit",
       "Reads every value at once. Values the unit does not support are skipped with the\n"
       "reason; a value that cannot be read, or has no answer by --timeout, is shown so in its\n"
       "place and the rest are still printed (exit status 1).",
       cmd_status, "", none},
      {"zoom", "zoom [get | set VALUE [--wait]]", "Read or set the zoom, from 0 (wide) to 1 (tele)",
       "With --wait, follows the magnification until the zoom reaches VALUE, showing\n"
       "its progress on a terminal; it fails if the zoom stops short or the wait times out.",
       cmd_zoom, "zoom set", get_set},
      {"zoom-speed", "zoom-speed [get | set VALUE]", "Read or set the zoom speed, from 0 to 1", "",
       cmd_zoom_speed, "", get_set},
      {"trace-mode", "trace-mode " + trace_modes, "Set the zoom trace mode", "", cmd_trace_mode, "",
       Words{names_of(Enumeration::TraceMode), {}, false}},
      {"magnification", "magnification", "Show the magnification limits of the zoom", "",
       cmd_magnification, "", none},
      {"zoom-stop", "zoom-stop", "Stop a running zoom where it is", "", cmd_zoom_stop, "", none},
      {"focus", "focus [get | set VALUE [--wait]]", "Read or set the focus position, from 0 to 1",
       "With --wait, follows the focus drive (isMoving) until it stands still.", cmd_focus,
       "focus set", get_set},
      {"focus-window", "focus-window [get | set X Y WIDTH HEIGHT]",
       "Read or set the focus window, in image coordinates from 0 to 1", "", cmd_focus_window, "",
       get_set},
      {"focus-search", "focus-search [--wait]", "Start a focus search",
       "With --wait, follows the focus drive (isMoving) until the search has ended.",
       cmd_focus_search, "focus-search", none},
      {"autofocus", "autofocus on|off|status",
       "Switch continuous autofocus (on also starts a search), or show it", "", cmd_autofocus, "",
       Words{{"on", "off", "status"}, {}, false}},
      {"spotfocus", "spotfocus on|off", "Focus on a small window in the middle, or the whole image",
       "", cmd_spotfocus, "", on_off},
      {"near-limit", "near-limit VALUE", "Set the autofocus near limit, from 0 to 1", "",
       cmd_near_limit, "", none},
      {"far-limit", "far-limit VALUE", "Set the autofocus far limit, from 0 to 1", "",
       cmd_far_limit, "", none},
      {"dioptre", "dioptre set|to-focus VALUE",
       "Set the dioptre, or show the focus position of a dioptre",
       "Dioptres run from -1000 to 1000. to-focus only asks; nothing moves.", cmd_dioptre, "",
       Words{{"set", "to-focus"}, {}, false}},
      {"dome-compensation", "dome-compensation on|off", "Switch dome compensation", "",
       cmd_dome_compensation, "", on_off},
      {"assisted-autofocus", "assisted-autofocus on|off", "Switch assisted autofocus", "",
       cmd_assisted_autofocus, "", on_off},
      {"focus-stop", "focus-stop", "Stop a running focus movement", "", cmd_focus_stop, "", none},
      {"focus-moving", "focus-moving", "Show whether the focus is moving", "", cmd_focus_moving, "",
       none},
      {"margin-dioptres", "margin-dioptres", "Show the uncompensated margin dioptre limits", "",
       cmd_margin_dioptres, "", none},
      {"ir-compensation", "ir-compensation on|off", "Switch IR compensation", "",
       cmd_ir_compensation, "", on_off},
      {"fbc", "fbc on|off", "Switch FBC; the zoom's magnification limits follow", "", cmd_fbc, "",
       on_off},
      {"daynight", "daynight state [" + states + "] | mode [" + modes + "] | controllable",
       "Read or set the day/night state or mode, or ask whether it is controllable",
       "In mode auto the camera chooses the state by itself.", cmd_daynight, "",
       Words{{"state", "mode", "controllable"},
             {{"state", names_of(Enumeration::DaynightState)},
              {"mode", names_of(Enumeration::DaynightMode)}},
             false}},
      {"calibrate", "calibrate [--wait]", "Calibrate the optics",
       "With --wait, follows the reset status until the calibration has ended; it fails\n"
       "if the calibration ends in a status other than ready.",
       cmd_calibrate, "calibrate", none},
      {"reset-positions", "reset-positions SELECTOR...",
       "Reset the selected optics positions (1 to 4, or all)",
       "The daemon refuses while a calibration runs; the message then names the reset status.",
       cmd_reset_positions, "", Words{{"1", "2", "3", "4", "all"}, {}, true}},
      {"camblock-status", "camblock-status", "Show the camera-block status number", "",
       cmd_camblock_status, "", none},
      {"reset-status", "reset-status", "Show the reset status", "", cmd_reset_status, "", none},
      {"fov", "fov", "Show the field of view at the wide and the tele end, in degrees", "", cmd_fov,
       "", none},
      {"watch", "watch [--interval SEC] [--count N] [KEY...]",
       "Read the values every interval and print each one that changed",
       "Reads the values at once every --interval seconds (default 1), each reading bounded by\n"
       "--timeout, and prints a line with the time for each value that changed since the\n"
       "reading before; the first reading prints them all. A value that cannot be read is\n"
       "shown so in its place and the watch goes on. With --json, one JSON object a line.\n"
       "It ends after --count readings, or at Ctrl-C, with exit status 0. The keys are those\n"
       "of status (default: all of them):\n" +
           key_list(),
       cmd_watch, "", Words{status_keys(), {}, true}, false, true},
  };
}

std::string option_lines(const std::vector<const Option *> &list) {
  std::string out;
  for (const Option *o : list) {
    // Without a short name, six spaces stand where "  -x, " would be, so the long names line up.
    std::string head = o->short_name ? std::string("  -") + o->short_name + ", " : "      ";
    head += std::string("--") + o->long_name;
    // An optional value is shown as "[=VALUE]", since it has to be attached to the option; a
    // required one follows after a space.
    if (o->value != nullptr)
      head += o->value_optional ? std::string("[=") + o->value + "]" : std::string(" ") + o->value;
    // The help text starts at column 26. A head of 25 characters is padded by one space; one of 26
    // or more gets two spaces, so it still stands clear of its help though out of line.
    if (head.size() < 26)
      head.resize(26, ' ');
    else
      head += "  ";
    out += head + o->help + "\n";
  }
  return out;
}

// Keeps the order of options(), and returns pointers to its elements.
std::vector<const Option *> options_in(OptionScope scope) {
  std::vector<const Option *> out;
  for (const Option &o : options())
    if (o.scope == scope) out.push_back(&o);
  return out;
}

}  // namespace

// Built at the first call and kept until the process ends, so references and pointers to its
// entries stay valid.
const std::vector<Command> &commands() {
  static const std::vector<Command> table = build_commands();
  return table;
}

// The match is exact and minds case: "Zoom" finds nothing. An unknown or empty name gives null,
// which the caller has to check.
const Command *find_command(const std::string &name) {
  for (const Command &c : commands())
    if (name == c.name) return &c;
  return nullptr;
}

// A null command stands for the tool itself and gets every scope except Wait and Watch. A real
// command loses the Tool options: zoom gets Everywhere and Wait, because its wait form is "zoom
// set", and watch gets Everywhere and Watch.
std::vector<const Option *> options_of(const Command *command) {
  std::vector<const Option *> out;
  for (const Option &o : options())
    if (command == nullptr ? o.scope != OptionScope::Wait && o.scope != OptionScope::Watch
                           : o.scope == OptionScope::Everywhere ||
                                 (o.scope == OptionScope::Wait && !command->wait_form.empty()) ||
                                 (o.scope == OptionScope::Watch && command->watches))
      out.push_back(&o);
  return out;
}

std::string wait_forms() {
  std::vector<std::string> forms;
  for (const Command &c : commands())
    if (!c.wait_form.empty()) forms.push_back(c.wait_form);
  // The first form has no separator, the last is joined by " and " and those between by ", ".
  // Testing for the first before the last keeps a single form free of "and".
  std::string out;
  for (size_t i = 0; i < forms.size(); i++)
    out += (i == 0 ? "" : i + 1 == forms.size() ? " and " : ", ") + forms[i];
  return out;
}

std::string tool_help() {
  std::string out =
      "Usage: opticsctl [OPTION...] COMMAND [ARG...]\n\n"
      "Controls and queries the lens optics of the camera through liboptics, over the\n"
      "system bus (DBUS_SYSTEM_BUS_ADDRESS when set).\n\nOptions:\n";
  out += option_lines(options_in(OptionScope::Everywhere));
  out += option_lines(options_in(OptionScope::Tool));
  // The heading is built from the table, so a command that gains a wait form appears here without
  // an edit.
  out += "\nOptions of " + wait_forms() + ":\n";
  out += option_lines(options_in(OptionScope::Wait));
  out += "\nOptions of watch:\n";
  out += option_lines(options_in(OptionScope::Watch));
  out += "\nCommands:\n";
  for (const Command &c : commands()) {
    std::string name = "  " + c.name;
    // resize() cuts as well as pads, so a name has to stay below 20 characters to keep a gap
    // before its summary. The longest now, assisted-autofocus, takes 20 of the 22 columns with its
    // indent.
    name.resize(22, ' ');
    out += name + c.summary + "\n";
  }
  out +=
      "\n'opticsctl COMMAND --help' tells more about a command.\n"
      "Exit status: 0 on success, 2 for a usage error or an argument the library\n"
      "refuses, 1 for any other failure.\n";
  return out;
}

std::string command_help(const Command &c) {
  // The full stop is added here, so summaries in the table are written without one.
  std::string out = "Usage: opticsctl [OPTION...] " + c.synopsis + "\n\n" + c.summary + ".\n";
  if (!c.help.empty()) out += c.help + "\n";
  // Lists only what this command takes, so the wait options appear just for commands with a wait
  // form.
  out += "\nOptions:\n" + option_lines(options_of(&c));
  return out;
}

}  // namespace opticsctl
