// SPDX-License-Identifier: LGPL-2.1-or-later
// The commands and options of opticsctl: one table that the parser, the
// help, the completion script and the man page's test all read.
#ifndef OPTICSCTL_COMMAND_TABLE_H
#define OPTICSCTL_COMMAND_TABLE_H

#include <glib.h>

#include <string>
#include <utility>
#include <vector>

#include "context.h"
#include "options.h"

namespace opticsctl {

// The words an argument may be, for completion.
struct Words {
  std::vector<std::string> first;  // the first argument
  // The second argument, by the first: {"state", {"day", "night"}}.
  std::vector<std::pair<std::string, std::vector<std::string>>> second;
  bool every = false;  // `first` again at every position
};

struct Command {
  std::string name;
  std::string synopsis;  // after "opticsctl [OPTION...] "
  std::string summary;
  std::string help;  // more about it, for COMMAND --help; may be empty
  Handler run;
  // The form that takes --wait and --wait-timeout ("zoom set"); empty for none.
  std::string wait_form;
  Words words;
  bool every_unit = false;  // about every unit: its document names none
  // Prints as it goes (text or JSON lines), so no document at the end; takes
  // the options of scope Watch.
  bool watches = false;
};

const std::vector<Command> &commands();
const Command *find_command(const std::string &name);

// The options a command takes: every one of scope Everywhere, those of
// Wait if it waits, those of Watch if it watches.
std::vector<const Option *> options_of(const Command *command);

std::string tool_help();
std::string command_help(const Command &c);
// The commands that take --wait, for a message: "zoom set, focus set, focus-search and calibrate".
std::string wait_forms();

// The completion scripts of the table, for bash and for zsh.
std::string bash_completion();
std::string zsh_completion();

}  // namespace opticsctl

#endif  // OPTICSCTL_COMMAND_TABLE_H
