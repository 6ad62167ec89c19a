// SPDX-License-Identifier: LGPL-2.1-or-later
// The zsh completion function, written from the command table as the bash
// script is, so that both offer what the parser takes.
#include "command_table.h"

namespace opticsctl {

namespace {

// A word as a single-quoted zsh word.
std::string quoted(const std::string &word) {
  // Single quotes keep every character as it stands except the quote itself, so the word is
  // closed, an escaped quote added, and the word opened again: it's becomes 'it'\''s'.
  std::string out = "'";
  for (char ch : word) out += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
  return out + "'";
}

std::string words_of(const std::vector<std::string> &words) {
  std::string out;
  for (const std::string &w : words) out += (out.empty() ? "" : " ") + quoted(w);
  return out;
}

std::string long_options(const std::vector<const Option *> &list) {
  std::vector<std::string> words;
  for (const Option *o : list) {
    words.push_back(std::string("--") + o->long_name);
    // Offered both bare and with its value attached by "=". An option marked value_optional must
    // have a non-null value, since it is appended to a string here.
    if (o->value_optional) words.push_back(std::string("--") + o->long_name + "=" + o->value);
  }
  return words_of(words);
}

// The options whose value is the next word.
std::string value_patterns() {
  std::string out;
  for (const Option &o : options()) {
    // An optional value is attached by "=" and takes no word of its own; listing the option here
    // would make the script skip the word after it.
    if (o.value == nullptr || o.value_optional) continue;
    if (o.short_name) out += (out.empty() ? "" : "|") + std::string("-") + o.short_name;
    out += (out.empty() ? "" : "|") + std::string("--") + o.long_name;
  }
  return out;
}

// "name:summary" for _describe, whose separator a summary must not hold unescaped.
std::string described(const Command &c) {
  // The name goes in unescaped, so it must hold no colon. Summary "a: b" of command x gives 'x:a\:
  // b', and the single quotes keep the backslash for _describe.
  std::string text = c.name + ":";
  for (char ch : c.summary) text += ch == ':' ? std::string("\\:") : std::string(1, ch);
  return quoted(text);
}

std::string command_case(const Command &c) {
  std::string out = "      " + quoted(c.name) + ")\n";
  std::vector<const Option *> own;
  // Options of scope Everywhere are already in opts when the script reaches this arm, so they are
  // left out here.
  for (const Option *o : options_of(&c))
    if (o->scope != OptionScope::Everywhere) own.push_back(o);
  if (!own.empty()) out += "        opts+=(" + long_options(own) + ")\n";
  const Words &w = c.words;
  if (w.every) {
    out += "        candidates=(" + words_of(w.first) + ")\n";
  } else if (!w.first.empty()) {
    // The length of rest tells which argument is being completed. With one word before it, that
    // word picks the list, as rest[1] because zsh arrays count from 1. With two or more no arm
    // matches and candidates stays empty.
    out += "        case ${#rest} in\n";
    out += "          0) candidates=(" + words_of(w.first) + ") ;;\n";
    if (!w.second.empty()) {
      out += "          1)\n            case ${rest[1]} in\n";
      for (const auto &s : w.second)
        out +=
            "              " + quoted(s.first) + ") candidates=(" + words_of(s.second) + ") ;;\n";
      out += "            esac ;;\n";
    }
    out += "        esac\n";
  }
  return out + "        ;;\n";
}

}  // namespace

std::string zsh_completion() {
  std::string names, described_names;
  std::vector<const Option *> everywhere, tool;
  for (const Option &o : options())
    if (o.scope == OptionScope::Everywhere)
      everywhere.push_back(&o);
    else if (o.scope == OptionScope::Tool)
      tool.push_back(&o);
  for (const Command &c : commands()) described_names += "    " + described(c) + "\n";
  // Used twice in the script: to step over an option together with its value, and to offer nothing
  // when the word before the cursor still wants a value.
  const std::string values = value_patterns();
  // For "opticsctl -x 3 zoom se", where -x takes a value, CURRENT is 5: i goes from 2 to 4, zoom
  // becomes the command, and the loop stops with rest empty, so the first argument is completed.
  std::string out =
      "#compdef opticsctl\n"
      "# zsh completion for opticsctl; written by `opticsctl --completion zsh`.\n"
      "_opticsctl() {\n"
      "  local command='' word\n"
      "  local -a rest opts candidates\n"
      "  local -a subcommands=(\n" +
      described_names +
      "  )\n"
      "  local -i i=2\n"
      "  while (( i < CURRENT )); do\n"
      "    word=${words[i]}\n"
      "    case $word in\n"
      "      " +
      values +
      ") (( i += 2 )); continue ;;\n"
      "      -*) ;;\n"
      "      *) if [[ -z $command ]]; then command=$word; else rest+=(\"$word\"); fi ;;\n"
      "    esac\n"
      "    (( i++ ))\n"
      "  done\n"
      "  case ${words[CURRENT-1]} in\n"
      "    --completion) compadd -- bash zsh; return ;;\n"
      "    " +
      values +
      ") return 1 ;;\n"
      "  esac\n"
      "  opts=(" +
      long_options(everywhere) +
      ")\n"
      "  if [[ -z $command ]]; then\n"
      "    opts+=(" +
      long_options(tool) +
      ")\n"
      "    if [[ $PREFIX != -* ]]; then _describe -t commands 'opticsctl command' subcommands; "
      "return; fi\n"
      "  else\n"
      "    case $command in\n"
      "      help)\n"
      "        if (( ${#rest} == 0 )) && [[ $PREFIX != -* ]]; then\n"
      "          _describe -t commands 'opticsctl command' subcommands; return\n"
      "        fi\n"
      "        ;;\n";
  // These arms belong inside the "case $command in" left open above; the next append closes it.
  for (const Command &c : commands()) out += command_case(c);
  out +=
      "    esac\n"
      "  fi\n"
      "  if [[ $PREFIX == -* ]]; then\n"
      "    compadd -- $opts\n"
      "  else\n"
      "    compadd -- $candidates\n"
      "  fi\n"
      "}\n"
      "_opticsctl \"$@\"\n";
  return out;
}

}  // namespace opticsctl
