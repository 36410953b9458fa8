#!/usr/bin/python3
"""Leaving a page caught in a script: the page paints, then runs `for(;;){}` on its main
thread. With the loop running (its web process at a full core), F5 is pressed; the figure is
the time until the server sees the page asked for again, for the program and beside surf and
chromium --kiosk on the same page in the same run, and for the program also the time until a
typed address's page is on screen. A peer that has not asked within LIMIT seconds shows as
"never". Medians of ROUNDS tries each. Figures, not pass/fail."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

ROUNDS = int(os.environ.get("ZELMORA_BENCH_RUNS", "3"))
LIMIT = 20.0
TRAP = (150, 30, 120)
AFTER = (200, 120, 40)
BOX = (450, 16)
BUSY = ("<!DOCTYPE html><html><head><meta charset='utf-8'><title>busy</title></head>"
        "<body style='margin:0;background:#%02x%02x%02x'>"
        "<script>setTimeout(function () { for (;;) {} }, 400);</script></body></html>" % TRAP)


def busy_share(pid, seconds=1.0):
    """The CPU share of the busiest process of pid's tree over seconds (1.0 = a core)."""
    def per_process():
        return {p: common._cpu_of(p) / common.CLK_TCK for p in common.tree_pids(pid)}
    a = per_process()
    time.sleep(seconds)
    b = per_process()
    return max([(b[p] - a.get(p, b[p])) / seconds for p in b] or [0])


def loop_running(pid):
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        if busy_share(pid) > 0.8:
            return True
    return False


def reload_time(s, start, route):
    """Starts something on the busy page, presses F5 once the loop runs; seconds until the
    server sees route again (None: not within LIMIT)."""
    proc = start()
    try:
        try:
            s.wait_for_colour(TRAP, fraction=0.9, timeout=60)
        except TimeoutError:
            harness.log("the page never showed")
            return None
        if not loop_running(proc.pid):
            return None
        for wid in s.find_windows(pid=proc.pid):
            if s.activate(wid):
                break
        s.move(500, 400)
        since = time.monotonic()
        s.key("F5")
        try:
            s.server.wait_for_request(lambda r: r.route == route, after=since, timeout=LIMIT)
        except TimeoutError:
            return None
        return time.monotonic() - since
    finally:
        proc.stop()


def typed_time(s):
    """The program on the busy page; seconds from Enter on a typed address to its page shown."""
    app = s.start_zelmora(one_txt=s.server.url("/busy"))
    try:
        s.wait_for_colour(TRAP, fraction=0.9, timeout=60)
        if not loop_running(app.pid):
            return None
        s.move(*BOX)
        time.sleep(0.6)
        s.click(*BOX)
        s.key("ctrl+a")
        s.type(s.server.url("/after"))
        since = time.monotonic()
        s.key("Return")
        return common.time_until_covered(s, AFTER, since, fraction=0.9, timeout=LIMIT)
    except TimeoutError:
        return None
    finally:
        app.stop()


def start_peer(s, name, url):
    if name != "chromium" or os.geteuid() != 0:
        return common.start_peer(s, name, url)
    # Chromium refuses to start as root with its sandbox on.
    home, env = s.make_home(f"{name}-home")
    argv = common.peers()[name] + ["--no-sandbox", f"--user-data-dir={home}/chromium", url]
    return s.start(name, argv, env=env)


def median(values):
    got = [v for v in values if v is not None]
    if len(got) < len(values):
        return None
    return statistics.median(got)


def show(v):
    return "never" if v is None else f"{v:.2f}"


def main():
    with harness.Session("bench_busy_page", wm=True) as s:
        s.server.route("/busy", BUSY.encode())
        s.server.route("/after", harness.solid_page("#%02x%02x%02x" % AFTER))
        url = s.server.url("/busy")
        sides = {"zelmora": lambda: s.start_zelmora(one_txt=url)}
        for name in common.peers():
            sides[name] = lambda name=name: start_peer(s, name, url)
        figures = {name: [] for name in sides}
        typed = []
        for _ in range(ROUNDS):
            for name, start in sides.items():
                figures[name].append(reload_time(s, start, "/busy"))
            typed.append(typed_time(s))
        rows = [("F5 on a page in an endless loop: asked again after (s)",
                 *[show(median(figures[n])) for n in sides])]
        rows.append(("typed address on it: its page shown after (s)", show(median(typed)),
                     *["-" for _ in list(sides)[1:]]))
        common.print_rows(("what", *sides), rows,
                          title=f"busy page, medians of {ROUNDS} ({os.getloadavg()[0]:.1f} load)")
        z = median(figures["zelmora"])
        for name in list(sides)[1:]:
            common.record("F5 leaves a page in an endless loop (s)", z, name, median(figures[name]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
