#!/usr/bin/python3
# The popup menu's "工具栏" and "菜单可透明" through the real menu: the first switches the
# auto-hiding toolbar off (the top band no longer shows it) and on again; the second hides the
# menu button except while the pointer is in the top-left corner, and both then hide after 150
# ticks, since they share one countdown.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402
from test_toolbar_autohide import GREEN, RED, toolbar_shown, view_top  # noqa: E402
from viewer import striped_page  # noqa: E402

BUTTON_CENTRE = (13, 12)   # the menu button: left 2, top 0, 23 by 24
BUTTON = (2, 0, 25, 24)
# Keys from a freshly opened menu: Up from nothing selected goes to the last item, and the
# separators are skipped.
ITEM_KEYS = {"菜单可透明": ["Up"] * 6, "工具栏": ["Up"] * 7}


def button_shown(img):
    # Hidden, the page's red stripe and green lie where the button was.
    page = (harness.fraction_near(img, RED, BUTTON) + harness.fraction_near(img, GREEN, BUTTON))
    return page < 0.5


class MenuItems(harness.E2ETestCase):
    def start(self):
        s = self.session
        s.server.route("/", striped_page())
        s.move(600, 400)
        app = s.start_zelmora(one_txt=s.server.url("/"))
        wid = app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/")
        s.wait_until(lambda: view_top(s.screenshot()) == 0, what="the page at start")
        s.activate(wid)
        return app

    def choose(self, item):
        s = self.session
        s.click(*BUTTON_CENTRE)
        s.wait_until(lambda: viewer.popups(s), timeout=15, what="the popup menu")
        s.key(*ITEM_KEYS[item])
        time.sleep(0.3)
        s.key("Return")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")

    def hidden_after(self, predicate, limit=12.0):
        """Seconds until predicate(screenshot) holds, polling back to back; limit only keeps
        a fault from hanging the test."""
        s = self.session
        t0 = time.monotonic()
        while True:
            if predicate(s.screenshot()):
                return time.monotonic() - t0
            self.assertLess(time.monotonic() - t0, limit)

    def test_toolbar_item_switches_the_auto_hiding_off_and_on(self):
        s = self.session
        self.start()
        self.choose("工具栏")
        # Off: hidden at once, the view at the top, and the band no longer shows it.
        img = s.wait_until(lambda: (lambda i: i if not toolbar_shown(i) else None)(s.screenshot()),
                           timeout=5, what="the toolbar off")
        self.assertEqual(view_top(img), 0)
        for x in (100, 500, 900):
            s.move(x, 10)
            time.sleep(0.5)
            img = s.screenshot()
            self.assertFalse(toolbar_shown(img), "the toolbar is off")
            self.assertEqual(view_top(img), 0)

        # On again: shown at once with the shown layout, then the countdown as ever.
        self.choose("工具栏")
        s.wait_until(lambda: toolbar_shown(s.screenshot()) and view_top(s.screenshot()) == 26,
                     timeout=5, what="the toolbar back on")
        # How long it takes is the tick count's business (tests/browse holds it to 299 ticks);
        # here the real menu's countdown must run out at all. The time is a figure, not a test.
        s.move(600, 400)
        t = self.hidden_after(lambda i: not toolbar_shown(i))
        harness.log(f"toolbar hid {t:.2f} s after the pointer left the band")

    def test_menu_button_item_hides_the_button_outside_the_corner(self):
        s = self.session
        self.start()
        self.choose("菜单可透明")
        # The pointer is still in the corner, so the next tick shows the button again; away
        # from the top both hide on the same tick, 150 ticks later.
        s.move(600, 400)
        t = self.hidden_after(lambda i: not button_shown(i) and not toolbar_shown(i))
        harness.log(f"menu button and toolbar hid {t:.2f} s after the pointer left the corner")
        img = s.screenshot(save="menu-button-hidden")
        self.assertEqual(view_top(img), 0)

        # Near the top but out of the corner: the toolbar shows, the button does not.
        s.move(300, 10)
        time.sleep(0.5)
        s.move(600, 400)
        time.sleep(4.0)
        self.assertFalse(button_shown(s.screenshot()), "only the corner shows the button")

        # The corner shows it.
        s.move(12, 12)
        s.wait_until(lambda: button_shown(s.screenshot()), timeout=5, what="the menu button")

        # Off: the button stays for good.
        self.choose("菜单可透明")
        s.move(600, 400)
        time.sleep(7.0)
        img = s.screenshot()
        self.assertTrue(button_shown(img), "the button stays once the item is off")
        self.assertFalse(toolbar_shown(img))


if __name__ == "__main__":
    harness.main()
