#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Every test of a build gets every variable of the build's test environment.

check_environment.py CTEST BUILD_DIR reads the variables from
BUILD_DIR/test_environment.txt and ctest's own listing of the tests, and
names each test that lacks one.
"""
import json
import subprocess
import sys


def main(ctest, build_dir):
    with open(f"{build_dir}/test_environment.txt", encoding="utf-8") as f:
        wanted = [line for line in f.read().splitlines() if line]
    listing = subprocess.run([ctest, "--test-dir", build_dir, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    if not wanted or not tests:
        print(f"nothing to check: {len(wanted)} variables, {len(tests)} tests")
        return 1
    lacking = {}
    for test in tests:
        environment = next((p["value"] for p in test.get("properties", [])
                            if p["name"] == "ENVIRONMENT"), [])
        # A test may set a variable again after the build's value (it wins).
        missing = [v for v in wanted if v not in environment]
        if missing:
            lacking[test["name"]] = missing
    for name, missing in sorted(lacking.items())[:20]:
        print(f"{name} lacks {' '.join(missing)}")
    if lacking:
        print(f"{len(lacking)} of {len(tests)} tests lack variables of the build")
        return 1
    print(f"{len(tests)} tests, each with the build's {len(wanted)} variables")
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
