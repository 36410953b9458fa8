#!/usr/bin/python3
# A page that asks for the pointer lock and full screen on the user's click gets the full
# screen only: the corner button opens the menu at once, the top band shows the toolbar, and
# one Escape leaves the page's full screen.
# ctest-timeout: 200
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import viewer  # noqa: E402

IDLE = (40, 150, 60)        # neither
FULL = (40, 60, 170)        # full screen, no lock
LOCKED = (190, 40, 40)      # the pointer locked
BELOW_TOOLBAR = (0, 60, 1024, 768)
CORNER = (13, 12)

PAGE = ("<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
        "<body style='margin:0;height:100vh'><script>"
        "function paint() { document.body.style.background = document.pointerLockElement ?"
        " 'rgb%s' : document.fullscreenElement ? 'rgb%s' : 'rgb%s'; }"
        "document.addEventListener('pointerlockchange', paint);"
        "document.addEventListener('fullscreenchange', paint);"
        "document.addEventListener('click', function () {"
        " document.documentElement.requestFullscreen(); document.body.requestPointerLock(); });"
        "paint();</script></body></html>" % (LOCKED, FULL, IDLE))


class PointerStaysTheProgramS(harness.E2ETestCase):
    wm = True

    def test_one_escape_and_the_corner_are_the_user_s(self):
        s = self.session
        s.server.route("/grab", PAGE.encode())
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/grab"), debug=True)
        app.wait_for_window()
        s.wait_for_colour(IDLE, fraction=0.9, box=BELOW_TOOLBAR)
        s.click(500, 400)
        time.sleep(1.0)
        # The corner button at once, whatever the page asked for on the click.
        s.click(*CORNER)
        s.wait_until(lambda: viewer.popups(s), timeout=3, interval=0.05,
                     what="the menu from the corner right after the page's click")
        s.key("Escape")
        s.wait_until(lambda: not viewer.popups(s), timeout=10, what="the menu closing")
        # Full screen came; the lock never did.
        s.move(500, 400)
        s.wait_for_colour(FULL, fraction=0.9, box=BELOW_TOOLBAR)
        img = s.screenshot(save="after-the-click")
        self.assertLess(harness.fraction_near(img, LOCKED, BELOW_TOOLBAR), 0.1, "the pointer locked")
        # One Escape in the page: its full screen ends.
        s.move(500, 400)
        s.click(500, 400)     # the page's click again asks for both; then Escape
        s.wait_for_colour(FULL, fraction=0.9, box=BELOW_TOOLBAR)
        s.key("Escape")
        s.wait_for_colour(IDLE, fraction=0.9, box=BELOW_TOOLBAR, timeout=10)
        self.assertIn("refused the page's pointer lock", app.stdout())


if __name__ == "__main__":
    harness.main()
