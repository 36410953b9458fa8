#!/usr/bin/python3
# The keys browsers have, on the real program: every key has an effect the test sees at the
# server, in a page's report or on the screen. F5 and Ctrl+R reload, Escape stops a held load,
# Alt+Left, Alt+Right and Backspace move through the history (Backspace in a text field edits
# it), Ctrl+L brings the address box with its text selected, Ctrl+plus/minus/0 and Ctrl+wheel
# zoom (kept across pages), Ctrl+F shows a find bar over the page.
# ctest-timeout: 400
import os
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y  # noqa: E402
import flashdriver  # noqa: E402
import harness  # noqa: E402
import swfgen  # noqa: E402

A = (40, 90, 160)
B = (200, 120, 40)
C = (60, 160, 60)
LINK = (300, 250)     # the link box on every page
EMPTY = (700, 500)    # a press here focuses the page and does nothing else
LINE = (0x1a, 0x73, 0xe8)


def page(colour, link="", extra=""):
    """A solid page reporting its width in CSS pixels at load and on every resize, with a link box."""
    hexc = "#%02x%02x%02x" % colour
    return (f"<!DOCTYPE html><html><head><meta charset='utf-8'><style>"
            f"html,body{{margin:0;height:100%;background:{hexc}}}"
            f"#l{{position:absolute;left:200px;top:150px;width:300px;height:200px;background:#fff}}"
            f"</style></head><body>"
            f"<a id='l' href='{link}'></a>{extra}"
            f"<script>function r(k){{fetch('/report?'+k+'&page={hexc[1:]}&w='+innerWidth)}}"
            f"r('load');addEventListener('resize',()=>r('resize'));</script>"
            f"</body></html>").encode()


