#!/usr/bin/python3
"""The portable folder (build/portable) beside the program folder (build/dist) on the same page:
time from starting the process until the page covers the screen, interleaved, medians; then the
portable folder's size on disk and packed, and its ten largest files. Figures, not pass/fail.

Cold: a fresh HOME and a fresh copy of the folder for every start (a learner's first start
after unpacking it: fontconfig finds no cache of its own for the folder's CJK fonts at that path,
even where, as root, it keeps its caches in /var/cache/fontconfig; the entries made there for
the copies are removed at the end). Warm: one HOME and one copy per side, filled by a first
unmeasured start.
With a session bus, as on a desktop, so the engine's sandbox is on where bubblewrap is
installed (ZELMORA_BENCH_NO_BUS=1: without one, the sandbox off)."""

import hashlib
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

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


def measure(s, sides, runs):
    found = {name: [] for name in sides}
    for i in range(runs):
        for name, start in sides.items():
            getattr(start, "prepare", lambda: None)()  # outside the time measured
            t = common.measure_start(s, start, COLOUR, idle_seconds=1.0)["start to covered (s)"]
            found[name].append(t)
            print(f"  run {i + 1} {name}: {t:.2f} s", flush=True)
            harness.wait_until(lambda: harness.fraction_near(s.screenshot(), COLOUR) < 0.5, timeout=30)
    return {name: statistics.median(v) for name, v in found.items()}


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
                return s.start(os.path.basename(folder), [os.path.join(where, "zelmora")], env=e, cwd=where)
            start.prepare = prepare
            return start

        print("cold: a fresh HOME and folder copy for every start", flush=True)
        copies += [p_dir, d_dir]
        try:
            cold = measure(s, {"portable": side(p_dir, source=portable), "dist": side(d_dir, source=dist)}, RUNS)
            _, p_env = s.make_home("portable-warm")
            _, d_env = s.make_home("dist-warm")
            warm_sides = {"portable": side(p_dir, p_env), "dist": side(d_dir, d_env)}
            print("warm: one HOME per side, caches filled by a first start", flush=True)
            measure(s, warm_sides, 1)
            warm = measure(s, warm_sides, RUNS)
        finally:
            for c in copies:
                for entry in fontconfig_cache_entries(c):
                    if os.path.exists(entry):
                        os.unlink(entry)
        common.table([("start to covered, cold (s)", cold["portable"], cold["dist"]),
                      ("start to covered, warm (s)", warm["portable"], warm["dist"])], "dist",
                     title=f"build/portable beside build/dist, median of {RUNS} interleaved runs each, "
                           f"{'with' if bus else 'without'} a session bus")
        for name in ("portable", "dist"):
            print(f"{name}: cold / warm {cold[name] / warm[name]:.2f}x")
        print(f"load average {' '.join('%.2f' % x for x in os.getloadavg())}")

    total, packed, largest = sizes(portable)
    print(f"\nbuild/portable: {total / 1e6:.1f} MB on disk (file sizes), {packed / 1e6:.1f} MB packed (tar.xz -6)")
    print("ten largest files:")
    for size, rel in largest:
        print(f"  {size / 1e6:6.1f} MB  {rel}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
