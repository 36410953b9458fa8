#!/usr/bin/python3
# The program as a native Wayland client, under a headless sway run as an unprivileged user:
# the start page covers the whole output, the toolbar comes down at the top edge and goes again
# (leaving no strip beside the page), the menu opens at the pointer from its button and 退出 ends
# the program with exit code 0; a SWF plays full screen. Skipped, with the reason printed, only
# where no headless compositor can be started here.
# ctest-timeout: 300
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import flashdriver  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402
import viewer  # noqa: E402
import wayland  # noqa: E402

W, H = 1024, 768
GREEN = viewer.GREEN
BUTTON_CENTRE = (13, 12)


def view_top(img):
    return viewer.view_top(img)


def fills_output(img):
    """The page from the top row to the bottom and right edges (the menu button's corner
    aside)."""
    return (view_top(img) == 0
            and harness.is_uniform(img, GREEN, (W - 24, 40, W, H))
            and harness.is_uniform(img, GREEN, (40, H - 2, W, H)))


class WaylandDesktop(unittest.TestCase):
    def setUp(self):
        why = wayland.unavailable()
        if why:
            print(f"SKIPPED: no headless Wayland session here: {why}", flush=True)
            self.skipTest(why)
        self.desktop = wayland.Desktop(f"test_desktop_wayland.{self._testMethodName}", (W, H))
        self.addCleanup(self.desktop.close)

    def test_page_toolbar_menu_and_quit(self):
        d = self.desktop
        d.move(W // 2, H // 2)
        app = d.start_zelmora("\\page.html", files={"page.html": viewer.striped_page()})
        d.wait_for(lambda i: harness.near(i.getpixel((W // 3, H // 3)), GREEN), timeout=60,
                   what="the start page")
        # The pointer never came near the top: the toolbar must not come down meanwhile (a
        # client that does not know where the pointer is must not take it for the top left).
        for _ in range(8):
            self.assertNotEqual(view_top(d.screenshot()), 26, "the toolbar came down by itself")
        d.wait_for(fills_output, timeout=20, what="the start page covering the output")
        d.screenshot(save="start-page")

        d.move(W // 2, 5)
        d.wait_for(lambda i: view_top(i) == 26, timeout=15, what="the toolbar at the top edge")
        d.screenshot(save="toolbar-shown")
        d.move(W // 2, H // 2)
        d.wait_for(fills_output, timeout=20, what="the toolbar gone, the page filling the output")

        d.click(*BUTTON_CENTRE)
        img = d.wait_for(lambda i: harness.fraction_near(
            i, GREEN, (BUTTON_CENTRE[0] + 4, BUTTON_CENTRE[1] + 4, 150, 200)) < 0.3,
            timeout=15, what="the menu below and right of the pointer")
        d.screenshot(save="menu")
        self.assertFalse(harness.fraction_near(img, GREEN, (600, 300, 1000, 700)) < 0.9,
                         "the menu is a popup at the pointer, not a window over the page")
        # 退出 is the last item: its row ends where the menu's frame does.
        bottom = next(y for y in range(60, H) if harness.near(img.getpixel((60, y)), GREEN))
        # GTK's menu lights an item up on motion and takes the release on the lit one.
        d.move(60, bottom - 40)
        d.move(60, bottom - 12)
        time.sleep(0.5)
        d.click()
        self.assertEqual(app.wait(timeout=20), 0)
        # No X11-only part (the XEmbed tray icon) was made on the Wayland display.
        self.assertNotIn("CRITICAL", app.stderr())

    def test_a_swf_plays_full_screen(self):
        d = self.desktop
        movie = swfgen.Movie(fps=2)
        d.move(W // 2, H // 2)
        app = d.start_zelmora("\\movie.swf", files={"movie.swf": movie.build()})
        seen = []
        for frame in (1, 2):
            d.wait_for(lambda i: flashdriver.frame_shown(i, movie, (0, 0, W, H)) == frame,
                       timeout=90, what=f"frame {frame} of the movie")
            seen.append(frame)
        d.screenshot(save="movie")
        self.assertEqual(seen, [1, 2])
        self.assertTrue(app.running())


if __name__ == "__main__":
    harness.main()