class Keys(harness.E2ETestCase):
    def start(self, first="/a"):
        s = self.session
        s.server.route("/a", page(A, "/b"))
        s.server.route("/b", page(B, "/c", "<input id='t' value='abc' style='position:absolute;"
                                          "left:500px;top:300px;width:200px;font-size:20px' "
                                          "oninput=\"fetch('/typed?'+encodeURIComponent(this.value))\">"))
        s.server.route("/c", page(C, "/a"))
        s.server.route("/report", b"")
        s.server.route("/typed", b"")
        s.move(*EMPTY)
        app = s.start_zelmora(one_txt=s.server.url(first))
        app.wait_for_window()
        s.server.wait_for_request(lambda r: r.route == first)
        return app

    def show(self, colour):
        return self.session.wait_for_colour(colour, fraction=0.8, box=(0, 60, 1024, 768), timeout=30)

    def focus_page(self):
        s = self.session
        s.move(*EMPTY)
        s.click(*EMPTY)

    def width_report(self, after, page=None):
        """The page's width in CSS pixels, from its next report after `after`."""
        s = self.session
        r = s.server.wait_for_request(
            lambda r: r.route == "/report" and (page is None or f"page={page}" in r.query),
            after=after, timeout=20)
        return int(urllib.parse.parse_qs(r.query)["w"][0])

    def test_f5_and_ctrl_r_reload(self):
        s = self.session
        self.start()
        self.show(A)
        self.focus_page()
        for chord in ("F5", "ctrl+r"):
            with self.subTest(chord=chord):
                t = time.monotonic()
                s.key(chord)
                s.server.wait_for_request(lambda r: r.route == "/a", after=t, timeout=20)
                self.show(A)

    def test_history_keys_and_backspace_in_a_text_field(self):
        s = self.session
        self.start()
        self.show(A)
        s.click(*LINK)
        self.show(B)
        for chord, colour in (("alt+Left", A), ("alt+Right", B), ("BackSpace", A), ("alt+Right", B)):
            with self.subTest(chord=chord):
                self.focus_page()
                s.key(chord)
                self.show(colour)
        # In the page's text field Backspace deletes a character and the page stays.
        s.click(650, 312)
        s.key("End")
        t = time.monotonic()
        s.key("BackSpace")
        r = s.server.wait_for_request(lambda r: r.route == "/typed", after=t, timeout=20)
        self.assertEqual(urllib.parse.unquote(r.query), "ab")
        img = self.show(B)
        s.save(img, "after-backspace-in-field")

    def test_escape_stops_a_held_load(self):
        s = self.session
        release = threading.Event()
        self.addCleanup(release.set)

        def held(_request):
            release.wait(120)
            return harness.Response(200, "text/html; charset=utf-8", page(C))
        s.server.route("/held", held)
        self.start()
        self.show(A)
        s.server.route("/a", page(A, "/held"))
        self.focus_page()
        s.key("F5")
        s.server.wait_for_request(lambda r: r.route == "/report" and "page=285aa0" in r.query)
        s.click(*LINK)
        s.server.wait_for_request(lambda r: r.route == "/held", timeout=20)
        s.wait_until(lambda: harness.near(harness.pixel(s.screenshot(), 60, 1), LINE, 40),
                     timeout=20, what="the load under way")
        s.key("Escape")
        img = s.wait_until(lambda: (lambda i: i if not harness.near(harness.pixel(i, 60, 1), LINE, 40) else None)(
            s.screenshot()), timeout=10, what="the load stopped by Escape")
        s.save(img, "stopped")
        self.assertTrue(harness.near(harness.pixel(img, 600, 400), A, 16), "the page before stays")

    def test_ctrl_l_selects_the_address_box(self):
        s = self.session
        self.start()
        self.show(A)
        s.server.route("/typed-address", page(C))
        self.focus_page()
        s.key("ctrl+l")
        img = s.wait_until(lambda: (lambda i: i if harness.near(harness.pixel(i, 500, 10), (255, 255, 255), 40)
                                    else None)(s.screenshot()), timeout=10, what="the toolbar")
        s.save(img, "toolbar-by-ctrl-l")
        # Nothing typed yet, the pointer far below the top band: while the box has the focus the
        # toolbar stays, well past the 299 ticks (about 4.8 s) it would linger otherwise.
        self.assertGreater(s.pointer()[1], 100)
        time.sleep(8)
        img = s.screenshot(save="toolbar-kept-by-the-focus")
        self.assertTrue(harness.near(harness.pixel(img, 500, 10), (255, 255, 255), 40),
                        "the toolbar with the focused address box is still shown")
        # The whole old address is selected: typing replaces it.
        port = s.server.url("/").split(":")[2].split("/")[0]
        t = time.monotonic()
        s.type(f"127.0.0.1:{port}/typed-address")
        s.key("Return")
        r = s.server.wait_for_request(lambda r: r.route == "/typed-address", after=t, timeout=20)
        self.assertEqual(r.path, "/typed-address")
        # Enter gave the page the focus: the toolbar hides as after a visit of the top band.
        self.show(C)
        img = s.wait_until(lambda: (lambda i: i if harness.near(harness.pixel(i, 500, 10), C, 16) else None)(
            s.screenshot()), timeout=15, what="the toolbar hidden after Enter")
        s.save(img, "toolbar-hidden-after-enter")

    def test_zoom_keys_and_ctrl_wheel_kept_across_pages(self):
        s = self.session
        self.start()
        self.show(A)
        t = time.monotonic()
        self.focus_page()
        steps = [("ctrl+plus", 1024 / 1.1), ("ctrl+minus", 1024), ("ctrl+minus", 1024 / 0.9),
                 ("ctrl+0", 1024), ("wheel-up", 1024 / 1.1), ("wheel-down", 1024)]
        for what, width in steps:
            with self.subTest(what=what):
                t = time.monotonic()
                if what.startswith("wheel"):
                    s.run(["xdotool", "keydown", "ctrl"])
                    s.click(*EMPTY, button=4 if what == "wheel-up" else 5)
                    s.run(["xdotool", "keyup", "ctrl"])
                else:
                    s.key(what)
                self.assertAlmostEqual(self.width_report(t), width, delta=2)
        # 80 % stays with the view on the next page.
        t = time.monotonic()
        s.key("ctrl+minus")
        self.assertAlmostEqual(self.width_report(t), 1024 / 0.9, delta=2)
        t = time.monotonic()
        s.key("ctrl+minus")
        self.assertAlmostEqual(self.width_report(t), 1024 / 0.8, delta=2)
        t = time.monotonic()
        s.click(*LINK)
        self.assertAlmostEqual(self.width_report(t, page="c87828"), 1024 / 0.8, delta=2)

    def test_ctrl_f_shows_a_find_bar_over_the_page(self):
        s = self.session
        s.server.route("/text", (
            "<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
            "<body style='margin:0;background:#fff;font:40px sans-serif'>"
            "<p style='position:absolute;left:100px;top:300px;margin:0'>haystack needle haystack</p>"
            "</body></html>").encode())
        self.start("/text")
        s.wait_for_colour((255, 255, 255), fraction=0.9, box=(0, 60, 1024, 290))
        self.focus_page()
        before = s.screenshot(save="before-find")
        s.key("ctrl+f")
        bar_box = (600, 0, 1024, 60)
        # The bar's own grey and border, where the page is white.
        img = s.wait_until(lambda: (lambda i: i if harness.fraction_near(i, (255, 255, 255), bar_box, tol=4) < 0.8
                                    else None)(s.screenshot()), timeout=10, what="the find bar")
        s.save(img, "find-bar")
        s.type("needle")
        text_box = (100, 295, 700, 350)
        self.assertLess(self.marked(before, text_box), 0.04)
        img = s.wait_until(lambda: (lambda i: i if self.marked(i, text_box) > 0.08 else None)(s.screenshot()),
                           timeout=10, what="the match marked in the page")
        s.save(img, "found")
        # The page did not move: left of the bar and away from the text it is as before.
        self.assertEqual(harness.region_stats(img, (0, 60, 590, 280)), harness.region_stats(before, (0, 60, 590, 280)))
        # Escape closes the bar; the focus is back in the page, where F5 reloads.
        s.key("Escape")
        s.wait_until(lambda: harness.fraction_near(s.screenshot(), (255, 255, 255), bar_box, tol=4) > 0.99,
                     timeout=10, what="the find bar gone")
        t = time.monotonic()
        s.key("F5")
        s.server.wait_for_request(lambda r: r.route == "/text", after=t, timeout=20)

    def test_a_playing_movie_takes_its_keys_first(self):
        s = self.session
        # A movie that waits for Backspace to be held, then moves its rectangle and stops.
        code, swfgen._KEY_CODE = swfgen._KEY_CODE, 8
        try:
            movie = swfgen.Movie(interactive=True, fps=12)
            swf = movie.build()
        finally:
            swfgen._KEY_CODE = code
        s.server.route("/a", page(A))
        s.move(*EMPTY)
        app = s.start_zelmora(one_txt=s.server.url("/a"), files={"k.swf": swf})
        app.wait_for_window()
        self.show(A)
        # The address box opens the movie (a local file), so the history has the page before it.
        s.key("ctrl+l")
        time.sleep(0.3)
        s.type(os.path.join(app.dir, "k.swf"))
        s.key("Return")
        full = (0, 0, 1024, 768)
        s.move(5, 700)
        flashdriver.wait_for_frames(s, movie, full, frames=(1,), timeout=60)
        s.click(5, 700)  # on the stage's black bar: the movie has the focus, nothing moves
        s.xdotool("keydown", "BackSpace")
        time.sleep(0.4)
        s.xdotool("keyup", "BackSpace")
        # The movie took Backspace: its rectangle moved, and the view did not go back.
        flashdriver.wait_for_frames(s, movie, full, frames=(2,), timeout=20)
        img = s.screenshot(save="movie-took-backspace")
        self.assertFalse(harness.near(harness.pixel(img, 600, 400), A, 16))
        self.assertEqual(flashdriver.frame_shown(img, movie, full), 2)

    @staticmethod
    def marked(img, box):
        """The share of box in the light grey (or blue) that marks a match, not the white page
        nor the black text with its grey edges."""
        px = img.load()
        n = total = 0
        for y in range(box[1], box[3]):
            for x in range(box[0], box[2]):
                r, g, b = px[x, y]
                total += 1
                grey = 200 <= r <= 245 and abs(r - g) < 8 and abs(g - b) < 8
                blue = b > 150 and b - r > 60
                n += grey or blue
        return n / total



