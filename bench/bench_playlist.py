#!/usr/bin/python3
"""Playlist files: time to open ("打开列表") and to save ("保存曲目列表") lists of 20,000, 200,000
and 2,000,000 rows, beside `iconv -f CP936 -t UTF-8` over the same file as the floor.

Measured through zelmora-playlist-bench (tests/player/), which runs the program's own handlers
with a file dialog that answers at once: on the headless toolkit (the rules, the codec and the
file writes alone), and with --gtk on the real toolkit under a private display (the GTK list
too, until the main loop has nothing left to do). An open is timed into an empty list ("open")
and again over the rows it left ("reopen"). Rounds are interleaved: each round runs iconv and
every side once per size, in an order that turns round every other round, so a change in the
machine's load touches all of them alike; each figure is the median over the rounds. Per-row
costs show whether the cost grows linearly. Figures, never pass/fail.
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402  (puts tests/e2e on the path)
import harness  # noqa: E402

SIZES = [int(n) for n in os.environ.get("ZELMORA_BENCH_PLAYLIST_ROWS",
                                        "20000,200000,2000000").split(",")]
ROUNDS = int(os.environ.get("ZELMORA_BENCH_RUNS", "5"))


def bench_binary():
    d = os.environ.get("ZELMORA_BINARY_DIR") or os.path.join(harness.SOURCE_DIR, "build")
    path = os.path.join(d, "tests", "player", "zelmora-playlist-bench")
    if not os.access(path, os.X_OK):
        raise SystemExit(f"no {path}: build the target zelmora-playlist-bench first")
    return path


def write_list(path, rows):
    # Paths as a Windows playlist holds them: GBK, CR LF.
    with open(path, "wb") as f:
        f.write("".join("D:\\音乐\\专辑 %d\\歌曲 %d.mp3\r\n" % (i // 12, i)
                        for i in range(rows)).encode("gbk"))


def run_bench(argv, env=None):
    out = subprocess.run(argv, capture_output=True, text=True, env=env, timeout=600)
    if out.returncode != 0:
        raise RuntimeError(f"{argv[:3]} failed: {out.stderr[-500:]}")
    return {k: float(v) for k, v in (kv.split("=") for kv in out.stdout.split()[1:])}


def iconv_ms(path):
    t = time.monotonic()
    with open(os.devnull, "wb") as sink:
        subprocess.run(["iconv", "-f", "CP936", "-t", "UTF-8", path], stdout=sink, check=True)
    return (time.monotonic() - t) * 1000


def measure(binary, folder, sides):
    files = {}
    for n in SIZES:
        files[n] = os.path.join(folder, f"list-{n}.txt")
        write_list(files[n], n)
    samples = {n: {} for n in SIZES}

    def add(n, column, value):
        samples[n].setdefault(column, []).append(value)

    for r in range(ROUNDS):
        order = ["iconv"] + [s for s, _, _ in sides]
        if r % 2:
            order.reverse()
        for n in SIZES:
            for what in order:
                if what == "iconv":
                    add(n, "iconv", iconv_ms(files[n]))
                    continue
                prefix, env = next((p, e) for s, p, e in sides if s == what)
                got = run_bench([binary, *prefix, "open", files[n], "2"], env)
                assert int(got["rows"]) == n, (got, n)
                add(n, f"open-{what}", got["first"])
                add(n, f"reopen-{what}", got["again"])
                out = os.path.join(folder, f"saved-{what}-{n}.txt")
                got = run_bench([binary, *prefix, "save", out, str(n), "1"], env)
                add(n, f"save-{what}", got["first"])
    results = []
    for n in SIZES:
        row = {"rows": n, "bytes": os.path.getsize(files[n])}
        row.update({c: statistics.median(v) for c, v in samples[n].items()})
        results.append(row)
    return results


def report(results, sides):
    print("\nPlaylist files (median of %d interleaved rounds; µs/row in brackets)" % ROUNDS)
    cols = ["iconv"] + [f"{op}-{side}" for side in sides for op in ("open", "reopen", "save")]
    head = f"{'rows':>8} {'MB':>6} " + " ".join(f"{c:>20}" for c in cols)
    print(head)
    print("-" * len(head))
    for r in results:
        cells = []
        for c in cols:
            v = r.get(c)
            cells.append(f"{v:9.1f} ms ({v * 1000 / r['rows']:5.2f})" if v is not None else f"{'-':>20}")
        print(f"{r['rows']:>8} {r['bytes'] / 1e6:6.2f} " + " ".join(f"{c:>20}" for c in cells))
    print("\ntimes iconv on the same file:")
    print(f"{'rows':>8} " + " ".join(f"{c:>12}" for c in cols[1:]))
    for r in results:
        print(f"{r['rows']:>8} " + " ".join(f"{r[c] / r['iconv']:12.1f}" for c in cols[1:]))
    first, last = results[0], results[-1]
    scale = last["rows"] / first["rows"]
    print(f"\ngrowth from {first['rows']} to {last['rows']} rows (x{scale:.0f} rows, "
          f"x{last['bytes'] / first['bytes']:.1f} bytes):")
    for c in cols:
        if first.get(c) and last.get(c):
            print(f"  {c:>12}: x{last[c] / first[c]:.1f}")
    side = sides[-1]
    for r in results:
        if r["rows"] == 200000:
            for op in ("open", "save"):
                common.record(f"playlist of 200,000 rows, {op} ({side}, ms)", r[f"{op}-{side}"],
                              "iconv", r["iconv"])


def main():
    binary = bench_binary()
    folder = tempfile.mkdtemp(prefix="zelmora-bench-playlist-")
    try:
        print("load average before: %.2f %.2f %.2f" % os.getloadavg())
        probe = subprocess.run([binary, "--has-gtk"], capture_output=True, text=True)
        has_gtk = probe.stdout.strip() == "yes"
        if has_gtk:
            with harness.Session("bench_playlist", size=(1024, 768, 24), wm=False) as s:
                home, env_add = s.make_home()
                env = dict(s.env)
                env.update(env_add)
                results = measure(binary, folder, [("fake", [], None), ("gtk", ["--gtk"], env)])
            report(results, ["fake", "gtk"])
        else:
            print("zelmora-playlist-bench was built without the GTK toolkit: headless side only")
            report(measure(binary, folder, [("fake", [], None)]), ["fake"])
        print("load average after: %.2f %.2f %.2f" % os.getloadavg())
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
