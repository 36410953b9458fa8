#!/usr/bin/python3
# Big screens: 2560x1440, and 3840x2160 with GDK_SCALE=2. The window covers the screen, the
# toolbar keeps its size and the pointer band its depth in logical pixels (twice as many screen
# pixels at scale 2), and at scale 2 the toolbar is drawn at the screen's own resolution, not a
# bitmap scaled up.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

GREEN, RED = viewer.GREEN, viewer.RED
TOOLBAR = 26  # logical rows the toolbar takes
BAND = 30     # logical rows at the top where the pointer brings the toolbar


def blocky_fraction(img, box):
    """Of the aligned 2x2 blocks in box that are not plain white, the fraction whose four pixels
    are all the same: 1.0 for a picture scaled up twice by repeating pixels."""
    px = img.load()
    x0, y0, x1, y1 = box
    same = inked = 0
    for y in range(y0, y1 - 1, 2):
        for x in range(x0, x1 - 1, 2):
            block = (px[x, y], px[x + 1, y], px[x, y + 1], px[x + 1, y + 1])
            if all(min(p[:3]) > 245 for p in block):
                continue
            inked += 1
            same += all(p[:3] == block[0][:3] for p in block)
    return same / inked if inked else 1.0


class BigScreen(harness.E2ETestCase):
    screen = (2560, 1440, 24)
    scale = 1

    def view_top(self, img):
        """The screen row where the page begins (from its red stripe), or None."""
        w = self.screen[0]
        return viewer.view_top(img, (0, TOOLBAR), self.scale, w // 4, w - 40)

    def test_covers_the_screen_with_the_toolbar_in_logical_pixels(self):
        s = self.session
        k = self.scale
        w, h = self.screen[:2]
        s.server.route("/", viewer.striped_page())
        s.move(w // 2, h // 2)
        app = s.start_zelmora(one_txt=s.server.url("/"), env={"GDK_SCALE": str(k)})
        wid = app.wait_for_window()
        img = s.wait_until(lambda: (lambda i: i if self.view_top(i) == 0 else None)(s.screenshot()),
                           what="the page at the top of the screen")
        self.assertEqual(s.geometry(wid), (0, 0, w, h))
        self.assertTrue(harness.is_uniform(img, GREEN, (w // 4, h - 2, w - 40, h)),
                        "the page reaches the bottom edge")
        self.assertTrue(harness.is_uniform(img, GREEN, (w - 30, h // 2, w, h // 2 + 40)),
                        "the page reaches the right edge")

        # Five logical pixels above the band's lower edge: inside it only when the band is
        # measured in logical pixels.
        s.move(w // 2, (BAND - 5) * k)
        img = s.wait_until(
            lambda: (lambda i: i if self.view_top(i) == TOOLBAR * k else None)(s.screenshot()),
            timeout=15, what="the toolbar shown, the view below it")
        s.save(img, "toolbar-shown")
        self.assertLess(harness.fraction_near(img, GREEN, (0, 2 * k, w, (TOOLBAR - 1) * k)), 0.1,
                        "the toolbar covers its rows")
        if k > 1:
            self.assertLess(blocky_fraction(img, (0, 0, 800 * k // 2, TOOLBAR * k)), 0.6,
                            "the toolbar is drawn at the screen's resolution")

        # Below the band: the countdown runs out and the page fills the screen again.
        s.move(w // 2, (BAND + 40) * k)
        img = s.wait_until(lambda: (lambda i: i if self.view_top(i) == 0 else None)(s.screenshot()),
                           timeout=20, what="the toolbar hidden again")
        s.save(img, "toolbar-hidden")


class HiDpiScreen(BigScreen):
    screen = (3840, 2160, 24)
    scale = 2


if __name__ == "__main__":
    harness.main()
