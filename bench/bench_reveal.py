#!/usr/bin/python3
"""Toolbar reveal: time from the pointer entering the top band (an XTEST motion sent and
synced with the server) until the toolbar's pixels are on screen, read with XGetImage of a
strip of the band a few hundred microseconds apart. The first reveal after start-up apart
(the toolbar's first layout and style pass may fall there), then the median of 20 more, each
after the toolbar hid again. No peer has such a toolbar: the goal is two ticks of 16 ms.
Figures, not pass/fail."""

import os
import statistics
import sys
import time

from Xlib import X, display as xdisplay
from Xlib.ext import xtest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402
from common import harness  # noqa: E402

REVEALS = int(os.environ.get("ZELMORA_BENCH_REVEALS", "20"))
STARTS = int(os.environ.get("ZELMORA_BENCH_RUNS", "3"))
GREEN = (30, 140, 90)
PAGE = ('<!DOCTYPE html><html><head><meta charset="utf-8"></head>'
        '<body style="margin:0;background:rgb(30,140,90)"></body></html>')
BELOW = (500, 400)
BAND = (500, 10)
STRIP = (300, 12, 700, 1)  # x, y, width, height: a row across the toolbar's middle


class Screen:
    def __init__(self, name):
        self.d = xdisplay.Display(name)
        self.root = self.d.screen().root

    def move(self, x, y):
        xtest.fake_input(self.d, X.MotionNotify, x=x, y=y)
        self.d.sync()

    def green_fraction(self):
        x, y, w, h = STRIP
        raw = self.root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF).data
        near = 0
        # 32 bits a pixel, blue green red pad.
        for i in range(0, len(raw) - 3, 4):
            b, g, r = raw[i], raw[i + 1], raw[i + 2]
            if abs(r - GREEN[0]) <= 16 and abs(g - GREEN[1]) <= 16 and abs(b - GREEN[2]) <= 16:
                near += 1
        return near / (len(raw) // 4)

    def wait(self, shown, timeout=20.0):
        """Seconds until the strip shows the toolbar (shown) or the page again."""
        t0 = time.monotonic()
        while time.monotonic() - t0 < timeout:
            f = self.green_fraction()
            if (f < 0.1) if shown else (f > 0.95):
                return time.monotonic() - t0
        raise TimeoutError("the toolbar " + ("did not show" if shown else "did not hide"))


    def settled(self, quiet=0.2, timeout=20.0):
        """Wait until the strip has shown the page alone for `quiet` seconds: a reveal timed
        from a moment the toolbar was still on its way out would read as instantaneous."""
        t0 = since = time.monotonic()
        while time.monotonic() - t0 < timeout:
            if self.green_fraction() <= 0.95:
                since = time.monotonic()
            elif time.monotonic() - since >= quiet:
                return
            time.sleep(0.005)
        raise TimeoutError("the page under the band did not settle")


def reveal(screen):
    screen.move(*BAND)
    return 1000.0 * screen.wait(True)


def main():
    firsts, later = [], []
    with harness.Session("bench_reveal", size=(1024, 768, 24), wm=True) as s:
        s.server.route("/start", PAGE)
        screen = Screen(s.display.name)
        _, env = s.make_home("zelmora-home")
        for start in range(STARTS):
            screen.move(*BELOW)
            app = s.start_zelmora(one_txt=s.server.url("/start"), env=env)
            common.time_until_covered(s, GREEN, time.monotonic(), timeout=60)
            screen.settled(1.0)
            firsts.append(reveal(screen))
            print(f"  start {start + 1}: first reveal {firsts[-1]:.1f} ms", flush=True)
            for _ in range(REVEALS if start == 0 else 0):
                screen.move(*BELOW)
                screen.wait(False)   # 299 ticks after leaving the band
                screen.settled()
                later.append(reveal(screen))
                print(f"    reveal {len(later)}: {later[-1]:.1f} ms", flush=True)
            app.stop()
    common.table([("first reveal after start (ms), median", statistics.median(firsts), 32.0),
                  (f"later reveals (ms), median of {len(later)}", statistics.median(later), 32.0),
                  ("later reveals (ms), slowest", max(later), 32.0)],
                 "goal", title="toolbar reveal: pointer into the band to toolbar pixels on screen")
    common.record("toolbar reveal, first after start (ms)", statistics.median(firsts), goal=32.0)
    common.record(f"toolbar reveal, later (ms, median of {len(later)})", statistics.median(later),
                  goal=32.0)
    return 0


if __name__ == "__main__":
    sys.exit(main())
