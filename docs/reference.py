#!/usr/bin/env python3
# SPDX-License-Identifier: LGPL-2.1-or-later
"""The reference's own steps around gi-docgen.

reference.py theme GIDOCGEN_THEME_DIR OUT_DIR
    gi-docgen's theme, copied with the changes below: the error argument's
    text says what the library demands (the location is not NULL and holds
    no error, or an assertion fails), and the index shows no empty Website
    or Source field. A template that no longer reads as expected fails here.
reference.py finish DOCS_DIR BOOK GIR
    Removes the class hierarchy page, and its entry in the Devhelp index, when
    the namespace has no classes; names the Devhelp index BOOK.devhelp2, the
    name Devhelp looks for in a directory named BOOK.
reference.py check DOCS_DIR BOOK
    Fails when a generated page says otherwise than the library does.
"""

import os
import re
import shutil
import sys
import xml.etree.ElementTree as ET

GIR_CORE = "{http://www.gtk.org/introspection/core/1.0}"
DEVHELP = "{http://www.devhelp.net/book}"

# What the library demands of every error location (OPTICS_ASSERT_ERROR_LOCATION).
ERROR_LOCATION_ROWS = (
    "<tr><td>The argument must not be <code>NULL</code>, and <code>*error</code> must be "
    "<code>NULL</code>: a <code>NULL</code> location, or one that holds an error already, "
    "fails an assertion.</td></tr>")
GIDOCGEN_ERROR_ROWS = re.compile(
    r"<tr><td>The argument can be <code>NULL</code>\.</td></tr>\s*"
    r"<tr><td>If the return location is not <code>NULL</code>, then you must initialize it "
    r"to a <code>NULL</code> <code>GError\*</code>\.</td></tr>")
ASSERTION_TEXT = "fails an assertion"

# Rows of the index that stay out when the project file leaves them empty.
OPTIONAL_ROWS = {
    "website_url": re.compile(r"[ \t]*<tr><td><em>Website</em></td>.*?</tr>\n"),
    "browse_url": re.compile(r"[ \t]*<tr><td><em>Source</em></td>.*?</tr>\n"),
}

HIERARCHY_PAGE = "classes_hierarchy.html"


def fail(message):
    print(f"reference: {message}", file=sys.stderr)
    sys.exit(1)


def replace_once(text, pattern, replacement, where):
    make = replacement if callable(replacement) else (lambda _: replacement)
    new, count = pattern.subn(make, text)
    if count == 0:
        fail(f"gi-docgen's {where} no longer has what the theme replaces ({pattern.pattern[:60]}...)")
    return new


def theme(source, out):
    if os.path.exists(out):
        shutil.rmtree(out)
    shutil.copytree(source, out)
    # Every symbol of the namespace is a function; a page of another kind
    # with an error argument fails the check below.
    path = os.path.join(out, "function.html")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    text = replace_once(text, GIDOCGEN_ERROR_ROWS, ERROR_LOCATION_ROWS, "function.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    path = os.path.join(out, "namespace.html")
    with open(path, encoding="utf-8") as f:
        text = f.read()
    for key, row in OPTIONAL_ROWS.items():
        text = replace_once(text, row,
                            lambda m, key=key: f"{{% if CONFIG.{key} %}}{m.group(0)}{{% endif %}}\n",
                            "namespace.html")
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def has_classes(gir):
    namespace = ET.parse(gir).getroot().find(f"{GIR_CORE}namespace")
    return namespace.find(f"{GIR_CORE}class") is not None


def devhelp_file(docs):
    books = [name for name in os.listdir(docs) if name.endswith(".devhelp2")]
    if len(books) != 1:
        fail(f"{docs} holds {len(books)} Devhelp indices, not one")
    return os.path.join(docs, books[0])


def finish(docs, book, gir):
    index = devhelp_file(docs)
    ET.register_namespace("", DEVHELP[1:-1])
    tree = ET.parse(index)
    if not has_classes(gir):
        os.remove(os.path.join(docs, HIERARCHY_PAGE))
        chapters = tree.getroot().find(f"{DEVHELP}chapters")
        for sub in chapters.findall(f"{DEVHELP}sub"):
            if sub.get("link") == HIERARCHY_PAGE:
                chapters.remove(sub)
        page = os.path.join(docs, "index.html")
        with open(page, encoding="utf-8") as f:
            text = f.read()
        text = replace_once(text, re.compile(r'[ \t]*<li><a href="classes_hierarchy\.html">.*?</li>\n'),
                            "", "index.html")
        with open(page, "w", encoding="utf-8") as f:
            f.write(text)
    os.remove(index)
    tree.write(os.path.join(docs, f"{book}.devhelp2"), encoding="UTF-8", xml_declaration=True)


def local_links(text):
    for target in re.findall(r'href="([^"#:]*)(?:#[^"]*)?"', text):
        if target:
            yield target


def check(docs, book):
    faults = []
    pages = sorted(name for name in os.listdir(docs) if name.endswith(".html"))
    error_blocks = 0
    for name in pages:
        with open(os.path.join(docs, name), encoding="utf-8") as f:
            text = f.read()
        # The error argument, wherever a page documents one.
        for block in re.findall(r'<dt class="arg-name"><code>error</code></dt>(.*?)</dd>', text, re.S):
            error_blocks += 1
            if "can be <code>NULL</code>" in block or ASSERTION_TEXT not in block:
                faults.append(f"{name}: the error argument is not described as the library has it")
        if "passes every range check" in text:
            faults.append(f"{name}: says that a value that is not a number passes the range checks")
        for target in local_links(text):
            if not os.path.exists(os.path.join(docs, target)):
                faults.append(f"{name}: links to {target}, which is not there")
    if error_blocks == 0:
        faults.append("no page documents an error argument")
    with open(os.path.join(docs, "index.html"), encoding="utf-8") as f:
        index = f.read()
    for field in re.findall(r'<tr><td><em>([^<]*)</em></td><td>\s*(?:<a href="" class="external">'
                            r'\s*</a>)?\s*</td></tr>', index):
        faults.append(f"index.html: the field {field} is empty")
    if "<em>License</em></td><td>LGPL-2.1-or-later</td>" not in index:
        faults.append("index.html: the licence is not LGPL-2.1-or-later")
    if os.path.exists(os.path.join(docs, HIERARCHY_PAGE)) and "class." not in open(
            os.path.join(docs, HIERARCHY_PAGE), encoding="utf-8").read():
        faults.append(f"{HIERARCHY_PAGE}: a page without a class")
    index_file = os.path.join(docs, f"{book}.devhelp2")
    if not os.path.exists(index_file):
        faults.append(f"no Devhelp index {book}.devhelp2")
    else:
        for element in ET.parse(index_file).iter():
            link = element.get("link")
            if link and not os.path.exists(os.path.join(docs, link.split("#")[0])):
                faults.append(f"{book}.devhelp2: links to {link}, which is not there")
    for fault in faults:
        print(f"reference: {fault}", file=sys.stderr)
    print(f"reference: {len(pages)} pages, {error_blocks} error arguments checked")
    return 1 if faults else 0


def main(argv):
    if len(argv) == 4 and argv[1] == "theme":
        theme(argv[2], argv[3])
    elif len(argv) == 5 and argv[1] == "finish":
        finish(argv[2], argv[3], argv[4])
    elif len(argv) == 4 and argv[1] == "check":
        return check(argv[2], argv[3])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