class FindCount(harness.E2ETestCase):
    dbus = True  # the bar's count is read through the accessibility bus

    def test_the_find_bar_counts_the_match_shown_and_all_of_them(self):
        s = self.session
        # Nine matches down a long page (one in another case); a click in the page puts the caret
        # at the fifth, as a reader who scrolled there would: a new text still counts from the top.
        rows = "".join(f"<p style='height:120px;margin:0'>row {i} {'Needle' if i == 7 else 'needle'}</p>"
                       for i in range(9))
        s.server.route("/nine", ("<!DOCTYPE html><html><head><meta charset='utf-8'></head>"
                                 "<body style='margin:0;background:#fff;font:30px sans-serif'>"
                                 f"{rows}</body></html>").encode())
        s.server.route("/report", b"")
        s.move(*EMPTY)
        app = s.start_zelmora(one_txt=s.server.url("/nine"), env=a11y.A11Y_ENV)
        app.wait_for_window()
        s.wait_for_colour((255, 255, 255), fraction=0.6, box=(0, 60, 1024, 768))
        s.click(600, 4 * 120 + 60)
        s.key("ctrl+f")

        def count():
            labels = [n for n in a11y.showing(s, app.pid, "label") if "处" in n or n == "未找到"]
            return labels[0] if labels else None
        s.type("needle")
        shown = s.wait_until(lambda: (lambda c: c if c == "第 1 处，共 9 处" else None)(count()),
                             timeout=20, what="the count of the first match")
        img = s.screenshot(save="first-of-nine")
        # The match counted first is the page's first: marked as the current one (grey), the
        # others yellow.
        first = (96, 6, 190, 30)
        self.assertGreater(harness.fraction_near(img, (232, 232, 232), first, tol=14), 0.3)
        self.assertLess(harness.fraction_near(img, (255, 255, 0), first, tol=40), 0.05)
        steps = [("Return", 2), ("Return", 3), ("shift+Return", 2), ("shift+Return", 1),
                 ("shift+Return", 9), ("Return", 1)]
        for chord, n in steps:
            with self.subTest(chord=chord, n=n):
                s.key(chord)
                want = f"第 {n} 处，共 9 处"
                shown = s.wait_until(lambda: (lambda c: c if c == want else None)(count()),
                                     timeout=10, what=want)
        s.key("ctrl+a")
        s.type("haystack")
        s.wait_until(lambda: count() == "未找到", timeout=10, what="no match")


if __name__ == "__main__":
    harness.main()
