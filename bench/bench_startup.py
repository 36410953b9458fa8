#!/usr/bin/python3
"""Start-up: time from starting the process until its start page covers the screen, and the
memory (PSS, RSS) of the whole process tree then; the program beside surf and chromium --kiosk,
for a start page from the recording server (http) and one from a file. Runs interleave the
three sides and the two pages, so a busy moment of the shared machine does not fall on one
side or one page only; figures are medians. Figures, not pass/fail. The idle CPU after
start-up is bench_idle.py's.

Warm starts: each side reuses one HOME whose caches a first, unmeasured start has filled (every
later start of a user); the program's folder is fresh for each start, as a copy would be."""

import os
import statistics
import sys
import time

from PIL import ImageGrab

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

RUNS = int(os.environ.get("ZELMORA_BENCH_RUNS", "9"))
COLOUR = (30, 140, 90)
PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
        '<body style="margin:0;background:rgb(30,140,90)"></body></html>')
COVERED = "start to covered (ms)"


def grab(session):
    # XCB straight from the server: about 10 ms a frame against `import`'s 60.
    return ImageGrab.grab(xdisplay=session.display.name).convert("RGB")


def covered(session):
    # Every 8th pixel is enough to tell a page of one colour, and keeps the poll short.
    small = grab(session).resize((128, 96), 0)
    return harness.fraction_near(small, COLOUR, None, 16) >= 0.95


def start_once(session, start):
    proc = start()
    # From the moment the process was started: copying the program's folder comes before.
    harness.wait_until(lambda: covered(session), timeout=120, interval=0.005)
    shown = 1000.0 * (time.monotonic() - proc.started_at)
    mem = common.memory_kb(proc.pid)
    proc.stop()
    # The page must be gone before the next start is timed.
    harness.wait_until(lambda: harness.fraction_near(grab(session), COLOUR) < 0.5, timeout=30)
    return {COVERED: shown, "PSS (MB)": mem["pss"] / 1024, "RSS (MB)": mem["rss"] / 1024,
            "processes": mem["processes"]}


def chromium_argv(home):
    argv = list(common.peers()["chromium"]) + [f"--user-data-dir={home}/chromium"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # chromium refuses to start as root otherwise
    return argv


def sides_for(s, page_name, url, page_file):
    """{side: start() -> Proc} for one start page; each side keeps one HOME across its runs."""
    sides = {}
    _, zenv = s.make_home(f"zelmora-{page_name}")
    if page_file:
        sides["zelmora"] = lambda: s.start_zelmora(one_txt="\\start.html",
                                                   files={"start.html": PAGE}, env=zenv)
    else:
        sides["zelmora"] = lambda: s.start_zelmora(one_txt=url, env=zenv)
    peers = common.peers()
    if "surf" in peers:
        _, senv = s.make_home(f"surf-{page_name}")
        sides["surf"] = lambda: s.start("surf", peers["surf"] + [url], env=senv)
    if "chromium" in peers:
        chome, cenv = s.make_home(f"chromium-{page_name}")
        sides["chromium --kiosk"] = lambda: s.start("chromium", chromium_argv(chome) + [url],
                                                    env=cenv)
    return sides


def measure(s, pages, runs):
    """pages: {page: {side: start}}. Every round starts each side on each page once, the
    order reversed every other round, so a busy moment of the machine (or a slow drift over
    the run) falls on both pages and every side alike. Answers {page: {side: medians}}."""
    starts = [(page, side, start) for page, sides in pages.items() for side, start in sides.items()]
    for _, _, start in starts:   # fills each side's caches, unmeasured
        start_once(s, start)
    figures = {page: {side: [] for side in sides} for page, sides in pages.items()}
    for i in range(runs):
        for page, side, start in (starts if i % 2 == 0 else starts[::-1]):
            f = start_once(s, start)
            figures[page][side].append(f)
            print(f"  run {i + 1} {page} {side}: {f[COVERED]:.0f} ms, PSS {f['PSS (MB)']:.0f} MB",
                  flush=True)
    return {page: {side: {k: statistics.median(r[k] for r in rows) for k in rows[0]}
                   for side, rows in sides.items()}
            for page, sides in figures.items()}


def report(title, medians):
    peers = [p for p in medians if p != "zelmora"]
    z = medians["zelmora"]
    keys = list(z)
    head = ["what", "zelmora"] + peers + [f"zelmora / {p}" for p in peers]
    rows = []
    for k in keys:
        row = [k, common._fmt(z[k])] + [common._fmt(medians[p][k]) for p in peers]
        row += [common.ratio_text(z[k], medians[p][k]) for p in peers]
        rows.append(row)
    common.print_rows(head, rows, title)


def main():
    if "surf" not in common.peers():
        print("surf is not installed: no peer to compare with")
        return 1
    with harness.Session("bench_startup", size=(1024, 768, 24), wm=True) as s:
        s.server.route("/start", PAGE)
        s.server.route("/start.html", PAGE)
        pages = {}
        for page_name, page_file in (("http", False), ("file", True)):
            # Peers get the same page by http: neither is given the program's folder.
            url = s.server.url("/start.html" if page_file else "/start")
            pages[page_name] = sides_for(s, page_name, url, page_file)
        load = os.getloadavg()
        results = measure(s, pages, RUNS)
        print(f"\nload average {load[0]:.1f} before the runs, {os.getloadavg()[0]:.1f} after")
        for page_name, medians in results.items():
            report(f"{page_name} start page: exec to page colour on screen, median of {RUNS} "
                   "warm starts each (1024x768, openbox; both pages interleaved)", medians)
        for page_name, medians in results.items():
            for peer in (p for p in medians if p != "zelmora"):
                common.record(f"start page on screen, {page_name} (ms)",
                              medians["zelmora"][COVERED], peer, medians[peer][COVERED])
    return 0


if __name__ == "__main__":
    sys.exit(main())
