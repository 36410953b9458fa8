#!/usr/bin/python3
"""Folder listings: a folder of 10, 20,000 and 100,000 empty files as the start page, the
program (its own listing) beside surf (the engine's own listing of the same folder). Figures:
seconds from starting the process until the listing's link-blue names are on the screen, and
the resident memory of the web process showing it (the largest WebKitWebProcess of the tree)
two seconds later, all of it (RSS) and its own without the libraries' pages (RssAnon). The 10-file folder gives each side's start-up cost, so the difference is
what the listing itself takes. Figures, not pass/fail."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

SIZES = [int(n) for n in os.environ.get("ZELMORA_BENCH_FOLDERS", "10,20000,100000").split(",")]
RUNS = int(os.environ.get("ZELMORA_BENCH_RUNS", "3"))


def link_blue(p):
    return p[2] > 150 and p[0] < 120 and p[1] < 120


def names_shown(session):
    """Link-blue text in the top left, where both listings put their first names."""
    img = session.screenshot().crop((0, 30, 400, 300))
    return sum(1 for p in img.getdata() if link_blue(p)) >= 200


def web_process_kb(pid):
    """(VmRSS, RssAnon) in kB of the tree's largest web process: all it has resident, and
    what is its own (heap, JIT, page data) without the libraries' file pages."""
    best = (0, 0)
    for p in common.tree_pids(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().strip() != "WebKitWebProces":
                    continue
            fields = {}
            with open(f"/proc/{p}/status") as f:
                for line in f:
                    key, _, value = line.partition(":")
                    if key in ("VmRSS", "RssAnon"):
                        fields[key] = int(value.split()[0])
            best = max(best, (fields.get("VmRSS", 0), fields.get("RssAnon", 0)))
        except OSError:
            continue
    return best


def make_folder(root, n):
    folder = os.path.join(root, f"folder-{n}")
    os.makedirs(folder)
    for i in range(n):
        open(os.path.join(folder, f"文件{i:06d}.txt"), "wb").close()
    return folder


def measure(session, start):
    t0 = time.monotonic()
    proc = start()
    shown = common.time_until(lambda: names_shown(session), t0, timeout=120, interval=0.02)
    time.sleep(2.0)
    rss, anon = web_process_kb(proc.pid)
    proc.stop()
    return shown, rss / 1024, anon / 1024


def main():
    with harness.Session("bench_listing", wm=True) as s:
        print(f"load average before: {os.getloadavg()}")
        rows = []
        for n in SIZES:
            folder = make_folder(s.tmp, n)
            # 1.txt names a path below the program's folder; ".." climbs out to the folder.
            one_txt = "\\..\\" + os.path.basename(folder)
            sides = {"zelmora": lambda: s.start_zelmora(one_txt=one_txt)}
            if "surf" in common.peers():
                sides["surf"] = lambda: common.start_peer(s, "surf", "file://" + folder)
            figures = {}
            for name, start in sides.items():
                got = [measure(s, start) for _ in range(RUNS)]
                figures[name] = tuple(statistics.median(g[i] for g in got) for i in range(3))
            z, p = figures["zelmora"], figures.get("surf", (None, None, None))
            rows.append((f"{n} files: start to names shown (s)", z[0], p[0]))
            rows.append((f"{n} files: web process RSS (MB)", z[1], p[1]))
            rows.append((f"{n} files: web process RssAnon (MB)", z[2], p[2]))
            common.record(f"listing of {n} files, start to names shown (s)", z[0],
                          "surf" if p[0] is not None else None, p[0])
            common.record(f"listing of {n} files, web process RSS (MB)", z[1],
                          "surf" if p[1] is not None else None, p[1])
        common.table(rows, "surf", title=f"folder listings, medians of {RUNS} starts")
        print(f"load average after: {os.getloadavg()}")


if __name__ == "__main__":
    main()
