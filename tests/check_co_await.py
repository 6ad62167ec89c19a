#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""No co_await inside an if, while or switch condition.

Usage: check_co_await.py <source tree>
       check_co_await.py --cases

GCC 12 miscompiles a temporary awaited inside a condition: the coroutine's
body never runs and the asynchronous path hangs without a word. The awaited
value goes into the if-initialiser (`if (const auto ok = co_await step; !ok)`)
or a variable first. Reads every C and C++ source below the tree (build
folders left out) and names each condition that awaits. --cases runs the
checker on its own table of snippets.
"""
import pathlib
import re
import sys

SOURCES = {".c", ".cc", ".cpp", ".cxx", ".h", ".hh", ".hpp"}
# Comments and literals, blanked so that neither hides nor fakes a condition.
NOISE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
STATEMENT = re.compile(r"\b(if|while|switch)\b\s*(?:constexpr\s*)?\(")
AWAIT = re.compile(r"\bco_await\b")
OPEN, CLOSE = "([{", ")]}"


def blank(match):
    return re.sub(r"[^\n]", " ", match.group(0))


def conditions(text):
    """Yields (offset, condition) for each if/while/switch of `text`."""
    for match in STATEMENT.finditer(text):
        start = match.end()
        depth, split, i = 1, start, start
        while i < len(text) and depth:
            c = text[i]
            if c in OPEN:
                depth += 1
            elif c in CLOSE:
                depth -= 1
            elif c == ";" and depth == 1:
                # An initialiser ends here; what follows is the condition.
                split = i + 1
            i += 1
        yield match.start(), text[split:i - 1]


def faults(text):
    """The 1-based lines of the conditions in `text` that await."""
    text = NOISE.sub(blank, text)
    return [text.count("\n", 0, offset) + 1
            for offset, condition in conditions(text) if AWAIT.search(condition)]


# (snippet, whether it awaits inside a condition)
CASES = [
    ("if (co_await step()) co_return 1;", True),
    ("if (!co_await step(unit, error)) co_return FALSE;", True),
    ("if (const auto ok = co_await step(); !ok) co_return FALSE;", False),
    ("if (const auto ok = co_await step(); !ok || co_await other()) {}", True),
    ("while (co_await next()) {}", True),
    ("do { } while (!(co_await next()));", True),
    ("switch (co_await mode()) { default: break; }", True),
    ("switch (auto m = co_await mode(); m) { default: break; }", False),
    ("if constexpr (sizeof(int) > 2) x = co_await a();", False),
    ("else if (f(g(co_await a()), 1)) {}", True),
    ("const gboolean done = co_await step();\nif (!done) co_return FALSE;", False),
    ("co_return (co_await exchange()) != nullptr;", False),
    ("// if (co_await step())\n/* while (co_await x) */", False),
    ('g_message("if (co_await x)");', False),
    ("if (ready)\n  co_return co_await step();", False),
]


def run_cases():
    wrong = [(snippet, expected) for snippet, expected in CASES
             if bool(faults(snippet)) != expected]
    for snippet, expected in wrong:
        print(f"{'missed' if expected else 'wrongly flagged'}: {snippet}")
    return 1 if wrong else 0


def main():
    if sys.argv[1:] == ["--cases"]:
        return run_cases()
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tree = pathlib.Path(sys.argv[1])
    found = 0
    for path in sorted(tree.rglob("*")):
        parts = path.relative_to(tree).parts
        if any(p.startswith((".", "build")) for p in parts[:-1]):
            continue
        if path.suffix not in SOURCES or not path.is_file():
            continue
        for line in faults(path.read_text(errors="replace")):
            print(f"{path.relative_to(tree)}:{line}: co_await inside a condition; "
                  "await it in the if-initialiser or a variable first")
            found += 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
