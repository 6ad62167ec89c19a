#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Every exported name is declared exactly once, in an installed header.

Usage: check_declarations.py <source tree> <symbols file>

Reads every OPTICS_API declaration of the headers under include/ and src/,
and fails when a name is declared in two places, when a declaration stands
in a header of src/ (the internal headers include the installed one of their
layer instead), or when a name of the symbols file has no declaration.
"""
import pathlib
import re
import sys

# The name declared by one statement: before its parameter list, or before
# the closing ';' of a variable.
DECLARATION = re.compile(r"\bOPTICS_API\b([^;{}()]*?)\b(\w+)\s*(?:\(|;)", re.S)
COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)


def declarations(header):
    text = COMMENT.sub(" ", header.read_text())
    # The macro's own definition is no declaration.
    text = re.sub(r"^\s*#.*$", " ", text, flags=re.M)
    return [m.group(2) for m in DECLARATION.finditer(text)]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    tree = pathlib.Path(sys.argv[1])
    # Lines that begin with "#" are comments (the licence line).
    exported = {line.strip() for line in open(sys.argv[2])
                if line.strip() and not line.startswith("#")}
    places = {}
    for header in sorted(list(tree.glob("include/**/*.h")) + list(tree.glob("src/**/*.h"))):
        for name in declarations(header):
            places.setdefault(name, []).append(header.relative_to(tree).as_posix())

    problems = []
    for name, where in sorted(places.items()):
        if len(where) > 1:
            problems.append(f"{name} is declared {len(where)} times: {', '.join(where)}")
        for path in where:
            if path.startswith("src/"):
                problems.append(f"{name} is declared in {path}; exported names belong in include/")
        if name not in exported:
            problems.append(f"{name} is declared exported in {where[0]} but not in the symbols file")
    for name in sorted(exported - places.keys()):
        problems.append(f"{name} is exported but declared in no header")
    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(places)} exported names, each declared once in include/")
    return 0


if __name__ == "__main__":
    sys.exit(main())
