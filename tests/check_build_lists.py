#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""Every source file is named in a CMakeLists.txt, and no CMake file globs.

Usage: check_build_lists.py <source tree>
       check_build_lists.py --cases     (the checker's own cases)

A source is a .c, .cpp, .h, .hpp or .h.in file of the folders that build
(include, common, src, sim, tools, examples, bench, tests), or any file of
examples/, which are installed. A CMakeLists.txt names a file by its path from
the CMakeLists.txt's own folder, or from ${CMAKE_CURRENT_SOURCE_DIR},
${PROJECT_SOURCE_DIR} or ${CMAKE_SOURCE_DIR}; a name in a comment does not
count. A file that none names is a file that nothing builds or installs, and
a file(GLOB) in a CMakeLists.txt or cmake/*.cmake would hide that again.
"""
import pathlib
import re
import sys
import tempfile

FOLDERS = ("include", "common", "src", "sim", "tools", "examples", "bench", "tests")
SOURCE = re.compile(r"\.(c|cpp|h|hpp|h\.in)$")
ROOTS = ("${CMAKE_CURRENT_SOURCE_DIR}/", "${PROJECT_SOURCE_DIR}/", "${CMAKE_SOURCE_DIR}/")
GLOB = re.compile(r"\bfile\s*\(\s*GLOB(_RECURSE)?\b", re.I)


def code_lines(text):
    """The lines of a CMake file without their comments (a # outside quotes)."""
    for line in text.split("\n"):
        out, quoted, escaped = [], False, False
        for ch in line:
            if escaped:
                escaped = False
            elif ch == "\\":
                escaped = True
            elif ch == '"':
                quoted = not quoted
            elif ch == "#" and not quoted:
                break
            out.append(ch)
        yield "".join(out)


def ignored(path, tree):
    """Build directories and the repository itself are not the tree's sources."""
    first = path.relative_to(tree).parts[0]
    return first.startswith("build") or first.startswith(".")


def named_files(tree):
    """Every file that some CMakeLists.txt of the tree names, as a tree path."""
    named = set()
    for lists in tree.rglob("CMakeLists.txt"):
        if ignored(lists, tree):
            continue
        for line in code_lines(lists.read_text()):
            for token in re.split(r"[\s()]+", line):
                token = token.strip('"')
                base = lists.parent
                for root in ROOTS:
                    if token.startswith(root):
                        token = token[len(root):]
                        base = lists.parent if root == ROOTS[0] else tree
                if not token or "$" in token or "<" in token:
                    continue
                path = (base / token).resolve()
                if path.is_file():
                    named.add(path)
    return named


def problems(tree):
    tree = tree.resolve()
    found = []
    named = named_files(tree)
    for folder in FOLDERS:
        for path in sorted((tree / folder).rglob("*")):
            if not path.is_file() or path.name == "CMakeLists.txt" or ignored(path, tree):
                continue
            if folder != "examples" and not SOURCE.search(path.name):
                continue
            if path.resolve() not in named:
                found.append(f"{path.relative_to(tree)}: named in no CMakeLists.txt, so "
                             "nothing builds or installs it")
    cmake_files = [p for p in tree.rglob("CMakeLists.txt") if not ignored(p, tree)]
    cmake_files += list(tree.glob("cmake/*.cmake"))
    for path in sorted(cmake_files):
        for number, line in enumerate(code_lines(path.read_text()), 1):
            if GLOB.search(line):
                found.append(f"{path.relative_to(tree)}:{number}: file(GLOB): name the files")
    return found


# The cases: a small tree, and what the check must say of it (nothing more).
CASE_FILES = {
    "CMakeLists.txt": "set(H ${PROJECT_SOURCE_DIR}/include/x.h)\n"
                      "add_subdirectory(src) # src/forgotten.cpp in a comment\n",
    "include/x.h": "",
    "include/x_version.h.in": "",
    "src/CMakeLists.txt": 'add_library(x a.cpp "b.h"\n  ${CMAKE_CURRENT_SOURCE_DIR}/c.cpp)\n'
                          'set(M "not # a comment" d.cpp) # forgotten.cpp\n',
    "src/a.cpp": "", "src/b.h": "", "src/c.cpp": "", "src/d.cpp": "",
    "src/forgotten.cpp": "",
    "src/liboptics.symbols": "",
    "tests/consumers/cmake/CMakeLists.txt": "add_executable(p ../p.c)\n",
    "tests/consumers/p.c": "",
    "tests/new_test.cpp": "",
    "examples/CMakeLists.txt": "install(FILES run.py DESTINATION x)\n",
    "examples/run.py": "", "examples/notes.txt": "",
    "cmake/More.cmake": "# file(GLOB old *.cpp) was here\nfile(GLOB S CONFIGURE_DEPENDS *.cpp)\n",
    "sim/CMakeLists.txt": "FILE( GLOB_RECURSE M *_members.cpp)\n",
    "build/generated.cpp": "",
}
CASE_EXPECTED = [
    "include/x_version.h.in: named in no CMakeLists.txt, so nothing builds or installs it",
    "src/forgotten.cpp: named in no CMakeLists.txt, so nothing builds or installs it",
    "examples/notes.txt: named in no CMakeLists.txt, so nothing builds or installs it",
    "tests/new_test.cpp: named in no CMakeLists.txt, so nothing builds or installs it",
    "cmake/More.cmake:2: file(GLOB): name the files",
    "sim/CMakeLists.txt:1: file(GLOB): name the files",
]


def cases():
    with tempfile.TemporaryDirectory() as work:
        tree = pathlib.Path(work)
        for name, text in CASE_FILES.items():
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            (tree / name).write_text(text)
        got = problems(tree)
    if sorted(got) != sorted(CASE_EXPECTED):
        print("the check's cases give:\n  " + "\n  ".join(got) +
              "\nwhere they should give:\n  " + "\n  ".join(CASE_EXPECTED))
        return 1
    print(f"{len(CASE_EXPECTED)} planted faults found, and nothing else")
    return 0


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    if sys.argv[1] == "--cases":
        return cases()
    found = problems(pathlib.Path(sys.argv[1]))
    for line in found:
        print(line)
    if found:
        return 1
    print("every source file is named in a CMakeLists.txt, and none globs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
