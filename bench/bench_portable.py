#!/usr/bin/python3
"""The portable folder (build/portable) beside the program folder (build/dist) on the same page:
time from starting the process until the page covers the screen, interleaved, medians; then the
portable folder's size on disk and packed, and its ten largest files. Figures, not pass/fail.

Cold: a fresh HOME and a fresh copy of the folder for every start (a learner's first start
after unpacking it: fontconfig finds no cache of its own for the folder's CJK fonts at that path,
even where, as root, it keeps its caches in /var/cache/fontconfig; the entries made there for
the copies are removed at the end). Warm: one HOME and one copy per side, filled by a first
unmeasured start. Cold and warm starts alternate, so a change of the machine's load falls on
both. Two figures each: the time until the page covers the screen, and the program's own
timeline to its first draw of the page (G_MESSAGES_DEBUG=zelmora), which leaves out the process
start before main() and the screenshots' polling.
With a session bus, as on a desktop, so the engine's sandbox is on where bubblewrap is
installed (ZELMORA_BENCH_NO_BUS=1: without one, the sandbox off).

Then, where the Debian 13 desktop root of the e2e tests is (tools/portable/desktop-root.sh), the
portable folder inside it the same way, as an ordinary user with the root's own session bus and
the engine's sandbox on: there fontconfig keeps its caches in the user's HOME, and the root's
fontconfig (newer than the folder's) serves."""

import datetime
import hashlib
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

RUNS = int(os.environ.get("ZELMORA_BENCH_RUNS", "5"))
COLOUR = (140, 60, 30)
PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
        '<body style="margin:0;background:rgb(140,60,30)"></body></html>')
BINARY = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(harness.SOURCE_DIR, "build")


def folder_copy(src, dest, one_txt):
    """src hard-linked (or copied) to dest, its 1.txt replaced, never written through a link."""
    if subprocess.run(["cp", "-al", src, dest], capture_output=True).returncode != 0:
        shutil.rmtree(dest, ignore_errors=True)
        shutil.copytree(src, dest, symlinks=True)
    os.unlink(os.path.join(dest, "1.txt"))
    with open(os.path.join(dest, "1.txt"), "w") as f:
        f.write(one_txt)
    return dest


def fontconfig_cache_entries(folder):
    """The files fontconfig's system cache folder would hold for folder's own fonts (named by
    the MD5 of the font folder's path)."""
    name = hashlib.md5(os.path.join(folder, "share", "fonts").encode()).hexdigest()
    return [os.path.join("/var/cache/fontconfig", name + suffix) for suffix in ("-le64.cache-8", "-le64.cache-9")]


def first_draw(proc, started):
    """(seconds from `started`, the wall clock when the process was asked for, to the program's
    first draw of the page, read from its debug line's clock; milliseconds of the program's own
    timeline to it, which begins when its process was made: the launcher's included, a wrapper
    such as dbus-run-session not)."""
    m = re.search(r"(\d\d):(\d\d):(\d\d\.\d+): start-up\s+([\d.]+) ms: first draw", proc.stdout())
    if not m:
        return float("nan"), float("nan")
    at = int(m.group(1)) * 3600 + int(m.group(2)) * 60 + float(m.group(3))
    day = datetime.datetime.fromtimestamp(started)
    since_midnight = day.hour * 3600 + day.minute * 60 + day.second + day.microsecond / 1e6
    return (at - since_midnight) % 86400, float(m.group(4))


def measure(s, sides, runs):
    """sides {name: start}, each start() -> Proc; every side once a round, runs rounds; medians
    of (seconds to covered, seconds to the first draw, milliseconds of the program's timeline to
    it). Covered is polled by screenshots, some 0.1 s each under load: its figures fall into
    bands that far apart; the first draw is read to the millisecond."""
    found = {name: [] for name in sides}
    for i in range(runs):
        for name, start in sides.items():
            getattr(start, "prepare", lambda: None)()  # outside the time measured
            wall, t0 = time.time(), time.monotonic()
            proc = start()
            t = common.time_until_covered(s, COLOUR, t0, timeout=120)
            time.sleep(1.0)
            proc.stop()
            found[name].append((t, *first_draw(proc, wall)))
            print(f"  run {i + 1} {name}: covered {t:.3f} s, first draw {found[name][-1][1]:.3f} s "
                  f"({found[name][-1][2]:.0f} ms on the program's clock)", flush=True)
            harness.wait_until(lambda: harness.fraction_near(s.screenshot(), COLOUR) < 0.5, timeout=30)
    return {name: tuple(statistics.median(r[k] for r in v) for k in range(3)) for name, v in found.items()}


def report(title, medians, pairs):
    print(title)
    for cold, warm in pairs:
        for name in (cold, warm):
            t, d, ms = medians[name]
            print(f"  {name:>14}: covered {t:.3f} s, first draw {d:.3f} s ({ms:.0f} ms on the program's clock)")
        (ct, cd, cms), (wt, wd, wms) = medians[cold], medians[warm]
        print(f"  {cold} / {warm}: {ct / wt:.2f}x covered, {cd / wd:.2f}x first draw ({cms / wms:.2f}x on its clock)")
    print(f"  load average {' '.join('%.2f' % x for x in os.getloadavg())}", flush=True)


