#!/usr/bin/python3
"""Playlist files: time to open ("打开列表") and to save ("保存曲目列表") lists of 10,000, 100,000 and
200,000 rows, beside `iconv -f CP936 -t UTF-8` over the same file as the floor.

Measured through zelmora-playlist-bench (tests/player/), which runs the program's own handlers
with a file dialog that answers at once: on the headless toolkit (the rules, the codec and the
file writes alone), and with --gtk on the real toolkit under a private display (the GTK list
too). Each figure is the best of a few runs; per-row costs show whether the cost grows
linearly. Figures, never pass/fail.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402,F401  (puts tests/e2e on the path)
import harness  # noqa: E402

SIZES = [10000, 100000, 200000]
REPEATS = int(os.environ.get("ZELMORA_BENCH_RUNS", "3"))


def bench_binary():
    d = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(harness.SOURCE_DIR, "build")
    path = os.path.join(d, "tests", "player", "zelmora-playlist-bench")
    if not os.access(path, os.X_OK):
        raise SystemExit(f"no {path}: build the target zelmora-playlist-bench first")
    return path


def write_list(path, rows):
    # Paths as a Windows playlist holds them: GBK, CR LF.
    with open(path, "wb") as f:
        for i in range(rows):
            f.write(("D:\\音乐\\专辑 %d\\歌曲 %d.mp3\r\n" % (i // 12, i)).encode("gbk"))


def run_bench(argv, env=None):
    out = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=600)
    if out.returncode != 0:
        raise RuntimeError(f"{argv[:3]} failed: {out.stderr[-500:]}")
    fields = dict(kv.split("=") for kv in out.stdout.split()[1:])
    return float(fields["ms"]), int(fields["rows"])


def iconv_ms(path):
    best = None
    for _ in range(REPEATS):
        t = time.monotonic()
        with open(os.devnull, "wb") as sink:
            subprocess.run(["iconv", "-f", "CP936", "-t", "UTF-8", path], stdout=sink, check=True)
        ms = (time.monotonic() - t) * 1000
        best = ms if best is None else min(best, ms)
    return best


def measure(binary, folder, gtk_env):
    results = []
    for n in SIZES:
        src = os.path.join(folder, f"list-{n}.txt")
        write_list(src, n)
        row = {"rows": n, "bytes": os.path.getsize(src), "iconv": iconv_ms(src)}
        for side, prefix, env in (("fake", [], None), ("gtk", ["--gtk"], gtk_env)):
            if side == "gtk" and gtk_env is None:
                continue
            ms, rows = run_bench([binary, *prefix, "open", src, str(REPEATS)], env)
            assert rows == n, (rows, n)
            row[f"open-{side}"] = ms
            out = os.path.join(folder, f"saved-{side}-{n}.txt")
            ms, _ = run_bench([binary, *prefix, "save", out, str(n), str(REPEATS)], env)
            row[f"save-{side}"] = ms
        results.append(row)
    return results


def report(results, sides):
    print("\nPlaylist files (best of %d; µs/row in brackets)" % REPEATS)
    cols = ["iconv"] + [f"{op}-{side}" for side in sides for op in ("open", "save")]
    head = f"{'rows':>8} {'MB':>6} " + " ".join(f"{c:>20}" for c in cols)
    print(head)
    print("-" * len(head))
    for r in results:
        cells = []
        for c in cols:
            v = r.get(c)
            cells.append(f"{v:9.1f} ms ({v * 1000 / r['rows']:5.2f})" if v is not None else f"{'-':>20}")
        print(f"{r['rows']:>8} {r['bytes'] / 1e6:6.2f} " + " ".join(f"{c:>20}" for c in cells))
    first, last = results[0], results[-1]
    scale = last["rows"] / first["rows"]
    print(f"\ngrowth from {first['rows']} to {last['rows']} rows (x{scale:.0f}; linear = x{scale:.0f}):")
    for c in cols:
        if first.get(c) and last.get(c):
            print(f"  {c:>10}: x{last[c] / first[c]:.1f}   ({last[c] / last['iconv']:.1f} times iconv at "
                  f"{last['rows']} rows)")


def main():
    binary = bench_binary()
    folder = tempfile.mkdtemp(prefix="zelmora-bench-playlist-")
    try:
        probe = subprocess.run([binary, "--has-gtk"], capture_output=True, text=True)
        has_gtk = probe.stdout.strip() == "yes"
        if has_gtk:
            with harness.Session("bench_playlist", size=(1024, 768, 24), wm=False) as s:
                home, env_add = s.make_home()
                env = dict(s.env)
                env.update(env_add)
                results = measure(binary, folder, env)
            report(results, ["fake", "gtk"])
        else:
            print("zelmora-playlist-bench was built without the GTK toolkit: headless side only")
            report(measure(binary, folder, None), ["fake"])
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
