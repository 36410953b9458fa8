#!/usr/bin/python3
"""Shows the build keeps the toolkit, the engine and the media library out of the rules.

usage: check-toolkit-headers.py BUILD_DIR [SOURCE_ROOT]

For every target of the build outside the TOOLKIT line of tools/include-rules.txt, a file that
includes one header of GTK, gtkmm, GLib, GIO, WebKit, GStreamer or libsoup is compiled with that
target's own command line (compile_commands.json): each must fail because the header is not
found. A file that includes a header of the target's own folder must compile with the same
command line, so a broken command cannot pass for a refusal. Where the build has the toolkit
(ZELMORA_GTK), each header must be seen by one of the toolkit's own targets at least: the headers
are installed, and only the include paths keep them from the rest. Prints one line per fault and exits 1; exits 0 when the line holds.
"""

import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

PLANTED = ["gtk/gtk.h", "gtkmm.h", "glib.h", "gio/gio.h", "webkit2/webkit2.h", "gst/gst.h",
           "libsoup/soup.h"]
TARGET = re.compile(r"CMakeFiles/([^/]+)\.dir/")


def toolkit_places(root):
    with open(os.path.join(root, "tools", "include-rules.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if line.startswith("TOOLKIT:"):
                return set(line.partition(":")[2].split())
    sys.exit("tools/include-rules.txt has no TOOLKIT rule")


def targets(build, root):
    """One compile command per target whose sources lie in the source tree: (target, folder,
    arguments without the output and the source)."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        commands = json.load(f)
    seen = {}
    for c in commands:
        source = os.path.relpath(c["file"], root)
        if source.startswith("..") or source.startswith("build"):
            continue
        args = shlex.split(c["command"])
        output = args[args.index("-o") + 1]
        m = TARGET.search(output)
        if not m or m.group(1) in seen:
            continue
        kept, skip = [], False
        for i, a in enumerate(args):
            if skip:
                skip = False
            elif a in ("-o", "-c"):
                skip = True
            elif a != c["file"]:
                kept.append(a)
        seen[m.group(1)] = (source, c["directory"], kept)
    return seen


def compiles(directory, args, text, workdir):
    fd, path = tempfile.mkstemp(suffix=".cpp", dir=workdir)
    with os.fdopen(fd, "w") as f:
        f.write(text)
    done = subprocess.run(args + ["-fsyntax-only", path], cwd=directory, capture_output=True,
                          text=True)
    os.unlink(path)
    return done.returncode == 0, done.stderr


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(argv[1])
    root = os.path.abspath(argv[2] if len(argv) > 2 else os.path.join(os.path.dirname(__file__), ".."))
    toolkit = toolkit_places(root)
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        with_toolkit = re.search(r"^ZELMORA_GTK:BOOL=(ON|TRUE|1)$", f.read(), re.M) is not None
    jobs = []  # (target, what, directory, args, text, must compile; None: seen by one at least)
    rules, seers = 0, 0
    for target, (source, directory, args) in sorted(targets(build, root).items()):
        folder = os.path.dirname(source)
        if source in toolkit or folder in toolkit:
            seers += 1
            if with_toolkit:
                for header in PLANTED:
                    jobs.append((target, f"<{header}>", directory, args,
                                 f"#include <{header}>\n", None))
            continue
        rules += 1
        own = sorted(n for n in os.listdir(os.path.join(root, folder)) if n.endswith(".h"))
        control = "#include <string>\n" + (f'#include "{folder}/{own[0]}"\n' if own else "")
        jobs.append((target, "its own header", directory, args, control, True))
        for header in PLANTED:
            jobs.append((target, f"<{header}> refused", directory, args,
                         f"#include <{header}>\n", False))
    faults = []
    seen = set()
    with tempfile.TemporaryDirectory() as workdir, \
            concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        results = pool.map(lambda j: compiles(j[2], j[3], j[4], workdir), jobs)
        for (target, what, _, _, _, wanted), (ok, errors) in zip(jobs, results):
            if wanted is None:
                if ok:
                    seen.add(what)
            elif wanted and not ok:
                faults.append(f"{target}: {what}: does not compile: {errors.strip()[:300]}")
            elif not wanted and ok:
                faults.append(f"{target}: {what}: compiles, the header is seen")
            elif not wanted and "No such file or directory" not in errors:
                faults.append(f"{target}: {what}: fails for another reason: {errors.strip()[:300]}")
    if with_toolkit:
        for header in PLANTED:
            if f"<{header}>" not in seen:
                faults.append(f"<{header}>: no target of the toolkit sees it: is it installed?")
    for fault in faults:
        print(fault)
    print(f"{rules} targets without the toolkit, {seers} with it, {len(jobs)} files compiled",
          file=sys.stderr)
    if rules == 0:
        print("no target without the toolkit was found", file=sys.stderr)
        return 1
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
