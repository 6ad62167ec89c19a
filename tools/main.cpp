// SPDX-License-Identifier: LGPL-2.1-or-later
// opticsctl: the lens optics of a camera from the command line, one command
// per operation of liboptics.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "calls.h"
#include "command_table.h"
#include "errors.h"
#include "follow.h"
#include "glib_owners.h"
#include "optics.h"
#include "optics_lowlevel.h"
#include "output.h"

using namespace opticsctl;

namespace {

// The checks of a line that the parser cannot make alone: which command,
// and whether its options go with it. Gives the command, or null.
const Command *check_line(CommandLine &line, GError **error) {
  if (!line.words.empty() && line.words[0] == "help") {
    line.help = true;
    line.words.erase(line.words.begin());
  }
  const Command *command = line.words.empty() ? nullptr : find_command(line.words[0]);
  if (line.error) return command;
  if (!line.words.empty() && command == nullptr) {
    usage(error, "unknown command '%s'", line.words[0].c_str());
    return nullptr;
  }
  if (command != nullptr && (line.version || !line.completion.empty())) {
    usage(error, "option --%s goes without a command", line.version ? "version" : "completion");
    return command;
  }
  if (command == nullptr || line.help) return command;
  const std::string form = command->name + (line.words.size() > 1 ? " " + line.words[1] : "");
  const bool waits = !command->wait_form.empty() &&
                     (form == command->wait_form || command->wait_form == command->name);
  if (line.wait && !waits) {
    usage(error, "--wait goes with %s", wait_forms().c_str());
  } else if (line.wait_timeout_given && !line.wait) {
    usage(error, "--wait-timeout goes with --wait");
  } else if ((line.interval_given || line.count_given) && !command->watches) {
    usage(error, "--%s goes with watch", line.interval_given ? "interval" : "count");
  }
  return command;
}

// An index beyond the device says how many units there are; the count is
// known by then, as the refusal came from the check against it.
void name_the_units(optics::Owned<GError> &error, guint32 unit) {
  if (!g_error_matches(error.get(), OPTICS_ERROR, OPTICS_ERROR_INVALID_PARAMETER)) return;
  optics::Owned<GError> unread;  // without the count, the refusal stands as it came
  const gint32 count = dbus_opticsd_optics_get_nbr_of_optics(optics::out(unread));
  if (count >= 0 && unit >= static_cast<guint32>(count))
    add_context(error, units_context(unit, count));
}

std::string system_bus_address() {
  optics::Owned<gchar> address(
      g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr));
  return address ? bus_for_people(address.get()) : "";
}

int finish(const CommandLine &line, const Command *command, const Report &report) {
  // What a watch read is printed already, as it came.
  if (command != nullptr && command->watches && report.error() == nullptr)
    return report.exit_status();
  if (line.json) {
    printf("%s\n", to_json(report.document(), line.pretty).c_str());
    return report.exit_status();
  }
  if (report.error() == nullptr) fputs(report.text().c_str(), stdout);
  const std::string hint = command != nullptr ? "Try 'opticsctl " + command->name + " --help'."
                                              : "Try 'opticsctl --help'.";
  fputs(report.diagnostics(hint).c_str(), stderr);
  return report.exit_status();
}

}  // namespace

// The library logs in the domain "liboptics"; its records go to stderr, so
// that stdout keeps the data alone.
void debug_log_on() {
  const gchar *before = g_getenv("G_MESSAGES_DEBUG");
  const std::string domains =
      before != nullptr && *before != '\0' ? std::string(before) + " liboptics" : "liboptics";
  g_setenv("G_MESSAGES_DEBUG", domains.c_str(), TRUE);
  g_log_writer_default_set_use_stderr(TRUE);
}

int main(int argc, char **argv) {
  CommandLine line = parse_command_line(std::vector<std::string>(argv + 1, argv + argc));
  if (line.debug) debug_log_on();
  Report report;
  optics::Owned<GError> error;
  const Command *command = check_line(line, optics::out(error));
  if (command == nullptr || !command->every_unit) report.unit = line.unit;
  if (line.error) error = std::move(line.error);
  if (error) {
    report.set_error(std::move(error));
    return finish(line, command, report);
  }
  if (line.version) {
    printf("opticsctl %s\n", OPTICSCTL_VERSION);
    return 0;
  }
  if (!line.completion.empty()) {
    if (line.completion == "bash" || line.completion == "zsh") {
      fputs((line.completion == "bash" ? bash_completion() : zsh_completion()).c_str(), stdout);
      return 0;
    }
    usage(optics::out(error), "invalid shell '%s' (bash or zsh)", line.completion.c_str());
    report.set_error(std::move(error));
    return finish(line, nullptr, report);
  }
  if (line.help) {
    fputs(command != nullptr ? command_help(*command).c_str() : tool_help().c_str(), stdout);
    return 0;
  }
  if (command == nullptr) {
    usage(optics::out(error), "no command given");
    report.set_error(std::move(error));
    return finish(line, nullptr, report);
  }

  // The deadline counts from here: the connect is part of the run.
  Run run(line.timeout, system_bus_address());
  // For bench/status_bench alone, which times the blocking way against this one.
  run.one_at_a_time = g_getenv("OPTICSCTL_ONE_CALL_AT_A_TIME") != nullptr;
  Context context;
  context.unit = *line.unit;
  context.wait = line.wait;
  context.wait_timeout = line.wait_timeout;
  context.progress = progress_wanted(line.json);
  context.json = line.json;
  context.interval = line.interval;
  context.count = line.count;
  context.run = &run;

  const Args args(line.words.begin() + 1, line.words.end());
  if (!command->run(context, args, report, optics::out(error))) {
    // A daemon or a bus that is not there is said in a technician's words.
    if (optics::Owned<GError> plain = common_cause(error.get(), run.bus_address()))
      error = std::move(plain);
    else
      name_the_units(error, context.unit);
  }
  if (run.passed() && !run.silent().empty()) {
    report.set_no_answer(run.silent());
    // A command that timed out as a whole names who kept it waiting.
    if (error && is_timed_out(error.get()) &&
        strcmp(error->message, timed_out(run.seconds())->message) == 0)
      error.reset(g_error_new(error->domain, error->code, "%s: no answer from %s", error->message,
                              daemons_in_words(run.silent()).c_str()));
  }
  if (error) report.set_error(std::move(error));
  return finish(line, command, report);
}
