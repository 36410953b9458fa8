#!/usr/bin/python3
"""Flash: an http movie that never ends, at the default 512 MB limit. The memory of the
program's process (the Flash test window, wired as the program's view is) and of its web
process, how far the movie is downloaded and how often, and how long a new address, Stop and
the window's end take to leave it while it downloads and once it was cut off. Figures, not
pass/fail; no peer plays a movie without end to its limit.

ZELMORA_BENCH_BUILDS="before=/path/to/build,after=/path/to/other/build" measures several
builds in one run (each build's dist/ and tests/gtk/flash/flash-driver); the default is this
checkout's build/. ZELMORA_BENCH_PROGRAM=0 leaves out the program's own part."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

sys.path.insert(0, os.path.join(harness.SOURCE_DIR, "tests", "e2e"))
import flashdriver  # noqa: E402

SIZE = (1024, 768, 24)


Endless = harness.EndlessMovieServer


def web_processes(pid):
    out = []
    for p in harness.descendants(pid):
        try:
            with open(f"/proc/{p}/comm") as f:
                if f.read().strip().startswith("WebKitWebProces"):
                    out.append(p)
        except OSError:
            pass
    return out


def rss_mb(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0.0


def leave(s, d, how, page_url, colour):
    """Seconds from a new address (or Stop) until the view shows the page (or the download
    has let go)."""
    t0 = time.monotonic()
    if how == "address":
        m = d.mark()
        d.navigate(page_url)
        d.wait_line("address " + page_url, after=m, timeout=120)
        s.wait_for_colour(colour, fraction=0.9, timeout=120)
    return time.monotonic() - t0


def measure(s, name, build):
    flashdriver.BINARY_DIR = build
    os.environ["ZELMORA_DIST"] = os.path.join(build, "dist")
    page = "/plain"
    s.server.route(page, harness.solid_page("#00ff00"))
    s.server.route("/other", harness.solid_page("#ff00ff"))
    d = flashdriver.Driver(s)
    d.navigate(s.server.url(page))
    s.wait_for_colour("#00ff00", fraction=0.9, timeout=60)
    time.sleep(2)
    pid = d.proc.popen.pid
    base_own = rss_mb(pid)
    base_web = sum(rss_mb(p) for p in web_processes(pid))
    rows = {}

    # The whole start: to the limit, and whatever the player does after it.
    endless = Endless()
    t0 = time.monotonic()
    d.navigate(endless.url("/endless.swf"))
    peak_own, peak_web = base_own, base_web
    shown_error = None
    while time.monotonic() - t0 < 150:
        peak_own = max(peak_own, rss_mb(pid))
        peak_web = max(peak_web, sum(rss_mb(p) for p in web_processes(pid)))
        if shown_error is None and endless.gets and not endless.open:
            try:
                if d.eval("document.getElementById('zelmora-flash-error') !== null", timeout=5):
                    shown_error = time.monotonic() - t0
            except (harness.HarnessError, TimeoutError):
                pass  # the page is busy: the next round asks again
        if shown_error is not None and time.monotonic() - t0 > shown_error + 10:
            break
        time.sleep(0.2)
    rows["program RSS before, MB"] = base_own
    rows["program RSS at most, MB"] = peak_own
    rows["web process RSS before, MB"] = base_web
    rows["web process RSS at most, MB"] = peak_web
    rows["downloads of the movie"] = endless.gets
    rows["MB sent"] = endless.sent / 2 ** 20
    rows["s until the error page"] = shown_error if shown_error is not None else float("nan")
    # Once it was cut off and the player gave up (or is still at it): a new address.
    rows["s to leave, after the limit"] = leave(s, d, "address", s.server.url("/other"), "#ff00ff")
    endless.stop()

    # Midway through the download: a new address, then Stop.
    for how, key in (("address", "s to leave, mid-download"), ("stop", "s until Stop lets go")):
        endless = Endless()
        d.navigate(endless.url(f"/endless.swf?{how}"))
        harness.wait_until(lambda: endless.sent > (128 << 20), timeout=120, what="128 MB sent")
        if how == "address":
            rows[key] = leave(s, d, "address", s.server.url(page), "#00ff00")
        else:
            t0 = time.monotonic()
            d.stop()
            harness.wait_until(lambda: endless.open == 0, timeout=120, interval=0.02,
                               what="the download to end")
            rows[key] = time.monotonic() - t0
        endless.stop()
        d.navigate(s.server.url(page))
        s.wait_for_colour("#00ff00", fraction=0.9, timeout=120)

    # The window's end (the program's 退出 ends its process the same way) while it downloads.
    endless = Endless()
    d.navigate(endless.url("/endless.swf?quit"))
    harness.wait_until(lambda: endless.sent > (128 << 20), timeout=120, what="128 MB sent")
    t0 = time.monotonic()
    d.send("quit")
    try:
        d.proc.popen.wait(timeout=60)
    except subprocess.TimeoutExpired:
        pass
    rows["s until quit ends the process"] = time.monotonic() - t0
    endless.stop()
    return rows


BOX = (450, 16)  # the address box 搜索框
STOP = (148, 14)  # 停止
BELOW_TOOLBAR = (0, 60, 1024, 768)


def measure_program(s, build):
    """The program itself: a typed address, 停止 and 退出 while an endless movie downloads."""
    os.environ["ZELMORA_DIST"] = os.path.join(build, "dist")
    s.server.route("/other", harness.solid_page("#ff00ff"))
    rows = {}

    def start(endless, tag):
        s.move(500, 400)
        app = s.start_zelmora(one_txt=endless.url(f"/endless.swf?{tag}"), debug=True)
        wid = app.wait_for_window()
        harness.wait_until(lambda: endless.sent > (128 << 20), timeout=120, what="128 MB sent")
        return app, wid

    def toolbar():
        s.move(*BOX)
        time.sleep(0.6)  # the toolbar shows on the next tick

    endless = Endless()
    app, wid = start(endless, "typed")
    own = rss_mb(app.pid)
    web = sum(rss_mb(p) for p in web_processes(app.pid))
    toolbar()
    s.click(*BOX)
    s.key("ctrl+a")
    s.type(s.server.url("/other"))
    t0 = time.monotonic()
    s.key("Return")
    s.wait_for_colour("#ff00ff", fraction=0.9, box=BELOW_TOOLBAR, timeout=120)
    rows["program: s to leave for a typed address"] = time.monotonic() - t0
    rows["program: its RSS at 128 MB sent, MB"] = own
    rows["program: web process RSS at 128 MB sent, MB"] = web
    app.stop()
    endless.stop()

    endless = Endless()
    app, wid = start(endless, "stop")
    toolbar()
    t0 = time.monotonic()
    s.click(*STOP)
    harness.wait_until(lambda: endless.open == 0, timeout=120, interval=0.02,
                       what="the download to end")
    rows["program: s until 停止 lets go of the download"] = time.monotonic() - t0
    endless.stop()

    endless = Endless()
    app, wid = start(endless, "quit")
    s.activate(wid)
    s.move(300, 500)
    s.request_close(wid)
    time.sleep(1.0)  # the popup menu
    s.key("Up")  # 退出, the last item
    time.sleep(0.3)
    t0 = time.monotonic()
    s.key("Return")
    app.wait(timeout=120)
    rows["program: s until 退出 ends it"] = time.monotonic() - t0
    endless.stop()
    return rows


def main():
    wanted = os.environ.get("ZELMORA_BENCH_BUILDS") or "this=" + flashdriver.BINARY_DIR
    builds = [tuple(part.split("=", 1)) for part in wanted.split(",")]
    results = {}
    for name, build in builds:
        with harness.Session(f"bench_flash_endless_{name}", size=SIZE, wm=True) as s:
            results[name] = measure(s, name, build)
        if os.environ.get("ZELMORA_BENCH_PROGRAM") != "0":
            with harness.Session(f"bench_flash_endless_program_{name}", size=SIZE, wm=True) as s:
                results[name].update(measure_program(s, build))
    load = os.getloadavg()
    print(f"\nAn endless http movie, 512 MB limit (load average {load[0]:.1f} {load[1]:.1f} "
          f"{load[2]:.1f})")
    names = [n for n, _ in builds]
    print("| figure | " + " | ".join(names) + " |")
    print("|---|" + "---|" * len(names))
    for key in results[names[0]]:
        print(f"| {key} | " + " | ".join(f"{results[n][key]:.1f}" for n in names) + " |")


if __name__ == "__main__":
    main()
