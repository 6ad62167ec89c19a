// SPDX-License-Identifier: LGPL-2.1-or-later
// The options of opticsctl: one table that the parser, the help and the
// completion scripts read.
#ifndef OPTICSCTL_OPTIONS_H
#define OPTICSCTL_OPTIONS_H

#include <string>
#include <vector>

namespace opticsctl {

// Tool: only without a command (--version); Everywhere: with any command;
// Wait: with the commands that wait; Watch: with watch alone.
enum class OptionScope { Tool, Everywhere, Wait, Watch };

struct Option {
  char short_name;        // 0 for none
  const char *long_name;  // without the dashes
  const char *value;      // the value's name, null for none
  bool value_optional;    // --json[=pretty]
  const char *help;
  OptionScope scope;
};

const std::vector<Option> &options();
const Option *find_long_option(const std::string &name);
const Option *find_short_option(char name);

}  // namespace opticsctl

#endif  // OPTICSCTL_OPTIONS_H
