#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The list of the public functions and include/optics.h agree.

Usage: check_public_list.py <source tree>

Every row of common/public_functions.h is declared in optics.h three ways
(optics_X, optics_X_async, optics_X_finish), with the row's arguments and
out-pointers under the same names, spelled with the same types and in the
same order, and every function of optics.h, and of the shared types'
optics/types.h that it includes, but the error quark belongs to a row.
The compiler sees the types but not how they are spelled (which the
exported ABI records) nor the names, which alone tell two swapped
out-pointers of one type apart.
"""
import pathlib
import re
import sys

COMMENT = re.compile(r"/\*.*?\*/|//[^\n]*", re.S)
DECLARATION = re.compile(r"\bOPTICS_API\b[^;{}()]*?\b(optics_\w+)\s*\(([^)]*)\)\s*;", re.S)
ROW = re.compile(r"\bX\((\w+),\s*\(((?:\([^()]*\)|[^()])*)\),\s*\(((?:\([^()]*\)|[^()])*)\)\)")
ELEMENT = re.compile(r"\(([^(),]+),\s*(\w+)\)")
# Public functions that are no operation, so no row.
NOT_LISTED = {"optics_error_quark"}


def fold(spelling):
    """A type's spacing folded: "GError * *" is "GError **"."""
    return re.sub(r"\s*(\*+)", r" \1", re.sub(r"\*\s+(?=\*)", "*", " ".join(spelling.split())))


def spelled(parameter):
    """A C parameter as (type, name)."""
    m = re.match(r"(.*?)\s*(\w+)$", " ".join(parameter.split()))
    return (fold(m.group(1)), m.group(2))


def parameters(text):
    """The parameters of a C parameter list, "void" being none."""
    return [spelled(p) for p in text.split(",") if p.strip() and p.strip() != "void"]


def elements(text, pointer):
    """A row's list of (type, name), out-values as the pointers the C functions take."""
    return [(fold(t + (" *" if pointer else "")), n) for t, n in ELEMENT.findall(text)]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    tree = pathlib.Path(sys.argv[1])
    declared, where = {}, {}
    for header in ("include/optics/types.h", "include/optics.h"):
        text = COMMENT.sub(" ", (tree / header).read_text())
        for m in DECLARATION.finditer(text):
            declared[m.group(1)] = parameters(m.group(2))
            where[m.group(1)] = pathlib.Path(header).name
    listing = (tree / "common/public_functions.h").read_text().replace("\\\n", " ")
    rows = [(m.group(1), elements(m.group(2), False), elements(m.group(3), True))
            for m in ROW.finditer(listing)]

    problems = []
    if not rows:
        problems.append("common/public_functions.h has no rows")
    covered = set(NOT_LISTED)
    for f, inputs, outputs in rows:
        # The unit leads under whatever name; the rest must read as the row.
        error = [("GError **", "error")]
        shapes = {
            f"optics_{f}": (1, inputs + outputs + error),
            f"optics_{f}_async": (1, inputs + [("GCancellable *", "cancellable"),
                                               ("GAsyncReadyCallback", "callback"),
                                               ("gpointer", "user_data")]),
            f"optics_{f}_finish": (1, outputs + error),
        }
        for name, (skip, wanted) in shapes.items():
            covered.add(name)
            if name not in declared:
                problems.append(f"{name} (row {f}) is not declared in optics.h or optics/types.h")
                continue
            got = declared[name][skip:]
            if got != wanted:
                def show(ps):
                    return ", ".join(f"{t} {n}" for t, n in ps)
                problems.append(f"{name}: {where[name]} has ({show(got)}) where the row gives "
                                f"({show(wanted)})")
    for name in sorted(declared.keys() - covered):
        problems.append(f"{name} is declared in {where[name]} but has no row in common/public_functions.h")

    for p in problems:
        print(p)
    if problems:
        return 1
    print(f"{len(rows)} rows of common/public_functions.h agree with optics.h "
          f"({len(declared)} functions)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