def in_desktop_root(s, portable, runs):
    """The folder in the Debian 13 desktop root, cold against warm, alternating."""
    sys.path.insert(0, os.path.join(harness.SOURCE_DIR, "tests", "e2e"))
    import test_portable  # noqa: E402  (its Sandbox runs the folder inside a root)

    class Test:
        session = s
    page = "\\页.html"

    def copy(name):
        d = os.path.join(s.tmp, "root-" + name, "zelmora")
        os.makedirs(os.path.dirname(d))
        folder_copy(portable, d, page)
        with open(os.path.join(d, "页.html"), "w") as f:
            f.write(PAGE)
        return d

    def side(cold):
        fresh = {}

        def prepare():
            n = len(os.listdir(s.tmp))
            fresh["box"] = box = test_portable.Sandbox(
                Test, copy(f"cold-{n}") if cold else warm_dir, "/home/学生/桌面/教程/zelmora", read_only=True,
                root=test_portable.DESKTOP_ROOT, uid=1000, machines_proc=True, own_bus=True)
            box.home = os.path.join(s.tmp, f"root-home-{n}" if cold else "root-home-warm")
            os.makedirs(box.home, exist_ok=True)

        def start():
            options, command = fresh["box"].argv()
            return s.start("in-root", options + command)
        start.prepare = prepare
        return start

    warm_dir = copy("warm")
    sides = {"root cold": side(True), "root warm": side(False)}
    measure(s, {"root warm": sides["root warm"]}, 1)  # fills the warm HOME
    return measure(s, sides, runs)


def sizes(portable):
    files = []
    total = 0
    for root, dirs, names in os.walk(portable):
        for n in names:
            p = os.path.join(root, n)
            if os.path.islink(p):
                continue
            size = os.path.getsize(p)
            total += size
            files.append((size, os.path.relpath(p, portable)))
    with tempfile.TemporaryDirectory() as tmp:
        packed = os.path.join(tmp, "portable.tar.xz")
        subprocess.run(f"tar -C {os.path.dirname(portable)!r} "
                       f"-cf - {os.path.basename(portable)!r} | xz -T0 -6 > {packed!r}",
                       shell=True, check=True)
        packed_size = os.path.getsize(packed)
    return total, packed_size, sorted(files, reverse=True)[:10]


def main():
    portable = os.path.join(BINARY, "portable")
    dist = os.environ.get("ZELMORA_DIST") or os.path.join(BINARY, "dist")
    if not os.access(os.path.join(portable, "zelmora-bin"), os.X_OK):
        print(f"no portable folder at {portable}: run `make dist`")
        return 1
    bus = os.environ.get("ZELMORA_BENCH_NO_BUS") != "1"
    with harness.Session("bench_portable", size=(1024, 768, 24), wm=True, dbus=bus) as s:
        s.server.route("/start", PAGE)
        url = s.server.url("/start")
        p_dir = folder_copy(portable, os.path.join(s.tmp, "portable"), url)
        d_dir = folder_copy(dist, os.path.join(s.tmp, "dist"), url)

        copies = []

        def side(folder, env=None, source=None):
            # Cold (no env given): a fresh HOME and folder copy, made before each start.
            fresh = {}

            def prepare():
                if env is None:
                    n = len(os.listdir(s.tmp))
                    fresh["env"] = s.make_home(f"home-{n}")[1]
                    fresh["where"] = folder_copy(source, os.path.join(s.tmp, f"copy-{n}"), url)
                    copies.append(fresh["where"])

            def start():
                e, where = fresh.get("env", env), fresh.get("where", folder)
                e = dict(e, G_MESSAGES_DEBUG="zelmora")  # the program's timeline
                return s.start(os.path.basename(folder), [os.path.join(where, "zelmora")], env=e, cwd=where)
            start.prepare = prepare
            return start

        copies += [p_dir, d_dir]
        try:
            _, p_env = s.make_home("portable-warm")
            _, d_env = s.make_home("dist-warm")
            warm_sides = {"portable warm": side(p_dir, p_env), "dist warm": side(d_dir, d_env)}
            print("warm: one HOME per side, caches filled by a first start", flush=True)
            measure(s, warm_sides, 1)
            print("cold (a fresh HOME and folder copy for every start) and warm, alternating", flush=True)
            found = measure(s, {"portable cold": side(p_dir, source=portable),
                                "portable warm": warm_sides["portable warm"],
                                "dist cold": side(d_dir, source=dist), "dist warm": warm_sides["dist warm"]}, RUNS)
        finally:
            for c in copies:
                for entry in fontconfig_cache_entries(c):
                    if os.path.exists(entry):
                        os.unlink(entry)
        report(f"this machine, {'with' if bus else 'without'} a session bus, medians of {RUNS} rounds:", found,
               [("portable cold", "portable warm"), ("dist cold", "dist warm")])
        root = os.path.join(os.environ.get("ZELMORA_E2E_CACHE", "/var/cache/zelmora-e2e"), "trixie-desktop")
        if os.path.isdir(os.path.join(root, "usr")) and bus:
            print("the Debian 13 desktop root, as an ordinary user with the root's own session bus", flush=True)
            found = in_desktop_root(s, portable, RUNS)
            report(f"the Debian 13 desktop root, medians of {RUNS} rounds:", found, [("root cold", "root warm")])

    total, packed, largest = sizes(portable)
    print(f"\nbuild/portable: {total / 1e6:.1f} MB on disk (file sizes), {packed / 1e6:.1f} MB packed (tar.xz -6)")
    print("ten largest files:")
    for size, rel in largest:
        print(f"  {size / 1e6:6.1f} MB  {rel}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
