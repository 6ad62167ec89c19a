// SPDX-License-Identifier: LGPL-2.1-or-later
#include "options.h"

#include <string>

namespace opticsctl {

namespace {

// Keeps the command-line options in one constant table and finds rows in it by long or short name
// with a linear scan. The row order is what a caller of options() iterates over. The finders
// return pointers into the table itself, so a caller must not free them.
const std::vector<Option> kOptions = {
    {'u', "unit", "N", false, "the optics unit to address (default 0)", OptionScope::Everywhere},
    {'j', "json", "pretty", true, "print one JSON document (errors too); =pretty indents it",
     OptionScope::Everywhere},
    {'t', "timeout", "SEC", false,
     "give up on what has no answer after SEC seconds (default 10; 0: the bus's own)",
     OptionScope::Everywhere},
    {0, "debug", nullptr, false,
     "write liboptics' debug log (each exchange, connect, cache) on stderr",
     OptionScope::Everywhere},
    {'h', "help", nullptr, false, "show this help", OptionScope::Everywhere},
    {'w', "wait", nullptr, false, "follow the movement until it ends", OptionScope::Wait},
    {0, "wait-timeout", "SEC", false, "give up waiting after SEC seconds (default: at --timeout)",
     OptionScope::Wait},
    {'i', "interval", "SEC", false, "read every SEC seconds, fractions allowed (default 1)",
     OptionScope::Watch},
    {'c', "count", "N", false, "end after N readings (default: at Ctrl-C)", OptionScope::Watch},
    {0, "version", nullptr, false, "show the version", OptionScope::Tool},
    {0, "completion", "SHELL", false, "print the completion script for SHELL (bash or zsh)",
     OptionScope::Tool},
};

}  // namespace

const std::vector<Option> &options() { return kOptions; }

// The whole name has to match, without dashes or an attached value: "json" finds its row, while
// "json=pretty" or "js" gives null.
const Option *find_long_option(const std::string &name) {
  for (const Option &o : kOptions)
    if (name == o.long_name) return &o;
  return nullptr;
}

const Option *find_short_option(char name) {
  // Rows with short_name 0 have only a long form; without that test, looking up '\0' would return
  // the debug row.
  for (const Option &o : kOptions)
    if (o.short_name != 0 && name == o.short_name) return &o;
  return nullptr;
}

}  // namespace opticsctl
