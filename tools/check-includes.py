#!/usr/bin/python3
"""Fails when a quoted #include crosses the layers that tools/include-rules.txt allows.

usage: check-includes.py [SOURCE_ROOT [RULES_FILE]]
Prints one line per include that breaks a rule ("file:line: ...") and exits 1; exits 0 when
every include keeps to the rules. A folder with C++ files and no rule is an error too, so a new
folder gets its place in the layers before it gets code.
"""

import os
import re
import sys

SKIP = {".git", "node_modules"}
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')
# A header of the toolkit, the engine or the media library (GTK, GDK, GLib, GIO, WebKit,
# JavaScriptCore, GStreamer, libsoup, cairo, pango, sigc++ and their C++ bindings): only the
# files the rule named TOOLKIT lists may include one.
TOOLKIT_INCLUDE = re.compile(
    r'^\s*#\s*include\s*<((?:gtk|gdk|glib|gio|gobject|webkit2|jsc|gst|libsoup|cairo|pango|atk|'
    r'sigc\+\+)(?:mm)?[-/.][^>]*)>')
TOOLKIT = "TOOLKIT"


def read_rules(path):
    rules = {}
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            where, sep, allowed = line.partition(":")
            if not sep or not where.strip():
                sys.exit(f"{path}:{number}: not a rule: {line!r}")
            rules[where.strip()] = set(allowed.split())
    return rules


def sources(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        # Build trees sit in the source root (build/, build-asan/ ...).
        dirs[:] = sorted(d for d in dirs
                         if d not in SKIP and not (rel == "." and d.startswith("build")))
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.normpath(os.path.join(rel, name))


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    rules_path = argv[2] if len(argv) > 2 else os.path.join(root, "tools", "include-rules.txt")
    rules = read_rules(rules_path)
    toolkit = rules.pop(TOOLKIT, set())
    faults = []
    for path in sources(root):
        folder = os.path.dirname(path)
        sees_toolkit = path in toolkit or folder in toolkit
        allowed = rules.get(path, rules.get(folder))
        if allowed is None:
            faults.append(f"{path}: the folder {folder or '.'} has no rule in {rules_path}")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                t = TOOLKIT_INCLUDE.match(line)
                if t and not sees_toolkit:
                    faults.append(f"{path}:{number}: includes <{t.group(1)}>: {folder or '.'} may "
                                  f"include no header of the toolkit, the engine or the media "
                                  f"library ({TOOLKIT} in {rules_path})")
                    continue
                m = INCLUDE.match(line)
                if not m:
                    continue
                included = m.group(1)
                # A bare name is the including file's neighbour (or a generated header).
                target = os.path.dirname(included) if "/" in included else folder
                if target == folder or target in allowed:
                    continue
                faults.append(f"{path}:{number}: includes \"{included}\": {folder} may include "
                              f"only {' '.join(sorted(allowed | {folder}))}")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) break the layers", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
