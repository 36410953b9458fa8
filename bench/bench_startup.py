#!/usr/bin/python3
"""Start-up: time from starting the process until its start page covers the screen, and the
memory (PSS, RSS) of the whole process tree then; the program beside surf and chromium --kiosk,
for a start page from the recording server (http) and one from a file. Runs interleave the
three sides and the two pages, so a busy moment of the shared machine does not fall on one
side or one page only; figures are medians. Figures, not pass/fail. The idle CPU after
start-up is bench_idle.py's.

Warm starts: each side reuses one HOME whose caches a first, unmeasured start has filled (every
later start of a user); the program's folder is fresh for each start, as a copy would be.

Two sessions side by side, each its own display: one with a session bus of its own
(dbus-daemon), as every desktop has, where the engine's bubblewrap sandbox and its bus proxy
start with each web process; one without, where the engine runs unsandboxed. Their starts take
turns in the same rounds; each prints its tables, which sides had bubblewrap in their process
tree, and what the bus added to each side. ZELMORA_BENCH_BUS=yes or no runs one of them."""

import contextlib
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
# A start whose page is not on screen by then counts as stalled, not as a figure.
STALLED_S = 30


def grab(session):
    # XCB straight from the server: about 10 ms a frame against `import`'s 60.
    return ImageGrab.grab(xdisplay=session.display.name).convert("RGB")


def covered(session):
    # Every 8th pixel is enough to tell a page of one colour, and keeps the poll short.
    small = grab(session).resize((128, 96), 0)
    return harness.fraction_near(small, COLOUR, None, 16) >= 0.95


def sandboxed(pid):
    """Whether bubblewrap runs in the tree under pid (the engine's sandbox, or chromium's own
    sandbox where its helper is bwrap; chromium's setuid or namespace sandbox does not show)."""
    for p in common.tree_pids(pid):
        try:
            with open(f"/proc/{p}/cmdline", "rb") as f:
                if os.path.basename(f.read().split(b"\0")[0]) == b"bwrap":
                    return True
        except OSError:
            pass
    return False


def start_once(session, start):
    """The figures of one start, or None when the page never covered the screen."""
    proc = start()
    # From the moment the process was started: copying the program's folder comes before.
    try:
        harness.wait_until(lambda: covered(session), timeout=STALLED_S, interval=0.005)
    except TimeoutError:
        session.screenshot(save=f"stalled-{proc.name}")
        proc.stop()
        return None
    shown = 1000.0 * (time.monotonic() - proc.started_at)
    mem = common.memory_kb(proc.pid)
    boxed = sandboxed(proc.pid)
    proc.stop()
    # The page must be gone before the next start is timed.
    harness.wait_until(lambda: harness.fraction_near(grab(session), COLOUR) < 0.5, timeout=30)
    return {COVERED: shown, "PSS (MB)": mem["pss"] / 1024, "RSS (MB)": mem["rss"] / 1024,
            "processes": mem["processes"], "bubblewrap in the tree": int(boxed)}


def chromium_argv(home):
    argv = list(common.peers()["chromium"]) + [f"--user-data-dir={home}/chromium"]
    if os.geteuid() == 0:
        argv.append("--no-sandbox")  # chromium refuses to start as root otherwise
    return argv


def sides_for(s, page_name, url, page_file):
    """{side: start() -> Proc} for one start page; each side keeps one HOME across its runs."""
    sides = {}
    _, zenv = s.make_home(f"zelmora-{page_name}")
    # As a desktop runs it, and as the peers run here: GTK's accessibility bridge on (the
    # test harness turns it off).
    zenv["NO_AT_BRIDGE"] = None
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


def measure(groups, runs):
    """groups: {(mode, page): (session, {side: start})}. Every round starts each side on each
    page in each mode once, the order reversed every other round, so a busy moment of the
    machine (or a slow drift over the run) falls on every page, side and mode alike. Answers
    {(mode, page): {side: medians}}."""
    starts = [(key, side, s, start) for key, (s, sides) in groups.items()
              for side, start in sides.items()]
    for _, _, s, start in starts:   # fills each side's caches, unmeasured
        start_once(s, start)
    figures = {key: {side: [] for side in sides} for key, (_, sides) in groups.items()}
    for i in range(runs):
        for key, side, s, start in (starts if i % 2 == 0 else starts[::-1]):
            name = f"run {i + 1} {key[0]}, {key[1]}, {side}"
            f = start_once(s, start)
            if f is None:
                print(f"  {name}: stalled (no page after {STALLED_S} s), left out", flush=True)
                continue
            figures[key][side].append(f)
            print(f"  {name}: {f[COVERED]:.0f} ms, PSS {f['PSS (MB)']:.0f} MB"
                  + (", sandboxed" if f["bubblewrap in the tree"] else ""), flush=True)
    return {key: {side: dict({k: statistics.median(r[k] for r in rows) for k in rows[0]},
                             **{"starts measured": len(rows)})
                  for side, rows in sides.items() if rows}
            for key, sides in figures.items()}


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
    chosen = os.environ.get("ZELMORA_BENCH_BUS", "both")
    modes = [(name, bus) for name, bus in (("session bus", True), ("no session bus", False))
             if chosen == "both" or chosen == ("yes" if bus else "no")]
    with contextlib.ExitStack() as stack:
        groups = {}
        for mode, bus in modes:
            s = stack.enter_context(harness.Session(
                "bench_startup-" + ("bus" if bus else "nobus"), size=(1024, 768, 24), wm=True,
                dbus=bus))
            s.server.route("/start", PAGE)
            s.server.route("/start.html", PAGE)
            for page_name, page_file in (("http", False), ("file", True)):
                # Peers get the same page by http: neither is given the program's folder.
                url = s.server.url("/start.html" if page_file else "/start")
                groups[(mode, page_name)] = (s, sides_for(s, page_name, url, page_file))
        load = os.getloadavg()
        results = measure(groups, RUNS)
    print(f"\nload average {load[0]:.1f} before the runs, {os.getloadavg()[0]:.1f} after")
    for (mode, page_name), medians in results.items():
        report(f"{mode}, {page_name} start page: exec to page colour on screen, median of "
               f"{RUNS} warm starts each (1024x768, openbox; pages and modes interleaved)",
               medians)
    for (mode, page_name), medians in results.items():
        for peer in (p for p in medians if p != "zelmora"):
            common.record(f"start page on screen, {page_name}, {mode} (ms)",
                          medians["zelmora"][COVERED], peer, medians[peer][COVERED])
    if len(modes) == 2:
        print("\nwhat the session bus (the engine's sandbox and bus proxy) adds, same rounds:")
        for page_name in ("http", "file"):
            on, off = results[("session bus", page_name)], results[("no session bus", page_name)]
            for side in on:
                if side in off:
                    print(f"  {page_name} {side}: {on[side][COVERED] - off[side][COVERED]:+.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
