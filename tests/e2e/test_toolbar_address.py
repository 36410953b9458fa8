#!/usr/bin/python3
# The address box with real keys and clicks: an address typed and sent with Enter loads, the box
# then shows where the view landed (read back through the go button, which navigates to exactly
# the box's text), the back button returns to the previous page, and a press armed from the
# toolbar's top rows selects the whole text first.
# ctest-timeout: 300
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

FIRST = (40, 90, 160)
SECOND = (200, 120, 40)
BELOW_TOOLBAR = (0, 60, 1024, 768)
BOX = (450, 16)       # 搜索框: toolbar left 286, top 4, in the toolbar at window top 2
BOX_END = (640, 16)   # the box's right end, past the end of any address the tests type
GO = (678, 16)        # 超级按钮8 ">> 转到"
BACK = (78, 13)       # 超级按钮1 "后退"
FORWARD = (111, 13)   # 超级按钮2 "前进"
BACK_CAPTION = (64, 7, 93, 21)
FORWARD_CAPTION = (96, 7, 126, 21)


def solid(colour):
    return harness.solid_page("#%02x%02x%02x" % colour)


class AddressBox(harness.E2ETestCase):
    def start(self):
        s = self.session
        s.server.route("/first", solid(FIRST))
        s.server.route("/second", solid(SECOND))
        s.server.route("/jump", harness.Response(302, "text/html", b"",
                                                 (("Location", "/second?landed=1"),)))
        s.move(500, 400)
        app = s.start_zelmora(one_txt=s.server.url("/first"))
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == "/first")
        s.wait_for_colour(FIRST, fraction=0.95)
        # The toolbar shows while the pointer is in the top band; every press below stays there.
        s.move(*BOX)
        s.wait_until(lambda: s.fraction_near(s.screenshot(), FIRST, (300, 2, 1000, 27)) < 0.1,
                     timeout=10, what="the toolbar")
        return app

    def box_text_by_go(self):
        """The path the go button sends the view to: the box's text as the server sees it."""
        s = self.session
        t = time.monotonic()
        s.click(*GO)
        return s.server.wait_for_request(lambda r: r.route in ("/first", "/second", "/jump"),
                                         after=t, timeout=20).path

    def test_enter_loads_the_typed_address_and_the_box_follows(self):
        s = self.session
        self.start()
        s.click(*BOX)
        s.key("ctrl+a")
        t = time.monotonic()
        s.type(s.server.url("/jump"))
        s.key("Return")
        s.server.wait_for_request(lambda r: r.path == "/jump", after=t)
        s.server.wait_for_request(lambda r: r.path == "/second?landed=1", after=t)
        s.wait_for_colour(SECOND, fraction=0.95, box=BELOW_TOOLBAR)
        s.screenshot(save="landed")
        self.assertEqual(self.box_text_by_go(), "/second?landed=1",
                         "the box shows the address the view landed on, not the typed one")

        s.click(*BACK)
        s.wait_for_colour(FIRST, fraction=0.95, box=BELOW_TOOLBAR)
        time.sleep(0.5)
        self.assertEqual(self.box_text_by_go(), "/first", "the box follows the back button too")

    def test_enter_with_shift_or_ctrl_goes_too(self):
        s = self.session
        self.start()
        for chord in ("shift+Return", "ctrl+Return"):
            with self.subTest(chord=chord):
                target = "/second" if chord.startswith("shift") else "/first"
                s.click(*BOX)
                s.key("ctrl+a")
                t = time.monotonic()
                s.type(s.server.url(target))
                s.key(chord)
                s.server.wait_for_request(lambda r: r.path == target, after=t)

    def test_a_press_armed_from_the_top_rows_selects_the_whole_text(self):
        s = self.session
        self.start()
        # Over the toolbar's top rows (screen y 2 to 4) the label over the box is armed. A hand
        # moves through several points there; so does the test, as one jump from the box up
        # to the top rows is not always reported as a motion over the toolbar.
        for x in range(440, 470, 5):
            s.move(x, 3)
            time.sleep(0.05)
        s.move(*BOX)
        s.click(*BOX)
        t = time.monotonic()
        # Typing replaces the selected address entirely.
        s.type(s.server.url("/second"))
        s.key("Return")
        r = s.server.wait_for_request(lambda r: r.route in ("/second", "/first"), after=t)
        self.assertEqual(r.path, "/second")
        s.wait_for_colour(SECOND, fraction=0.95, box=BELOW_TOOLBAR)

        # Disarmed now: a press past the text places the caret at its end, so typed text joins
        # the address. Were the label still armed, the press would select the whole text and
        # the typing replace it.
        s.click(*BOX_END)
        t = time.monotonic()
        s.type("?more=1")
        s.key("Return")
        r = s.server.wait_for_request(lambda r: r.route == "/second" and r.time >= t, after=t)
        self.assertEqual(r.path, "/second?more=1")

    def test_back_and_forward_look_disabled_where_there_is_nowhere_to_go(self):
        s = self.session
        self.start()

        def looks(img):
            """(back, forward): True where the caption is drawn in ink, False where greyed."""
            def inked(box):
                return min(sum(harness.pixel(img, x, y)) / 3 for x in range(box[0], box[2])
                           for y in range(box[1], box[3])) < 80
            return inked(BACK_CAPTION), inked(FORWARD_CAPTION)

        def expect(state, what):
            img = s.wait_until(lambda: (lambda i: i if looks(i) == state else None)(s.screenshot()),
                               timeout=15, what=what)
            s.save(img, what.replace(" ", "-"))

        expect((False, False), "both disabled on the first page")
        s.click(*BOX)
        s.key("ctrl+a")
        s.type(s.server.url("/second"))
        s.key("Return")
        s.wait_for_colour(SECOND, fraction=0.95, box=BELOW_TOOLBAR)
        expect((True, False), "back enabled")
        s.click(*BACK)
        s.wait_for_colour(FIRST, fraction=0.95, box=BELOW_TOOLBAR)
        expect((False, True), "forward enabled")
        # A click on the disabled 后退 does nothing: the page stays.
        t = time.monotonic()
        s.click(*BACK)
        time.sleep(1)
        self.assertFalse(s.server.recorded(lambda r: r.time >= t and r.route == "/first"))
        s.click(*FORWARD)
        s.wait_for_colour(SECOND, fraction=0.95, box=BELOW_TOOLBAR)
        expect((True, False), "back enabled again")


if __name__ == "__main__":
    harness.main()
