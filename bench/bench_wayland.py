#!/usr/bin/python3
"""Start to the start page on screen: the program as a native Wayland client under a headless
sway (pixman renderer, screenshots by grim) beside the same program on Xvfb (screenshots by the
harness), interleaved, medians. The two screenshot paths cost differently, so read the ratio
as a rough one."""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
import harness  # noqa: E402  (on the path through common)
import test_desktop_wayland as page  # noqa: E402
import viewer  # noqa: E402
import wayland  # noqa: E402

RUNS = int(os.environ.get("ZELMORA_BENCH_RUNS", "5"))


def wayland_start():
    d = wayland.Desktop("bench_wayland")
    try:
        d.move(page.W // 2, page.H // 2)
        t0 = time.monotonic()
        app = d.start_zelmora("\\page.html", files={"page.html": viewer.striped_page()})
        d.wait_for(page.fills_output, timeout=120, what="the page")
        elapsed = time.monotonic() - t0
        app.stop()
        return elapsed
    finally:
        d.close()


def x11_start():
    s = harness.Session("bench_wayland_x11")
    try:
        s.move(page.W // 2, page.H // 2)
        t0 = time.monotonic()
        s.start_zelmora(one_txt="\\page.html", files={"page.html": viewer.striped_page()})
        harness.wait_until(lambda: page.fills_output(s.screenshot()), timeout=120,
                           interval=0.05, what="the page")
        return time.monotonic() - t0
    finally:
        s.close()


def main():
    why = wayland.unavailable()
    if why:
        print(f"bench_wayland: skipped: {why}")
        return
    wayland_start()  # warm-up: caches, the first sway start
    on_wayland, on_x11 = [], []
    for _ in range(RUNS):
        on_wayland.append(wayland_start())
        on_x11.append(x11_start())
    common.table([("start to page on screen, s", statistics.median(on_wayland),
                   statistics.median(on_x11))],
                 peer_name="Xvfb", title=f"Wayland (sway, headless) beside Xvfb, medians of {RUNS}")


if __name__ == "__main__":
    main()
