#!/usr/bin/python3
# The auto-hiding toolbar with real pointer motion: the pointer near the top shows it at once
# and the main view starts at row 26; the pointer lower down hides it after about 4.8 s (299
# ticks of 16 ms) and the view fills the screen again, its full width included.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

GREEN, RED, STRIPE = viewer.GREEN, viewer.RED, viewer.STRIPE
W, H = harness.DEFAULT_SCREEN[:2]


def row_is(img, y, colour, x0=300, x1=1000):
    """Every pixel of row y between x0 and x1 is near colour."""
    return harness.is_uniform(img, colour, (x0, y, x1, y + 1))


def view_top(img):
    """The screen row where the page begins, read from its red stripe at x 300..1000; None
    when the stripe is not where either layout would put it."""
    for top in (0, 26):
        # Rows 26 and 27 lie under the toolbar when it shows; the stripe's last row and the
        # first green row below it pin the top exactly.
        if row_is(img, top + STRIPE - 1, RED) and row_is(img, top + STRIPE, GREEN):
            return top
    return None


def toolbar_shown(img):
    # The toolbar is white with controls; the page is green or red.
    return (harness.fraction_near(img, GREEN, (300, 2, 1000, 27)) < 0.1
            and harness.fraction_near(img, RED, (300, 2, 1000, 27)) < 0.1)


def fills_screen(img):
    """The page covers the whole screen but the menu button's corner (left 2, 23 by 24)."""
    page = (harness.fraction_near(img, GREEN, (0, STRIPE, W, H))
            * (W * (H - STRIPE)))
    corner = 30 * 30
    return (page >= W * (H - STRIPE) - corner
            and row_is(img, H - 1, GREEN, 0, W)
            and harness.is_uniform(img, GREEN, (W - 20, STRIPE, W, H)))


class ToolbarAutoHide(harness.E2ETestCase):
    def test_shows_near_the_top_and_hides_after_the_countdown(self):
        s = self.session
        s.server.route("/", viewer.striped_page())
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/"))
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/")
        img = s.wait_until(lambda: (lambda i: i if fills_screen(i) else None)(s.screenshot()),
                           what="the page filling the screen at start")
        self.assertEqual(view_top(img), 0)
        self.assertFalse(toolbar_shown(img))

        # Into the top band: the next tick shows the toolbar and moves the view down.
        s.move(500, 10)
        t0 = time.monotonic()
        shots = 0
        while True:
            img = s.screenshot()
            shots += 1
            shown_after = time.monotonic() - t0
            if toolbar_shown(img) or shown_after > 10:
                break
        # Two ticks are 32 ms; a screenshot takes some 60 ms, and the very first show also
        # realizes the toolbar's controls.
        # How soon is a figure (bench/), not a test: the toolbar must show at all.
        harness.log(f"toolbar seen {shown_after:.3f} s after the pointer entered the band, "
                    f"screenshot {shots}")
        self.assertTrue(toolbar_shown(img), "the toolbar did not show")
        s.wait_until(lambda: view_top(s.screenshot()) == 26, timeout=5,
                     what="the main view at top 26")
        s.screenshot(save="toolbar-shown")

        # It stays while the pointer is on the toolbar, its bottom rows included.
        s.move(700, 27)
        time.sleep(6.0)
        img = s.screenshot()
        self.assertTrue(toolbar_shown(img), "the band covers the toolbar")
        self.assertEqual(view_top(img), 26)

        # Out of the band: lingering for 299 ticks, then hidden. The tick count is held in
        # tests/browse; here it lingers past the first screenshot and then hides, and the time
        # it took is logged as a figure.
        s.move(500, 300)
        t0 = time.monotonic()
        shots = 0
        while True:
            img = s.screenshot()
            shots += 1
            t = time.monotonic() - t0
            if not toolbar_shown(img):
                break
            self.assertLess(t, 30.0, "the toolbar did not hide")
            time.sleep(0.05)
        harness.log(f"toolbar hid {t:.2f} s after the pointer left the band")
        self.assertGreater(shots, 1, "the toolbar hid at once instead of lingering")
        img = s.wait_until(lambda: (lambda i: i if fills_screen(i) else None)(s.screenshot()),
                           timeout=5, what="the page filling the screen again")
        self.assertEqual(view_top(img), 0)
        s.save(img, "toolbar-hidden")

        # Shown again: the controls exist now, so it is there by the first screenshot or so.
        s.move(500, 10)
        t0 = time.monotonic()
        s.wait_until(lambda: toolbar_shown(s.screenshot()), timeout=10, interval=0,
                     what="the toolbar again")
        harness.log(f"toolbar seen again {time.monotonic() - t0:.3f} s after the pointer came back")
        self.assertEqual(view_top(s.screenshot()), 26)

    def test_row_29_shows_and_row_30_does_not(self):
        s = self.session
        s.server.route("/", viewer.striped_page())
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/"))
        app.wait_for_window()
        s.wait_until(lambda: fills_screen(s.screenshot()), what="the page at start")
        s.move(600, 30)
        time.sleep(1.0)
        self.assertFalse(toolbar_shown(s.screenshot()), "row 30 lies below the band")
        s.move(600, 29)
        s.wait_until(lambda: toolbar_shown(s.screenshot()), timeout=5, what="the toolbar at row 29")


if __name__ == "__main__":
    harness.main()
