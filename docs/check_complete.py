#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Fails when anything of the GIR has no documentation: a type, a record
field, an enumeration member, a constant, a function, its parameters and its
return value (unless skipped), or the version that brought a symbol (its
Since: line). gi-docgen's check leaves record fields out."""

import sys
import xml.etree.ElementTree as ET

CORE = "{http://www.gtk.org/introspection/core/1.0}"


def has_doc(element):
    return element.find(f"{CORE}doc") is not None


def missing(namespace):
    for kind in ("record", "enumeration", "bitfield", "constant", "function", "alias"):
        for item in namespace.iter(f"{CORE}{kind}"):
            name = item.get("name")
            if not has_doc(item):
                yield f"{kind} {name}"
            if item.get("version") is None:
                yield f"version of {kind} {name} (no Since: line)"
            for child in ("field", "member"):
                for part in item.findall(f"{CORE}{child}"):
                    if not has_doc(part):
                        yield f"{child} {name}.{part.get('name')}"
            for parameter in item.iter(f"{CORE}parameter"):
                if not has_doc(parameter):
                    yield f"parameter {parameter.get('name')} of {name}"
            value = item.find(f"{CORE}return-value")
            if (value is not None and value.get("skip") != "1" and not has_doc(value)
                    and value.find(f"{CORE}type").get("name") != "none"):
                yield f"return value of {name}"


def main(path):
    namespace = ET.parse(path).getroot().find(f"{CORE}namespace")
    gaps = list(missing(namespace))
    for gap in gaps:
        print(f"{path}: undocumented {gap}", file=sys.stderr)
    return 1 if gaps else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
