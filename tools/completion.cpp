// SPDX-License-Identifier: LGPL-2.1-or-later
// The bash completion script, written from the command table so that it
// offers what the parser takes and nothing else.
#include "command_table.h"

namespace opticsctl {

namespace {

// Writes the bash completion script as one string from the tables of commands and options. The
// generated function looks at the previous word, then walks the words before the cursor to find
// the command and its arguments, and at last offers options or words depending on whether the
// current word starts with a dash. Table text goes into the script unescaped, so names and words
// must be plain, without spaces or shell characters.
std::string joined(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string long_options(const std::vector<const Option *> &list) {
  std::vector<std::string> words;
  for (const Option *o : list) {
    words.push_back(std::string("--") + o->long_name);
    // An option with an optional value is offered both bare and with "=" and its value text.
    if (o->value_optional) words.push_back(std::string("--") + o->long_name + "=" + o->value);
  }
  return joined(words);
}

// The options whose value is the next word (or follows "=").
std::string value_patterns() {
  std::vector<std::string> forms;
  for (const Option &o : options()) {
    // An optional value never stands in the next word, so such an option must not make the script
    // skip one.
    if (o.value == nullptr || o.value_optional) continue;
    if (o.short_name) forms.push_back(std::string("-") + o.short_name);
    forms.push_back(std::string("--") + o.long_name);
  }
  // The result is a shell case pattern such as "-x|--long", used twice in the script; it must not
  // be empty, or the case would be a syntax error.
  std::string out;
  for (const std::string &f : forms) out += (out.empty() ? "" : "|") + f;
  return out;
}

std::string command_case(const Command &c) {
  std::string out = "    " + c.name + ")\n";
  if (!c.wait_form.empty() || c.watches) {
    std::vector<const Option *> own;
    // $opts already holds the Everywhere options, so only the command's own are added.
    for (const Option *o : options_of(&c))
      if (o->scope != OptionScope::Everywhere) own.push_back(o);
    out += "      opts=\"$opts " + long_options(own) + "\"\n";
  }
  const Words &w = c.words;
  if (w.every) {
    out += "      words=\"" + joined(w.first) + "\"\n";
  } else if (!w.first.empty()) {
    // The count of finished arguments is the position of the one being typed: 0 means the first.
    out += "      case ${#args[@]} in\n";
    out += "        0) words=\"" + joined(w.first) + "\" ;;\n";
    if (!w.second.empty()) {
      // After "daynight state" the state names are offered; "controllable" matches no branch and
      // leaves the words empty.
      out += "        1)\n          case ${args[0]} in\n";
      for (const auto &s : w.second)
        out += "            " + s.first + ") words=\"" + joined(s.second) + "\" ;;\n";
      out += "          esac ;;\n";
    }
    out += "      esac\n";
  }
  return out + "      ;;\n";
}

}  // namespace

std::string bash_completion() {
  std::vector<std::string> names;
  for (const Command &c : commands()) names.push_back(c.name);
  const std::string values = value_patterns();
  std::vector<const Option *> everywhere, tool;
  for (const Option &o : options())
    if (o.scope == OptionScope::Everywhere)
      everywhere.push_back(&o);
    else if (o.scope == OptionScope::Tool)
      tool.push_back(&o);
  // The --completion branch must come before the general pattern, because bash takes the first
  // match. In the loop, "--unit=1 zoom" arrives as --unit, =, 1, zoom: the branch adds 2, the loop
  // adds 1, and zoom is read as the command.
  std::string out =
      "# bash completion for opticsctl; written by `opticsctl --completion bash`.\n"
      "_opticsctl() {\n"
      "  local cur=${COMP_WORDS[COMP_CWORD]} prev=\"\"\n"
      "  [ \"$COMP_CWORD\" -gt 0 ] && prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      "  COMPREPLY=()\n"
      "  case $prev in\n"
      "    --completion) COMPREPLY=($(compgen -W \"bash zsh\" -- \"$cur\")); return 0 ;;\n"
      "    " +
      values +
      ") return 0 ;;\n"
      "  esac\n"
      "  local command=\"\" args=() i word\n"
      "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      "    word=${COMP_WORDS[i]}\n"
      "    case $word in\n"
      "      " +
      values +
      ")\n"
      "        # the value follows, after \"=\" when bash split --unit=1 apart\n"
      "        if [ \"${COMP_WORDS[i+1]}\" = \"=\" ]; then ((i += 2)); else ((i += 1)); fi ;;\n"
      "      =) ((i += 1)) ;;\n"
      "      -*) ;;\n"
      "      *) if [ -z \"$command\" ]; then command=$word; else args+=(\"$word\"); fi ;;\n"
      "    esac\n"
      "  done\n"
      "  local opts=\"" +
      long_options(everywhere) +
      "\" words=\"\"\n"
      "  if [ -z \"$command\" ]; then\n"
      "    opts=\"$opts " +
      long_options(tool) +
      "\"\n"
      "    words=\"" +
      joined(names) +
      "\"\n"
      "  else\n"
      "    case $command in\n"
      "    help)\n"
      "      [ ${#args[@]} -eq 0 ] && words=\"" +
      joined(names) +
      "\"\n"
      "      ;;\n";
  // "help" is not in the table, so its branch is written by hand above these.
  for (const Command &c : commands()) out += command_case(c);
  out +=
      "    esac\n"
      "  fi\n"
      "  if [[ $cur == -* ]]; then\n"
      "    COMPREPLY=($(compgen -W \"$opts\" -- \"$cur\"))\n"
      "  else\n"
      "    COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
      "  fi\n"
      "}\n"
      "complete -F _opticsctl opticsctl\n";
  return out;
}

}  // namespace opticsctl
