#!/usr/bin/python3
"""The portable folder (build/portable) beside the program folder (build/dist) on the same page:
time from starting the process until the page covers the screen, interleaved, medians; then the
portable folder's size on disk and packed, and its ten largest files. Figures, not pass/fail.

Cold: a fresh HOME for every start (a learner's first start: fontconfig reads the folder's CJK
fonts, GStreamer its plug-ins). Warm: one HOME per side, filled by a first unmeasured start."""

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


def measure(s, sides, runs):
    found = {name: [] for name in sides}
    for i in range(runs):
        for name, start in sides.items():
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
    with harness.Session("bench_portable", size=(1024, 768, 24), wm=True) as s:
        s.server.route("/start", PAGE)
        url = s.server.url("/start")
        p_dir = folder_copy(portable, os.path.join(s.tmp, "portable"), url)
        d_dir = folder_copy(dist, os.path.join(s.tmp, "dist"), url)

        def side(folder, env=None):
            def start():
                e = env
                if e is None:
                    _, e = s.make_home(f"home-{len(os.listdir(s.tmp))}")
                return s.start(os.path.basename(folder), [os.path.join(folder, "zelmora")], env=e, cwd=folder)
            return start

        print("cold: a fresh HOME for every start", flush=True)
        cold = measure(s, {"portable": side(p_dir), "dist": side(d_dir)}, RUNS)
        _, p_env = s.make_home("portable-warm")
        _, d_env = s.make_home("dist-warm")
        warm_sides = {"portable": side(p_dir, p_env), "dist": side(d_dir, d_env)}
        print("warm: one HOME per side, caches filled by a first start", flush=True)
        measure(s, warm_sides, 1)
        warm = measure(s, warm_sides, RUNS)
        common.table([("start to covered, cold (s)", cold["portable"], cold["dist"]),
                      ("start to covered, warm (s)", warm["portable"], warm["dist"])], "dist",
                     title=f"build/portable beside build/dist, median of {RUNS} interleaved runs each")

    total, packed, largest = sizes(portable)
    print(f"\nbuild/portable: {total / 1e6:.1f} MB on disk (file sizes), {packed / 1e6:.1f} MB packed (tar.xz -6)")
    print("ten largest files:")
    for size, rel in largest:
        print(f"  {size / 1e6:6.1f} MB  {rel}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
